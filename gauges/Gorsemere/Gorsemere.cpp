// Parking brake handle: shows the simulator's brake state; a click asks the
// simulator to toggle the brake and changes nothing here.
#include "gauge/gauge.h"

namespace {
using namespace gauge;

// Image 0 (handle up, brake set) for any non-zero state, 1 (level) for 0.
FLOAT64 GAUGE_CALL handle_image(ELEMENT_HEADER* e) { return source_value(e) != 0.0 ? 0.0 : 1.0; }

constexpr ServiceFrame frame{.generation = Generation::older};

extern GAUGEHDR gauge_header;

constinit ElementChain elements{
    &gauge_header,
    static_image(0x100, {0, 0}),
    icon({.image = 0x100, .position = {0, 0}, .token = tokens::parking_brake, .images = 2, .callback = handle_image}),
};
constinit ELEMENT_HEADER* root_element = elements.root();

constinit auto mouse = mouse_list(
    MouseArea{{48, 60, 113, 116}, kCursorHand, key_event<events::parking_brake_toggle>, "parking brake handle"});

GAUGEHDR gauge_header =
    make_gauge_header(Generation::older, "Gorsemere", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(older, gauge_header);
GAUGE_AREA_NAMES(mouse);
