// The follower: a kinematic stand-in for the aircraft flying what the
// autopilot panel selects, so that a heading turned on the knob turns the
// PFD and the ND. It is not a flight model: each quantity moves toward its
// target at a fixed rate, from the simulator variables alone (no state of its
// own, no clock), one frame of simulator time per call.
//
// With the autopilot engaged:
//   lateral: heading mode turns toward the selected heading, a captured
//   localizer toward the selected course, the shorter way (a turn of exactly
//   180 degrees goes right). The bank rolls at kRollRate up to kMaxBank and
//   back to level in time to meet the heading; the turn rate is kTurnRate at
//   full bank and scales with the bank while rolling in and out. With neither
//   mode the wings roll level. The relative bearings of the three pointers
//   turn with the nose; a captured localizer's deviations fall toward zero.
//   vertical: a captured glide slope descends on a kGlidePathDeg path at the
//   airspeed (to the ground) with its deviations falling toward zero;
//   otherwise altitude mode climbs or descends toward the selected altitude at
//   the selected vertical speed (its size; 0 holds), slowing in the last
//   kCaptureSeconds' worth of height and stopping exactly on it. Radio altitude
//   moves with the altitude. Pitch follows the flight path.
//   The director's commands are the follower's bank and pitch.
// With the autothrust engaged in speed or Mach mode the airspeed moves toward
// the selected speed (or the selected Mach number's airspeed) at kSpeedRate.
// Whatever the autopilot does, a running engine (N2 at least kRunningN2)
// follows its lever with a first-order lag to the steady values of
// engine_at_lever().
#pragma once

#include "core/sim_variables.h"

namespace host {

// Simulator time per frame: 18 frames a second, whatever the workbench's rate.
inline constexpr double kFrameSeconds = 1.0 / 18;

namespace follow {
inline constexpr double kTurnRate = 3;           // degrees a second at full bank
inline constexpr double kMaxBank = 25;           // degrees
inline constexpr double kRollRate = 5;           // degrees a second
inline constexpr double kCaptureSeconds = 5;     // altitude capture: height left over vertical speed
inline constexpr double kMinCaptureRate = 3;     // feet a second, the slowest end of a capture
inline constexpr double kGlidePathDeg = 3;
inline constexpr double kDeviationSeconds = 4;   // time constant of a captured beam's deviations
inline constexpr double kSpeedRate = 2;          // knots a second
inline constexpr double kEngineSeconds = 3;      // time constant of the engines
inline constexpr double kPitchSeconds = 1;       // time constant of the pitch
inline constexpr double kLevelPitch = -2.5;      // degrees (nose up is negative) in level flight
inline constexpr double kRunningN2 = 50;         // percent
}  // namespace follow

struct EngineSetting {
  double n1, n2, egt, fuel_flow;  // %, %, degrees Rankine, lb/h
};
// What a running engine settles at for a lever position (0 to 16384).
EngineSetting engine_at_lever(double lever);

// Moves the aircraft `seconds` of simulator time.
void follow_selections(SimVariables& sim, double seconds = kFrameSeconds);

}  // namespace host
