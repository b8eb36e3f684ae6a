// APU master switch: a lit push-button showing OFF or ON, clicking as it
// is pressed.
#include "gauge/gauge.h"

namespace {
using namespace gauge;

// Only the mouse area's toggle handler writes it; the icon uses it to pick one of its two images.
constinit UINT32 master_switch_state = 0;  // 0 off, 1 on

constexpr char kClickSound[] = "sound\\click.wav";

// Zeroed when the gauge first draws, so each load shows OFF.
constexpr ZeroAtFirstDraw first_draw_zeroes[] = {zero(master_switch_state)};
constexpr ServiceFrame frame{
    .generation = Generation::older,
    .zero_at_first_draw = first_draw_zeroes,
};

extern GAUGEHDR gauge_header;

constinit ElementChain elements{
    &gauge_header,
    static_image(0x100, {0, 0}),
    icon({.image = 0x100, .position = {0, 0}, .images = 2, .callback = state_word<master_switch_state>}),
};
constinit ELEMENT_HEADER* root_element = elements.root();

// The area covers the whole 24 × 24 button at the gauge's origin, and the handler takes the state
// word and the click sound as template arguments.
constinit auto mouse = mouse_list(
    MouseArea{{0, 0, 24, 24}, kCursorHand, toggle_with_sound<master_switch_state, kClickSound>, "APU master switch"});

GAUGEHDR gauge_header =
    make_gauge_header(Generation::older, "Fallowtine", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(older, gauge_header);
GAUGE_AREA_NAMES(mouse);
