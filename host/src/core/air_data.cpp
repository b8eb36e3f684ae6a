#include "core/air_data.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

constexpr double kSeaLevelSoundSpeedKt = 661.4786;
constexpr double kTropopauseFt = 36089.24;

// Static pressure over its sea-level value.
double pressure_ratio(double altitude_ft) {
  if (altitude_ft <= kTropopauseFt) return std::pow(1 - 6.8755856e-6 * altitude_ft, 5.2558797);
  return 0.2233609 * std::exp(-4.806346e-5 * (altitude_ft - kTropopauseFt));
}

// Impact pressure over static pressure at a Mach number, and back.
double impact_ratio(double mach) { return std::pow(1 + 0.2 * mach * mach, 3.5) - 1; }
double mach_of_impact_ratio(double ratio) { return std::sqrt(std::max(0.0, 5 * (std::pow(ratio + 1, 2.0 / 7) - 1))); }

}  // namespace

double mach_for_airspeed(double airspeed_kt, double altitude_ft) {
  // The airspeed is the Mach number the impact pressure would give at sea level.
  const double sea_level_ratio = impact_ratio(std::max(0.0, airspeed_kt) / kSeaLevelSoundSpeedKt);
  return mach_of_impact_ratio(sea_level_ratio / pressure_ratio(altitude_ft));
}

double airspeed_for_mach(double mach, double altitude_ft) {
  const double ratio = impact_ratio(std::max(0.0, mach)) * pressure_ratio(altitude_ft);
  return kSeaLevelSoundSpeedKt * mach_of_impact_ratio(ratio);
}

}  // namespace host
