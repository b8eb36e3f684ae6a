// The standby attitude indicator (both builds) and its plate, driven
// through the host as the simulator would.
#include <gtest/gtest.h>

#include "core/panel.h"

namespace {

using host::Panel;

// Positions in the loaded gauge's element list, read back through g.element(...); the order must
// match the order the gauge itself declares its elements in.
enum Element { kFace, kLadder, kBankScale, kDeviationIndex, kBankPointer, kHScale, kVScale, kVIndex, kKnob, kFlag };

struct Build {
  const char* name;
  int knob_x, knob_y;  // a point inside the knob's area
  // The row the knob's image must sit at; KnobImageAndAreaDifferBetweenTheBuilds checks it against
  // the element's position.
  int knob_image_y;
};
// Each build is loaded by name; only the knob point and the knob image row differ between the two.
constexpr Build kBuilds[] = {{"Orlenbay", 20, 230, 225}, {"Pellavine", 30, 200, 190}};

class StandbyBuild : public ::testing::TestWithParam<Build> {};

TEST_P(StandbyBuild, PitchAndBankAreLimitedBeforeTheHostUsesThem) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(GetParam().name);
  struct Case {
    double pitch, bank, shown_pitch, shown_bank;
  };
  // Pitch is held to [-90, 90] and bank to [-180, 180]: 90.5 shows as 90, 181 as 180, -400 as -90
  // and -1e9 as -180, while values inside the range pass unchanged.
  for (const Case& c : {Case{10, 20, 10, 20}, Case{90, 180, 90, 180}, Case{-90, -180, -90, -180},
                        Case{90.5, 181, 90, 180}, Case{-400, -1e9, -90, -180}}) {
    panel.sim().set_number(78, c.pitch);
    panel.sim().set_number(80, c.bank);
    // Without a frame the gauge has not read the new pitch and bank, so the elements would still
    // show the last case.
    panel.frame();
    // The ladder carries pitch as its y and bank as its rotation; the bank pointer turns with it.
    EXPECT_EQ(g.element(kLadder).y, c.shown_pitch) << c.pitch;
    EXPECT_EQ(g.element(kLadder).rotation, c.shown_bank) << c.bank;
    EXPECT_EQ(g.element(kBankPointer).rotation, c.shown_bank) << c.bank;
    EXPECT_TRUE(g.element(kLadder).bright());
  }
}

TEST_P(StandbyBuild, KnobSwitchesTheDeviationDisplayAndPublishesIt) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(GetParam().name);
  // The deviation values are placed on the index elements even while the display is hidden, as the
  // checks below show before the knob is touched.
  panel.sim().set_number(40, 30);
  panel.sim().set_number(41, -12);
  panel.frame();
  const Element deviation[] = {kDeviationIndex, kHScale, kVScale, kVIndex};
  // Three views of one state must agree: the named word sbyloc, whether the four deviation
  // elements are hidden, and the knob's value.
  auto expect_display = [&](bool on) {
    EXPECT_EQ(panel.names().read("sbyloc"), on ? 1 : 0);
    for (Element e : deviation) EXPECT_EQ(g.element(e).hidden(), !on) << e;
    EXPECT_EQ(g.element(kKnob).value, on ? 1.0 : 0.0);
  };
  expect_display(false);
  EXPECT_EQ(g.element(kDeviationIndex).x, 30.0);
  EXPECT_EQ(g.element(kVIndex).y, -12.0);

  // The first toggle hits a point inside the knob's area and the second uses area 1; both flip the
  // display, and each needs a frame before the elements follow.
  ASSERT_TRUE(panel.click_point(GetParam().name, GetParam().knob_x, GetParam().knob_y));
  panel.frame();
  expect_display(true);
  panel.click_area(GetParam().name, 1);
  panel.frame();
  expect_display(false);
  // Toggling raises no key events and plays no sounds.
  EXPECT_TRUE(panel.take_key_events().empty());
  EXPECT_TRUE(panel.take_sounds().empty());
}

TEST_P(StandbyBuild, AnyNonZeroWordCountsAsOnAndTheNextClickTurnsItOff) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(GetParam().name);
  panel.frame();
  // Writing 7 turns the display on just as 1 does, and the following click writes 0.
  panel.write_named("sbyloc", 7);
  panel.frame();
  EXPECT_FALSE(g.element(kHScale).hidden());
  EXPECT_EQ(g.element(kKnob).value, 1.0);
  panel.click_area(GetParam().name, 1);
  EXPECT_EQ(panel.names().read("sbyloc"), 0);
}

TEST_P(StandbyBuild, WarningFlagNeedsBothEnginesBelowFiveAndTheGateAtZero) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(GetParam().name);
  struct Case {
    double n1_left, n1_right, gate;
    bool shown;
  };
  // The flag shows only when both engine values are below 5 and the gate is exactly 0: 5 on either
  // side hides it, as does a gate of 1 or -0.001, while -50 still counts as below five.
  for (const Case& c : {Case{0, 0, 0, true}, Case{4.99, 4.99, 0, true}, Case{5, 0, 0, false}, Case{0, 5, 0, false},
                        Case{0, 0, 1, false}, Case{0, 0, -0.001, false}, Case{-50, -50, 0, true}}) {
    panel.sim().set_number(626, c.n1_left);
    panel.sim().set_number(645, c.n1_right);
    panel.sim().set_number(364, c.gate);
    panel.frame();
    EXPECT_EQ(g.element(kFlag).hidden(), !c.shown) << c.n1_left << " " << c.n1_right << " " << c.gate;
    // Only the flag's visibility changes; its value stays 0.
    EXPECT_EQ(g.element(kFlag).value, 0.0);
  }
}

TEST_P(StandbyBuild, KnobImageAndAreaDifferBetweenTheBuilds) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(GetParam().name);
  EXPECT_EQ(g.element(kKnob).element->position.x, 8);
  EXPECT_EQ(g.element(kKnob).element->position.y, GetParam().knob_image_y);
  const auto& children = g.module().mouse_children();
  ASSERT_EQ(children.size(), 1u);
  const auto& records = g.module().mouse_records();
  ASSERT_EQ(records.size(), 4u);  // parent, tooltip, knob, end of parent
  EXPECT_STREQ(records[1]->function.tooltip_text, "StandBy Attitude");
}

INSTANTIATE_TEST_SUITE_P(Builds, StandbyBuild, ::testing::ValuesIn(kBuilds),
                         [](const auto& info) { return std::string(info.param.name); });

// While both builds are loaded, a click on the first sets sbyloc to 1, yet the second stays
// hidden; once the first unloads, the name reads the second build's word, which is still 0.
TEST(Standby, BothBuildsShareOneSbylocWordWhileBothAreLoaded) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& first = panel.load("Orlenbay");
  auto& second = panel.load("Pellavine");
  panel.frame();
  panel.click_area("Orlenbay", 1);
  panel.frame();
  EXPECT_EQ(panel.names().read("sbyloc"), 1);
  EXPECT_FALSE(first.element(kHScale).hidden());
  EXPECT_TRUE(second.element(kHScale).hidden()) << "each build draws from its own word";
  panel.unload("Orlenbay");
  EXPECT_EQ(panel.names().read("sbyloc"), 0) << "the second build's word takes the name over";
}

TEST(Standby, PlateDrawsTheSameLuminousPictureEveryFrame) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& plate = panel.load("Sellamoor");
  // Three frames must leave the plate with the same single element, no mouse areas and no named
  // words.
  panel.frames(3);
  ASSERT_EQ(plate.elements().size(), 1u);
  EXPECT_EQ(plate.element(0).element->image_flags, 0x4083u);
  EXPECT_EQ(plate.element(0).element->resource_id, 0x100);
  EXPECT_TRUE(plate.module().mouse_children().empty());
  EXPECT_EQ(panel.names().snapshot().size(), 0u);
}

TEST(Standby, SoundModuleReferenceIsHeldPerGaugeAndGivenBack) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  panel.load("Sellamoor");
  panel.load("Orlenbay");
  // Each loaded gauge holds one reference to the sound module, and each unload gives one back with
  // one terminate call.
  EXPECT_EQ(panel.sound_module().load_count, 2);
  panel.frames(2);
  panel.unload("Sellamoor");
  EXPECT_EQ(panel.sound_module().load_count, 1);
  EXPECT_EQ(panel.sound_module().terminate_calls, 1);
  panel.unload("Orlenbay");
  EXPECT_EQ(panel.sound_module().load_count, 0);
  EXPECT_EQ(panel.sound_module().terminate_calls, 2);
}

}  // namespace
