#include "core/follower.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "core/air_data.h"
#include "core/systems.h"
#include "core/token_roles.h"

namespace host {
namespace {

using namespace follow;

constexpr double kFeetPerSecondPerKnot = 1.68781;
constexpr double kFeetPerMetre = 3.2808;
constexpr double kDegrees = 180 / std::numbers::pi;
// Heading and bank close enough to the target to settle on it.
constexpr double kSettleHeading = 0.05, kSettleBank = 1;

double wrap_degrees(double angle) {
  const double wrapped = std::fmod(angle, 360.0);
  return wrapped < 0 ? wrapped + 360 : wrapped;
}

// The turn from `from` to `to` the shorter way, in (-180, 180]; positive right.
double shorter_turn(double from, double to) {
  const double turn = wrap_degrees(to - from);
  return turn > 180 ? turn - 360 : turn;
}

double toward(double value, double target, double max_step) {
  return value + std::clamp(target - value, -max_step, max_step);
}

// First-order lag with time constant `tau`.
double lag(double value, double target, double seconds, double tau) {
  return value + (target - value) * (1 - std::exp(-seconds / tau));
}

std::optional<double> heading_target(const SimVariables& sim) {
  if (localizer_captured(sim)) return sim.number(tokens::selected_course);
  if (sim.number(tokens::heading_mode_engaged) == 1) return sim.number(tokens::selected_heading);
  return std::nullopt;
}

// The bank, rolling at kRollRate, that takes the aircraft to its target
// heading and is level again on arrival.
void fly_lateral(SimVariables& sim, double seconds) {
  const std::optional<double> target = heading_target(sim);
  const double heading = sim.number(tokens::heading);
  double right_bank = -sim.number(tokens::bank);  // the simulator's bank is positive to the left
  double wanted = 0;
  if (target) {
    const double error = shorter_turn(heading, *target);
    // Rolling out from bank b turns the aircraft b^2 * turn rate / (2 * roll rate * max bank).
    wanted = std::copysign(std::min(kMaxBank, std::sqrt(2 * kRollRate * kMaxBank / kTurnRate * std::abs(error))), error);
  }
  right_bank = toward(right_bank, wanted, kRollRate * seconds);
  double turned = kTurnRate * right_bank / kMaxBank * seconds;
  double next_heading = wrap_degrees(heading + turned);
  if (target && std::abs(shorter_turn(next_heading, *target)) < kSettleHeading &&
      std::abs(right_bank) <= kSettleBank) {
    turned += shorter_turn(next_heading, *target);
    next_heading = wrap_degrees(*target);
    right_bank = 0;
  }
  sim.set_number(tokens::heading, next_heading);
  sim.set_number(tokens::bank, 0.0 - right_bank);  // never -0
  sim.set_number(tokens::flight_director_bank, 0.0 - wanted);
  // The pointers' bearings are from the nose: they turn against it.
  for (const std::uint32_t bearing :
       {tokens::green_pointer_bearing, tokens::double_pointer_bearing, tokens::single_pointer_bearing})
    sim.set_number(bearing, wrap_degrees(sim.number(bearing) - turned));
}

void close_deviations(SimVariables& sim, std::initializer_list<std::uint32_t> deviations, double seconds) {
  for (const std::uint32_t d : deviations) sim.set_number(d, lag(sim.number(d), 0, seconds, kDeviationSeconds));
}

// Climbs or descends by `feet` (negative down), the radio altitude with it.
void climb(SimVariables& sim, double feet) {
  sim.set_number(tokens::altitude, sim.number(tokens::altitude) + feet);
  sim.set_number(tokens::radio_altitude, std::max(0.0, sim.number(tokens::radio_altitude) + feet / kFeetPerMetre));
}

// The vertical speed (feet a second) of the vertical mode, and the climb it
// makes; nullopt when no vertical mode is active.
std::optional<double> fly_vertical(SimVariables& sim, double seconds) {
  if (glide_slope_captured(sim)) {
    close_deviations(sim, {tokens::vertical_deviation, tokens::glide_slope_capture_deviation}, seconds);
    const double path = sim.number(tokens::airspeed) * kFeetPerSecondPerKnot *
                        std::tan(kGlidePathDeg / kDegrees);
    const double to_ground = sim.number(tokens::radio_altitude) * kFeetPerMetre;
    const double descent = std::clamp(path * seconds, 0.0, to_ground);
    climb(sim, -descent);
    return -descent / seconds;
  }
  if (sim.number(tokens::altitude_mode_engaged) != 1) return std::nullopt;
  const double left = sim.number(tokens::selected_altitude) - sim.number(tokens::altitude);
  const double rate = std::min(std::abs(sim.number(tokens::selected_vertical_speed)) / 60,
                               std::max(std::abs(left) / kCaptureSeconds, kMinCaptureRate));
  const bool arrives = std::abs(left) <= rate * seconds;
  const double feet = arrives ? left : std::copysign(rate * seconds, left);
  climb(sim, feet);
  if (arrives) sim.set_number(tokens::altitude, sim.number(tokens::selected_altitude));  // exactly on it
  return feet / seconds;
}

void fly_autopilot(SimVariables& sim, double seconds) {
  fly_lateral(sim, seconds);
  if (localizer_captured(sim))
    close_deviations(sim, {tokens::lateral_deviation, tokens::localizer_capture_deviation}, seconds);
  if (const auto climb_rate = fly_vertical(sim, seconds)) sim.set_number(tokens::vertical_speed, *climb_rate);
  // Pitch is the level attitude less the flight path angle (nose up is negative).
  const double path_speed = std::max(sim.number(tokens::airspeed), 100.0) * kFeetPerSecondPerKnot;
  const double pitch = kLevelPitch - std::atan2(sim.number(tokens::vertical_speed), path_speed) * kDegrees;
  sim.set_number(tokens::pitch, lag(sim.number(tokens::pitch), pitch, seconds, kPitchSeconds));
  sim.set_number(tokens::flight_director_pitch, pitch);
}

void fly_autothrust(SimVariables& sim, double seconds) {
  if (sim.number(tokens::autothrust_engaged) != 1) return;
  double target;
  if (sim.number(tokens::mach_mode_engaged) == 1)
    target = airspeed_for_mach(sim.number(tokens::selected_mach), sim.number(tokens::altitude));
  else if (sim.number(tokens::speed_mode_engaged) == 1)
    target = sim.number(tokens::selected_speed);
  else
    return;  // armed only
  sim.set_number(tokens::airspeed, toward(sim.number(tokens::airspeed), target, kSpeedRate * seconds));
}

void spool_engines(SimVariables& sim, double seconds) {
  for (std::size_t i = 0; i < std::size(tokens::engine_lever); ++i) {
    if (!(sim.number(tokens::engine_n2[i]) >= kRunningN2)) continue;  // stopped: left alone
    const EngineSetting steady = engine_at_lever(sim.number(tokens::engine_lever[i]));
    const auto follow_to = [&](std::uint32_t token, double target) {
      sim.set_number(token, lag(sim.number(token), target, seconds, kEngineSeconds));
    };
    follow_to(tokens::engine_n1[i], steady.n1);
    follow_to(tokens::engine_n2[i], steady.n2);
    follow_to(tokens::engine_egt[i], steady.egt);
    follow_to(tokens::engine_fuel_flow[i], steady.fuel_flow);
    if (i == 0) follow_to(tokens::twin_engine1_n2, steady.n2);
  }
}

}  // namespace

EngineSetting engine_at_lever(double lever) {
  // Idle, approach, cruise, climb and take-off settings; straight lines between.
  struct Point {
    double lever;
    EngineSetting setting;
  };
  static constexpr std::array<Point, 5> kTable{{
      {0, {21.4, 62.1, 1218, 1760}},
      {5200, {48.2, 74.1, 1290, 2300}},
      {12000, {85.2, 93.1, 1580, 5600}},
      {14500, {92.1, 98.2, 1689, 7600}},
      {16384, {97.6, 101.3, 1824, 7810}},
  }};
  const double at = std::clamp(lever, 0.0, 16384.0);
  std::size_t i = 1;
  while (i + 1 < kTable.size() && at > kTable[i].lever) ++i;
  const Point& a = kTable[i - 1];
  const Point& b = kTable[i];
  const double f = (at - a.lever) / (b.lever - a.lever);
  const auto mix = [f](double x, double y) { return x + (y - x) * f; };
  return {mix(a.setting.n1, b.setting.n1), mix(a.setting.n2, b.setting.n2), mix(a.setting.egt, b.setting.egt),
          mix(a.setting.fuel_flow, b.setting.fuel_flow)};
}

void follow_selections(SimVariables& sim, double seconds) {
  if (sim.number(tokens::autopilot_engaged) == 1) fly_autopilot(sim, seconds);
  fly_autothrust(sim, seconds);
  spool_engines(sim, seconds);
}

}  // namespace host
