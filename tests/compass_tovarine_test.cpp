// The expanded compass rose: the ring turns with the heading, the
// selected-heading marker with the wrapped difference to it.
#include <gtest/gtest.h>

#include "core/panel.h"

namespace {

using host::Panel;

// Indices into both g.element() and the module's element array: 0 background, 1 ring, 2 marker.
enum Element { kBackground, kRing, kMarker };
constexpr const char* kName = "Tovarine";

// One frame's two inputs and the marker rotation expected from them, all in degrees.
struct Case {
  double selected, heading, marker;
};

TEST(TovarineMarker, TurnsByTheSelectedHeadingRelativeToTheHeadingWrappedAtNorth) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(kName);
  // Each case is selected minus heading, wrapped: 10 − 350 = −340 reads 20, and 0 − 1 = −1 reads
  // 359, yet 0 − 0.25 stays −0.25, so the wrap is not a plain modulo 360.
  const Case cases[] = {
      {10, 350, 20}, {350, 10, 340}, {123.4, 123.4, 0},  // equal: the marker stands at the top
      {0, 1, 359},   {0, 0.25, -0.25},                    // just left of the nose stays just below 0
      {0, 359, 1},   {270, 90, 180},   {90, 270, 180},
  };
  for (const Case& c : cases) {
    // Token 107 is the selected heading and 81 the heading, the same ids the second test finds in
    // the sprites' sources; both are set before one frame evaluates them together.
    panel.sim().set_number(107, c.selected);
    panel.sim().set_number(81, c.heading);
    panel.frame();
    EXPECT_NEAR(g.element(kMarker).rotation, c.marker, 1e-9) << c.selected << " " << c.heading;
    EXPECT_EQ(g.element(kMarker).x, 0.0);
    EXPECT_EQ(g.element(kMarker).y, 0.0);
    // Exact equality: the ring rotation is the heading unchanged, with no wrap, in every case.
    EXPECT_EQ(g.element(kRing).rotation, c.heading);
    EXPECT_EQ(g.element(kRing).x, 0.0);
    EXPECT_EQ(g.element(kRing).y, 0.0);
  }
}

TEST(TovarineMarker, TheHostTurnsItAgainstTheRing) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(kName);
  const auto* ring = reinterpret_cast<const gauge::ELEMENT_SPRITE*>(g.module().elements()[kRing]);
  const auto* marker = reinterpret_cast<const gauge::ELEMENT_SPRITE*>(g.module().elements()[kMarker]);
  // The marker's source is scaled by −1 and the ring's by 1, so the two turn in opposite senses
  // for the same change in their variables.
  EXPECT_EQ(ring->scale_0, 1.0);
  EXPECT_EQ(marker->scale_0, -1.0);
  EXPECT_EQ(ring->source_var_0.id, 81u);
  EXPECT_EQ(marker->source_var_0.id, 107u);
}

TEST(TovarineFlags, AllBrightNothingHiddenNoMouseAreaNoName) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(kName);
  panel.frames(2);
  // Starts at 1 because element 0, the background, is expected not bright and is checked on its
  // own below.
  for (std::size_t i = 1; i < g.elements().size(); ++i) {
    EXPECT_TRUE(g.element(i).bright()) << i;
    EXPECT_FALSE(g.element(i).hidden()) << i;
  }
  EXPECT_FALSE(g.element(kBackground).bright());
  EXPECT_TRUE(g.module().mouse_children().empty());
  ASSERT_EQ(g.module().mouse_records().size(), 2u);  // parent and its end
  // With no mouse children, a click at (163,163) hits nothing and click_point reports false.
  EXPECT_FALSE(panel.click_point(kName, 163, 163));
  EXPECT_TRUE(panel.names().snapshot().empty());
  EXPECT_TRUE(panel.take_key_events().empty());
}

}  // namespace
