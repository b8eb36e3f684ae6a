// Standby attitude indicator, second build: knob higher on the left.
#include "gauge/gauge.h"

namespace {
constexpr const char* kGaugeName = "Pellavine";
constexpr gauge::PIXPOINT kKnobPosition{8, 190};
constexpr gauge::Box kKnobArea{12, 187, 41, 48};
}  // namespace

#include "Orlenbay/standby_attitude.h"
