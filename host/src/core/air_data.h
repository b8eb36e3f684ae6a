// Indicated airspeed and Mach number for one another at a pressure altitude,
// in the standard atmosphere (subsonic, no compressibility beyond the
// ordinary pitot relation). The autopilot's speed target is one quantity the
// panel shows either way.
#pragma once

namespace host {

// Mach number of an indicated (calibrated) airspeed in knots at `altitude_ft`.
double mach_for_airspeed(double airspeed_kt, double altitude_ft);
// Indicated airspeed in knots of a Mach number at `altitude_ft`.
double airspeed_for_mach(double mach, double altitude_ft);

}  // namespace host
