// The altitude alert light (Brimlow): its two bands 300..900 feet above and
// below the watched altitude, the one-shot alert sound and its re-arming.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/panel.h"

namespace {

using host::Panel;

constexpr const char* kAlertSound = "sound\\alt_alert.wav";
constexpr int kLight = 1;  // the icon

struct Step {
  double watched, altitude;
  bool lit, sounds;
};

struct Approach {
  const char* name;
  std::vector<Step> steps;
};

// Each approach starts armed, well away from the watched altitude 10000.
const Approach kApproaches[] = {
    {"EntersFromBelowOnceThenInnerZoneDoesNotRearm",
     {{10000, 9000, false, false},
      {10000, 9500, true, true},
      {10000, 9600, true, false},
      {10000, 9900, false, false},  // within 300: off, still disarmed
      {10000, 9500, true, false},
      {10000, 9000, false, false},  // more than 900 away: re-armed
      {10000, 9500, true, true}}},
    {"EntersFromAbove",
     {{10000, 11000, false, false}, {10000, 10500, true, true}, {10000, 10200, false, false},
      {10000, 10500, true, false}}},
    {"ExactlyThreeHundredAwayIsOffAndSilent",
     {{10000, 9700, false, false}, {10000, 10300, false, false}, {10000, 10301, true, true}}},
    {"ExactlyNineHundredAwayIsOffAndDoesNotRearm",
     {{10000, 9100, false, false},  // exactly 900 below: off and silent
      {10000, 9101, true, true},
      {10000, 9100, false, false},  // exactly 900 again: not beyond, so no re-arm
      {10000, 9101, true, false},
      {10000, 10900, false, false},  // exactly 900 above: not beyond either
      {10000, 10899, true, false},
      {10000, 10901, false, false},  // beyond: re-armed
      {10000, 10899, true, true}}},
    {"BandEdgesJustInside",
     {{10000, 9100.5, true, true}, {10000, 9699.5, true, false}, {10000, 10300.5, true, false},
      {10000, 10899.5, true, false}}},
    {"FlyingThroughBothBandsSoundsOnlyOnTheFirstEntry",
     {{10000, 9000, false, false}, {10000, 9400, true, true}, {10000, 10000, false, false},
      {10000, 10600, true, false}, {10000, 11000, false, false}, {10000, 10600, true, true}}},
    {"ChangingTheWatchedAltitudeLightsAtOnce",
     {{10000, 5000, false, false},
      {5600, 5000, true, true},   // new selection 600 above the aircraft
      {5200, 5000, false, false},
      {5600, 5000, true, false},
      {7000, 5000, false, false},
      {4500, 5000, true, true}}},
};

class AltitudeAlert : public ::testing::TestWithParam<Approach> {};

TEST_P(AltitudeAlert, LightAndSoundFollowTheBands) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load("Brimlow");
  panel.sim().set_number(109, 10000);
  panel.sim().set_number(74, 0);
  panel.frame();  // first drawn frame: alert_sounded starts at 0 (armed)
  ASSERT_TRUE(panel.take_sounds().empty());

  int n = 0;
  for (const Step& s : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(n++) + ": watched " + std::to_string(s.watched) + ", altitude " +
                 std::to_string(s.altitude));
    panel.sim().set_number(109, s.watched);
    panel.sim().set_number(74, s.altitude);
    panel.frame();
    EXPECT_EQ(g.element(kLight).value, s.lit ? 1.0 : 0.0);
    const auto sounds = panel.take_sounds();
    if (s.sounds) {
      ASSERT_EQ(sounds.size(), 1u);
      EXPECT_EQ(sounds[0].file, kAlertSound);
      EXPECT_EQ(sounds[0].gauge, "Brimlow");
    } else {
      EXPECT_TRUE(sounds.empty());
    }
    // Older generation: the callback never touches the image flags.
    EXPECT_EQ(g.element(kLight).element->image_flags, 0x83u);
  }
}

INSTANTIATE_TEST_SUITE_P(Brimlow, AltitudeAlert, ::testing::ValuesIn(kApproaches),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AltitudeAlertLight, StayingInsideTheBandPlaysTheSoundOnlyOnce) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load("Brimlow");
  panel.sim().set_number(109, 20000);
  panel.sim().set_number(74, 0);
  panel.frame();
  panel.sim().set_number(74, 19500);
  panel.frames(20);
  EXPECT_EQ(g.element(kLight).value, 1.0);
  EXPECT_EQ(panel.take_sounds().size(), 1u);
}

}  // namespace
