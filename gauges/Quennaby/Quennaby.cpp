// Second-VOR horizontal situation indicator: compass card turning with the
// heading, course arrow and deviation bar, two bearing pointers, the
// selected-heading marker, glideslope pointer, course and distance windows,
// and the heading and course knobs that step the autopilot's settings.
#include "gauge/gauge.h"
#include "gauge/navigation.h"

namespace {
using namespace gauge;

constinit MODULE_VAR module_vars[] = {token(tokens::selected_course), token(tokens::heading)};
MODULE_VAR& course_var = module_vars[0];
MODULE_VAR& heading_var = module_vars[1];

// Selected heading (own slot, token 107) against the heading, left unwrapped
// (0 to 720): the marker's table ends at 240 and the host carries its last
// segment on, 120 units per 120 degrees, so 700 points like 340.
FLOAT64 GAUGE_CALL selected_heading_marker(ELEMENT_HEADER* e) {
  set_bright(e);
  return relative_angle_unwrapped(source_value(e), heading_var.value);
}

// Each entry pairs a picture point with an angle, in rising angle order. The 359 entry lies beside
// the 0 entry, closing the circle.
constinit NONLINEARITY course_table[] = {  // F
    needle_point(128, 61, 0), needle_point(203, 137, 90), needle_point(128, 211, 180),
    needle_point(56, 135, 270), needle_point(128, 60, 359)};
// This table's last point is at 355 rather than 359.
constinit NONLINEARITY double_pointer_table[] = {  // G
    needle_point(128, 63, 0), needle_point(189, 187, 130), needle_point(70, 185, 230),
    needle_point(122, 58, 355)};
constinit NONLINEARITY single_pointer_table[] = {  // H
    needle_point(128, 62, 0), needle_point(193, 174, 120), needle_point(63, 173, 240),
    needle_point(126, 60, 358)};
constinit NONLINEARITY heading_marker_table[] = {  // J
    needle_point(129, 60, 0), needle_point(193, 175, 120), needle_point(62, 173, 240)};

// Shows the course as whole degrees, at least three characters wide: 45.6 prints as " 46".
constexpr char kCourseFormat[] = "%3.0f";
// Shows one decimal, with a width of at least two: 12.34 prints "12.3" and 123.4 prints "123.4".
constexpr char kDistanceFormat[] = "%2.1f";

constexpr ServiceFrame frame{.generation = Generation::current, .variables = module_vars};

// Declared ahead because the element chain needs the header's address, and the header itself
// points back at `root_element`.
extern GAUGEHDR gauge_header;

// The course needle and the deviation sprite both turn by bright_relative_angle<course_var,
// heading_var>, so arrow and bar keep one direction against the turning card. The glideslope
// slider's y is the vertical-deviation token times 0.240157480314961.
constinit ElementChain elements{
    &gauge_header,
    static_image(0x1900, {0, 0}, kImageStandardLuminous),
    sprite({.image = 0x2000, .centre = {131, 138}, .rotation = {tokens::heading, 1.0},
            .callback_x = bright_source<Axis::x>,
            .callback_y = bright_source<Axis::y>,
            .callback_0 = bright_source<Axis::rotation>,
            .flags = kImageStandard}),
    needle({.image = 0x1200, .position = {128, 136}, .pivot = {52, 52}, .token = tokens::selected_course, .table = course_table,
            .callback = bright_relative_angle<course_var, heading_var>, .flags = kImageStandardLuminous}),
    needle({.image = 0x1800, .position = {128, 135}, .pivot = {10, 9}, .token = tokens::double_pointer_bearing, .table = double_pointer_table,
            .callback = source<>, .flags = kImageStandardLuminous}),
    sprite({.image = 0x1600, .centre = {128, 137}, .x = {tokens::lateral_deviation, -0.196850393700787}, .rotation = {0, -1.0},
            .callback_x = bright_source<Axis::x>,
            .callback_y = bright_source<Axis::y>,
            .callback_0 = bright_relative_angle<course_var, heading_var>,
            .flags = kImageStandard}),
    needle({.image = 0x1400, .position = {127, 134}, .pivot = {30, 10}, .token = tokens::green_pointer_bearing, .table = single_pointer_table,
            .callback = bright_source<>, .flags = kImageStandardLuminous}),
    needle({.image = 0x1500, .position = {131, 137}, .pivot = {5, 7}, .token = tokens::selected_heading, .table = heading_marker_table,
            .callback = selected_heading_marker, .flags = kImageStandardLuminous}),
    slider({.image = 0x100, .position = {36, 128}, .y = {tokens::vertical_deviation, 0.240157480314961},
            .callback_x = bright_source<Axis::x>,
            .callback_y = bright_source<Axis::y>,
            .flags = kImageStandardLuminous}),
    string_element({.position = {176, 29}, .token = tokens::selected_course, .width = 82, .height = 25, .font = "Arial", .weight = 700,
                    .callback = formatted<kCourseFormat>}),
    string_element({.position = {55, 30}, .token = tokens::nav1_distance, .width = 203, .height = 23, .font = "Courier New",
                    .weight = 800, .callback = formatted<kDistanceFormat>}),
    string_element({.position = {105, 30}, .token = tokens::nav2_distance, .width = 153, .height = 23, .font = "Courier New",
                    .weight = 800, .callback = formatted<kDistanceFormat>}),
};
// The header receives this pointer's address, not the chain itself.
constinit ELEMENT_HEADER* root_element = elements.root();

// On each knob the right half takes an up-arrow cursor and sends the increment event, and the left
// half sends the decrement event. Each area's quoted label is its name.
constinit auto mouse = mouse_list_with_tooltip(
    "Ombrel_HSI",
    MouseArea{{222, 217, 23, 38}, kCursorUpArrow, key_event<events::course_select_inc>, "course knob, right half"},    // course knob, right half
    MouseArea{{194, 216, 24, 39}, kCursorDownArrow, key_event<events::course_select_dec>, "course knob, left half"},  // course knob, left half
    MouseArea{{36, 203, 34, 54}, kCursorUpArrow, key_event<events::heading_select_inc>, "heading knob, right half"},     // heading knob, right half
    MouseArea{{1, 200, 29, 56}, kCursorDownArrow, key_event<events::heading_select_dec>, "heading knob, left half"});

// Ties the gauge name to the element root, the mouse list and the service callback built from
// `frame`.
GAUGEHDR gauge_header =
    make_gauge_header(Generation::current, "Quennaby", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(current, gauge_header);
// Publishes this mouse list's area names, which are separate from the element records exported
// above.
GAUGE_AREA_NAMES(mouse);
