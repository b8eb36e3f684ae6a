// Primary flight display, main-panel build: the ILS scales and diamonds
// and the approach captions follow the ILS switch "ilsbtn", which another
// panel module owns. The display only reads it, and clears it once when it
// first draws.
#include "Halvenor/primary_flight_display.h"

namespace {

// Bound by name through bound_names, so this module reads the value another module writes.
constinit MODULE_VAR ilsbtn_var{};  // not 0: ILS display selected; unbound reads 0

// Returns the raw switch word; ils_selected and approach_armed test it differently.
UINT32 ils() { return read_bound(ilsbtn_var); }
// Any non-zero value counts here, while the approach captions need exactly 1: with the switch at 2
// the ILS scales and diamonds show but LOC, G/S and LAND never do.
bool ils_selected() { return ils() != 0; }

// ---- Approach captions: localizer and glide-slope capture, LAND ----
// They need the switch at exactly 1 and approach mode in the slot (token 112).

bool approach_armed(FLOAT32 v) { return v == 1 && ils() == 1; }
// Uses the double-precision radio altitude: 121 m × 3.2808 = 396.98 ft, which counts as landing;
// 122 m gives 400.26 ft, which does not.
bool landing(FLOAT32 v) { return approach_armed(v) && radio_altitude_ft() < 400; }

// LOC and LOC* share the caption row (x 92 and x 90) and split the deviation range between them.
FLOAT64 GAUGE_CALL localizer_captured(ELEMENT_HEADER* e) {
  // v is the approach-mode token value of this element, narrowed to single precision before
  // approach_armed tests it.
  const FLOAT32 v = narrow(source_value(e));
  const FLOAT64 d = loc_dev_var.value;
  // Both bounds are strict, so a deviation of exactly ±0.15 shows neither LOC nor LOC*.
  return show_text_if(e, approach_armed(v) && -0.15 < d && d < 0.15, v, "LOC%200.0f");
}

FLOAT64 GAUGE_CALL localizer_capturing(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  const FLOAT64 d = loc_dev_var.value;
  // The capture band starts beyond ±0.15, so LOC* and LOC are never shown together.
  return show_text_if(e, approach_armed(v) && (d > 0.15 || d < -0.15), v, "LOC*%200.0f");
}

// Below 400 ft radio altitude LAND takes the glide-slope captions' place.
FLOAT64 GAUGE_CALL glide_slope_captured(ELEMENT_HEADER* e) {
  // As in the localizer captions, v is the narrowed approach-mode value.
  const FLOAT32 v = narrow(source_value(e));
  const FLOAT64 d = gs_dev_var.value;
  // The second condition hides G/S in favour of LAND; unlike G/S*, it also requires approach_var
  // at exactly 1.
  return show_text_unless(e, approach_armed(v) && -0.14 < d && d < 0.14, landing(v) && approach_var.value == 1, v,
                          "G/S%200.0f");
}

FLOAT64 GAUGE_CALL glide_slope_capturing(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  const FLOAT64 d = gs_dev_var.value;
  // G/S* hides whenever landing(v) holds: armed at 350 ft with a deviation of 0.2, it stays
  // hidden.
  return show_text_unless(e, approach_armed(v) && (d > 0.14 || d < -0.14), landing(v), v, "G/S*%200.0f");
}

FLOAT64 GAUGE_CALL land(ELEMENT_HEADER* e) {
  const FLOAT32 v = narrow(source_value(e));
  // LAND also needs short_bar_var at 0. With the short director bar at 1 below 400 ft, G/S and
  // G/S* are hidden and LAND is too, so that slot stays blank.
  return show_text_if(e, landing(v) && short_bar_var.value == 0, v, "LAND%200.0f");
}

// Ties the name "ilsbtn" to ilsbtn_var; the service frame resolves the binding.
constexpr BoundName bound_names[] = {{"ilsbtn", &ilsbtn_var}};
constexpr ZeroAtFirstDraw first_draw_zeroes[] = {zero(ilsbtn_var)};  // every load starts deselected
// Uses the current generation, unlike the single-purpose gauges. module_vars comes from the shared
// header and is refreshed in its listed order before the callbacks read it.
constexpr ServiceFrame frame{
    .generation = Generation::current,
    .variables = module_vars,
    .bound = bound_names,
    .zero_at_first_draw = first_draw_zeroes,
};

extern GAUGEHDR gauge_header;

// The chain order is the drawing order. Items 8 to 11 get this build's ILS visibility callbacks.
// Captions that share a place, such as LOC and LOC* or G/S, G/S* and LAND at {55, 11}, depend on
// their callbacks keeping them from showing together.
constinit ElementChain elements{
    &gauge_header,
    background,                                                                     // 1
    attitude_sphere(0x4200),                                                        // 2
    heading_scale,                                                                  // 3
    bank_pointer,                                                                   // 4
    speed_tape,                                                                     // 5
    altitude_tape(0x1900),                                                          // 6
    drum_box,                                                                       // 7
    localizer_scale(source_shown_if<ils_selected>),                                 // 8, with the switch
    localizer_diamond(source_shown_if<ils_selected, Axis::x>,                       // 9
                      source_shown_if<ils_selected, Axis::y>),
    glide_slope_scale(source_shown_if<ils_selected>),                               // 10
    glide_slope_diamond(source_shown_if<ils_selected, Axis::x>,                     // 11
                        source_shown_if<ils_selected, Axis::y>),
    altitude_bars,                                                                  // 12
    altitude_readout,                                                               // 13
    thrust_limit,                                                                   // 14
    vertical_speed,                                                                 // 15
    altitude_strip,                                                                 // 16
    altitude_drum(0x2200),                                                          // 17
    selected_speed(171),                                                            // 18
    selected_altitude,                                                              // 19
    marker_beacon,                                                                  // 20
    autopilot_caption,                                                              // 21
    directors_cyan_caption(33),                                                     // 22
    directors_white_caption(33),                                                    // 23
    decision_height_amber_field(71),                                                // 24
    decision_height_white_field(71),                                                // 25
    speed_caption(190),                                                             // 26
    mach_caption,                                                                   // 27
    alt_caption,                                                                    // 28
    alt_crz_caption(145),                                                           // 29
    autothrust_cyan_caption(33),                                                    // 30
    autothrust_green_caption,                                                       // 31
    descent_caption(136),                                                           // 32
    hdg_caption,                                                                    // 33
    cat3_caption(68),                                                               // 34
    dual_caption(68),                                                               // 35
    radio_altitude_field,                                                           // 36
    radio_altitude,                                                                 // 37
    director_roll_bar,                                                              // 38
    director_pitch_bar,                                                             // 39
    caption({90, 11}, tokens::approach_mode_engaged, 101, colour::green, localizer_capturing),                // 40 LOC*
    caption({92, 11}, tokens::approach_mode_engaged, 99, colour::green, localizer_captured),                  // 41 LOC
    caption({55, 11}, tokens::approach_mode_engaged, 136, colour::green, glide_slope_capturing),              // 42 G/S*
    caption({56, 11}, tokens::approach_mode_engaged, 135, colour::green, glide_slope_captured),               // 43 G/S
    caption({55, 11}, tokens::approach_mode_engaged, 136, colour::green, land),                               // 44 LAND
    selected_heading,                                                               // 45
    alt_star_caption,                                                               // 46
    nav_caption,                                                                    // 47
    vertical_speed_strip,                                                           // 48
    standard_setting_label,                                                         // 49
    setting_figure,                                                                 // 50
    qnh_caption,                                                                    // 51
    short_director_bar,                                                             // 52
};
// The header receives the address of this pointer to the chain's first element.
constinit ELEMENT_HEADER* root_element = elements.root();

// mouse is the decision-height up and down list declared in the shared header.
GAUGEHDR gauge_header =
    make_gauge_header(Generation::current, "Halvenor", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(current, gauge_header);
// Exports the names of the two decision-height areas.
GAUGE_AREA_NAMES(mouse);
