// Expanded compass rose: the compass ring turns with the heading behind an
// arc window with a fixed aircraft symbol; the selected-heading marker turns
// with the selected heading relative to the heading.
#include "gauge/gauge.h"
#include "gauge/navigation.h"

namespace {
using namespace gauge;

constinit MODULE_VAR module_vars[] = {token(tokens::selected_heading), token(tokens::heading)};
MODULE_VAR& selected_heading_var = module_vars[0];
MODULE_VAR& heading_var = module_vars[1];

constexpr ServiceFrame frame{.generation = Generation::current, .variables = module_vars};

extern GAUGEHDR gauge_header;

constinit ElementChain elements{
    &gauge_header,
    static_image(0x2000, {0, 0}),
    sprite({.image = 0x100, .centre = {163, 187}, .rotation = {tokens::heading, 1.0},
            .callback_x = bright_source<Axis::x>,
            .callback_y = bright_source<Axis::y>,
            .callback_0 = bright_source<Axis::rotation>,
            .flags = kImageStandard}),
    // The marker turns about the ring's centre, so it stays on the ring at
    // every relative heading.
    sprite({.image = 0x1200, .centre = {163, 187}, .rotation = {tokens::selected_heading, -1.0},
            .callback_x = bright_source<Axis::x>,
            .callback_y = bright_source<Axis::y>,
            .callback_0 = bright_relative_angle<selected_heading_var, heading_var>,
            .flags = kImageStandard}),
};
constinit ELEMENT_HEADER* root_element = elements.root();

constinit auto mouse = mouse_list();

GAUGEHDR gauge_header =
    make_gauge_header(Generation::current, "Tovarine", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(current, gauge_header);
