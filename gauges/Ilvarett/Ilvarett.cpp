// Primary flight display, virtual-cockpit build: restyled bitmaps (green
// ILS symbols, black tapes, green aircraft symbol), wider caption boxes, the
// ILS scales and diamonds always drawn, no ILS switch and no approach
// captions.
#include "Halvenor/primary_flight_display.h"

namespace {

// The service frame here sets only the generation and the module variables; it lists no owned
// words, binds no words from other gauges and zeroes nothing at first draw.
constexpr ServiceFrame frame{
    .generation = Generation::current,
    .variables = module_vars,
};

// Declared ahead because the element chain below takes this header's address before the header is
// defined, and the header in turn points at root_element, which comes from the chain; without this
// declaration neither could be written first.
extern GAUGEHDR gauge_header;

// The trailing numbers count each element's place after the header. The localizer and glide-slope
// scales and diamonds are given bright_source callbacks with no condition that could hide them, so
// they show on every evaluation whatever the ILS state.
constinit ElementChain elements{
    &gauge_header,
    background,                                                                     // 1
    attitude_sphere(0x2200),                                                        // 2
    heading_scale,                                                                  // 3
    bank_pointer,                                                                   // 4
    speed_tape,                                                                     // 5
    altitude_tape(0x4200),                                                          // 6
    drum_box,                                                                       // 7
    localizer_scale(bright_source<>),                                               // 8, never hidden
    localizer_diamond(bright_source<Axis::x>, bright_source<Axis::y>),              // 9
    glide_slope_scale(bright_source<>),                                             // 10
    glide_slope_diamond(bright_source<Axis::x>, bright_source<Axis::y>),            // 11
    altitude_bars,                                                                  // 12
    altitude_readout,                                                               // 13
    thrust_limit,                                                                   // 14
    vertical_speed,                                                                 // 15
    altitude_strip,                                                                 // 16
    altitude_drum(0x1600),                                                          // 17
    selected_speed(232),                                                            // 18
    selected_altitude,                                                              // 19
    marker_beacon,                                                                  // 20
    autopilot_caption,                                                              // 21
    directors_cyan_caption(94),                                                     // 22
    directors_white_caption(94),                                                    // 23
    decision_height_amber_field(132),                                               // 24
    decision_height_white_field(132),                                               // 25
    speed_caption(251),                                                             // 26
    mach_caption,                                                                   // 27
    alt_caption,                                                                    // 28
    alt_crz_caption(206),                                                           // 29
    autothrust_cyan_caption(94),                                                    // 30
    autothrust_green_caption,                                                       // 31
    descent_caption(197),                                                           // 32
    hdg_caption,                                                                    // 33
    cat3_caption(129),                                                              // 34
    dual_caption(129),                                                              // 35
    radio_altitude_field,                                                           // 36
    radio_altitude,                                                                 // 37
    director_roll_bar,                                                              // 38
    director_pitch_bar,                                                             // 39
    selected_heading,                                                               // 40
    alt_star_caption,                                                               // 41
    nav_caption,                                                                    // 42
    vertical_speed_strip,                                                           // 43
    standard_setting_label,                                                         // 44
    setting_figure,                                                                 // 45
    qnh_caption,                                                                    // 46
    short_director_bar,                                                             // 47
};
// Must be constinit: gauge_header is built from this variable's address, so root_element has to
// hold the chain's root already when static initialisation reaches the header.
constinit ELEMENT_HEADER* root_element = elements.root();

// Ties the gauge name, the chain's root, the mouse list and the frame's service callback together;
// service_callback takes frame as a template argument, which is why frame is constexpr.
GAUGEHDR gauge_header =
    make_gauge_header(Generation::current, "Ilvarett", &root_element, mouse, service_callback<frame>);

}  // namespace

// Registers the header for the current generation, the same generation stated in the frame and
// passed to make_gauge_header.
GAUGE_MODULE_RECORDS(current, gauge_header);
// Registers the names from the same mouse list that the header was built with.
GAUGE_AREA_NAMES(mouse);
