#include "core/systems.h"

#include <algorithm>
#include <cmath>

#include "core/catalogue.h"

namespace host {
namespace {

constexpr std::uint32_t kAirspeed = 61;

// Knob steps such as 0.01 Mach add up binary noise; a millionth is far
// below anything a readout shows.
double tidy(double value) { return std::round(value * 1e6) / 1e6; }

}  // namespace

void apply_event(SimVariables& sim, std::uint32_t event) {
  const EventInfo* e = find_event(event);
  if (!e) return;
  const TokenInfo& target = *find_token(e->acts_on);
  const double now = sim.number(e->acts_on);
  double next = now;
  switch (e->effect) {
    case EventEffect::toggle:
      next = now == 0 ? 1 : 0;
      break;
    case EventEffect::step:
      next = std::clamp(tidy(now + e->step), target.low, target.high);
      break;
    case EventEffect::step_wrap: {
      const double turn = target.high + 1 - target.low;  // 0..359 wraps at 360
      next = std::fmod(tidy(now + e->step) - target.low, turn);
      if (next < 0) next += turn;
      next = tidy(next + target.low);
      break;
    }
    case EventEffect::sync_speed:
      next = std::clamp(std::round(sim.number(kAirspeed)), target.low, target.high);
      break;
  }
  sim.set_number(e->acts_on, next);
}

void connect_systems(Panel& panel) {
  panel.add_key_event_observer([&panel](const KeyEvent& sent) { apply_event(panel.sim(), sent.event); });
}

}  // namespace host
