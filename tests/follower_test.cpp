// The follower: the rates it flies at, the shorter-way turn, the level-off,
// and that nothing moves with the autopilot off.
#include "core/follower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "core/catalogue.h"
#include "core/presets.h"
#include "core/systems.h"
#include "core/token_roles.h"

namespace {

using namespace host;

// This sets up an aircraft at 250 kt with the autopilot and heading mode engaged, flying `heading`
// with `selected` dialled in. Every other variable keeps the default that SimVariables gives it.
SimVariables turning_from(double heading, double selected) {
  SimVariables sim;
  sim.set_number(tokens::autopilot_engaged, 1);
  sim.set_number(tokens::heading_mode_engaged, 1);
  sim.set_number(tokens::airspeed, 250);
  sim.set_number(tokens::heading, heading);
  sim.set_number(tokens::selected_heading, selected);
  return sim;
}

// One call of follow_selections is one frame, and the tests count 18 frames as a second.
void run(SimVariables& sim, int frames) {
  for (int i = 0; i < frames; ++i) follow_selections(sim);
}

TEST(Follower, RollsAtFiveDegreesASecondAndTurnsAtThreeAtFullBank) {
  SimVariables sim = turning_from(0, 90);
  run(sim, 18);
  EXPECT_NEAR(sim.number(tokens::bank), -5, 1e-9) << "one second of roll, to the right (bank is positive left)";
  // Rolling in, the turn rate is in proportion to the bank: 3 * (k * 5 / 18) / 25 degrees a second at frame k.
  EXPECT_NEAR(sim.number(tokens::heading), 3.0 / 25 * 5 / 18 / 18 * (18 * 19 / 2), 1e-9);
  // The 72 more frames make five seconds in all, and at 5 degrees a second the bank reaches 25.
  run(sim, 72);
  EXPECT_NEAR(sim.number(tokens::bank), -25, 1e-9) << "full bank after five seconds";
  const double before = sim.number(tokens::heading);
  run(sim, 18);
  EXPECT_NEAR(sim.number(tokens::heading) - before, 3, 1e-9) << "three degrees in a second at full bank";
  EXPECT_NEAR(sim.number(tokens::flight_director_bank), -25, 1e-9);
}

TEST(Follower, TurnsTheShorterWayAndArrivesLevel) {
  struct Case {
    double from, to;
    double first_bank_sign;  // -1 right, +1 left
  };
  // Both exactly opposite headings expect a right roll first. The 100 to 100.5 case checks that a
  // half-degree change still starts with a roll.
  const Case cases[] = {{350, 10, -1}, {10, 350, 1}, {90, 270, -1} /* exactly 180: right */, {270, 90, -1}, {100, 100.5, -1}};
  for (const Case& c : cases) {
    SimVariables sim = turning_from(c.from, c.to);
    follow_selections(sim);
    EXPECT_EQ(std::copysign(1.0, sim.number(tokens::bank)), c.first_bank_sign) << c.from << " to " << c.to;
    const double turn = std::abs(std::remainder(c.to - c.from, 360.0));
    // Roll in and out (7.5 degrees each way at full bank) and 3 degrees a second between.
    const int at_most = static_cast<int>(std::ceil((turn / 3 + 5 + 2) * 18));
    int frames = 1;
    // The loop stops only when the heading equals the target exactly and the wings are level.
    // Being near the target is not enough.
    while (frames < at_most && !(sim.number(tokens::heading) == c.to && sim.number(tokens::bank) == 0)) {
      follow_selections(sim);
      ++frames;
    }
    EXPECT_EQ(sim.number(tokens::heading), c.to) << c.from << " to " << c.to << " after " << frames << " frames";
    EXPECT_EQ(sim.number(tokens::bank), 0) << c.from << " to " << c.to;
    // Two more seconds check that the aircraft holds the new heading.
    run(sim, 36);
    EXPECT_EQ(sim.number(tokens::heading), c.to) << "stays";
  }
}

TEST(Follower, ClimbsAtTheSelectedRateAndLevelsOffOnTheSelectedAltitude) {
  for (const double selected : {12000.0, 8000.0}) {
    SimVariables sim;
    sim.set_number(tokens::autopilot_engaged, 1);
    sim.set_number(tokens::altitude_mode_engaged, 1);
    sim.set_number(tokens::airspeed, 250);
    sim.set_number(tokens::altitude, 10000);
    sim.set_number(tokens::radio_altitude, 3000);
    sim.set_number(tokens::selected_altitude, selected);
    // Only the magnitude sets the rate, so both the climb to 12000 and the descent to 8000 run at
    // 1500 ft/min, which is 25 ft a second.
    sim.set_number(tokens::selected_vertical_speed, -1500);  // its size is the rate, either way
    const double direction = selected > 10000 ? 1 : -1;
    run(sim, 18);
    EXPECT_NEAR(sim.number(tokens::altitude), 10000 + direction * 25, 1e-9) << "1500 ft/min";
    EXPECT_NEAR(sim.number(tokens::vertical_speed), direction * 25, 1e-9) << "feet a second";
    // Radio altitude moves by the same 25 ft divided by 3.2808 feet per metre, about 7.62.
    EXPECT_NEAR(sim.number(tokens::radio_altitude), 3000 + direction * 25 / 3.2808, 1e-9);
    double furthest = 0;
    // The loop allows up to two minutes, and the 2000 ft to go takes 80 seconds at 25 ft a second.
    // furthest records the largest distance past the target in the direction of travel.
    for (int i = 0; i < 18 * 120 && sim.number(tokens::vertical_speed) != 0; ++i) {
      follow_selections(sim);
      furthest = std::max(furthest, direction * (sim.number(tokens::altitude) - selected));
    }
    EXPECT_EQ(sim.number(tokens::altitude), selected);
    EXPECT_EQ(sim.number(tokens::vertical_speed), 0);
    EXPECT_LE(furthest, 0) << "no overshoot";
  }
}

TEST(Follower, ASelectedVerticalSpeedOfZeroHolds) {
  SimVariables sim;
  sim.set_number(tokens::autopilot_engaged, 1);
  sim.set_number(tokens::altitude_mode_engaged, 1);
  sim.set_number(tokens::altitude, 10000);
  sim.set_number(tokens::selected_altitude, 12000);
  // The selected vertical speed is never set here. Over 180 frames (ten seconds), 2000 ft below
  // the target, the altitude must not move.
  run(sim, 180);
  EXPECT_EQ(sim.number(tokens::altitude), 10000);
}

// Everything the autopilot would move stays put with the autopilot off;
// the cruise preset's engines already sit where their levers put them.
TEST(Follower, NothingMovesWithTheAutopilotOff) {
  SimVariables sim;
  apply_preset(sim, find_preset("cruise"));
  sim.set_number(tokens::autopilot_engaged, 0);
  sim.set_number(tokens::autothrust_engaged, 0);
  sim.set_number(tokens::selected_heading, 200);
  sim.set_number(tokens::selected_altitude, 30000);
  sim.set_number(tokens::selected_vertical_speed, -2000);
  sim.set_number(tokens::selected_speed, 250);
  // A bank left in place checks that the wings are not levelled either.
  sim.set_number(tokens::bank, -10);
  std::map<std::uint32_t, double> before;
  // Every numeric token in the catalogue is recorded, so a change to any one of them fails the
  // test.
  for (const TokenInfo& t : all_tokens())
    if (t.form == TokenForm::number) before[t.token] = sim.number(t.token);
  run(sim, 180);
  for (const auto& [token, value] : before) EXPECT_EQ(sim.number(token), value) << find_token(token)->name;
}

TEST(Follower, AutothrustMovesTheAirspeedAtTwoKnotsASecond) {
  SimVariables sim;
  sim.set_number(tokens::autothrust_engaged, 1);
  sim.set_number(tokens::speed_mode_engaged, 1);
  sim.set_number(tokens::airspeed, 250);
  sim.set_number(tokens::selected_speed, 260);
  run(sim, 18);
  // At 2 knots a second the airspeed reaches 252 after 18 frames. The next ten seconds would allow
  // 20 more knots, but it stops on 260.
  EXPECT_NEAR(sim.number(tokens::airspeed), 252, 1e-9);
  run(sim, 18 * 10);
  EXPECT_EQ(sim.number(tokens::airspeed), 260);
}

TEST(Follower, RunningEnginesFollowTheirLeversWithALagStoppedOnesStay) {
  SimVariables sim;
  for (std::size_t i = 0; i < 4; ++i) {
    const EngineSetting idle = engine_at_lever(0);
    // The fourth engine is stopped, with N1 and N2 at zero, while the other three start at idle.
    // All four levers sit at 16384.
    sim.set_number(tokens::engine_n1[i], i == 3 ? 0 : idle.n1);
    sim.set_number(tokens::engine_n2[i], i == 3 ? 0 : idle.n2);
    sim.set_number(tokens::engine_lever[i], 16384);
  }
  run(sim, 54);  // one time constant
  // After one time constant, an exponential lag has covered 1 - 1/e (about 63%) of its way: 21.4 +
  // 76.2 * 0.632, about 69.6.
  const double expected = 21.4 + (97.6 - 21.4) * (1 - std::exp(-1.0));
  EXPECT_NEAR(sim.number(tokens::engine_n1[0]), expected, 1e-6);
  EXPECT_EQ(sim.number(tokens::engine_n1[3]), 0) << "a stopped engine is left alone";
}

TEST(Follower, ACapturedLocalizerTurnsToTheCourseAndClosesItsDeviation) {
  // The aircraft flies 236 with course 266 selected, 30 degrees to the left of the course.
  SimVariables sim = turning_from(236, 236);
  sim.set_number(tokens::loc_mode_engaged, 1);
  sim.set_number(tokens::selected_course, 266);
  sim.set_number(tokens::localizer_capture_deviation, 0.1);
  sim.set_number(tokens::lateral_deviation, 40);
  run(sim, 18 * 4);  // one time constant
  // The deviation decays with a four-second time constant, so 40 becomes 40 / e, about 14.7.
  EXPECT_NEAR(sim.number(tokens::lateral_deviation), 40 * std::exp(-1.0), 1e-6);
  EXPECT_LT(sim.number(tokens::bank), 0) << "turning right, to the course";
}

}  // namespace
