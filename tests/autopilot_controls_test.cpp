// The autopilot control panel's buttons, knobs and mode selectors: which key
// event each area sends in each mode, and the two mode toggles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/panel.h"

namespace {

using host::Panel;

constexpr int kSpeedMachSelector = 6;
constexpr int kSpeedPush = 9;
constexpr int kHeadingCourseSelector = 10;
constexpr int kSpeedElement = 17, kMachElement = 18, kHeadingElement = 22, kCourseElement = 23;

class AutopilotControls : public ::testing::Test {
 protected:
  Panel panel{{.modules_dir = GAUGE_MODULES_DIR}};
  host::LoadedGauge& g = panel.load("Marrowick");

  void SetUp() override { panel.frame(); }  // past the first-draw latch

  // Events sent by `calls` host calls of one area (a single click for the
  // areas that do not repeat).
  std::vector<unsigned> click(int area, int calls = 1) {
    panel.click_area("Marrowick", area, calls);
    std::vector<unsigned> events;
    for (const host::KeyEvent& e : panel.take_key_events()) {
      EXPECT_EQ(e.value, 0u);
      EXPECT_EQ(e.gauge, "Marrowick");
      events.insert(events.end(), e.count, e.event);  // repeats fold into one record
    }
    return events;
  }
};

std::vector<unsigned> times(unsigned event, int n) { return std::vector<unsigned>(n, event); }

// Every area in both modes of its selector (both selectors are flipped
// together for the second column); autothrust is engaged throughout so that
// the speed push shows its mode dependence. Each area gets three host calls:
// the repeating areas send three events, the others one.
TEST_F(AutopilotControls, EveryAreaSendsItsEventsInBothModes) {
  enum Cursor { hand = 5, up = 1, down = 2 };
  struct Case {
    int area;
    Cursor cursor;
    std::vector<unsigned> normal;  // speed and heading modes
    std::vector<unsigned> other;   // Mach and course modes
  };
  const Case cases[] = {
      {1, hand, {65729}, {65729}},                             // LOC
      {2, hand, {65580}, {65580}},                             // AP1
      {3, hand, {65860}, {65860}},                             // ATHR
      {4, hand, {65799}, {65799}},                             // ALT
      {5, hand, {65724}, {65724}},                             // APR
      {6, hand, {}, {}},                                       // speed/Mach selector
      {7, up, times(65896, 3), times(65916, 3)},               // speed knob right
      {8, down, times(65897, 3), times(65917, 3)},             // speed knob left
      {9, hand, {65859}, {65915}},                             // speed knob push
      {10, hand, {}, {}},                                      // heading/course selector
      {11, up, times(65879, 3), times(65663, 3)},              // heading knob right
      {12, down, times(65880, 3), times(65662, 3)},            // heading knob left
      {13, hand, {65798}, {}},                                 // heading knob push
      {14, up, times(65892, 3), times(65892, 3)},              // altitude knob right
      {15, down, times(65893, 3), times(65893, 3)},            // altitude knob left
      {16, up, times(65894, 3), times(65894, 3)},              // vertical-speed knob right
      {17, down, times(65895, 3), times(65895, 3)},            // vertical-speed knob left
  };
  const auto& children = g.module().mouse_children();
  ASSERT_EQ(children.size(), std::size(cases));
  panel.sim().set_number(123, 1);
  panel.frame();

  for (bool other_modes : {false, true}) {
    for (const Case& c : cases) {
      if (c.area == kSpeedMachSelector || c.area == kHeadingCourseSelector) {
        // Flip and flip back: the selectors themselves send nothing.
        EXPECT_EQ(click(c.area), c.normal);
        EXPECT_EQ(click(c.area), c.normal);
        continue;
      }
      EXPECT_EQ(click(c.area, 3), other_modes ? c.other : c.normal)
          << "area " << c.area << (other_modes ? " in Mach/course modes" : " in speed/heading modes");
      const auto* r = children[c.area - 1];
      EXPECT_EQ(r->cursor, c.cursor) << "area " << c.area;
      EXPECT_EQ(r->mouse_flags, c.cursor == hand ? 0x20000000u : 0x20200000u) << "area " << c.area;
    }
    click(kSpeedMachSelector);
    click(kHeadingCourseSelector);
  }
}

TEST_F(AutopilotControls, SpeedPushSendsManagedSpeedOnlyInSpeedModeWithAutothrustAtExactlyOne) {
  struct Case {
    bool mach;
    double athr;
    unsigned event;
  };
  const Case cases[] = {
      {false, 1, 65859}, {false, 0, 65915},         {false, 0.9999999, 65915}, {false, 1.0000001, 65915},
      {false, 2, 65915}, {false, -1, 65915},        {true, 1, 65915},          {true, 0, 65915},
  };
  bool mach = false;
  for (const Case& c : cases) {
    if (c.mach != mach) click(kSpeedMachSelector), mach = c.mach;
    panel.sim().set_number(123, c.athr);
    panel.frame();
    EXPECT_EQ(click(kSpeedPush), std::vector<unsigned>{c.event}) << (c.mach ? "Mach " : "speed ") << c.athr;
  }
}

// The push reads autothrust as of the last refresh, not the simulator's
// value of this instant.
TEST_F(AutopilotControls, SpeedPushUsesTheLastRefreshedAutothrust) {
  EXPECT_EQ(click(kSpeedPush), std::vector<unsigned>{65915});
  panel.sim().set_number(123, 1);
  EXPECT_EQ(click(kSpeedPush), std::vector<unsigned>{65915});
  panel.frame();
  EXPECT_EQ(click(kSpeedPush), std::vector<unsigned>{65859});
}

TEST_F(AutopilotControls, RightAfterLoadingTheSpeedKnobIsOnSpeed) {
  Panel& p = panel;
  p.unload("Marrowick");
  p.load("Marrowick");
  EXPECT_EQ(click(7), std::vector<unsigned>{65896});
  EXPECT_EQ(click(kSpeedPush), std::vector<unsigned>{65915});
  EXPECT_EQ(click(11), std::vector<unsigned>{65879});
}

// A toggle acts on the knobs at the next click and on the window at the next
// frame; a second click restores both.
TEST_F(AutopilotControls, SpeedMachSelectorTogglesKnobAndWindow) {
  auto& gauge = g;
  auto expect_mode = [&](bool mach) {
    panel.frame();
    EXPECT_EQ(gauge.element(kSpeedElement).hidden(), mach);
    EXPECT_EQ(gauge.element(kMachElement).hidden(), !mach);
    EXPECT_EQ(click(7), std::vector<unsigned>{mach ? 65916u : 65896u});
    EXPECT_EQ(click(8), std::vector<unsigned>{mach ? 65917u : 65897u});
  };
  expect_mode(false);
  EXPECT_TRUE(click(kSpeedMachSelector).empty());
  EXPECT_EQ(click(7), std::vector<unsigned>{65916}) << "no frame needed for the knobs";
  expect_mode(true);
  EXPECT_TRUE(click(kSpeedMachSelector).empty());
  expect_mode(false);
  // The heading side is untouched by the speed selector.
  EXPECT_FALSE(gauge.element(kHeadingElement).hidden());
  EXPECT_EQ(click(11), std::vector<unsigned>{65879});
}

TEST_F(AutopilotControls, HeadingCourseSelectorTogglesKnobAndWindow) {
  auto& gauge = g;
  auto expect_mode = [&](bool course) {
    panel.frame();
    EXPECT_EQ(gauge.element(kHeadingElement).hidden(), course);
    EXPECT_EQ(gauge.element(kCourseElement).hidden(), !course);
    EXPECT_EQ(click(11), std::vector<unsigned>{course ? 65663u : 65879u});
    EXPECT_EQ(click(12), std::vector<unsigned>{course ? 65662u : 65880u});
    EXPECT_EQ(click(13), course ? std::vector<unsigned>{} : std::vector<unsigned>{65798});
  };
  expect_mode(false);
  EXPECT_TRUE(click(kHeadingCourseSelector).empty());
  expect_mode(true);
  EXPECT_TRUE(click(kHeadingCourseSelector).empty());
  expect_mode(false);
  EXPECT_FALSE(gauge.element(kSpeedElement).hidden());
  EXPECT_EQ(click(7), std::vector<unsigned>{65896});
}

TEST_F(AutopilotControls, ListIsParentTooltipSeventeenAreasAndEnds) {
  const auto& records = g.module().mouse_records();  // up to the end of the parent
  ASSERT_EQ(records.size(), 20u);
  EXPECT_EQ(records[0]->kind, 1u);
  EXPECT_EQ(records[0]->width, 0);
  EXPECT_EQ(records[1]->kind, 4u);
  EXPECT_STREQ(records[1]->function.tooltip_text, "Auto Pilot Panel");
  for (std::size_t i = 2; i < 19; ++i) EXPECT_EQ(records[i]->kind, 2u) << i;
  EXPECT_EQ(records[19]->kind, 3u);
  EXPECT_EQ(g.module().header()->mouse_rect[20].kind, 0u);
}

// Overlapping areas would let one control swallow another's clicks; every
// point of the panel belongs to at most one area.
TEST_F(AutopilotControls, AreasDoNotOverlapAndLieOnTheFace) {
  const auto& children = g.module().mouse_children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto& a = *children[i];
    EXPECT_GE(a.x, 0);
    EXPECT_GE(a.y, 0);
    EXPECT_LE(a.x + a.width, 237);
    EXPECT_LE(a.y + a.height, 88);
    for (std::size_t j = i + 1; j < children.size(); ++j) {
      const auto& b = *children[j];
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                         b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << "areas " << i + 1 << " and " << j + 1;
    }
  }
}

TEST_F(AutopilotControls, ClicksOutsideEveryAreaDoNothing) {
  for (auto [x, y] : {std::pair{130, 15}, std::pair{0, 0}, std::pair{236, 87}, std::pair{140, 50}}) {
    EXPECT_FALSE(panel.click_point("Marrowick", x, y)) << x << "," << y;
  }
  EXPECT_TRUE(panel.take_key_events().empty());
  panel.frame();
  EXPECT_FALSE(g.element(kSpeedElement).hidden());
  EXPECT_FALSE(g.element(kHeadingElement).hidden());
}

}  // namespace
