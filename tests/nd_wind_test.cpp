// The navigation displays' wind and true-airspeed figure: the texts, the five
// published steps, the carried-over angle, and both displays registering the
// same five names.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/panel.h"

namespace {

using host::LoadedGauge;
using host::Panel;

constexpr std::array<const char*, 5> kNames = {"angle", "radianti", "coseno", "windfact", "tas"};

struct Steps {
  int angle, radianti, coseno, windfact, tas;
  bool operator==(const Steps&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Steps& s) {
  return os << "{angle " << s.angle << ", radianti " << s.radianti << ", coseno " << s.coseno << ", windfact "
            << s.windfact << ", tas " << s.tas << "}";
}

Steps published(Panel& panel) {
  auto r = [&](const char* name) { return panel.names().read(name).value_or(-9999); };
  return {r("angle"), r("radianti"), r("coseno"), r("windfact"), r("tas")};
}

// Index of the ground-speed text (#12 of the main-panel chain); the wind
// texts follow it in both builds.
std::size_t first_text(const std::string& gauge) { return gauge == "Kestrovel" ? 11 : 9; }

void set_wind(Panel& panel, double wind_dir, double heading, double wind_speed, double ground_speed) {
  panel.sim().set_number(344, wind_dir);
  panel.sim().set_number(81, heading);
  panel.sim().set_number(343, wind_speed);
  panel.sim().set_number(832, ground_speed);
}

class WindChain : public ::testing::TestWithParam<const char*> {
 protected:
  Panel panel{{.modules_dir = GAUGE_MODULES_DIR}};
  LoadedGauge& g = panel.load(GetParam());

  std::string text(int offset) { return g.element(first_text(GetParam()) + offset).text(); }
  std::string gs() { return text(0); }
  std::string tas_text() { return text(1); }

  // Past the first frame, whose first draw clears the published words.
  void settle() { panel.frames(2); }
};

INSTANTIATE_TEST_SUITE_P(Builds, WindChain, ::testing::Values("Kestrovel", "Lorrimack"),
                         [](const auto& info) { return std::string(info.param); });

struct WindCase {
  double wind_dir, heading, wind_speed, ground_speed;
  Steps steps;
  const char* tas_text;
};

// Ground speed in knots is m/s x 3.6 x 0.5396: 100 m/s = 194.256 kt.
constexpr WindCase kWinds[] = {
    {270, 260, 20, 100, {10, 0, 1, 20, 214}, "TAS 214"},  // headwind within 57 degrees adds it all
    {260, 270, 20, 100, {10, 0, 1, 20, 214}, "TAS 214"},  // heading above wind: the other difference
    {90, 30, 20, 100, {60, 1, 0, 0, 194}, "TAS 194"},     // beyond 57 degrees adds nothing
    {350, 10, 20, 100, {340, 5, 0, 0, 194}, "TAS 194"},   // not folded: 340 degrees off
    {57.9, 0, 20, 100, {57, 0, 1, 20, 214}, "TAS 214"},
    {58, 0, 20, 100, {58, 1, 0, 0, 194}, "TAS 194"},
    {359.9, 0, 20, 100, {359, 6, 0, 0, 194}, "TAS 194"},
    {100, 90, 15.9, 100, {10, 0, 1, 15, 209}, "TAS 209"},  // windfact truncates
    {100, 90, 20, 0, {10, 0, 1, 20, 0}, "TAS 000"},        // no ground speed, no airspeed
    {100, 90, 20, 0.001, {10, 0, 1, 20, 20}, "TAS 020"},
    {100, 90, 0, 5, {10, 0, 1, 0, 9}, "TAS 009"},
};

TEST_P(WindChain, StepsAndTextPerInput) {
  for (const WindCase& c : kWinds) {
    SCOPED_TRACE(testing::Message() << "W " << c.wind_dir << " H " << c.heading << " S " << c.wind_speed << " T "
                                    << c.ground_speed);
    set_wind(panel, c.wind_dir, c.heading, c.wind_speed, c.ground_speed);
    settle();
    EXPECT_EQ(published(panel), c.steps);
    EXPECT_EQ(tas_text(), c.tas_text);
  }
}

TEST_P(WindChain, AngleCarriesOverWhenWindGivesNoDifference) {
  set_wind(panel, 270, 260, 20, 100);
  settle();
  ASSERT_EQ(published(panel).angle, 10);
  struct {
    double wind_dir, heading;
  } no_difference[] = {{120, 120}, {1, 200}, {0.5, 200}, {0, 200}, {360, 200}, {400, 10}};
  for (const auto& c : no_difference) {
    SCOPED_TRACE(testing::Message() << "W " << c.wind_dir << " H " << c.heading);
    set_wind(panel, c.wind_dir, c.heading, 20, 100);
    panel.frame();
    // The old angle keeps its steps: 10 degrees still counts as a headwind.
    EXPECT_EQ(published(panel), (Steps{10, 0, 1, 20, 214}));
  }
  set_wind(panel, 1.5, 0, 20, 100);  // just above 1 counts again
  panel.frame();
  EXPECT_EQ(published(panel).angle, 1);
}

TEST_P(WindChain, PublishedWordsReadZeroUntilAfterTheFirstDraw) {
  for (const char* name : kNames) EXPECT_EQ(panel.names().read(name), 0) << name;
  set_wind(panel, 270, 260, 20, 100);
  panel.frame();  // #13 runs before the first draw clears the words
  EXPECT_EQ(tas_text(), "TAS 214");
  EXPECT_EQ(published(panel), (Steps{0, 0, 0, 0, 0}));
  // The cleared angle is what carries over into a frame without a difference.
  set_wind(panel, 260, 260, 20, 100);
  panel.frame();
  EXPECT_EQ(published(panel), (Steps{0, 0, 1, 20, 214}));
}

TEST_P(WindChain, GroundSpeedAndWindTexts) {
  struct {
    double ground_speed;
    const char* text;
  } speeds[] = {{100, "GS 194"}, {5, "GS 010"}, {0, "GS 000"}, {300, "GS 583"}};
  for (const auto& c : speeds) {
    panel.sim().set_number(832, c.ground_speed);
    panel.frame();
    EXPECT_EQ(gs(), c.text);
  }
  set_wind(panel, 270, 0, 15, 0);
  panel.frame();
  EXPECT_EQ(text(2), "270");
  EXPECT_EQ(text(3), "015");
  set_wind(panel, 5, 0, 7.6, 0);
  panel.frame();
  EXPECT_EQ(text(2), "005");
  EXPECT_EQ(text(3), "008");
}

// ---- Both displays in one panel ----

TEST(WindNames, FirstDisplayOwnsTheNamesAndTheSecondTakesOver) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  panel.load("Kestrovel");
  set_wind(panel, 270, 260, 20, 100);
  panel.frames(2);
  ASSERT_EQ(published(panel), (Steps{10, 0, 1, 20, 214}));

  // The second display registers the same names and clears its own words at
  // its first draw; readers keep seeing the first display's values.
  panel.load("Lorrimack");
  panel.frame();
  EXPECT_EQ(published(panel), (Steps{10, 0, 1, 20, 214}));
  panel.sim().set_number(81, 30);
  panel.sim().set_number(344, 90);
  panel.frame();
  EXPECT_EQ(published(panel), (Steps{60, 1, 0, 0, 194}));

  // Without the first display the names read the second one's words, which
  // it has kept current all along.
  panel.unload("Kestrovel");
  EXPECT_EQ(published(panel), (Steps{60, 1, 0, 0, 194}));
  panel.sim().set_number(81, 80);
  panel.frame();
  EXPECT_EQ(published(panel), (Steps{10, 0, 1, 20, 214}));

  panel.unload("Lorrimack");
  for (const char* name : kNames) EXPECT_FALSE(panel.names().read(name).has_value()) << name;
}

TEST(WindNames, SecondDisplayAloneAfterTheFirstIsGone) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  panel.load("Lorrimack");
  panel.load("Kestrovel");
  set_wind(panel, 270, 260, 20, 100);
  panel.frames(2);
  panel.unload("Lorrimack");
  panel.frame();
  EXPECT_EQ(published(panel), (Steps{10, 0, 1, 20, 214}));
  // Reloading the first display puts it at the back of the line.
  panel.load("Lorrimack");
  panel.frame();
  EXPECT_EQ(published(panel), (Steps{10, 0, 1, 20, 214}));
}

}  // namespace
