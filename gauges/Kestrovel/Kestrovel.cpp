// Navigation display, main-panel build: the shared display plus the
// glide-slope scale and pointer (shown while the ILS switch is set) and the
// GPS caption (shown while the GPS source is selected). Both switches live
// in another panel module.
#include "Kestrovel/navigation_display.h"

namespace {

constinit MODULE_VAR ilsbtn_var{};  // not 0: ILS display selected
constinit MODULE_VAR navgps_var{};  // 1: GPS navigation source

constexpr BoundName bound_names[] = {{"ilsbtn", &ilsbtn_var}, {"navgps", &navgps_var}};

bool ils_selected() { return read_bound(ilsbtn_var) != 0; }

FLOAT64 GAUGE_CALL gps_label(ELEMENT_HEADER* e) {
  const UINT32 n = read_bound(navgps_var);
  show_if(e, n == 1);
  write_text(e, "GPS%300.0f", static_cast<FLOAT64>(n));
  return 0.0;
}

// Every load starts with the ILS display and the GPS source off.
constexpr ZeroAtFirstDraw first_draw_zeroes[] = {zero(ilsbtn_var), zero(angle),    zero(radianti), zero(coseno),
                                                 zero(windfact),   zero(tas),      zero(navgps_var)};
constexpr ServiceFrame frame{
    .generation = Generation::current,
    .variables = module_vars,
    .owned = owned_names,
    .bound = bound_names,
    .zero_at_first_draw = first_draw_zeroes,
};

extern GAUGEHDR gauge_header;

constinit ElementChain elements{
    &gauge_header,
    background,
    compass_rose(0x1600),
    green_pointer,
    double_pointer,
    single_pointer,
    heading_marker,
    course_pointer,
    deviation_bar,
    icon({.image = 0x2500, .position = {275, 100}, .callback = source_shown_if<ils_selected>}),  // glide-slope scale
    slider({.image = 0x2100, .position = {274, 144}, .y = {tokens::vertical_deviation, 0.342857142857143},              // glide-slope pointer
            .callback_x = source_shown_if<ils_selected, Axis::x>,
            .callback_y = source_shown_if<ils_selected, Axis::y>}),
    aircraft_overlay,
    ground_speed,
    true_airspeed,
    wind_direction,
    wind_speed,
    ils_source,
    vor1_source,
    frequency,
    course,
    top_identifier,
    vor1_label,
    vor1_identifier,
    vor1_dashes,
    vor1_distance,
    vor2_to_from,
    vor2_label,
    vor2_identifier,
    vor2_distance,
    vor1_to_from,
    vor2_dashes,
    string_element({.position = {140, 272}, .width = 155, .height = 20, .colour = colour::light_green,
                    .font = "Times New Roman", .weight = 100, .callback = gps_label}),
};
constinit ELEMENT_HEADER* root_element = elements.root();

GAUGEHDR gauge_header =
    make_gauge_header(Generation::current, "Kestrovel", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(current, gauge_header);
