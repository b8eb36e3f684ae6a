// The older panel switches: cabin signs (Caddervin), APU master and start
// buttons (Fallowtine, Dunmarel) and the parking brake handle (Gorsemere).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/panel.h"

namespace {

using host::Panel;

// ---- Sounds: every click plays its own file, on and off ----

struct ClickSound {
  const char* gauge;
  int area;
  const char* file;
};
constexpr ClickSound kClickSounds[] = {
    {"Caddervin", 1, "sound\\ding.wav"},
    {"Caddervin", 2, "sound\\sign.wav"},
    {"Fallowtine", 1, "sound\\click.wav"},
    {"Dunmarel", 1, "sound\\Apu-Snd.wav"},
};

class EveryClickSounds : public ::testing::TestWithParam<ClickSound> {};

TEST_P(EveryClickSounds, OneSoundPerClickWhateverTheStateBecomes) {
  const ClickSound& c = GetParam();
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  panel.load(c.gauge);
  panel.frame();
  for (int click = 0; click < 4; ++click) {
    panel.click_area(c.gauge, c.area);
    panel.frame();
    const auto sounds = panel.take_sounds();
    ASSERT_EQ(sounds.size(), 1u) << "click " << click;
    EXPECT_EQ(sounds[0].file, c.file);
    EXPECT_EQ(sounds[0].gauge, c.gauge);
  }
  EXPECT_TRUE(panel.take_key_events().empty());
}

INSTANTIATE_TEST_SUITE_P(Older, EveryClickSounds, ::testing::ValuesIn(kClickSounds), [](const auto& info) {
  return std::string(info.param.gauge) + "Area" + std::to_string(info.param.area);
});

// ---- Cabin signs ----

enum CabinElement { kSeatsLever = 1, kSmokLever = 2 };
constexpr double kLeverUp = 0.0, kLeverDown = 1.0;

TEST(CabinSigns, EachSwitchTogglesOnlyItsOwnName) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load("Caddervin");
  panel.frame();
  auto expect = [&](int seats, int smok) {
    EXPECT_EQ(panel.names().read("seats"), seats);
    EXPECT_EQ(panel.names().read("smok"), smok);
    EXPECT_EQ(g.element(kSeatsLever).value, seats ? kLeverUp : kLeverDown);
    EXPECT_EQ(g.element(kSmokLever).value, smok ? kLeverUp : kLeverDown);
  };
  expect(0, 0);
  ASSERT_TRUE(panel.click_point("Caddervin", 20, 40));  // left lever
  panel.frame();
  expect(1, 0);
  ASSERT_TRUE(panel.click_point("Caddervin", 80, 30));  // right lever
  panel.frame();
  expect(1, 1);
  panel.click_area("Caddervin", 1);
  panel.frame();
  expect(0, 1);
  EXPECT_FALSE(panel.click_point("Caddervin", 110, 80));  // between and beside the levers: nothing
  EXPECT_FALSE(panel.click_point("Caddervin", 55, 40));
  panel.frame();
  expect(0, 1);
}

TEST(CabinSigns, AValueWrittenByAnotherModuleShowsUpAndTheNextClickClearsIt) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load("Caddervin");
  panel.frame();
  panel.write_named("smok", 7);
  panel.frame();
  EXPECT_EQ(g.element(kSmokLever).value, kLeverUp);
  panel.click_area("Caddervin", 2);
  EXPECT_EQ(panel.names().read("smok"), 0);
}

TEST(CabinSigns, NamesAreWithdrawnWhenThePanelUnloads) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  panel.load("Caddervin");
  panel.frame();
  panel.unload("Caddervin");
  EXPECT_FALSE(panel.names().read("seats").has_value());
  EXPECT_FALSE(panel.names().read("smok").has_value());
}

// The memo reads both switches by name: signs confirmed only with both up.
TEST(CabinSigns, TheMemoSeesTheSwitchesThroughTheNames) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  panel.load("Caddervin");
  panel.load("Jessamund");
  panel.sim().set_number(112, 0);  // take-off memo
  panel.frame();
  EXPECT_EQ(panel.names().read("signsconf"), 0);
  panel.click_area("Caddervin", 1);
  panel.frame();
  EXPECT_EQ(panel.names().read("signsconf"), 0);
  panel.click_area("Caddervin", 2);
  panel.frame();
  EXPECT_EQ(panel.names().read("signsconf"), 1);
  panel.click_area("Caddervin", 2);
  panel.frame();
  EXPECT_EQ(panel.names().read("signsconf"), 0);
}

TEST(CabinSigns, AMemoLoadedLaterPutsBothLeversDown) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load("Caddervin");
  panel.frame();
  panel.click_area("Caddervin", 1);
  panel.click_area("Caddervin", 2);
  panel.frame();
  ASSERT_EQ(g.element(kSeatsLever).value, kLeverUp);
  panel.load("Jessamund");
  panel.frame();  // the memo's first draw zeroes both words after the panel drew
  panel.frame();
  EXPECT_EQ(panel.names().read("seats"), 0);
  EXPECT_EQ(panel.names().read("smok"), 0);
  EXPECT_EQ(g.element(kSeatsLever).value, kLeverDown);
  EXPECT_EQ(g.element(kSmokLever).value, kLeverDown);
}

// ---- APU master switch ----

TEST(ApuMaster, ClicksToggleOnAndOff) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load("Fallowtine");
  panel.frame();
  EXPECT_EQ(g.element(1).value, 0.0);
  for (double expected : {1.0, 0.0, 1.0}) {
    ASSERT_TRUE(panel.click_point("Fallowtine", 12, 12));
    panel.frame();
    EXPECT_EQ(g.element(1).value, expected);
  }
  EXPECT_FALSE(panel.click_point("Fallowtine", 24, 23));  // the area is 24x24 from the corner
}

// ---- APU start button ----

enum StartState { kOff = 0, kStart = 1, kAvail = 2 };

class ApuStart : public ::testing::Test {
 protected:
  void SetUp() override {
    gauge_ = &panel_.load("Dunmarel");
    at(1000);
  }
  // Advances the counter and runs a frame.
  void at(double tick) {
    panel_.sim().set_number(1, tick);
    panel_.frame();
  }
  void press() { panel_.click_area("Dunmarel", 1); }
  double shown() { return gauge_->element(1).value; }

  Panel panel_{{.modules_dir = GAUGE_MODULES_DIR}};
  host::LoadedGauge* gauge_ = nullptr;
};

TEST_F(ApuStart, StartsThenBecomesAvailableNinetyStepsLaterThenSwitchesOff) {
  EXPECT_EQ(shown(), kOff);
  press();
  at(1001);
  EXPECT_EQ(shown(), kStart);
  at(1089);
  EXPECT_EQ(shown(), kStart);
  at(1090);
  EXPECT_EQ(shown(), kAvail);
  at(1500);
  EXPECT_EQ(shown(), kAvail);
  press();
  at(1501);
  EXPECT_EQ(shown(), kOff);
  at(1700);  // a completion time left over from the switching-off press does nothing
  EXPECT_EQ(shown(), kOff);
}

// A frame may miss the one counter value; the start must still complete.
TEST_F(ApuStart, CompletesWhenTheCounterSkipsPastTheStoredValue) {
  press();
  for (double tick : {1030.0, 1060.0, 1089.0}) {
    at(tick);
    EXPECT_EQ(shown(), kStart) << tick;
  }
  at(1093);  // 1090 never seen
  EXPECT_EQ(shown(), kAvail);
}

TEST_F(ApuStart, CompletesOnAFractionalCounterPastTheValue) {
  press();
  at(1089.75);
  EXPECT_EQ(shown(), kStart);
  at(1090.25);
  EXPECT_EQ(shown(), kAvail);
}

// The stored value is the counter plus 90 truncated toward zero.
TEST_F(ApuStart, TheCompletionValueIsTruncated) {
  at(2000.9);
  press();  // ready at 2090, not 2091
  at(2089.5);
  EXPECT_EQ(shown(), kStart);
  at(2090);
  EXPECT_EQ(shown(), kAvail);
}

TEST_F(ApuStart, APressDuringStartRestartsTheWait) {
  press();  // ready at 1090
  at(1050);
  press();  // ready at 1140
  at(1051);
  EXPECT_EQ(shown(), kStart);
  at(1100);
  EXPECT_EQ(shown(), kStart);
  at(1139);
  EXPECT_EQ(shown(), kStart);
  at(1140);
  EXPECT_EQ(shown(), kAvail);
}

TEST_F(ApuStart, ACounterThatHasNotAdvancedKeepsStart) {
  press();
  panel_.frames(50);  // counter still 1000
  EXPECT_EQ(shown(), kStart);
}

// ---- Parking brake ----

TEST(ParkingBrake, AnyNonZeroStateShowsTheSetHandle) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load("Gorsemere");
  struct Case {
    double state, image;
  };
  for (const Case& c : {Case{1, 0}, Case{0, 1}, Case{-1, 0}, Case{0.001, 0}, Case{32767, 0}, Case{-0.0, 1}}) {
    panel.sim().set_number(323, c.state);
    panel.frame();
    EXPECT_EQ(g.element(1).value, c.image) << c.state;
  }
}

TEST(ParkingBrake, EachClickSendsExactlyOneEventAndChangesNothingHere) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load("Gorsemere");
  panel.sim().set_number(323, 1);
  panel.frame();
  for (int click = 0; click < 3; ++click) {
    ASSERT_TRUE(panel.click_point("Gorsemere", 100, 120));
    panel.frame();
    const auto events = panel.take_key_events();
    ASSERT_EQ(events.size(), 1u) << "click " << click;
    EXPECT_EQ(events[0].event, 65752u);
    EXPECT_EQ(events[0].value, 0u);
    EXPECT_EQ(events[0].gauge, "Gorsemere");
    EXPECT_EQ(g.element(1).value, 0.0);  // still set: only the simulator changes it
  }
  EXPECT_TRUE(panel.take_sounds().empty());
  EXPECT_TRUE(panel.names().snapshot().empty());
  // Outside the handle (the area is 113x116 at (48,60)): nothing.
  EXPECT_FALSE(panel.click_point("Gorsemere", 47, 100));
  EXPECT_FALSE(panel.click_point("Gorsemere", 161, 100));
  EXPECT_FALSE(panel.click_point("Gorsemere", 100, 176));
  EXPECT_TRUE(panel.take_key_events().empty());
}

}  // namespace
