// Every builder within its rules: this compiles.
#include "gauge/builders.h"

namespace {
using namespace gauge;

// Declared here, not defined; the chain takes only its address.
extern GAUGEHDR header;
// Two points, the fewest a needle table may hold.
constinit NONLINEARITY table[] = {needle_point(0, 0, 0), needle_point(10, 0, 90)};
// Nine points, the most a needle table may hold; needle_table_too_long shows that ten are refused.
constinit NONLINEARITY longest[] = {needle_point(0, 0, 0), needle_point(1, 0, 1), needle_point(2, 0, 2),
                                    needle_point(3, 0, 3), needle_point(4, 0, 4), needle_point(5, 0, 5),
                                    needle_point(6, 0, 6), needle_point(7, 0, 7), needle_point(8, 0, 8)};
// The chain begins with a static image, which a chain must do, and its icon has five images, the
// most an icon may have.
constinit ElementChain chain{
    &header,
    static_image(0x100, {0, 0}),
    needle({.image = 0x200, .token = 1, .table = table}),
    needle({.image = 0x200, .token = 1, .table = longest}),
    icon({.image = 0x300, .images = 5}),
    string_element({.width = 10, .height = 10, .font = "Times New Roman"}),
};
constinit ELEMENT_HEADER* root = chain.root();
// A name is optional, as the third area shows; the two names given differ, as names within one
// gauge must.
constinit auto mouse = mouse_list(MouseArea{{0, 0, 5, 5}, kCursorUpArrow, nullptr, "knob, up"},
                                  MouseArea{{5, 0, 5, 5}, kCursorDownArrow, nullptr, "knob, down"},
                                  MouseArea{{10, 0, 5, 5}, kCursorHand, nullptr});
}  // namespace
