// The primary flight display: attitude sphere with bank pointer and flight
// director, speed tape, altitude tape with drum and readouts, vertical-speed
// pointer, heading scale with the selected-heading symbol, radio altitude,
// ILS scales, marker, barometric setting and the flight mode annunciator.
// Built twice: Halvenor (main panel, ILS items follow the "ilsbtn" switch,
// approach captions) and Ilvarett (virtual cockpit, ILS items always drawn,
// no approach captions). This header holds the variables, callbacks and
// element records both share; elements that differ between the builds take
// the difference as an argument, and each gauge file lists its own chain and
// service frame.
#pragma once

#include <cmath>

#include "gauge/gauge.h"

namespace {
using namespace gauge;

// ---- Module variables, in refresh order ----

constinit MODULE_VAR module_vars[] = {
    token(tokens::pitch),  token(tokens::bank),  token(tokens::radio_altitude), token(tokens::marker_beacon), token(tokens::on_ground),  token(tokens::speed_mode_engaged), token(tokens::mach_mode_engaged),
    token(tokens::selected_altitude), token(tokens::altitude_mode_engaged), token(tokens::approach_mode_engaged), token(tokens::autopilot_engaged), token(tokens::flight_director_on), token(tokens::localizer_capture_deviation), token(tokens::glide_slope_capture_deviation),
    token(tokens::selected_course), token(tokens::heading),  token(tokens::vertical_speed), token(tokens::flight_director_bank), token(tokens::flight_director_pitch),
};
MODULE_VAR& pitch_var = module_vars[0];
MODULE_VAR& bank_var = module_vars[1];
MODULE_VAR& radio_alt_var = module_vars[2];     // metres
MODULE_VAR& marker_var = module_vars[3];        // 0 none, 1 outer, 2 middle
MODULE_VAR& short_bar_var = module_vars[4];     // 1: short director bar, cyan 1FD2, no LAND
MODULE_VAR& spd_hold_var = module_vars[5];
MODULE_VAR& mach_hold_var = module_vars[6];
MODULE_VAR& sel_alt_var = module_vars[7];
MODULE_VAR& alt_hold_var = module_vars[8];
MODULE_VAR& approach_var = module_vars[9];
MODULE_VAR& ap1_var = module_vars[10];
MODULE_VAR& fd_var = module_vars[11];
MODULE_VAR& loc_dev_var = module_vars[12];
MODULE_VAR& gs_dev_var = module_vars[13];
MODULE_VAR& sel_course_var = module_vars[14];
MODULE_VAR& heading_var = module_vars[15];
MODULE_VAR& vert_speed_var = module_vars[16];  // per second
MODULE_VAR& fd_bank_var = module_vars[17];
MODULE_VAR& fd_pitch_var = module_vars[18];

// ---- Numbers ----

constexpr FLOAT64 kFeetPerMetre = 3.2808;
constexpr FLOAT64 kRadioAltitudeShownBelow = 2500;  // ft; above it the readout and box go
constexpr FLOAT64 kStandardSetting = 1013.2;          // hPa
constexpr FLOAT64 kStandardWindowTop = 1013.20014;    // admits 1013.2 and two steps above it in single precision

// Radio altitude in feet, in double precision, as the annunciator tests it.
FLOAT64 radio_altitude_ft() { return radio_alt_var.value * kFeetPerMetre; }

// ---- Flight mode annunciator ----
// Each caption is a label idiom: the label shows, the wide field does not,
// and the element's visibility carries the mode. v is the element's own
// value narrowed to single precision; every test of it uses the narrowed
// value, and every test is strict (a value on a threshold hides).

bool mach_shown(FLOAT32 mach_hold) { return radio_altitude_ft() > 1500 && mach_hold == 1; }

// SPEED and MACH share their place: with both engaged only MACH shows.
FLOAT64 GAUGE_CALL speed_mode(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  return show_text_unless(e, radio_altitude_ft() > 100 && v == 1, mach_shown(narrow(mach_hold_var.value)), v,
                          "SPEED%200.0f");
}

FLOAT64 GAUGE_CALL mach_mode(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  return show_text_if(e, mach_shown(v), v, "MACH%200.0f");
}

// Altitude modes, by how far the altitude lies from the selected one.
bool beyond_capture(FLOAT64 v) { return v < sel_alt_var.value - 900 || v > sel_alt_var.value + 900; }
bool capturing(FLOAT64 v) {
  const FLOAT64 sel = sel_alt_var.value;
  return (sel - 900 < v && v < sel - 50) || (sel + 50 < v && v < sel + 900);
}
bool at_selected_altitude(FLOAT64 v) { return sel_alt_var.value - 50 < v && v < sel_alt_var.value + 50; }

FLOAT64 GAUGE_CALL altitude_mode(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  return show_text_unless(e, beyond_capture(v) && alt_hold_var.value == 1, at_selected_altitude(v), v,
                          "ALT%200.0f");
}

FLOAT64 GAUGE_CALL altitude_capture(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  return show_text_if(e, capturing(v) && alt_hold_var.value == 1, v, "ALT*%200.0f");
}

FLOAT64 GAUGE_CALL altitude_cruise(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  return show_text_if(e, alt_hold_var.value == 1 && at_selected_altitude(v), v, "ALT CRZ%200.0f");
}

// Descent: the narrowed vertical speed per second, times 60 at full precision.
FLOAT64 GAUGE_CALL descent(ELEMENT_HEADER* e) {
  const FLOAT64 w = static_cast<FLOAT64>(narrow(source_value(e))) * 60;
  show_if(e, w < -300 && approach_var.value == 0);
  write_text(e, "DES%200.0f", w);
  return 0.0;
}

FLOAT64 GAUGE_CALL heading_mode(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  return show_text_if(e, v == 1, v, "HDG%200.0f");
}

FLOAT64 GAUGE_CALL nav_mode(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  return show_text_if(e, v == 1 && approach_var.value == 0, v, "NAV%200.0f");
}

// CAT3 and DUAL read no token: v is 0, and both show together.
bool autoland_band() {
  const FLOAT64 ra = radio_altitude_ft();
  return 200 < ra && ra < 400 && ap1_var.value == 1 && approach_var.value == 1;
}

FLOAT64 GAUGE_CALL cat3(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  return show_text_if(e, autoland_band(), v, "CAT3%200.0f");
}

FLOAT64 GAUGE_CALL dual(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  return show_text_if(e, autoland_band(), v, "DUAL%200.0f");
}

// Decision height: amber once the radio altitude is below it, white
// otherwise (an unordered comparison shows the white one). The figure is
// limited to 0 ... 500 after the test.
FLOAT64 decision_height(ELEMENT_HEADER* e, bool amber) {
  const FLOAT32 v = narrow(source_value(e));
  const bool below = v > radio_altitude_ft();
  show_if(e, amber ? below : !below);
  write_text(e, "DH%03.0f", clamp_value(v, 0, 500));
  return 0.0;
}
FLOAT64 GAUGE_CALL decision_height_amber(ELEMENT_HEADER* e) { return decision_height(e, true); }
FLOAT64 GAUGE_CALL decision_height_white(ELEMENT_HEADER* e) { return decision_height(e, false); }

FLOAT64 GAUGE_CALL autopilot(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  return show_text_if(e, v == 1, v, "AP1%200.0f");
}

FLOAT64 GAUGE_CALL flight_directors_white(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  return show_text_if(e, v == 1 && short_bar_var.value == 0, v, "1FD2%200.0f");
}

FLOAT64 GAUGE_CALL flight_directors_cyan(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  return show_text_if(e, v == 1 && short_bar_var.value == 1, v, "1FD2%200.0f");
}

FLOAT64 GAUGE_CALL autothrust_green(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  return show_text_if(e, v == 1 && spd_hold_var.value == 1, v, "A/THR%200.0f");
}

FLOAT64 GAUGE_CALL autothrust_cyan(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  return show_text_if(e, v == 1 && spd_hold_var.value == 0, v, "A/THR%200.0f");
}

// Thrust-limit box: low down, unless a speed or Mach mode is engaged.
FLOAT64 GAUGE_CALL thrust_limit_box(ELEMENT_HEADER* e) {
  show_if(e, radio_altitude_ft() < 1500);
  hide_if(e, spd_hold_var.value == 1 || mach_hold_var.value == 1);
  return source_value(e);
}

// ---- Attitude sphere, bank pointer and flight director ----

bool director_bars_shown() { return fd_var.value == 1 && short_bar_var.value == 0; }
bool short_bar_shown() { return short_bar_var.value == 1 && fd_var.value == 1; }

// Roll error: commanded minus actual bank, limited to ±30.
FLOAT64 roll_error() { return clamp_value(fd_bank_var.value - bank_var.value, -30, 30); }

FLOAT64 GAUGE_CALL director_roll_x(ELEMENT_HEADER* e) {
  show_if(e, director_bars_shown());
  return roll_error();
}
FLOAT64 GAUGE_CALL director_pitch_y(ELEMENT_HEADER* e) {
  show_if(e, director_bars_shown());
  return clamp_value(fd_pitch_var.value - pitch_var.value, -15, 15);
}
FLOAT64 GAUGE_CALL short_bar_x(ELEMENT_HEADER* e) {
  show_if(e, short_bar_shown());
  return roll_error();
}

// ---- Tapes, drum, vertical speed, heading, radio altitude ----

// The altitude's last two digits as the readout prints them: below zero
// the readout carries the sign and the drum rolls the magnitude's digits
// (-230 ft reads -02 and 30), never leaving its 0 ... 99 range.
FLOAT64 GAUGE_CALL altitude_drum_y(ELEMENT_HEADER* e) {
  set_bright(e);
  return std::fabs(std::fmod(source_value(e, Axis::y), 100.0));
}

// Vertical speed in feet per minute, offset by 6000 into the table's 0 ... 12000.
FLOAT64 GAUGE_CALL vertical_speed_pointer(ELEMENT_HEADER* e) {
  set_bright(e);
  return clamp_value(vert_speed_var.value * 60 + 6000, 0, 12000);
}

// 180 plus the selected course's bearing from the nose, brought into
// 0 ... 359 by whole turns: 180 is the window's centre.
FLOAT64 selected_heading_offset(FLOAT64 course, FLOAT64 heading) {
  FLOAT64 b = course + 360 - heading + 180;
  // Whole turns off until b is no longer above 359, all of them in one step,
  // so that a wild value cannot keep a turn-by-turn loop going; a value that
  // no turn changes (infinite, or beyond 2^62) is left as it is.
  while (b > 359 && b - 360 != b) b -= 360 * std::ceil((b - 359) / 360);
  return b;
}

FLOAT64 GAUGE_CALL selected_heading_x(ELEMENT_HEADER* e) {
  set_bright(e);
  return selected_heading_offset(sel_course_var.value, heading_var.value);
}

// The readout rounds to single precision twice; the box tests the double,
// so near 2500 ft the two may disagree by that rounding.
FLOAT64 GAUGE_CALL radio_altitude_readout(ELEMENT_HEADER* e) {
  const FLOAT32 r = narrow(narrow(source_value(e)) * kFeetPerMetre);
  return show_text_if(e, !(r > kRadioAltitudeShownBelow), r, "%4.0f");
}

FLOAT64 GAUGE_CALL radio_altitude_box(ELEMENT_HEADER* e) {
  const FLOAT64 r = source_value(e) * kFeetPerMetre;
  show_if(e, !(r > kRadioAltitudeShownBelow));
  return r;
}

constexpr char kAltitudeFormat[] = "%05.0f";
constexpr char kSpeedFormat[] = "%03.0f";

// ---- Marker and barometric setting ----

FLOAT64 GAUGE_CALL marker(ELEMENT_HEADER* e) {
  set_bright(e);
  const FLOAT64 m = marker_var.value;
  if (m == 0) return 0;
  if (m == 1) return 1;
  if (m == 2) return 2;
  return source_value(e);
}

// The standard setting is the window just above 1013.2, so that 1013.2
// narrowed to single precision (1013.2000122) counts as standard.
bool standard_setting(FLOAT64 p) { return kStandardSetting < p && p < kStandardWindowTop; }
bool set_setting(FLOAT64 p) { return p < kStandardSetting || p > kStandardWindowTop; }

FLOAT64 GAUGE_CALL standard_label(ELEMENT_HEADER* e) {
  const FLOAT32 p = narrow(source_value(e));
  return show_text_if(e, standard_setting(p), p, "|STD|%300.0f");
}

FLOAT64 GAUGE_CALL setting_value(ELEMENT_HEADER* e) {
  const FLOAT32 p = narrow(source_value(e));
  return show_text_if(e, set_setting(p), p, "%5.1f");
}

FLOAT64 GAUGE_CALL qnh_label(ELEMENT_HEADER* e) {
  const FLOAT32 p = narrow(source_value(e));
  return show_text_if(e, set_setting(p), p, "QNH%300.0f");
}

// ---- Needle tables ----

// Bank pointer: positive values rising, then negative values falling.
constinit NONLINEARITY bank_scale[] = {
    needle_point(88, 45, 0),    needle_point(98, 45, 10),  needle_point(109, 48, 20),
    needle_point(118, 51, 30),  needle_point(129, 60, 60), needle_point(79, 45, -10),
    needle_point(68, 47, -20),  needle_point(58, 52, -30), needle_point(47, 60, -60),
};

// Vertical speed in feet per minute plus 6000.
constinit NONLINEARITY vertical_speed_scale[] = {
    needle_point(178, 138, 0),    needle_point(178, 132, 2000), needle_point(178, 120, 4000),
    needle_point(179, 95, 6000),  needle_point(178, 70, 8000),  needle_point(177, 58, 10000),
    needle_point(178, 52, 12000),
};

// ---- Elements ----
// Elements alike in both builds are records; those that differ are built
// from the difference (a bitmap, a box width, the ILS callbacks).

constexpr auto background = static_image(0x2100, {0, 0});

// The sphere turns about (87,96) on the gauge. Its texture reaches 50 px
// above the gauge's top, so that it still fills the window at the pitch
// limit: the sprite (and its window) sit that much higher and the texture's
// centre that much lower on the texture.
constexpr int kSphereTextureTop = 50;

constexpr ELEMENT_SPRITE attitude_sphere(SINT32 texture) {
  return sprite({.image = texture, .position = {0, -kSphereTextureTop}, .centre = {87, 96 + kSphereTextureTop},
                 .y = {tokens::pitch, 1.6}, .rotation = {tokens::bank, -1.0},
                 .callback_x = bright_source<Axis::x>,
                 .callback_y = bright_clamped<pitch_var, -40.0, 40.0>,
                 .callback_0 = bright_clamped<bank_var, -60.0, 60.0>,
                 .flags = kImageStandard});
}

constexpr auto heading_scale = moving_image({.image = 0x3700, .position = {47, 160}, .x = {tokens::heading, 0, 359},
                                             .callback_x = bright_source<Axis::x>,
                                             .callback_y = bright_source<Axis::y>});

constexpr auto bank_pointer = needle({.image = 0x1200, .position = {89, 98}, .pivot = {10, 6}, .token = tokens::bank,
                                      .table = bank_scale, .callback = bright_clamped_source<-60.0, 60.0>});

constexpr auto speed_tape = moving_image({.image = 0x2000, .position = {5, 46}, .y = {tokens::airspeed, 625, 3},
                                          .callback_x = bright_source<Axis::x>,
                                          .callback_y = bright_source<Axis::y>});

constexpr ELEMENT_MOVING_IMAGE altitude_tape(SINT32 strip) {
  return moving_image({.image = strip, .position = {143, 47}, .y = {tokens::altitude, 41000, -600},
                       .callback_x = bright_source<Axis::x>,
                       .callback_y = bright_source<Axis::y>});
}

constexpr auto drum_box = icon({.image = 0x2800, .position = {165, 82}, .callback = source<>});

// ILS scales and diamonds; `x` and `y` decide their visibility per build.
constexpr ELEMENT_ICON localizer_scale(ElementCallback callback) {
  return icon({.image = 0x1400, .position = {50, 151}, .callback = callback});
}
constexpr ELEMENT_SLIDER localizer_diamond(ElementCallback x, ElementCallback y) {
  return slider({.image = 0x1500, .position = {84, 150}, .x = {tokens::lateral_deviation, 0.248148148148148}, .callback_x = x,
                 .callback_y = y});
}
constexpr ELEMENT_ICON glide_slope_scale(ElementCallback callback) {
  return icon({.image = 0x3000, .position = {136, 58}, .callback = callback});
}
constexpr ELEMENT_SLIDER glide_slope_diamond(ElementCallback x, ElementCallback y) {
  return slider({.image = 0x3100, .position = {134, 92}, .y = {tokens::vertical_deviation, 0.285714285714286}, .callback_x = x,
                 .callback_y = y});
}

constexpr auto altitude_bars = icon({.image = 0x2400, .position = {148, 87}, .callback = bright_source<>});

// The readout's first three characters show between the yellow bars
// (x 148 to 164): the text starts 2 px right of where it would hang over the
// bars' left end, and so its fourth digit lies wholly under the altitude
// strip, where the drum takes over.
constexpr auto altitude_readout =
    string_element({.position = {147, 90}, .token = tokens::altitude, .width = 105, .height = 14, .colour = colour::white,
                    .font = "Courier New", .weight = 500, .callback = formatted<kAltitudeFormat>});

constexpr auto thrust_limit = icon({.image = 0x3200, .position = {4, 5}, .callback = thrust_limit_box});

constexpr auto vertical_speed = needle({.image = 0x3600, .position = {206, 95}, .pivot = {5, 2}, .token = tokens::vertical_speed,
                                        .table = vertical_speed_scale, .callback = vertical_speed_pointer});

constexpr auto altitude_strip = icon({.image = 0x1800, .position = {164, 47}, .callback = source<>});

constexpr ELEMENT_MOVING_IMAGE altitude_drum(SINT32 strip) {
  return moving_image({.image = strip, .position = {166, 83}, .y = {tokens::altitude, 99, 0},
                       .callback_x = bright_source<Axis::x>,
                       .callback_y = altitude_drum_y});
}

constexpr ELEMENT_STRING selected_speed(SINT32 width) {
  return string_element({.position = {20, 34}, .token = tokens::selected_speed, .width = width, .height = 14,
                         .colour = colour::magenta, .font = "Times New Roman", .weight = 400,
                         .callback = formatted<kSpeedFormat>});
}

constexpr auto selected_altitude =
    string_element({.position = {152, 35}, .token = tokens::selected_altitude, .width = 39, .height = 14, .colour = colour::magenta,
                    .font = "Times New Roman", .weight = 400, .callback = formatted<kAltitudeFormat>});

constexpr auto marker_beacon = icon({.image = 0x3500, .position = {126, 139}, .token = tokens::marker_beacon, .images = 3,
                                     .callback = marker});

// Annunciator captions, "Quartz" 400, 14 pixels high.
constexpr ELEMENT_STRING caption(PIXPOINT position, UINT32 token, SINT32 width, UINT32 colour,
                                 ElementCallback callback) {
  return string_element({.position = position, .token = token, .width = width, .height = 14, .colour = colour,
                         .callback = callback});
}

constexpr auto autopilot_caption = caption({160, 1}, tokens::autopilot_engaged, 92, colour::green, autopilot);
constexpr ELEMENT_STRING directors_cyan_caption(SINT32 width) {
  return caption({158, 11}, tokens::flight_director_on, width, colour::cyan, flight_directors_cyan);
}
constexpr ELEMENT_STRING directors_white_caption(SINT32 width) {
  return caption({158, 11}, tokens::flight_director_on, width, colour::white, flight_directors_white);
}
constexpr ELEMENT_STRING decision_height_amber_field(SINT32 width) {
  return caption({120, 22}, tokens::decision_height, width, colour::orange, decision_height_amber);
}
constexpr ELEMENT_STRING decision_height_white_field(SINT32 width) {
  return caption({120, 22}, tokens::decision_height, width, colour::white, decision_height_white);
}
constexpr ELEMENT_STRING speed_caption(SINT32 width) { return caption({1, 15}, tokens::speed_mode_engaged, width, colour::green, speed_mode); }
constexpr auto mach_caption = caption({1, 15}, tokens::mach_mode_engaged, 190, colour::green, mach_mode);
constexpr auto alt_caption = caption({55, 1}, tokens::altitude, 136, colour::cyan, altitude_mode);
constexpr ELEMENT_STRING alt_crz_caption(SINT32 width) {
  return caption({46, 1}, tokens::altitude, width, colour::green, altitude_cruise);
}
constexpr ELEMENT_STRING autothrust_cyan_caption(SINT32 width) {
  return caption({158, 22}, tokens::autothrust_engaged, width, colour::cyan, autothrust_cyan);
}
constexpr auto autothrust_green_caption = caption({158, 22}, tokens::autothrust_engaged, 33, colour::green, autothrust_green);
constexpr ELEMENT_STRING descent_caption(SINT32 width) {
  return caption({55, 11}, tokens::vertical_speed, width, colour::green, descent);
}
constexpr auto hdg_caption = caption({93, 1}, tokens::heading_mode_engaged, 98, colour::green, heading_mode);
constexpr ELEMENT_STRING cat3_caption(SINT32 width) { return caption({123, 1}, 0, width, colour::white, cat3); }
constexpr ELEMENT_STRING dual_caption(SINT32 width) { return caption({123, 11}, 0, width, colour::white, dual); }

constexpr auto radio_altitude_field = icon({.image = 0x3800, .position = {70, 134}, .token = tokens::radio_altitude,
                                            .callback = radio_altitude_box});
constexpr auto radio_altitude =
    string_element({.position = {77, 137}, .token = tokens::radio_altitude, .width = 114, .height = 14, .colour = colour::white,
                    .callback = radio_altitude_readout});

constexpr auto director_roll_bar = slider({.image = 0x3900, .position = {86, 70}, .x = {0, -0.733333333333333},
                                           .callback_x = director_roll_x,
                                           .callback_y = source_shown_if<director_bars_shown, Axis::y>});
constexpr auto director_pitch_bar = slider({.image = 0x4000, .position = {62, 95}, .y = {0, 1.0},
                                            .callback_x = source_shown_if<director_bars_shown, Axis::x>,
                                            .callback_y = director_pitch_y});

constexpr auto selected_heading = moving_image({.image = 0x3400, .position = {47, 160}, .x = {tokens::selected_course, 359, 0},
                                                .callback_x = selected_heading_x,
                                                .callback_y = bright_source<Axis::y>});

constexpr auto alt_star_caption = caption({55, 1}, tokens::altitude, 136, colour::green, altitude_capture);
constexpr auto nav_caption = caption({92, 11}, tokens::loc_mode_engaged, 99, colour::green, nav_mode);

constexpr auto vertical_speed_strip = icon({.image = 0x2600, .position = {189, 48}, .callback = source<>});

constexpr auto standard_setting_label = caption({144, 155}, tokens::baro_setting, 108, colour::cyan, standard_label);
constexpr auto setting_figure = caption({144, 155}, tokens::baro_setting, 108, colour::cyan, setting_value);
constexpr auto qnh_caption = caption({148, 164}, tokens::baro_setting, 104, colour::cyan, qnh_label);

constexpr auto short_director_bar = slider({.image = 0x2700, .position = {86, 70}, .x = {0, -0.733333333333333},
                                            .callback_x = short_bar_x,
                                            .callback_y = source_shown_if<short_bar_shown, Axis::y>});

// ---- Mouse areas: decision height up and down, repeated while held ----

constinit auto mouse = mouse_list(MouseArea{{134, 21, 16, 14}, kCursorUpArrow, key_event<events::decision_height_inc>, "decision height, up"},
                                  MouseArea{{115, 20, 13, 15}, kCursorDownArrow, key_event<events::decision_height_dec>, "decision height, down"});

}  // namespace
