// refused: mouse_area_names_differ_within_a_gauge
#include "gauge/builders.h"

namespace {
using namespace gauge;

// Both areas are named "knob"; names within one gauge must differ.
constinit auto mouse = mouse_list(MouseArea{{0, 0, 5, 5}, kCursorUpArrow, nullptr, "knob"},
                                  MouseArea{{5, 0, 5, 5}, kCursorDownArrow, nullptr, "knob"});
}  // namespace
