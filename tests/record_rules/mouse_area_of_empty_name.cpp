// refused: mouse_area_name_is_not_empty
#include "gauge/builders.h"

namespace {
using namespace gauge;

// A name, when given, may not be empty.
constinit auto mouse = mouse_list(MouseArea{{0, 0, 5, 5}, kCursorHand, nullptr, ""});
}  // namespace
