// Radio magnetic indicator: a compass card turning with the heading under
// the double-line and the single bearing pointer.
#include "gauge/gauge.h"

namespace {
using namespace gauge;

// Points are closer together through the first quarter (0, 30, 60 and 90) than over the rest of
// the dial.
constinit NONLINEARITY double_pointer_table[] = {  // K
    needle_point(128, 10, 0),   needle_point(185, 27, 30),  needle_point(228, 69, 60), needle_point(244, 127, 90),
    needle_point(128, 245, 180), needle_point(9, 128, 270), needle_point(125, 8, 359)};
// Four quarter points, plus a 359 point beside the 0 point to close the circle.
constinit NONLINEARITY single_pointer_table[] = {  // L
    needle_point(128, 10, 0), needle_point(245, 128, 90), needle_point(128, 245, 180), needle_point(10, 128, 270),
    needle_point(125, 7, 359)};

// The frame lists no module variables: each callback here reads only its own element's token.
constexpr ServiceFrame frame{.generation = Generation::current};

extern GAUGEHDR gauge_header;

// A fixed picture, the card turning one degree per degree of heading, then the two bearing
// needles.
constinit ElementChain elements{
    &gauge_header,
    static_image(0x100, {0, 0}),
    sprite({.image = 0x1600, .centre = {128, 128}, .rotation = {tokens::heading, 1.0},
            .callback_x = bright_source<Axis::x>,
            .callback_y = bright_source<Axis::y>,
            .callback_0 = bright_source<Axis::rotation>,
            .flags = kImageStandard}),
    needle({.image = 0x1400, .position = {128, 128}, .pivot = {74, 15}, .token = tokens::double_pointer_bearing, .table = double_pointer_table,
            .callback = bright_source<>}),
    needle({.image = 0x1500, .position = {128, 128}, .pivot = {90, 13}, .token = tokens::single_pointer_bearing, .table = single_pointer_table,
            .callback = bright_source<>}),
};
constinit ELEMENT_HEADER* root_element = elements.root();

// This gauge has no mouse areas.
constinit auto mouse = mouse_list();

GAUGEHDR gauge_header =
    make_gauge_header(Generation::current, "Rastovel", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(current, gauge_header);
