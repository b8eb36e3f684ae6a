// The second-VOR horizontal situation indicator driven through the host:
// relative angles around north, the selected-heading marker past its table,
// the windows' texts, and the four repeating knob areas with the tooltip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/panel.h"

namespace {

using host::Panel;
using namespace gauge;

// Chain indexes (0 is the bezel).
enum Element {
  kBezel, kCard, kCourseArrow, kDoublePointer, kDeviationBar, kSinglePointer, kHeadingMarker, kGlideslope,
  kCourseText, kNav1Distance, kNav2Distance
};

constexpr const char* kName = "Quennaby";

struct Angles {
  double selected, heading, expected;
};

TEST(QuennabyCourse, ArrowAndDeviationBarTurnByTheWrappedRelativeCourse) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(kName);
  const Angles cases[] = {
      {10, 350, 20},    {350, 10, 340}, {0, 0, 0},       {90, 90, 0},     {180, 0, 180},
      {0, 1, 359},      // exactly 359 is not above 359 and stays
      {0, 359, 1},      {0, 0.5, -0.5},  // the band above 359 wraps to just below 0
      {359.5, 0, 359.5}, {10, 10.75, -0.75}, {45, 315.25, 89.75}, {720, 0, 720},  // no second wrap
  };
  for (const Angles& c : cases) {
    panel.sim().set_number(854, c.selected);
    panel.sim().set_number(81, c.heading);
    panel.frame();
    EXPECT_NEAR(g.element(kCourseArrow).value, c.expected, 1e-9) << c.selected << " " << c.heading;
    EXPECT_NEAR(g.element(kDeviationBar).rotation, c.expected, 1e-9) << c.selected << " " << c.heading;
    EXPECT_EQ(g.element(kCard).rotation, c.heading);
  }
}

// The marker is not wrapped: 0 up to 720. Table J ends at 240; the host
// draws larger values by carrying the last segment on (120 units over
// 120 degrees), so a value v points like v - 360 once past 360.
TEST(QuennabyHeadingMarker, RelativeSelectedHeadingRunsPastTheTableUnwrapped) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(kName);
  const Angles cases[] = {{350, 10, 700}, {10, 350, 20}, {0, 0, 360}, {200, 100, 460},
                          {100, 200, 260}, {359, 0, 719}, {0, 359, 1}, {0, 0.5, 359.5}};
  for (const Angles& c : cases) {
    panel.sim().set_number(107, c.selected);
    panel.sim().set_number(81, c.heading);
    panel.frame();
    const double v = g.element(kHeadingMarker).value;
    EXPECT_NEAR(v, c.expected, 1e-9) << c.selected << " " << c.heading;
    // Whatever the turn count, the marker stands where the selected heading
    // lies relative to the nose.
    EXPECT_NEAR(std::fmod(v, 360.0), std::fmod(c.selected - c.heading + 720.0, 360.0), 1e-9);
  }

  const auto* marker = reinterpret_cast<const ELEMENT_NEEDLE*>(g.module().elements()[kHeadingMarker]);
  const NONLINEARITY& before = marker->nonlinearity_table[marker->nonlinearity_count - 2];
  const NONLINEARITY& last = marker->nonlinearity_table[marker->nonlinearity_count - 1];
  EXPECT_EQ(last.value, 240.0);
  EXPECT_EQ(last.value - before.value, 120.0);  // the rate the host continues
}

TEST(QuennabySources, PointersDeviationAndGlideslopeFollowTheirTokens) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(kName);
  panel.sim().set_number(59, 213.5);
  panel.sim().set_number(39, 47.25);
  panel.sim().set_number(40, -64);
  panel.sim().set_number(41, 90);
  panel.sim().set_number(81, 271);
  panel.frame();
  EXPECT_EQ(g.element(kDoublePointer).value, 213.5);
  EXPECT_EQ(g.element(kSinglePointer).value, 47.25);
  EXPECT_EQ(g.element(kDeviationBar).x, -64.0);
  EXPECT_EQ(g.element(kDeviationBar).y, 0.0);
  EXPECT_EQ(g.element(kGlideslope).x, 0.0);
  EXPECT_EQ(g.element(kGlideslope).y, 90.0);
  EXPECT_EQ(g.element(kCard).rotation, 271.0);
  EXPECT_EQ(g.element(kCard).x, 0.0);
}

TEST(QuennabyFlags, EveryElementButTheDoublePointerTurnsBrightAndNothingHides) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(kName);
  for (int frame = 0; frame < 3; ++frame) {
    panel.sim().set_number(59, frame * 100.0);
    panel.frame();
    for (std::size_t i = 1; i < g.elements().size(); ++i) {
      EXPECT_EQ(g.element(i).bright(), i != kDoublePointer) << i;
      EXPECT_FALSE(g.element(i).hidden()) << i;
    }
  }
  EXPECT_EQ(g.element(kDoublePointer).element->image_flags, kImageStandardLuminous);
}

struct TextCase {
  double value;
  const char* course;    // "%3.0f"
  const char* distance;  // "%2.1f"
};

// The windows print the single-precision value; this instrument shows a
// negative distance (no station) with its sign rather than dashes.
TEST(QuennabyWindows, CourseAndBothDistancesPrintTheNarrowedValue) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(kName);
  const TextCase cases[] = {
      {45, " 45", "45.0"},      {0, "  0", "0.0"},        {359.7, "360", "359.7"},
      {7.26, "  7", "7.3"},
      {123.45, "123", "123.4"},  // 123.45 narrows to 123.4499969...
      {-1, " -1", "-1.0"},      {-0.04, " -0", "-0.0"},  {1234.56, "1235", "1234.6"},
  };
  for (const TextCase& c : cases) {
    panel.sim().set_number(854, c.value);
    panel.sim().set_number(31, c.value);
    panel.sim().set_number(35, c.value);
    panel.frame();
    EXPECT_STREQ(g.element(kCourseText).text(), c.course) << c.value;
    EXPECT_STREQ(g.element(kNav1Distance).text(), c.distance) << c.value;
    EXPECT_STREQ(g.element(kNav2Distance).text(), c.distance) << c.value;
    for (Element e : {kCourseText, kNav1Distance, kNav2Distance}) EXPECT_EQ(g.element(e).value, 0.0);
  }
}

struct Rect {
  SINT32 x, y, width, height;
};
struct Knob {
  Rect box;
  SINT32 cursor;
  UINT32 event;
};
constexpr Knob kKnobs[] = {
    {{222, 217, 23, 38}, kCursorUpArrow, 65663},    // course knob, right half
    {{194, 216, 24, 39}, kCursorDownArrow, 65662},  // course knob, left half
    {{36, 203, 34, 54}, kCursorUpArrow, 65879},     // heading knob, right half
    {{1, 200, 29, 56}, kCursorDownArrow, 65880},    // heading knob, left half
};

std::vector<UINT32> events_of(const std::vector<host::KeyEvent>& events) {
  std::vector<UINT32> ids;
  for (const auto& e : events) {
    EXPECT_EQ(e.value, 0u);
    EXPECT_EQ(e.gauge, kName);
    ids.insert(ids.end(), e.count, e.event);  // a held knob's repeats fold into one record
  }
  return ids;
}

TEST(QuennabyKnobs, EachAreaSendsItsOwnEventOncePerRepeatWithValueZero) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(kName);
  panel.frame();
  const auto& children = g.module().mouse_children();
  ASSERT_EQ(children.size(), std::size(kKnobs));
  for (std::size_t i = 0; i < std::size(kKnobs); ++i) {
    const Knob& k = kKnobs[i];
    const MOUSERECT& r = *children[i];
    EXPECT_EQ((std::vector<SINT32>{r.x, r.y, r.width, r.height}),
              (std::vector<SINT32>{k.box.x, k.box.y, k.box.width, k.box.height}));
    EXPECT_EQ(r.cursor, k.cursor);
    EXPECT_EQ(r.mouse_flags, kMouseLeftRepeat);
    EXPECT_EQ(r.event_id, 0u);

    const int area = static_cast<int>(i) + 1;
    panel.click_area(kName, area, 1);
    EXPECT_EQ(events_of(panel.take_key_events()), std::vector<UINT32>{k.event}) << area;
    panel.click_area(kName, area, 5);  // held for five repeats
    EXPECT_EQ(events_of(panel.take_key_events()), std::vector<UINT32>(5, k.event)) << area;
    // Corners of the area reach the same callback.
    ASSERT_TRUE(panel.click_point(kName, k.box.x, k.box.y));
    ASSERT_TRUE(panel.click_point(kName, k.box.x + k.box.width - 1, k.box.y + k.box.height - 1));
    EXPECT_EQ(events_of(panel.take_key_events()), std::vector<UINT32>(2, k.event)) << area;
  }
  // The dial itself and the gap between the course knob's halves do nothing.
  EXPECT_FALSE(panel.click_point(kName, 128, 137));
  EXPECT_FALSE(panel.click_point(kName, 219, 240));
  EXPECT_FALSE(panel.click_point(kName, 32, 230));
  EXPECT_TRUE(panel.take_key_events().empty());
  panel.frame();
  EXPECT_TRUE(panel.take_sounds().empty());
}

TEST(QuennabyMouseList, ParentTooltipFourAreasAndTheEnds) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(kName);
  const auto& records = g.module().mouse_records();  // without the end of list
  ASSERT_EQ(records.size(), 7u);
  const MOUSERECT& parent = *records[0];
  EXPECT_EQ(parent.kind, kMouseParent);
  EXPECT_EQ((std::vector<SINT32>{parent.x, parent.y, parent.width, parent.height}), (std::vector<SINT32>(4, 0)));

  const MOUSERECT& tip = *records[1];
  EXPECT_EQ(tip.kind, kMouseTooltip);
  EXPECT_STREQ(tip.function.tooltip_text, "Ombrel_HSI");
  ASSERT_NE(tip.data, nullptr);
  EXPECT_EQ(*static_cast<const UINT32*>(tip.data), 0u);  // no tooltip arguments
  EXPECT_EQ(tip.mouse_flags, 0u);
  EXPECT_EQ((std::vector<SINT32>{tip.x, tip.y, tip.width, tip.height}), (std::vector<SINT32>(4, 0)));

  for (int i = 2; i < 6; ++i) EXPECT_EQ(records[i]->kind, kMouseChild) << i;
  EXPECT_EQ(records[6]->kind, kMouseEndOfParent);
  EXPECT_EQ(records[6][1].kind, kMouseEndOfList);
}

TEST(QuennabyNames, PublishesAndBindsNoName) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  panel.load(kName);
  panel.frames(2);
  EXPECT_TRUE(panel.names().snapshot().empty());
  panel.unload(kName);
}

}  // namespace
