// The glareshield autopilot control panel: an amber readout window (speed or
// Mach, heading or course, altitude, vertical speed), six lamp buttons and
// the knobs. It holds no autopilot logic: every figure and lamp is a
// simulator variable, every control a key event. Its own state is the two
// mode flags that pick the readouts and the events of the speed and heading
// knobs.
#include <cmath>

#include "gauge/gauge.h"

namespace {
using namespace gauge;

constinit MODULE_VAR module_vars[] = {token(tokens::autothrust_engaged), token(tokens::speed_mode_engaged), token(tokens::heading_mode_engaged), token(tokens::selected_vertical_speed)};
MODULE_VAR& athr_var = module_vars[0];
MODULE_VAR& spd_hold_var = module_vars[1];
MODULE_VAR& hdg_hold_var = module_vars[2];
MODULE_VAR& vs_var = module_vars[3];

constinit UINT32 speed_mach_mode = 0;      // 0 speed, 1 Mach
constinit UINT32 heading_course_mode = 0;  // 0 heading, 1 course

bool speed_mode() { return speed_mach_mode == 0; }
bool mach_mode() { return speed_mach_mode == 1; }
bool heading_mode() { return heading_course_mode == 0; }
bool course_mode() { return heading_course_mode == 1; }
// Exact equality: a lamp variable near 1 is not engaged.
bool speed_dot_shown() { return athr_var.value == 1.0 && spd_hold_var.value == 1.0; }
bool heading_dot_shown() { return hdg_hold_var.value == 1.0; }

// Label idioms: the number lands far outside the box, only the label shows.
constexpr char kSpd[] = "SPD%300.0f";
constexpr char kMach[] = "MACH%300.0f";
constexpr char kHdg[] = "HDG%300.0f";
constexpr char kTrk[] = "TRK%300.0f";
constexpr char kVs[] = "V/S%300.0f";
constexpr char kFpa[] = "FPA%300.0f";
constexpr char k100[] = "100%300.0f";
constexpr char k1000[] = "1000%300.0f";
constexpr char kCourse[] = "COURSE%300.0f";
constexpr char kDot[] = ".%300.0f";
constexpr char kAltHeader[] = "ALT--Lvl/Ch    V/S%300.0f";
constexpr char kPlus[] = "+%300.0f";
constexpr char kMinus[] = "-%300.0f";
constexpr char kPush[] = "PUSH%300.0f";
constexpr char kTo[] = "TO%300.0f";
constexpr char kLvel[] = "LVEL%300.0f";
constexpr char kOff[] = "OFF%300.0f";
// Readouts.
constexpr char kThree[] = "%03.0f";
constexpr char kMachNumber[] = "%03.2f";
constexpr char kAltitude[] = "%05.0f";

// The AP2 lamp is never lit.
FLOAT64 GAUGE_CALL ap2_lamp(ELEMENT_HEADER* e) {
  set_bright(e);
  return 0.0;
}

// Selected vertical speed in hundreds; the quotient is not narrowed again.
FLOAT64 hundreds(FLOAT64 vs) { return static_cast<FLOAT64>(narrow(vs)) / 100.0; }

// The readout prints the magnitude; the sign stands before it, either way,
// and only when the printed figure is not 00 (so no "-00" and no "+00"):
// the figure rounds half to even, so 0.5 hundreds still prints 00. A NaN
// shows no sign.
FLOAT64 GAUGE_CALL vs_hundreds(ELEMENT_HEADER* e) {
  set_bright(e);
  write_text(e, "%02.0f", std::fabs(hundreds(source_value(e))));
  return 0.0;
}

FLOAT64 GAUGE_CALL vs_sign(ELEMENT_HEADER* e) {
  const FLOAT64 h = hundreds(vs_var.value);
  set_bright(e);
  return show_text_if(e, std::fabs(h) > 0.5, narrow(source_value(e)), h > 0 ? kPlus : kMinus);
}

// Speed-knob push: managed speed only in speed mode with autothrust engaged.
UINT32 GAUGE_CALL speed_knob_push(PIXPOINT*, UINT32) {
  send_key_event(speed_mach_mode == 0 && athr_var.value == 1.0 ? events::speed_hold_toggle : events::speed_select_sync);
  return 0;
}

constexpr ZeroAtFirstDraw first_draw_zeroes[] = {zero(speed_mach_mode), zero(heading_course_mode)};
constexpr ServiceFrame frame{
    .generation = Generation::current,
    .variables = module_vars,
    .zero_at_first_draw = first_draw_zeroes,
};

extern GAUGEHDR gauge_header;

constexpr char kGlass[] = "Glass Gauge";
constexpr char kTimes[] = "Times New Roman";
constexpr char kNarrow[] = "Arial Narrow";
constexpr UINT32 kWhite = colour::white;
constexpr UINT32 kAmber = colour::amber;

// String lines: {position}, source token, box width, height, colour, font, weight, callback.
constinit ElementChain elements{
    &gauge_header,
    static_image(0x1900, {0, 0}),
    string_element({{5, 45}, 0, 234, 11, kWhite, kGlass, 100, formatted<kSpd>}),
    string_element({{4, 52}, 0, 235, 11, kWhite, kGlass, 100, formatted<kMach>}),
    icon({.image = 0x1100, .position = {62, 64}, .token = tokens::loc_mode_engaged, .callback = bright_source<>}),  // LOC
    icon({.image = 0x1200, .position = {98, 45}, .token = tokens::autopilot_engaged, .callback = bright_source<>}),  // AP1
    icon({.image = 0x1300, .position = {118, 45}, .callback = ap2_lamp}),                     // AP2
    icon({.image = 0x1400, .position = {107, 65}, .token = tokens::autothrust_engaged, .callback = bright_source<>}), // ATHR
    icon({.image = 0x2100, .position = {149, 65}, .token = tokens::altitude_mode_engaged, .callback = bright_source<>}), // ALT
    icon({.image = 0x1600, .position = {197, 66}, .token = tokens::approach_mode_engaged, .callback = bright_source<>}), // APR
    string_element({{13, 6}, 0, 226, 13, kAmber, kGlass, 100, formatted_shown_if<speed_mode, kSpd>}),
    string_element({{25, 6}, 0, 214, 13, kAmber, kGlass, 100, formatted_shown_if<mach_mode, kMach>}),
    string_element({{98, 30}, 0, 141, 10, kWhite, kGlass, 100, formatted<kHdg>}),
    string_element({{98, 36}, 0, 141, 10, kWhite, kGlass, 100, formatted<kTrk>}),
    string_element({{128, 30}, 0, 111, 10, kWhite, kGlass, 100, formatted<kVs>}),
    string_element({{128, 36}, 0, 111, 10, kWhite, kGlass, 100, formatted<kFpa>}),
    string_element({{148, 30}, 0, 91, 10, kWhite, kGlass, 100, formatted<k100>}),
    string_element({{163, 30}, 0, 76, 10, kWhite, kGlass, 100, formatted<k1000>}),
    string_element({{13, 16}, tokens::selected_speed, 226, 15, kAmber, kTimes, 400, formatted_shown_if<speed_mode, kThree>}),
    string_element({{13, 16}, tokens::selected_mach, 226, 15, kAmber, kTimes, 100, formatted_shown_if<mach_mode, kMachNumber>}),
    icon({.image = 0x1800, .position = {71, 31}, .callback = state_word<heading_course_mode>}),
    string_element({{66, 6}, 0, 173, 13, kAmber, kGlass, 100, formatted_shown_if<heading_mode, kHdg>}),
    string_element({{85, 6}, 0, 154, 13, kAmber, kGlass, 100, formatted_shown_if<course_mode, kCourse>}),
    string_element({{70, 16}, tokens::selected_heading, 169, 15, kAmber, kTimes, 400, formatted_shown_if<heading_mode, kThree>}),
    string_element({{70, 16}, tokens::selected_course, 169, 15, kAmber, kTimes, 400, formatted_shown_if<course_mode, kThree>}),
    string_element({{32, 0}, 0, 207, 40, kAmber, kTimes, 800, formatted_shown_if<speed_dot_shown, kDot>}),
    string_element({{90, 0}, 0, 149, 40, kAmber, kTimes, 800, formatted_shown_if<heading_dot_shown, kDot>}),
    string_element({{150, 6}, 0, 89, 13, kAmber, kGlass, 100, formatted<kAltHeader>}),
    string_element({{150, 16}, tokens::selected_altitude, 89, 15, kAmber, kGlass, 100, formatted<kAltitude>}),
    string_element({{203, 16}, 0, 36, 15, kAmber, kGlass, 100, vs_sign}),
    string_element({{210, 16}, tokens::selected_vertical_speed, 29, 15, kAmber, kGlass, 100, vs_hundreds}),
    string_element({{217, 33}, 0, 22, 11, kWhite, kNarrow, 100, formatted<kPush>}),
    string_element({{221, 35}, 0, 18, 11, kWhite, kNarrow, 100, formatted<kTo>}),
    string_element({{220, 47}, 0, 19, 11, kWhite, kNarrow, 100, formatted<kLvel>}),
    string_element({{220, 54}, 0, 19, 11, kWhite, kNarrow, 100, formatted<kOff>}),
};
constinit ELEMENT_HEADER* root_element = elements.root();

constinit auto mouse = mouse_list_with_tooltip(
    "Auto Pilot Panel",
    MouseArea{{64, 66, 16, 17}, kCursorHand, key_event<events::loc_mode_toggle>, "LOC button"},    // LOC
    MouseArea{{102, 44, 18, 16}, kCursorHand, key_event<events::autopilot_toggle>, "AP1 button"},   // AP1
    MouseArea{{109, 65, 18, 19}, kCursorHand, key_event<events::autothrust_toggle>, "ATHR button"},   // ATHR
    MouseArea{{151, 66, 17, 17}, kCursorHand, key_event<events::altitude_hold_toggle>, "ALT button"},   // ALT
    MouseArea{{199, 67, 15, 17}, kCursorHand, key_event<events::approach_mode_toggle>, "APR button"},   // APR
    MouseArea{{5, 29, 12, 15}, kCursorHand, toggle<speed_mach_mode>, "speed/Mach selector"},
    MouseArea{{46, 32, 9, 31}, kCursorUpArrow, key_event_by_word<speed_mach_mode, events::speed_select_inc, events::mach_select_inc>, "speed knob, right half"},
    MouseArea{{23, 30, 10, 38}, kCursorDownArrow, key_event_by_word<speed_mach_mode, events::speed_select_dec, events::mach_select_dec>, "speed knob, left half"},
    MouseArea{{35, 36, 9, 29}, kCursorHand, speed_knob_push, "speed knob, push"},
    MouseArea{{58, 23, 29, 11}, kCursorHand, toggle<heading_course_mode>, "heading/course selector"},
    MouseArea{{81, 35, 12, 27}, kCursorUpArrow, key_event_by_word<heading_course_mode, events::heading_select_inc, events::course_select_inc>, "heading knob, right half"},
    MouseArea{{56, 35, 11, 28}, kCursorDownArrow, key_event_by_word<heading_course_mode, events::heading_select_dec, events::course_select_dec>, "heading knob, left half"},
    MouseArea{{68, 39, 10, 21}, kCursorHand, key_event_while_zero<heading_course_mode, events::heading_hold_toggle>, "heading knob, push"},
    MouseArea{{166, 30, 14, 35}, kCursorUpArrow, key_event<events::altitude_select_inc>, "altitude knob, right half"},    // altitude
    MouseArea{{149, 29, 15, 37}, kCursorDownArrow, key_event<events::altitude_select_dec>, "altitude knob, left half"},
    MouseArea{{208, 36, 15, 27}, kCursorUpArrow, key_event<events::vertical_speed_select_inc>, "vertical-speed knob, right half"},    // vertical speed
    MouseArea{{186, 36, 15, 27}, kCursorDownArrow, key_event<events::vertical_speed_select_dec>, "vertical-speed knob, left half"});

GAUGEHDR gauge_header =
    make_gauge_header(Generation::current, "Marrowick", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(current, gauge_header);
GAUGE_AREA_NAMES(mouse);
