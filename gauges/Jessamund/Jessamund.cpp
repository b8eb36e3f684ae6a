// Take-off and landing memo: line labels painted in four memo images, a
// value at the end of each line drawn in the action colour while the item is
// pending and in green once done, T.O.CONF turning from TEST to NORM when
// all four take-off items are confirmed, and the total air temperature.
// Publishes the four confirmations; reads the cabin signs and the autobrake
// selection of other gauges.
#include "gauge/gauge.h"

namespace {
using namespace gauge;

// The references below pick entries by position, so a token added or moved here must be matched in
// them: apr_var is entry 0 and token326_var entry 4.
constinit MODULE_VAR module_vars[] = {token(tokens::approach_mode_engaged), token(tokens::on_ground), token(tokens::altitude), token(tokens::parking_brake), token(tokens::landing_check_position)};
MODULE_VAR& apr_var = module_vars[0];
// Holds tokens::on_ground whatever the name; takeoff_actions() tests it against 1 and
// ground_spoilers_armed() against 0.
MODULE_VAR& token60_var = module_vars[1];
MODULE_VAR& altitude_var = module_vars[2];
MODULE_VAR& parking_brake_var = module_vars[3];
MODULE_VAR& token326_var = module_vars[4];

// Confirmations published to other gauges.
constinit UINT32 autbrconf = 0;
constinit UINT32 signsconf = 0;
constinit UINT32 flapconf = 0;
constinit UINT32 spoilconf = 0;

// Words of other gauges: cabin signs (seats, smok) and autobrake (abr).
constinit MODULE_VAR seats_var{};
constinit MODULE_VAR smok_var{};
constinit MODULE_VAR abr_var{};

// ---- Conditions ----

bool takeoff() { return apr_var.value == 0.0; }   // T
// Both tests are exact: an apr value other than 0 or 1 makes neither takeoff() nor landing() true,
// so every memo value stays hidden and every confirmation is written as 0 or left unchanged.
bool landing() { return apr_var.value == 1.0; }   // L
// Open at both ends: altitudes of exactly 1000 or 5000 count as outside the band, so take-off
// values still show there.
bool band() { return altitude_var.value > 1000.0 && altitude_var.value < 5000.0; }  // B
bool takeoff_actions() { return token60_var.value == 1.0; }

UINT32 seats() { return read_bound(seats_var); }
UINT32 smok() { return read_bound(smok_var); }
UINT32 abr() { return read_bound(abr_var); }
bool signs_off() { return seats() == 0 || smok() == 0; }
bool signs_on() { return seats() == 1 && smok() == 1; }

// As this file stores only 0 or 1 in the four words, all_confirmed and any_unconfirmed are
// opposites; the TEST line still needs takeoff_actions() as well, so off the ground with an item
// open neither TEST nor NORM shows.
bool all_confirmed() { return autbrconf == 1 && signsconf == 1 && flapconf == 1 && spoilconf == 1; }
bool any_unconfirmed() { return autbrconf == 0 || signsconf == 0 || flapconf == 0 || spoilconf == 0; }

// Take-off lines; `v` is the element's narrowed source value.
bool autobrake_pending(FLOAT32) { return takeoff() && abr() <= 2; }
// abr is a UINT32, so 0 to 2 show the pending MAX, exactly 3 the done MAX, and anything above 3
// neither.
bool autobrake_max(FLOAT32) { return takeoff() && abr() == 3; }
bool takeoff_signs_off(FLOAT32) { return takeoff() && signs_off(); }
bool takeoff_signs_on(FLOAT32) { return takeoff() && signs_on(); }
bool speed_brake_out(FLOAT32 v) { return takeoff() && v > 0 && takeoff_actions(); }
bool speed_brake_retracted(FLOAT32 v) { return takeoff() && v == 0; }
bool takeoff_flaps_wrong(FLOAT32 v) { return takeoff() && (v == 0 || v > 8200); }
bool takeoff_flaps_1(FLOAT32 v) { return takeoff() && v == 4096; }
bool takeoff_flaps_2(FLOAT32 v) { return takeoff() && v == 8192; }
bool config_test(FLOAT32) { return takeoff() && takeoff_actions() && any_unconfirmed(); }
bool config_normal(FLOAT32) { return takeoff() && all_confirmed(); }

// Landing lines.
bool landing_flaps_3(FLOAT32 v) { return landing() && v == 12288; }
bool landing_flaps_full(FLOAT32 v) { return landing() && v == 16384; }
bool gear_up(FLOAT32 v) { return landing() && v == 0; }
bool gear_down(FLOAT32 v) { return landing() && v > 16000; }
bool ground_spoilers_pending(FLOAT32 v) {
  // Example: on_ground 1 with token326 at 16384 hides the pending ARM even though v is 0.
  return landing() && v == 0 && !(takeoff_actions() && token326_var.value > 16000.0);
}
// Needs v exactly 1 and the on_ground token at 0, so v 1 while on_ground is 1 shows neither ARM.
bool ground_spoilers_armed(FLOAT32 v) { return landing() && v == 1 && token60_var.value == 0.0; }
bool landing_flaps_short(FLOAT32 v) { return landing() && (v == 0 || v == 4096 || v == 8192); }
bool landing_signs_off(FLOAT32) { return landing() && signs_off(); }
bool landing_signs_on(FLOAT32) { return landing() && signs_on(); }

// Confirmations, written on every evaluation whatever the band hides.
void confirm_signs(FLOAT32) { signsconf = (takeoff() && signs_on()) ? 1 : 0; }
void confirm_flaps_1(FLOAT32 v) { flapconf = takeoff_flaps_1(v) ? 1 : 0; }
// Only sets flapconf, never clears it; confirm_flaps_1 writes 0 at 8192, so which of the two runs
// last decides flapconf there, and the chain lists the flaps-1 element first.
void confirm_flaps_2(FLOAT32 v) {
  if (takeoff_flaps_2(v)) flapconf = 1;
}
// autbrconf is 1 only for take-off with abr exactly 3; in landing it is written as 0, as are
// signsconf and spoilconf.
void confirm_autobrake(FLOAT32 v) { autbrconf = autobrake_max(v) ? 1 : 0; }
void confirm_spoilers(FLOAT32 v) { spoilconf = speed_brake_retracted(v) ? 1 : 0; }

// ---- Callbacks ----

// A memo value: its label shown by its condition; take-off values are also
// hidden inside the band. The label idiom keeps the number out of sight.
template <bool (*Shown)(FLOAT32), const char* Label, void (*Confirm)(FLOAT32) = nullptr, bool HiddenInBand = false>
FLOAT64 GAUGE_CALL memo_value(ELEMENT_HEADER* e) {
  // Confirm sees the same narrowed v the condition tests; hide_if runs after show_if, so inside
  // the band a take-off value is hidden even when its condition holds.
  const FLOAT32 v = narrow(source_value(e));
  if constexpr (Confirm != nullptr) Confirm(v);
  show_if(e, Shown(v));
  if constexpr (HiddenInBand) hide_if(e, band());
  write_text(e, Label, v);
  return 0.0;
}

// Take-off values carry the band hiding; landing_value below passes no confirmation and no band
// flag, so landing values show at any altitude.
template <bool (*Shown)(FLOAT32), const char* Label, void (*Confirm)(FLOAT32) = nullptr>
constexpr ElementCallback takeoff_value = memo_value<Shown, Label, Confirm, true>;

template <bool (*Shown)(FLOAT32), const char* Label>
constexpr ElementCallback landing_value = memo_value<Shown, Label>;

// 0x1100 take-off, 0x1101 take-off with actions enabled, 0x1102 landing,
// 0x1103 blank (inside the band with the parking brake off).
FLOAT64 GAUGE_CALL memo_image(ELEMENT_HEADER* e) {
  set_bright(e);
  FLOAT64 image = source_value(e);
  // Later tests override earlier ones: apr 1 picks image 2 even inside the band, and apr 0 with
  // the on_ground token at 1 returns 1 at once. Example: apr 0, on_ground 0, altitude 3000,
  // parking brake 0 gives 3.
  if (band() && parking_brake_var.value == 0.0) image = 3;
  if (apr_var.value == 1.0) image = 2;
  if (apr_var.value == 0.0 && token60_var.value == 1.0) return 1;
  return image;
}

constexpr char kMax[] = "MAX%300.0f";
constexpr char kOff[] = "OFF%300.0f";
constexpr char kOn[] = "ON%300.0f";
constexpr char kRetr[] = "RETR%300.0f";
constexpr char kTakeoffFlaps[] = "T.O%300.0f";
constexpr char kConf3[] = "CONF 3%300.0f";
constexpr char kFull[] = "FULL%300.0f";
constexpr char kTest[] = "TEST%300.0f";
constexpr char kNorm[] = "NORM%300.0f";
constexpr char kDown[] = "DWN%300.0f";
constexpr char kArm[] = "ARM%300.0f";
constexpr char kOrConf3[] = "OR CONF 3%300.0f";
// The only format that shows its number, as at least two digits with no decimals.
constexpr char kTat[] = "TAT %02.0f";

// ---- Records ----

constexpr UINT32 kAction = colour::salmon;
constexpr UINT32 kDone = colour::light_green;

// Lines of the memo.
constexpr SINT32 kLine1 = 2, kLine2 = 13, kLine3 = 23, kLine4 = 32, kLine5 = 40;

// Each memo text is 12 pixels high in Glass Gauge at weight 500; the width stays 32 except for OR
// CONF 3 (42) and the TAT figure (102).
constexpr ELEMENT_STRING value_at(PIXPOINT position, UINT32 colour, UINT32 token, ElementCallback callback,
                                  SINT32 width = 32) {
  return string_element({.position = position, .token = token, .width = width, .height = 12, .colour = colour,
                         .font = "Glass Gauge", .weight = 500, .callback = callback});
}

constexpr OwnedName owned_names[] = {
    {"autbrconf", &autbrconf}, {"signsconf", &signsconf}, {"flapconf", &flapconf}, {"spoilconf", &spoilconf}};
constexpr BoundName bound_names[] = {{"seats", &seats_var}, {"smok", &smok_var}, {"abr", &abr_var}};
// With all seven at 0 on first draw, every confirmation starts cleared, the signs count as off and
// abr 0 shows the pending MAX in take-off.
constexpr ZeroAtFirstDraw first_draw_zeroes[] = {zero(autbrconf), zero(signsconf), zero(flapconf), zero(spoilconf),
                                                 zero(seats_var), zero(smok_var),  zero(abr_var)};
constexpr ServiceFrame frame{
    .generation = Generation::current,
    .variables = module_vars,
    .owned = owned_names,
    .bound = bound_names,
    .zero_at_first_draw = first_draw_zeroes,
};

extern GAUGEHDR gauge_header;

// Values sharing a row, such as the pending and done MAX on kLine1, have conditions that cannot
// hold together, so each row shows at most one take-off and one landing value; elements with token
// 0 ignore v.
constinit ElementChain elements{
    &gauge_header,
    static_image(0x100, {0, 0}),
    icon({.image = 0x1100, .position = {0, 0}, .images = 4, .callback = memo_image}),
    value_at({75, kLine1}, kAction, 0, takeoff_value<autobrake_pending, kMax>),
    value_at({75, kLine2}, kAction, 0, takeoff_value<takeoff_signs_off, kOff>),
    value_at({75, kLine2}, kDone, 0, takeoff_value<takeoff_signs_on, kOn, confirm_signs>),
    value_at({75, kLine3}, kAction, tokens::speed_brake_position, takeoff_value<speed_brake_out, kRetr>),
    value_at({75, kLine4}, kAction, tokens::flap_position, takeoff_value<takeoff_flaps_wrong, kTakeoffFlaps>),
    value_at({75, kLine4}, kDone, tokens::flap_position, takeoff_value<takeoff_flaps_1, kTakeoffFlaps, confirm_flaps_1>),
    value_at({75, kLine4}, kDone, tokens::flap_position, takeoff_value<takeoff_flaps_2, kTakeoffFlaps, confirm_flaps_2>),
    value_at({75, kLine4}, kDone, tokens::flap_position, landing_value<landing_flaps_3, kConf3>),
    value_at({75, kLine4}, kDone, tokens::flap_position, landing_value<landing_flaps_full, kFull>),
    value_at({75, kLine1}, kDone, 0, takeoff_value<autobrake_max, kMax, confirm_autobrake>),
    value_at({75, kLine3}, kDone, tokens::speed_brake_position, takeoff_value<speed_brake_retracted, kRetr, confirm_spoilers>),
    value_at({75, kLine5}, kAction, 0, takeoff_value<config_test, kTest>),
    value_at({75, kLine5}, kDone, 0, takeoff_value<config_normal, kNorm>),
    value_at({75, kLine1}, kAction, tokens::gear_position, landing_value<gear_up, kDown>),
    value_at({75, kLine1}, kDone, tokens::gear_position, landing_value<gear_down, kDown>),
    value_at({75, kLine3}, kAction, tokens::speed_brake_armed, landing_value<ground_spoilers_pending, kArm>),
    value_at({75, kLine3}, kDone, tokens::speed_brake_armed, landing_value<ground_spoilers_armed, kArm>),
    value_at({75, kLine4}, kAction, tokens::flap_position, landing_value<landing_flaps_short, kFull>),
    value_at({65, 42}, kAction, tokens::flap_position, landing_value<landing_flaps_short, kOrConf3>, 42),
    value_at({75, kLine2}, kAction, 0, landing_value<landing_signs_off, kOff>),
    value_at({75, kLine2}, kDone, 0, landing_value<landing_signs_on, kOn>),
    value_at({5, 48}, colour::white, tokens::total_air_temperature, formatted<kTat>, 102),
};
constinit ELEMENT_HEADER* root_element = elements.root();

// An empty list: the memo has no clickable area.
constinit auto mouse = mouse_list();

// The frame hands the owned, bound and first-draw lists to the service callback along with the
// module variables.
GAUGEHDR gauge_header =
    make_gauge_header(Generation::current, "Jessamund", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(current, gauge_header);
