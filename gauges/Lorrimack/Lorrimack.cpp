// Navigation display, virtual-cockpit build: the shared display without
// the glide-slope elements and the GPS caption, so it reads no switch.
#include "Kestrovel/navigation_display.h"

namespace {

// The five variables listed here are reset to zero when the gauge first draws.
constexpr ZeroAtFirstDraw first_draw_zeroes[] = {zero(angle), zero(radianti), zero(coseno), zero(windfact), zero(tas)};
// Unlike the other gauges, this frame also hands over owned_names, next to module_vars and the
// first-draw zeros; service_callback<frame> in the header runs from it.
constexpr ServiceFrame frame{
    .generation = Generation::current,
    .variables = module_vars,
    .owned = owned_names,
    .zero_at_first_draw = first_draw_zeroes,
};

// Declared ahead because the element chain below needs the header's address before the header
// itself is defined.
extern GAUGEHDR gauge_header;

// The chain starts from the header's address; the elements follow in the order listed.
constinit ElementChain elements{
    &gauge_header,
    background,
    compass_rose(0x2400),
    green_pointer,
    double_pointer,
    single_pointer,
    heading_marker,
    course_pointer,
    deviation_bar,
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
};
// The header receives the address of this root pointer, not the chain itself.
constinit ELEMENT_HEADER* root_element = elements.root();

GAUGEHDR gauge_header =
    make_gauge_header(Generation::current, "Lorrimack", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(current, gauge_header);
