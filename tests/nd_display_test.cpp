// Navigation display elements on both builds (Kestrovel, Lorrimack): source
// labels from the BCD frequency, relative angles, distances, TO/FROM arrows,
// station identifiers, and on Kestrovel the ILS and GPS switch gates.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "gauge/text.h"
#include "core/panel.h"

namespace {

using host::ElementState;
using host::LoadedGauge;
using host::Panel;

// Element numbers below are those of the main-panel display's chain (from
// 1); the virtual-cockpit build lacks #9, #10 and #31.
struct Build {
  const char* name;
  // True when the chain contains switch elements #9, #10 and #31.
  bool has_switch_elements;
};

constexpr Build kMainPanel{"Kestrovel", true};
constexpr Build kVirtualCockpit{"Lorrimack", false};

// Maps a display number (from 1) to a chain index. The main panel uses number - 1. On the virtual
// cockpit, #1 to #8 map to 0 to 7, #11 moves down to 8, and #12 to #30 shift by 3, so #12 becomes
// 9 and #30 becomes 27. #9, #10 and #31 have no index there.
std::size_t index_of(const Build& b, int number) {
  if (b.has_switch_elements || number <= 8) return number - 1;
  if (number == 11) return 8;
  return number - 3;  // #12..#30
}

// Every test runs once per build. el, text and shown take display numbers and translate them
// through index_of.
class NavigationDisplay : public ::testing::TestWithParam<Build> {
 protected:
  // Members initialize in declaration order, so panel exists before g loads the build's gauge from
  // it.
  Panel panel{{.modules_dir = GAUGE_MODULES_DIR}};
  LoadedGauge& g = panel.load(GetParam().name);

  const ElementState& el(int number) { return g.element(index_of(GetParam(), number)); }
  std::string text(int number) { return el(number).text(); }
  bool shown(int number) { return !el(number).hidden(); }
};

// The build name becomes the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Builds, NavigationDisplay, ::testing::Values(kMainPanel, kVirtualCockpit),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(NavigationDisplay, ChainHasTheBuildsElementCount) {
  // 31 minus the three switch elements gives 28.
  EXPECT_EQ(g.elements().size(), GetParam().has_switch_elements ? 31u : 28u);
}

// A BCD frequency and its expected label text. vor tells whether VOR1, rather than ILS, is the
// visible source label.
struct FrequencyCase {
  std::uint32_t bcd;
  const char* text;
  bool vor;
};

// 110.95 narrows to 110.9499969..., which is not above the threshold.
constexpr FrequencyCase kFrequencies[] = {
    {0x1095, "110.95", false}, {0x1096, "110.96", true},  {0x1094, "110.94", false},
    {0x1100, "111.00", true},  {0x0810, "108.10", false}, {0x1030, "110.30", false},
    {0x1775, "117.75", true},  {0x0000, "100.00", false},
    {0xABCD1095, "110.95", false},  // only the four low nibbles count
    {0x10FA, "110.15", false},      // nibbles above 9 print as two digits: "110.1510"
};

// Token 24 carries the BCD frequency. VOR1 and ILS are always shown opposite each other, and their
// texts keep their prefixes even while hidden.
TEST_P(NavigationDisplay, FrequencySelectsExactlyOneSourceLabel) {
  for (const FrequencyCase& c : kFrequencies) {
    SCOPED_TRACE(c.text);
    panel.sim().set_integer(24, c.bcd);
    panel.frame();
    EXPECT_EQ(text(18), c.text);
    EXPECT_TRUE(shown(18));
    EXPECT_EQ(shown(17), c.vor) << "VOR1";
    EXPECT_EQ(shown(16), !c.vor) << "ILS";
    EXPECT_EQ(text(16).substr(0, 4), "ILS ");
    EXPECT_EQ(text(17).substr(0, 5), "VOR1 ");
  }
}

TEST_P(NavigationDisplay, CourseText) {
  // 45 formats as three zero-padded digits.
  panel.sim().set_number(854, 45);
  panel.frame();
  EXPECT_EQ(text(19), "CRS 045");
}

struct AngleCase {
  double heading, target, expected;
};

// expected is target minus heading, with 360 added when the difference falls below the band. For
// example, heading 350 and target 10 give 10 - 350 = -340, plus 360 = 20. Heading 359 and target 0
// give 1.
constexpr AngleCase kAngles[] = {
    {350, 10, 20}, {10, 350, 340}, {45, 45, 0},       {0, 0, 0},       {0, 90, 90},
    {11, 10, 359}, {10.5, 10, -0.5},  // the band above 359 lands just below 0
    {0, 359.5, 359.5}, {359, 0, 1}, {180, 0, 180},
};

// The same target goes into both 107 and 854, so the marker (#6) and the course elements (#7, #8)
// must agree.
TEST_P(NavigationDisplay, HeadingMarkerCourseAndBarTurnRelativeToHeading) {
  for (const AngleCase& c : kAngles) {
    SCOPED_TRACE(testing::Message() << "heading " << c.heading << " target " << c.target);
    panel.sim().set_number(81, c.heading);
    panel.sim().set_number(107, c.target);
    panel.sim().set_number(854, c.target);
    panel.frame();
    EXPECT_DOUBLE_EQ(el(6).value, c.expected);
    EXPECT_DOUBLE_EQ(el(7).value, c.expected);
    EXPECT_DOUBLE_EQ(el(8).rotation, c.expected);
  }
}

// The marker follows 107: 130 - 100 = 30. The course follows 854: 70 - 100 = -30, plus 360 = 330.
TEST_P(NavigationDisplay, MarkerAndCourseUseTheirOwnTarget) {
  panel.sim().set_number(81, 100);
  panel.sim().set_number(107, 130);
  panel.sim().set_number(854, 70);
  panel.frame();
  EXPECT_DOUBLE_EQ(el(6).value, 30);
  EXPECT_DOUBLE_EQ(el(7).value, 330);
  EXPECT_DOUBLE_EQ(el(8).rotation, 330);
}

// Each pointer takes its token's value unchanged. The rose (#2) rotates with heading token 81, and
// token 40 moves #8 sideways only.
TEST_P(NavigationDisplay, PointersRoseAndDeviationFollowTheirTokens) {
  panel.sim().set_number(39, 33);
  panel.sim().set_number(59, 271.5);
  panel.sim().set_number(550, 359);
  panel.sim().set_number(81, 123);
  panel.sim().set_number(40, -2.5);
  panel.frame();
  EXPECT_DOUBLE_EQ(el(3).value, 33);
  EXPECT_DOUBLE_EQ(el(4).value, 271.5);
  EXPECT_DOUBLE_EQ(el(5).value, 359);
  EXPECT_DOUBLE_EQ(el(2).rotation, 123);
  EXPECT_DOUBLE_EQ(el(2).x, 0);
  EXPECT_DOUBLE_EQ(el(8).x, -2.5);
  EXPECT_DOUBLE_EQ(el(8).y, 0);
}

TEST_P(NavigationDisplay, OnlyTheAircraftOverlayStaysDim) {
  panel.frame();
  // The loop starts at index 1, so the first element's brightness is not checked.
  for (std::size_t i = 1; i < g.elements().size(); ++i) {
    const bool overlay = i == index_of(GetParam(), 11);
    EXPECT_EQ(g.element(i).bright(), !overlay) << "element index " << i;
  }
  EXPECT_EQ(g.element(index_of(GetParam(), 11)).element->image_flags, 0x83u);
  EXPECT_DOUBLE_EQ(g.element(index_of(GetParam(), 11)).value, 0);
}

struct DistanceCase {
  double value;
  bool dashes;
  std::optional<std::string> left;   // figure shown on the left receiver
  std::optional<std::string> right;  // figure shown on the right receiver
};

// Negative distances show dashes. Exactly 0 shows a figure on the right receiver only. Figures
// round to one decimal: 12.36 gives "12.4".
const DistanceCase kDistances[] = {
    {-1, true, std::nullopt, std::nullopt},
    {-0.01, true, std::nullopt, std::nullopt},
    {0, false, std::nullopt, "0.0"},  // left shows nothing at exactly 0
    {0.04, false, "0.0", "0.0"},
    {12.36, false, "12.4", "12.4"},
    {250, false, "250.0", "250.0"},
};

TEST_P(NavigationDisplay, DistancesShowFigureOrDashesByReceiver) {
  for (const DistanceCase& c : kDistances) {
    SCOPED_TRACE(c.value);
    // Both receivers get the same distance so their rules can be compared side by side.
    panel.sim().set_number(31, c.value);
    panel.sim().set_number(35, c.value);
    panel.frame();
    EXPECT_EQ(shown(23), c.dashes);
    EXPECT_EQ(shown(30), c.dashes);
    // The dash text stays in place while hidden; only its visibility changes.
    EXPECT_EQ(text(23).substr(0, 6), "----- ");
    EXPECT_EQ(text(30).substr(0, 6), "----- ");
    EXPECT_EQ(shown(24), c.left.has_value());
    if (c.left) {
      EXPECT_EQ(text(24), *c.left);
    }
    EXPECT_EQ(shown(28), c.right.has_value());
    if (c.right) {
      EXPECT_EQ(text(28), *c.right);
    }
  }
}

struct ArrowCase {
  double to_from, signal;
  bool shown;
  double image;
};

// An arrow shows only at signal 5 or above, so 4.9 hides it. Its image value follows token 853: 1
// and 0 give 0, -1 gives 1, and 0.5 passes through.
constexpr ArrowCase kArrows[] = {
    {1, 5, true, 0}, {-1, 5, true, 1}, {0, 5, true, 0},     {0.5, 80, true, 0.5},
    {1, 4.9, false, 0}, {-1, 0, false, 1}, {-1, -3, false, 1},
};

TEST_P(NavigationDisplay, ToFromArrowsFollowTheirOwnSignal) {
  for (const ArrowCase& c : kArrows) {
    SCOPED_TRACE(testing::Message() << "to/from " << c.to_from << " signal " << c.signal);
    panel.sim().set_number(853, c.to_from);
    // Each arrow has its own receiver's signal; the other one is kept opposite.
    panel.sim().set_number(49, c.signal);
    // Token 58 gets 0 (below 5) when #29 should show and 10 when it should hide. #25 thus shows
    // exactly when #29 hides, which proves each arrow reads its own receiver's signal.
    panel.sim().set_number(58, c.shown ? 0 : 10);
    panel.frame();
    EXPECT_EQ(shown(29), c.shown);
    EXPECT_EQ(shown(25), !c.shown);
    EXPECT_DOUBLE_EQ(el(29).value, c.image);
    EXPECT_DOUBLE_EQ(el(25).value, c.image);
  }
}

TEST_P(NavigationDisplay, StationIdentifiersAndFixedLabels) {
  // Token 47 feeds #20 and #22, and token 56 feeds #27.
  panel.sim().set_text(47, "ABC");
  panel.sim().set_text(56, "XYZ");
  panel.frame();
  EXPECT_EQ(text(20), "ABC");
  EXPECT_EQ(text(22), "ABC");
  EXPECT_EQ(text(27), "XYZ");
  EXPECT_EQ(text(21).substr(0, 5), "VOR1 ");
  EXPECT_EQ(text(26).substr(0, 5), "VOR2 ");
  for (int n : {20, 21, 22, 26, 27}) EXPECT_TRUE(shown(n)) << n;
}

// A receiver that delivers no text pointer (or was never tuned) must not be
// read through: the identifier fields go empty instead of keeping old text.
TEST_P(NavigationDisplay, MissingStationIdentifierShowsEmptyText) {
  panel.frame();  // tokens never set: null pointers
  EXPECT_STREQ(el(20).text(), "");
  EXPECT_STREQ(el(27).text(), "");
  panel.sim().set_text(47, "ABC");
  panel.sim().set_text(56, "XYZ");
  panel.frame();
  // nullopt makes each token deliver a null pointer. The fields must then go empty rather than
  // keep "ABC" and "XYZ".
  panel.sim().set_text(47, std::nullopt);
  panel.sim().set_text(56, std::nullopt);
  panel.frame();
  EXPECT_STREQ(el(20).text(), "");
  EXPECT_STREQ(el(22).text(), "");
  EXPECT_STREQ(el(27).text(), "");
  EXPECT_TRUE(shown(20));
}

TEST_P(NavigationDisplay, OverlongStationIdentifierIsCutAtTheBuffer) {
  panel.sim().set_text(47, std::string(1000, 'Q'));
  panel.frame();  // the host throws if a write passes the buffer
  // The capacity includes the terminating NUL, so a 1000-character identifier is cut to capacity
  // minus one characters.
  EXPECT_EQ(std::strlen(el(22).text()), gauge::kHostTextCapacity - 1);
}

// ---- Switch gates, main-panel build only ----

class SwitchGates : public ::testing::Test {
 protected:
  Panel panel{{.modules_dir = GAUGE_MODULES_DIR}};
  // Numbers map straight to number - 1 because el is used only on Kestrovel's full chain.
  const ElementState& el(LoadedGauge& g, int number) { return g.element(number - 1); }
};

TEST_F(SwitchGates, GlideSlopeFollowsIlsSwitch) {
  // The names are registered before load so the gauge's bindings find an owner holding 0.
  panel.add_outside_name("ilsbtn", 0);
  panel.add_outside_name("navgps", 0);
  LoadedGauge& g = panel.load("Kestrovel");
  panel.sim().set_number(41, 1.75);
  struct {
    std::int32_t ilsbtn;
    bool shown;
  } cases[] = {{0, false}, {1, true}, {5, true}, {-1, true}, {0, false}};
  panel.frame();  // first draw clears the switches
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ilsbtn);
    panel.write_named("ilsbtn", c.ilsbtn);
    panel.frame();
    EXPECT_EQ(!el(g, 9).hidden(), c.shown);
    EXPECT_EQ(!el(g, 10).hidden(), c.shown);
    EXPECT_DOUBLE_EQ(el(g, 9).value, 0);
    EXPECT_DOUBLE_EQ(el(g, 10).x, 0);
    // #10 moves vertically by token 41's value of 1.75 and not at all sideways.
    EXPECT_DOUBLE_EQ(el(g, 10).y, 1.75);
  }
}

TEST_F(SwitchGates, GpsCaptionOnlyWhileNavgpsIsOne) {
  panel.add_outside_name("ilsbtn", 0);
  panel.add_outside_name("navgps", 0);
  LoadedGauge& g = panel.load("Kestrovel");
  struct {
    std::int32_t navgps;
    bool shown;
  } cases[] = {{0, false}, {1, true}, {2, false}, {-1, false}, {1, true}};
  panel.frame();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.navgps);
    panel.write_named("navgps", c.navgps);
    panel.frame();
    EXPECT_EQ(!el(g, 31).hidden(), c.shown);
    EXPECT_EQ(std::string(el(g, 31).text()).substr(0, 4), "GPS ");
  }
}

TEST_F(SwitchGates, UnownedSwitchesCountAsOff) {
  // With no owner the bindings stay null and the gates stay hidden. Two frames cover the first
  // draw and a normal frame after it.
  LoadedGauge& g = panel.load("Kestrovel");  // nobody registers ilsbtn or navgps
  panel.frames(2);
  EXPECT_TRUE(el(g, 9).hidden());
  EXPECT_TRUE(el(g, 10).hidden());
  EXPECT_TRUE(el(g, 31).hidden());
}

TEST_F(SwitchGates, MainPanelClearsSwitchesAtFirstDraw) {
  // Starting at 1 makes the first-draw clear visible: the read gives 1 after load and 0 after the
  // first frame.
  panel.add_outside_name("ilsbtn", 1);
  panel.add_outside_name("navgps", 1);
  panel.load("Kestrovel");
  EXPECT_EQ(panel.names().read("ilsbtn"), 1);
  panel.frame();
  EXPECT_EQ(panel.names().read("ilsbtn"), 0);
  EXPECT_EQ(panel.names().read("navgps"), 0);
  panel.write_named("ilsbtn", 1);
  // The second frame leaves the newly written 1 alone.
  panel.frame();  // only once per load
  EXPECT_EQ(panel.names().read("ilsbtn"), 1);
}

TEST_F(SwitchGates, VirtualCockpitLeavesSwitchesAlone) {
  panel.add_outside_name("ilsbtn", 1);
  panel.add_outside_name("navgps", 1);
  // Lorrimack never writes the switches, so both keep their starting value of 1 through two
  // frames.
  panel.load("Lorrimack");
  panel.frames(2);
  EXPECT_EQ(panel.names().read("ilsbtn"), 1);
  EXPECT_EQ(panel.names().read("navgps"), 1);
}

}  // namespace
