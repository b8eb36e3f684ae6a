// Engine lever quadrant: four handles sliding in four slots, each following
// its engine's lever variable (0 .. 16384 raises a handle 132 pixels).
#include "gauge/gauge.h"

namespace {
using namespace gauge;

// Negative so that a rising lever value moves the handle up the slot: a lever at 16384 gives 16384
// × -0.008056640625 = -132 px, and half lever (8192) gives -66 px.
constexpr FLOAT64 kPixelsPerUnit = -0.008056640625;  // 132 / 16384, upward

// The frame names only the generation: it refreshes no module variables and zeroes nothing at
// first draw, since each slider reads its own lever token.
constexpr ServiceFrame frame{.generation = Generation::older};

extern GAUGEHDR gauge_header;

// Handle x positions are 2, 44, 82 and 120 for levers 1 to 4, whatever their order in the chain;
// levers 2 and 3 share bitmap 0x1100.
constinit ElementChain elements{
    &gauge_header,
    static_image(0x100, {0, 0}),
    slider({.image = 0x1300, .position = {120, 162}, .y = {tokens::engine4_lever, kPixelsPerUnit},   // lever 4
            .callback_x = source<Axis::x>, .callback_y = source<Axis::y>}),
    slider({.image = 0x1200, .position = {2, 162}, .y = {tokens::engine1_lever, kPixelsPerUnit},     // lever 1
            .callback_x = source<Axis::x>, .callback_y = source<Axis::y>}),
    slider({.image = 0x1100, .position = {82, 162}, .y = {tokens::engine3_lever, kPixelsPerUnit},    // lever 3
            .callback_x = source<Axis::x>, .callback_y = source<Axis::y>}),
    slider({.image = 0x1100, .position = {44, 162}, .y = {tokens::engine2_lever, kPixelsPerUnit},    // lever 2
            .callback_x = source<Axis::x>, .callback_y = source<Axis::y>}),
};
constinit ELEMENT_HEADER* root_element = elements.root();

// The list is empty, so the handles only follow the lever variables and cannot be dragged or
// clicked here.
constinit auto mouse = mouse_list();

GAUGEHDR gauge_header =
    make_gauge_header(Generation::older, "Eskavon", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(older, gauge_header);
