// The memo together with the cabin-signs panel (Caddervin) that owns the two
// sign words it reads: clicks reach the memo's next frame, and a memo loaded
// later resets the switches once.
#include <gtest/gtest.h>

#include "core/panel.h"

namespace {

using host::Panel;

constexpr const char* kSigns = "Caddervin";
constexpr const char* kMemo = "Jessamund";
constexpr int kSeatsArea = 1, kSmokArea = 2;
constexpr int kSeatsLever = 1, kSmokLever = 2;  // icon image 0 up (on), 1 down
constexpr int kTakeoffSignsOff = 3, kTakeoffSignsOn = 4, kLandingSignsOff = 21, kLandingSignsOn = 22;

bool memo_shows_on(host::LoadedGauge& memo) {
  EXPECT_NE(memo.element(kTakeoffSignsOn).hidden(), memo.element(kTakeoffSignsOff).hidden());
  return !memo.element(kTakeoffSignsOn).hidden();
}

TEST(MemoWithCabinSigns, EachSwitchClickIsSeenOnTheNextFrame) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  panel.load(kSigns);
  auto& memo = panel.load(kMemo);
  panel.sim().set_number(60, 1);
  panel.frame();
  EXPECT_FALSE(memo_shows_on(memo));

  struct Step {
    int area;
    bool on;  // both signs on after the click
  };
  for (const Step& s : {Step{kSeatsArea, false}, Step{kSmokArea, true}, Step{kSeatsArea, false},
                        Step{kSeatsArea, true}, Step{kSmokArea, false}}) {
    panel.click_area(kSigns, s.area);
    panel.frame();
    EXPECT_EQ(memo_shows_on(memo), s.on) << "area " << s.area;
    EXPECT_EQ(*panel.names().read("signsconf"), s.on ? 1 : 0);
  }

  // The landing memo reads the same words.
  panel.click_area(kSigns, kSmokArea);
  panel.sim().set_number(112, 1);
  panel.frame();
  EXPECT_FALSE(memo.element(kLandingSignsOn).hidden());
  EXPECT_TRUE(memo.element(kLandingSignsOff).hidden());
  EXPECT_EQ(*panel.names().read("signsconf"), 0);  // confirmations belong to the take-off memo
  panel.click_area(kSigns, kSeatsArea);
  panel.frame();
  EXPECT_TRUE(memo.element(kLandingSignsOn).hidden());
  EXPECT_FALSE(memo.element(kLandingSignsOff).hidden());
}

TEST(MemoWithCabinSigns, MemoLoadedLaterResetsBothSwitchesAtItsFirstFrame) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& signs = panel.load(kSigns);
  panel.frame();
  panel.click_area(kSigns, kSeatsArea);
  panel.click_area(kSigns, kSmokArea);
  panel.frame();
  ASSERT_EQ(*panel.names().read("seats"), 1);
  ASSERT_EQ(*panel.names().read("smok"), 1);
  EXPECT_EQ(signs.element(kSeatsLever).value, 0.0);

  auto& memo = panel.load(kMemo);
  panel.sim().set_number(60, 1);
  panel.frame();
  EXPECT_EQ(*panel.names().read("seats"), 0);
  EXPECT_EQ(*panel.names().read("smok"), 0);
  panel.frame();
  EXPECT_EQ(signs.element(kSeatsLever).value, 1.0);
  EXPECT_EQ(signs.element(kSmokLever).value, 1.0);
  EXPECT_FALSE(memo_shows_on(memo));

  // Only once: the switches work normally afterwards.
  panel.click_area(kSigns, kSeatsArea);
  panel.click_area(kSigns, kSmokArea);
  panel.frames(2);
  EXPECT_TRUE(memo_shows_on(memo));
  EXPECT_EQ(*panel.names().read("seats"), 1);
}

// A memo loaded before the signs panel is connected to its words when the
// panel registers them, and falls back to 0 when the panel goes away.
TEST(MemoWithCabinSigns, SignsPanelLoadedAfterTheMemoOrUnloaded) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& memo = panel.load(kMemo);
  panel.sim().set_number(60, 1);
  panel.frame();
  panel.load(kSigns);
  panel.frame();
  panel.click_area(kSigns, kSeatsArea);
  panel.click_area(kSigns, kSmokArea);
  panel.frame();
  EXPECT_TRUE(memo_shows_on(memo));

  panel.unload(kSigns);
  panel.frame();
  EXPECT_FALSE(memo_shows_on(memo));
  EXPECT_EQ(*panel.names().read("signsconf"), 0);
}

}  // namespace
