#include "core/beams.h"

#include <cmath>

#include "core/token_roles.h"

namespace host {
namespace {

// Within these deviations the annunciator shows LOC and G/S rather than LOC*, G/S*.
constexpr double kLocalizerCapture = 0.15, kGlideSlopeCapture = 0.14;

bool engaged(const SimVariables& sim, std::uint32_t token) { return sim.number(token) == 1; }

}  // namespace

bool localizer_captured(const SimVariables& sim) {
  return engaged(sim, tokens::loc_mode_engaged) &&
         std::abs(sim.number(tokens::localizer_capture_deviation)) < kLocalizerCapture;
}

bool glide_slope_captured(const SimVariables& sim) {
  return engaged(sim, tokens::approach_mode_engaged) &&
         std::abs(sim.number(tokens::glide_slope_capture_deviation)) < kGlideSlopeCapture;
}

}  // namespace host
