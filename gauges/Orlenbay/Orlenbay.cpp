// Standby attitude indicator, first build: knob at the lower left.
#include "gauge/gauge.h"

namespace {
constexpr const char* kGaugeName = "Orlenbay";
constexpr gauge::PIXPOINT kKnobPosition{8, 225};
constexpr gauge::Box kKnobArea{1, 215, 44, 41};
}  // namespace

#include "Orlenbay/standby_attitude.h"
