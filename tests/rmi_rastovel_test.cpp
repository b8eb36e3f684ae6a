// The radio magnetic indicator: card and both pointers straight from their
// own tokens.
#include <gtest/gtest.h>

#include "core/panel.h"

namespace {

using host::Panel;

enum Element { kBackground, kCard, kDoublePointer, kSinglePointer };
constexpr const char* kName = "Rastovel";

TEST(RastovelPointers, ShowTheirBearingsAndTheCardTheHeading) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(kName);
  struct Case {
    double heading, double_bearing, single_bearing;
  };
  // 359.5 lies past both tables' last entry (359): the host continues the
  // last segment, which points just left of the nose.
  for (const Case& c : {Case{0, 0, 0}, Case{45, 45, 45}, Case{359, 180.5, 270}, Case{271.25, 359.5, 359.5}}) {
    panel.sim().set_number(81, c.heading);
    panel.sim().set_number(59, c.double_bearing);
    panel.sim().set_number(550, c.single_bearing);
    panel.frame();
    EXPECT_EQ(g.element(kCard).rotation, c.heading);
    EXPECT_EQ(g.element(kCard).x, 0.0);
    EXPECT_EQ(g.element(kCard).y, 0.0);
    EXPECT_EQ(g.element(kDoublePointer).value, c.double_bearing);
    EXPECT_EQ(g.element(kSinglePointer).value, c.single_bearing);
  }
}

TEST(RastovelFlags, AllBrightNothingHiddenNoMouseAreaNoName) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(kName);
  panel.frames(2);
  for (std::size_t i = 1; i < g.elements().size(); ++i) {
    EXPECT_TRUE(g.element(i).bright()) << i;
    EXPECT_FALSE(g.element(i).hidden()) << i;
  }
  EXPECT_TRUE(g.module().mouse_children().empty());
  EXPECT_TRUE(panel.names().snapshot().empty());
  EXPECT_TRUE(panel.take_key_events().empty());
}

}  // namespace
