// Cabin signs panel: two overhead toggle switches (left: seat belts,
// right: no smoking), each published under its own name for the memo.
#include "gauge/gauge.h"

namespace {
using namespace gauge;

constinit UINT32 seats = 0;  // left switch, 1 = up (on)
constinit UINT32 smok = 0;   // right switch

constexpr char kSeatsSound[] = "sound\\ding.wav";
constexpr char kSmokSound[] = "sound\\sign.wav";

// Lever image: 0 (up) while the word is set, 1 (down) while it is 0; any
// non-zero value another module wrote also shows up.
template <const UINT32& Word>
FLOAT64 GAUGE_CALL lever(ELEMENT_HEADER*) {
  return Word != 0 ? 0.0 : 1.0;
}

constexpr OwnedName owned_names[] = {{"seats", &seats}, {"smok", &smok}};
constexpr ZeroAtFirstDraw first_draw_zeroes[] = {zero(seats), zero(smok)};
constexpr ServiceFrame frame{
    .generation = Generation::older,
    .owned = owned_names,
    .zero_at_first_draw = first_draw_zeroes,
};

extern GAUGEHDR gauge_header;

constinit ElementChain elements{
    &gauge_header,
    static_image(0x100, {0, 0}),
    icon({.image = 0x1100, .position = {15, 15}, .images = 2, .callback = lever<seats>}),
    icon({.image = 0x1100, .position = {70, 15}, .images = 2, .callback = lever<smok>}),
};
constinit ELEMENT_HEADER* root_element = elements.root();

constinit auto mouse = mouse_list(
    MouseArea{{7, 5, 34, 69}, kCursorHand, toggle_with_sound<seats, kSeatsSound>, "seat belts sign switch"},
    MouseArea{{68, 7, 24, 57}, kCursorHand, toggle_with_sound<smok, kSmokSound>, "no smoking sign switch"});

GAUGEHDR gauge_header =
    make_gauge_header(Generation::older, "Caddervin", &root_element, mouse, service_callback<frame>);

}  // namespace

GAUGE_MODULE_RECORDS(older, gauge_header);
GAUGE_AREA_NAMES(mouse);
