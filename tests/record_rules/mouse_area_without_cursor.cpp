// refused: mouse_area_has_an_arrow_or_hand_cursor
#include "gauge/builders.h"

namespace {
using namespace gauge;

// kCursorNone is neither an arrow nor a hand.
constinit auto mouse = mouse_list(MouseArea{{0, 0, 5, 5}, kCursorNone, nullptr});
}  // namespace
