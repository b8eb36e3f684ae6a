/*
 * Carries out the gauges' key events on the simulator variables and keeps the autopilot modes
 * consistent with one another. apply_event records whether the beams were captured, writes the
 * event's new value, then lets a toggle ripple into the other modes or matches the speed and Mach
 * targets. update_modes runs before each frame through connect_systems, which keeps the previous
 * frame's altitude in a shared optional so a crossing of the selected altitude between two frames
 * is caught. The capture tests read only the engaged flags and the two capture-deviation tokens.
 */
#include "core/systems.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/air_data.h"
#include "core/catalogue.h"
#include "core/token_roles.h"

namespace host {
namespace {

// Within these deviations the annunciator shows LOC and G/S rather than LOC*, G/S*.
constexpr double kLocalizerCapture = 0.15, kGlideSlopeCapture = 0.14;

// Knob steps such as 0.01 Mach add up binary noise; a millionth is far
// below anything a readout shows.
double tidy(double value) { return std::round(value * 1e6) / 1e6; }

// A mode counts as engaged only at exactly 1; any other value, such as 0.5, reads as off.
bool engaged(const SimVariables& sim, std::uint32_t token) { return sim.number(token) == 1; }

double within_range(const TokenInfo& token, double value) { return std::clamp(value, token.low, token.high); }

double event_result(const SimVariables& sim, const EventInfo& e) {
  const TokenInfo& target = *find_token(e.acts_on);
  const double now = sim.number(e.acts_on);
  switch (e.effect) {
    case EventEffect::toggle:
      // Any nonzero value, not only 1, toggles to 0.
      return now == 0 ? 1 : 0;
    case EventEffect::step:
      // A value outside the range is first brought into it, then stepped.
      return within_range(target, tidy(within_range(target, now) + e.step));
    case EventEffect::step_wrap: {
      // With low 0 and high 359, turn is 360: a step of +5 from 358 gives fmod(363, 360) = 3.
      const double turn = target.high + 1 - target.low;  // 0..359 wraps at 360
      double next = std::fmod(tidy(now + e.step) - target.low, turn);
      // fmod keeps the sign of its first argument, so a step of -5 from 2 gives -3, brought to 357
      // here.
      if (next < 0) next += turn;
      return tidy(next + target.low);
    }
    case EventEffect::sync_speed:
      // The airspeed is rounded first, so 251.6 becomes 252, then kept within the target's range.
      return within_range(target, std::round(sim.number(tokens::airspeed)));
  }
  // Reached only for an effect outside the enumerators; the variable keeps its value.
  return now;
}

// The other half of the one speed target, at the current altitude.
void match_speed_target(SimVariables& sim, std::uint32_t changed) {
  const double altitude = sim.number(tokens::altitude);
  if (changed == tokens::selected_speed) {
    const double mach = mach_for_airspeed(sim.number(tokens::selected_speed), altitude);
    sim.set_number(tokens::selected_mach, within_range(*find_token(tokens::selected_mach), tidy(mach)));
  } else if (changed == tokens::selected_mach) {
    const double speed = airspeed_for_mach(sim.number(tokens::selected_mach), altitude);
    sim.set_number(tokens::selected_speed, within_range(*find_token(tokens::selected_speed), tidy(speed)));
  }
}

// Leaving the localizer leaves the approach; a captured one had replaced
// heading mode, which comes back.
void leave_localizer(SimVariables& sim, bool was_on_localizer) {
  sim.set_number(tokens::loc_mode_engaged, 0);
  sim.set_number(tokens::approach_mode_engaged, 0);
  if (was_on_localizer) sim.set_number(tokens::heading_mode_engaged, 1);
}

// What engaging or leaving a mode does to the others. `was_*` are the
// beams before the event.
void follow_mode_change(SimVariables& sim, std::uint32_t changed, bool was_on_localizer, bool was_on_glide_slope) {
  // Read after the toggle, so `on` is the mode's new state.
  const bool on = engaged(sim, changed);
  switch (changed) {
    case tokens::approach_mode_engaged:
      if (on)
        sim.set_number(tokens::loc_mode_engaged, 1);
      else
        leave_localizer(sim, was_on_localizer);
      break;
    case tokens::loc_mode_engaged:
      if (!on) leave_localizer(sim, was_on_localizer);
      break;
    case tokens::heading_mode_engaged:
      // Engaging heading mode leaves only a captured localizer; an armed one stays armed.
      if (on && was_on_localizer) leave_localizer(sim, was_on_localizer);
      break;
    case tokens::altitude_mode_engaged:
      // Only approach mode drops here; loc_mode_engaged stays set, so the localizer is kept.
      if (on && was_on_glide_slope) sim.set_number(tokens::approach_mode_engaged, 0);
      break;
    default:
      break;
  }
}

}  // namespace

bool localizer_captured(const SimVariables& sim) {
  return engaged(sim, tokens::loc_mode_engaged) &&
         std::abs(sim.number(tokens::localizer_capture_deviation)) < kLocalizerCapture;
}

bool glide_slope_captured(const SimVariables& sim) {
  return engaged(sim, tokens::approach_mode_engaged) &&
         std::abs(sim.number(tokens::glide_slope_capture_deviation)) < kGlideSlopeCapture;
}

void apply_event(SimVariables& sim, std::uint32_t event) {
  const EventInfo* e = find_event(event);
  if (!e) return;
  // Taken before the change, since the toggle may clear the very flags these tests read.
  const bool on_localizer = localizer_captured(sim), on_glide_slope = glide_slope_captured(sim);
  sim.set_number(e->acts_on, event_result(sim, *e));
  // Every non-toggle event passes through here; only the selected speed or Mach makes
  // match_speed_target change anything.
  if (e->effect == EventEffect::toggle)
    follow_mode_change(sim, e->acts_on, on_localizer, on_glide_slope);
  else
    match_speed_target(sim, e->acts_on);
}

void update_modes(SimVariables& sim, std::optional<double> previous_altitude) {
  if (localizer_captured(sim)) sim.set_number(tokens::heading_mode_engaged, 0);
  // Returning here means altitude capture never overrides a captured glide slope.
  if (glide_slope_captured(sim)) {
    sim.set_number(tokens::altitude_mode_engaged, 0);
    return;
  }
  if (!engaged(sim, tokens::autopilot_engaged) || engaged(sim, tokens::altitude_mode_engaged)) return;
  const double selected = sim.number(tokens::selected_altitude), altitude = sim.number(tokens::altitude);
  // The product is negative only when the two altitudes lie on opposite sides of the selected one:
  // 9950 then 10050 around 10000 gives -50 * 50 < 0.
  const bool crossed = previous_altitude && (*previous_altitude - selected) * (altitude - selected) < 0;
  if (crossed || std::abs(altitude - selected) <= kAltitudeCaptureFeet)
    sim.set_number(tokens::altitude_mode_engaged, 1);
}

void connect_systems(Panel& panel) {
  panel.add_key_event_observer([&panel](const KeyEvent& sent) { apply_event(panel.sim(), sent.event); });
  // Shared so each copy of the lambda sees the same altitude; it is empty before the first frame,
  // when no crossing can be found.
  auto previous_altitude = std::make_shared<std::optional<double>>();
  panel.add_frame_start_observer([&panel, previous_altitude] {
    update_modes(panel.sim(), *previous_altitude);
    *previous_altitude = panel.sim().number(tokens::altitude);
  });
}

}  // namespace host
