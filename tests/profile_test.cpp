// Flight profiles: tokens follow keyframes frame by frame.
#include <gtest/gtest.h>

#include <sstream>

#include "files/error.h"
#include "core/panel.h"
#include "scenario/scenario.h"
#include "refusal.h"

namespace {

using nlohmann::json;

// Runs one profile step on a panel with the older fixture (its string shows
// altitude / 2) and returns token 74 as seen at every frame.
std::vector<double> altitudes(const std::string& profile, double start = -1) {
  // Each call builds a fresh panel, so no token value carries over between tests.
  host::Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  auto& g = panel.load("FixtureOlder");
  // Token 74 starts at start, so a test can see whether frames before the first key leave it
  // alone.
  panel.sim().set_number(74, start);
  std::vector<double> seen;
  // Runs once per frame. Element 2 shows half of token 74, so doubling it recovers the token's
  // value.
  panel.add_frame_observer([&](long) { seen.push_back(g.element(2).value * 2); });
  // The profile is wrapped as the only step of a scenario.
  const auto scenario = host::parse_scenario(json::parse(R"({"steps":[{"profile":)" + profile + "}]}"));
  std::ostringstream out;
  host::ScenarioContext context{panel, out};
  for (const auto& step : scenario.steps) step.run(context);
  return seen;
}

TEST(Profile, KeysAtBothEndsRunFromTheFirstToTheLastValue) {
  // Frames 1 to 4 are seen. Interpolating 0 at frame 0 to 400 at frame 4 gives 100 * frame.
  EXPECT_EQ(altitudes(R"({"frames": 4, "keys": [{"frame": 0, "set": {"74": 0}}, {"frame": 4, "set": {"74": 400}}]})"),
            (std::vector<double>{100, 200, 300, 400}));
}

TEST(Profile, KeysMayBeGivenInAnyOrderAndHoldAfterTheLast) {
  // After the keys are sorted, 0 at frame 0 to 200 at frame 2 gives 100 at frame 1. The value then
  // holds at 200 through frame 5.
  EXPECT_EQ(altitudes(R"({"frames": 5, "keys": [{"frame": 2, "set": {"74": 200}}, {"frame": 0, "set": {"74": 0}}]})"),
            (std::vector<double>{100, 200, 200, 200, 200}));
}

TEST(Profile, BeforeItsFirstKeyATokenIsLeftAlone) {
  // Frame 1 keeps the start value 8. Frame 3 is halfway from 50 to 10, which is 30.
  EXPECT_EQ(altitudes(R"({"frames": 4, "keys": [{"frame": 2, "set": {"74": 50}}, {"frame": 4, "set": {"74": 10}}]})", 8),
            (std::vector<double>{8, 50, 30, 10}));
}

// Frequency token 24 (a BCD word given as a hex string) and text token 47 step to each key's value
// instead of interpolating. A null text becomes a null pointer.
TEST(Profile, TextAndFrequencyTokensHoldTheirKeyValue) {
  host::Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  panel.load("FixtureOlder");
  const auto scenario = host::parse_scenario(json::parse(R"({"steps":[{"profile":{"frames": 3, "keys": [
      {"frame": 0, "set": {"24": "0x1095", "47": "ABC"}}, {"frame": 2, "set": {"24": "0x1130", "47": null}}]}}]})"));
  std::vector<std::pair<gauge::UINT32, bool>> seen;
  panel.add_frame_observer([&](long) {
    gauge::MODULE_VAR frequency{}, ident{};
    frequency.id = 24;
    ident.id = 47;
    panel.sim().refresh(frequency);
    panel.sim().refresh(ident);
    gauge::UINT32 bcd;
    // The variable's value field is reinterpreted: as a BCD word for the frequency and as a char
    // pointer for the text.
    std::memcpy(&bcd, &frequency.value, sizeof bcd);
    const char* text;
    std::memcpy(&text, &ident.value, sizeof text);
    seen.emplace_back(bcd, text != nullptr);
  });
  std::ostringstream out;
  host::ScenarioContext context{panel, out};
  scenario.steps.front().run(context);
  // Three frames are seen. Frame 1 still has frame 0's values, and frames 2 and 3 have frame 2's
  // values.
  EXPECT_EQ(seen, (std::vector<std::pair<gauge::UINT32, bool>>{{0x1095, true}, {0x1130, false}, {0x1130, false}}));
}

// Each profile must be refused while parsing, with a message naming its fault. The faults are: a
// key past the frame count, two keys on one frame, zero frames, an empty key list, a fractional
// frequency, a key with no "set", and an unknown field.
TEST(Profile, BadProfilesAreRefusedBeforeTheRun) {
  struct Case {
    const char* profile;
    const char* message;
  };
  for (const Case& c : {Case{R"({"frames": 4, "keys": [{"frame": 5, "set": {"74": 1}}]})", "past the last frame"},
                        Case{R"({"frames": 4, "keys": [{"frame": 1, "set": {"74": 1}}, {"frame": 1, "set": {"61": 1}}]})",
                             "two keys at frame 1"},
                        Case{R"({"frames": 0, "keys": [{"frame": 0, "set": {"74": 1}}]})", "frames"},
                        Case{R"({"frames": 4, "keys": []})", "needs a list of \"keys\""},
                        Case{R"({"frames": 4, "keys": [{"frame": 1, "set": {"24": 1.5}}]})", "token 24"},
                        Case{R"({"frames": 4, "keys": [{"frame": 1}]})", "each key is"},
                        Case{R"({"frames": 4, "keys": [{"frame": 1, "set": {}}], "speed": 2})", "unknown field 'speed'"}}) {
    const json scenario = json::parse(std::string(R"({"steps":[{"profile":)") + c.profile + "}]}");
    EXPECT_TRUE(refused_naming([&] { host::parse_scenario(scenario); }, c.message)) << c.profile;
  }
}

}  // namespace
