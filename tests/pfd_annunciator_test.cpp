// The primary flight display's flight mode annunciator on both builds
// (Halvenor, Ilvarett): every rule just below, at and just above its
// thresholds, the single-precision narrowing of the element's value before
// each test, the suppressing second conditions, the decision-height pair and
// the thrust-limit box; on Halvenor the approach captions and their ILS
// switch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/panel.h"
#include "pfd_builds.h"

namespace {

using host::ElementState;
using host::LoadedGauge;
using host::Panel;


// Radio altitude in metres whose product with 3.2808 is exactly `feet`, so
// that the thresholds in feet can be hit exactly.
double metres_for_feet(double feet) {
  // The quotient alone can miss by rounding, so that 100 ft, say, gives a product a hair below or
  // above 100. The loop then steps m by one representable double at a time toward the side that
  // closes the gap. It stops after 64 steps, so a value no double can hit returns the last m tried
  // instead of looping forever.
  double m = feet / 3.2808;
  for (int i = 0; i < 64 && m * 3.2808 != feet; ++i)
    m = std::nextafter(m, m * 3.2808 < feet ? INFINITY : -INFINITY);
  return m;
}

// Element numbers as counted along Halvenor's chain from 1; el() turns them into each build's
// index through index_of, and Ilvarett has none of 40..44.
enum : int {
  kThrustBox = 14,
  kAp1 = 21,
  kFdCyan = 22,
  kFdWhite = 23,
  kDhAmber = 24,
  kDhWhite = 25,
  kSpeed = 26,
  kMach = 27,
  kAlt = 28,
  kAltCrz = 29,
  kAthrCyan = 30,
  kAthrGreen = 31,
  kDes = 32,
  kHdg = 33,
  kCat3 = 34,
  kDual = 35,
  kLocStar = 40,
  kLoc = 41,
  kGsStar = 42,
  kGs = 43,
  kLand = 44,
  kAltStar = 46,
  kNav = 47,
};

// One simulator variable id and the value run() writes to it before the frame.
struct Token {
  std::uint32_t id;
  double value;
};

// RA is a radio altitude in feet (set as metres on token 614).
struct Case {
  const char* what;
  std::vector<Token> tokens;
  std::vector<int> family;  // captions looked at
  std::set<int> shown;      // those of them that must show; the rest must hide
  // Left at 0 by cases that do not care; run() still writes it, so they run at 0 ft radio
  // altitude.
  double ra_feet = 0;
};

// A case checks every member of its family, so each caption that must show is also proved not to
// drag its neighbours on with it.
const std::vector<int> kAltitudeFamily{kAlt, kAltStar, kAltCrz};
const std::vector<int> kThrustFamily{kSpeed, kMach, kThrustBox};
const std::vector<int> kLateralFamily{kHdg, kNav};
const std::vector<int> kAutolandFamily{kCat3, kDual};
const std::vector<int> kEngagementFamily{kAp1, kFdCyan, kFdWhite, kAthrCyan, kAthrGreen};

// Selected altitude 10000 with altitude hold: the three altitude captions
// share the band by distance from 10000, each edge on the hiding side.
Case altitude(const char* what, double alt, std::set<int> shown, double hold = 1) {
  // Tokens 109, 108 and 74 with the radio altitude left at 0. Any hold value but 1 must hide all
  // three captions, which is why the cases pass 0 and also 2.
  return {what, {{109, 10000}, {108, hold}, {74, alt}}, kAltitudeFamily, std::move(shown)};
}

// Shared by both builds. Each threshold is probed just below, exactly at and just above, and with
// doubles that round onto it as floats: 9099.9999 becomes 9100.0f and so must behave like the edge
// itself, not like the side it came from.
const std::vector<Case> kSharedCases = {
    altitude("far below: ALT", 8000, {kAlt}),
    altitude("just beyond -900", 9099.99, {kAlt}),
    altitude("exactly -900", 9100, {}),
    altitude("-900 by narrowing (9099.9999 is 9100 in single)", 9099.9999, {}),
    altitude("just inside -900", 9100.01, {kAltStar}),
    altitude("capturing: ALT*", 9500, {kAltStar}),
    altitude("just short of -50", 9949.99, {kAltStar}),
    altitude("exactly -50", 9950, {}),
    altitude("-50 by narrowing from below", 9949.9999, {}),
    altitude("-50 by narrowing from above", 9950.0001, {}),
    altitude("just inside -50", 9950.01, {kAltCrz}),
    altitude("at the selected altitude: ALT CRZ", 10000, {kAltCrz}),
    altitude("cruising 20 ft high", 10020, {kAltCrz}),
    altitude("exactly +50", 10050, {}),
    altitude("just beyond +50", 10050.01, {kAltStar}),
    altitude("exactly +900", 10900, {}),
    altitude("just beyond +900", 10900.01, {kAlt}),
    altitude("far above: ALT", 15000, {kAlt}),
    altitude("hold off, far below", 8000, {}, 0),
    altitude("hold off, capturing", 9500, {}, 0),
    altitude("hold off, at the selected altitude", 10000, {}, 0),
    altitude("hold 2 counts as off", 10000, {}, 2),

    {"SPEED above 100 ft", {{115, 1}}, kThrustFamily, {kSpeed}, 100.01},
    {"SPEED at exactly 100 ft hides", {{115, 1}}, kThrustFamily, {}, 100},
    {"SPEED below 100 ft", {{115, 1}}, kThrustFamily, {}, 99.99},
    // SPEED tests its narrowed slot; the box tests the module variable as it is.
    {"speed mode 1.00000001 narrows to 1", {{115, 1.00000001}}, kThrustFamily, {kSpeed, kThrustBox}, 500},
    {"speed mode 1.0000001 stays above 1", {{115, 1.0000001}}, kThrustFamily, {kThrustBox}, 500},
    {"MACH above 1500 ft", {{117, 1}}, kThrustFamily, {kMach}, 1500.01},
    {"MACH at exactly 1500 ft hides, box too", {{117, 1}}, kThrustFamily, {}, 1500},
    {"MACH below 1500 ft; the box stays off", {{117, 1}}, kThrustFamily, {}, 1499.99},
    {"SPEED gives way to MACH high up", {{115, 1}, {117, 1}}, kThrustFamily, {kMach}, 30000},
    {"SPEED with MACH engaged below 1500 ft", {{115, 1}, {117, 1}}, kThrustFamily, {kSpeed}, 1000},
    {"box below 1500 ft with no thrust mode", {}, kThrustFamily, {kThrustBox}, 1499.99},
    {"box at exactly 1500 ft hides", {}, kThrustFamily, {}, 1500},
    {"box hidden by speed mode", {{115, 1}}, kThrustFamily, {kSpeed}, 1000},
    {"box hidden by Mach mode", {{117, 1}}, kThrustFamily, {}, 1000},
    {"box with speed mode 2 stays", {{115, 2}}, kThrustFamily, {kThrustBox}, 1000},

    {"DES at -306 ft/min", {{556, -5.1}}, {kDes}, {kDes}},
    {"DES at exactly -300 hides", {{556, -5}}, {kDes}, {}},
    {"DES: -5.0000001 narrows to -5", {{556, -5.0000001}}, {kDes}, {}},
    {"DES just beyond -300", {{556, -5.00001}}, {kDes}, {kDes}},
    {"DES hidden in approach mode", {{556, -20}, {112, 1}}, {kDes}, {}},
    {"no DES climbing", {{556, 20}}, {kDes}, {}},

    {"HDG", {{106, 1}}, kLateralFamily, {kHdg}},
    {"HDG mode 0.99", {{106, 0.99}}, kLateralFamily, {}},
    {"NAV", {{105, 1}}, kLateralFamily, {kNav}},
    {"HDG and NAV together", {{106, 1}, {105, 1}}, kLateralFamily, {kHdg, kNav}},
    {"NAV hidden in approach mode", {{105, 1}, {112, 1}}, kLateralFamily, {}},
    {"NAV hidden by any approach value but 0", {{105, 1}, {112, 1e-9}}, kLateralFamily, {}},

    {"CAT3 DUAL at 300 ft", {{103, 1}, {112, 1}}, kAutolandFamily, {kCat3, kDual}, 300},
    {"CAT3 DUAL at exactly 200 ft hide", {{103, 1}, {112, 1}}, kAutolandFamily, {}, 200},
    {"CAT3 DUAL just above 200 ft", {{103, 1}, {112, 1}}, kAutolandFamily, {kCat3, kDual}, 200.01},
    {"CAT3 DUAL just below 400 ft", {{103, 1}, {112, 1}}, kAutolandFamily, {kCat3, kDual}, 399.99},
    {"CAT3 DUAL at exactly 400 ft hide", {{103, 1}, {112, 1}}, kAutolandFamily, {}, 400},
    {"CAT3 DUAL need the autopilot", {{112, 1}}, kAutolandFamily, {}, 300},
    {"CAT3 DUAL need approach mode", {{103, 1}}, kAutolandFamily, {}, 300},
    {"approach mode is tested unnarrowed", {{103, 1}, {112, 1.00000001}}, kAutolandFamily, {}, 300},

    {"AP1", {{103, 1}}, kEngagementFamily, {kAp1}},
    {"1FD2 white", {{792, 1}}, kEngagementFamily, {kFdWhite}},
    {"1FD2 cyan with the short bar", {{792, 1}, {60, 1}}, kEngagementFamily, {kFdCyan}},
    {"no 1FD2 with the short bar 2", {{792, 1}, {60, 2}}, kEngagementFamily, {}},
    {"A/THR green in speed mode", {{123, 1}, {115, 1}}, kEngagementFamily, {kAthrGreen}},
    {"A/THR cyan otherwise", {{123, 1}}, kEngagementFamily, {kAthrCyan}},
    {"A/THR with speed mode 2: neither", {{123, 1}, {115, 2}}, kEngagementFamily, {}},
    {"everything engaged", {{103, 1}, {792, 1}, {123, 1}, {115, 1}}, kEngagementFamily,
     {kAp1, kFdWhite, kAthrGreen}},
};

// One fixture per build. Each test body starts after a first frame with every variable at zero and
// the switch registered at 0.
class Annunciator : public ::testing::TestWithParam<Build> {
 protected:
  // The name is registered before the first frame because the display looks at it on its first
  // draw, as the IlsSwitch tests show.
  void SetUp() override {
    panel.add_outside_name("ilsbtn", 0);
    panel.frame();  // first draw done
  }

  // Translate the Halvenor number into this build's element index.
  const ElementState& el(int number) { return g.element(index_of(GetParam(), number)); }
  bool shown(int number) { return !el(number).hidden(); }
  std::string text(int number) { return el(number).text(); }

  // A default-constructed variable set replaces the old one, so tokens from the previous case
  // cannot leak into this one. The radio altitude is written after the case's tokens, so it wins
  // over any 614 among them.
  void run(const std::vector<Token>& tokens, double ra_feet) {
    host::SimVariables fresh;
    panel.sim() = fresh;
    for (const Token& t : tokens) panel.sim().set_number(t.id, t.value);
    panel.sim().set_number(614, metres_for_feet(ra_feet));
    panel.frame();
  }

  // One frame per case. The caption is then compared against the case's set.
  void check(const Case& c) {
    SCOPED_TRACE(c.what);
    run(c.tokens, c.ra_feet);
    for (int n : c.family) {
      EXPECT_EQ(shown(n), c.shown.count(n) == 1) << "element " << n;
      // Visibility is the only thing a case changes: every caption in the family must stay bright
      // whether shown or hidden.
      EXPECT_TRUE(el(n).bright()) << "element " << n;
    }
  }

  // Declared before g on purpose: g is initialised from panel.load, and members are built in
  // declaration order.
  Panel panel{{.modules_dir = GAUGE_MODULES_DIR}};
  LoadedGauge& g = panel.load(GetParam().name);
};

// Test names carry the build's name, so a failure says which build broke.
INSTANTIATE_TEST_SUITE_P(Builds, Annunciator, ::testing::Values(kHalvenor, kIlvarett),
                         [](const auto& info) { return std::string(info.param.name); });

// All shared cases run in one test; the trace in check() names the failing one.
TEST_P(Annunciator, RulesAroundEveryThreshold) {
  for (const Case& c : kSharedCases) check(c);
}

// Every variable zero and radio altitude 0 ft: the mode captions hide, while the white
// decision-height caption and the thrust box show.
TEST_P(Annunciator, AllZeroHidesEveryModeCaption) {
  run({}, 0);
  std::vector<int> modes{kAp1,  kFdCyan,    kFdWhite, kSpeed, kMach, kAlt,     kAltCrz, kAthrCyan,
                         kAthrGreen, kDes, kHdg,   kCat3,  kDual, kAltStar, kNav,    kDhAmber};
  // Only Halvenor has #40..#44. On Ilvarett index_of would map those numbers onto other elements,
  // so they are added for Halvenor alone.
  if (GetParam().approach_captions) modes.insert(modes.end(), {kLocStar, kLoc, kGsStar, kGs, kLand});
  for (int n : modes) EXPECT_TRUE(el(n).hidden()) << "element " << n;
  EXPECT_TRUE(shown(kDhWhite));
  EXPECT_TRUE(shown(kThrustBox));
  // A zero decision height prints as three zero digits after the label.
  EXPECT_EQ(text(kDhWhite), "DH000");
}

// Only the label shows: the number sits at the end of a 200-character field.
TEST_P(Annunciator, CaptionsAreLabelsInAWideField) {
  // The texts are read whether or not the element shows. Autopilot, held altitude equal to the
  // selected one and a vertical speed of -20 give every caption a value to print.
  run({{103, 1}, {108, 1}, {109, 10000}, {74, 10000}, {556, -20}}, 0);
  struct Label {
    int number;
    const char* label;
    std::size_t length;
  };
  // Each expected length is the label's own length plus 200: AP1 is 3 + 200 = 203, and ALT CRZ is
  // 7 + 200 = 207.
  for (const Label& l : {Label{kAp1, "AP1", 203}, Label{kAltCrz, "ALT CRZ", 207}, Label{kAlt, "ALT", 203},
                         Label{kDes, "DES", 203}, Label{kCat3, "CAT3", 204}}) {
    const std::string t = text(l.number);
    // The label must be followed by a space, so a longer label cannot pass for a shorter one.
    EXPECT_EQ(t.substr(0, std::strlen(l.label) + 1), std::string(l.label) + " ") << l.label;
    EXPECT_EQ(t.size(), l.length) << l.label;
  }
  // DES prints the vertical speed per minute.
  EXPECT_EQ(text(kDes).substr(text(kDes).find_first_not_of(' ', 3)), "-1200");
}

// The decision height and radio altitude written, and whether the amber caption should show and
// which text it carries.
struct DecisionCase {
  double dh;
  double ra_feet;
  bool amber;
  const char* text;
};

TEST_P(Annunciator, DecisionHeightAmberBelowItWhiteOtherwiseFigureLimited) {
  // Amber shows only when the decision height is above the radio altitude; equal stays white, as
  // 250 at 250 does. The printed figure is held to 0..500, so 650 prints DH500 and -10 prints
  // DH000. NaN compares false, which leaves it white, and it is printed as "nan".
  const DecisionCase cases[] = {
      {250, 300, false, "DH250"},   {250, 200, true, "DH250"},       {250, 250, false, "DH250"},
      {250, 249.99, true, "DH250"}, {650, 300, true, "DH500"},       {650, 1000, false, "DH500"},
      {-10, 0, false, "DH000"},     {-10, -20, true, "DH000"},       {500, 499.99, true, "DH500"},
      {300.00001, 300, false, "DH300"},  // narrowed to 300: not above the radio altitude
      {NAN, 300, false, "DHnan"},
  };
  // Only token 615 is set per case; run() clears the rest.
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "DH " << c.dh << " at " << c.ra_feet << " ft");
    run({{615, c.dh}}, c.ra_feet);
    EXPECT_EQ(shown(kDhAmber), c.amber);
    EXPECT_EQ(shown(kDhWhite), !c.amber);
    // The text is read from whichever of the pair should be showing.
    EXPECT_EQ(text(c.amber ? kDhAmber : kDhWhite), c.text);
  }
}

// ---- Halvenor only: approach captions and the ILS switch ----

class ApproachCaptions : public ::testing::Test {
 protected:
  void SetUp() override {
    panel.add_outside_name("ilsbtn", 0);
    panel.frame();
  }
  // Halvenor only, so a number maps straight to index number - 1 with no build translation.
  const ElementState& el(int number) { return g.element(number - 1); }
  bool shown(int number) { return !el(number).hidden(); }

  // Same declaration order as Annunciator: panel must exist before load runs.
  Panel panel{{.modules_dir = GAUGE_MODULES_DIR}};
  LoadedGauge& g = panel.load("Halvenor");
};

// `ils` is written to the named word "ilsbtn", not to a simulator variable.
struct ApproachCase {
  const char* what;
  std::int32_t ils;
  // Deviations are written to tokens 849 and 850, the short bar to token 60.
  double approach_slot;  // token 112, also approach_var
  double loc_dev, gs_dev, ra_feet, short_bar;
  std::set<int> shown;
};

// The simulator set is not reset between cases, but every case writes the same five tokens and the
// switch, so each overwrites the one before.
TEST_F(ApproachCaptions, LocalizerGlideSlopeAndLand) {
  const std::vector<int> family{kLocStar, kLoc, kGsStar, kGs, kLand};
  // The edges are 0.15 for the localizer and 0.14 for the glide slope in either sign. A deviation
  // exactly on the edge shows neither the starred nor the captured caption, and 0.1499 falls
  // inside.
  const ApproachCase cases[] = {
      {"captured high up", 1, 1, 0, 0.1, 1000, 0, {kLoc, kGs}},
      {"capturing high up", 1, 1, 0.2, 0.2, 1000, 0, {kLocStar, kGsStar}},
      {"deviations on the edges show neither", 1, 1, 0.15, 0.14, 1000, 0, {}},
      {"negative edges show neither", 1, 1, -0.15, -0.14, 1000, 0, {}},
      {"just inside the edges", 1, 1, 0.1499, -0.1399, 1000, 0, {kLoc, kGs}},
      {"just outside the edges", 1, 1, -0.1501, 0.1401, 1000, 0, {kLocStar, kGsStar}},
      {"below 400 ft LAND replaces G/S", 1, 1, 0, 0.1, 399.99, 0, {kLoc, kLand}},
      {"below 400 ft LAND replaces G/S*", 1, 1, 0, 0.5, 300, 0, {kLoc, kLand}},
      {"at exactly 400 ft G/S stays", 1, 1, 0, 0.1, 400, 0, {kLoc, kGs}},
      {"at exactly 400 ft G/S* stays", 1, 1, 0, 0.5, 400, 0, {kLoc, kGsStar}},
      {"short bar: no LAND and no G/S low down", 1, 1, 0, 0.1, 300, 1, {kLoc}},
      {"switch 2 counts as not selected", 2, 1, 0, 0.1, 300, 0, {}},
      {"switch 0", 0, 1, 0, 0.1, 300, 0, {}},
      {"approach slot 0", 1, 0, 0, 0.1, 300, 0, {}},
      {"approach slot 1.00000001 narrows to 1", 1, 1.00000001, 0, 0.1, 1000, 0, {kLoc, kGs}},
      // The slot narrows to 1 but approach mode, read unnarrowed, is not 1:
      // G/S's suppression needs it, G/S*'s does not.
      {"approach 1.00000001 low down keeps G/S", 1, 1.00000001, 0, 0.1, 300, 0, {kLoc, kGs, kLand}},
      {"approach 1.00000001 low down still drops G/S*", 1, 1.00000001, 0, 0.5, 300, 0, {kLoc, kLand}},
  };
  for (const ApproachCase& c : cases) {
    SCOPED_TRACE(c.what);
    panel.write_named("ilsbtn", c.ils);
    panel.sim().set_number(112, c.approach_slot);
    panel.sim().set_number(849, c.loc_dev);
    panel.sim().set_number(850, c.gs_dev);
    panel.sim().set_number(614, metres_for_feet(c.ra_feet));
    panel.sim().set_number(60, c.short_bar);
    panel.frame();
    // Hidden and shown are both checked for all five captions.
    for (int n : family) EXPECT_EQ(shown(n), c.shown.count(n) == 1) << "element " << n;
  }
}

// At 150 ft with zero deviations and the switch on, LAND and LOC must show together, not replace
// each other.
TEST_F(ApproachCaptions, LandAndLocalizerShowTogether) {
  panel.write_named("ilsbtn", 1);
  panel.sim().set_number(112, 1);
  panel.sim().set_number(614, metres_for_feet(150));
  panel.frame();
  EXPECT_TRUE(shown(kLand));
  EXPECT_TRUE(shown(kLoc));
  // The LAND caption's text begins with the label and a space.
  EXPECT_EQ(std::string(el(kLand).text()).substr(0, 5), "LAND ");
}

// Everything that would bring up approach captions on Halvenor is set, yet no Ilvarett string
// starts with LOC, G/S or LAND. NAV and DES still hide in approach mode, while CAT3 and DUAL show
// at 300 ft with the autopilot on.
TEST(IlvarettApproach, NoApproachCaptionsAndNavDesHideInApproachMode) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  panel.add_outside_name("ilsbtn", 1);
  auto& g = panel.load("Ilvarett");
  panel.sim().set_number(112, 1);
  panel.sim().set_number(105, 1);
  panel.sim().set_number(556, -12);
  panel.sim().set_number(103, 1);
  panel.sim().set_number(614, metres_for_feet(300));
  panel.frames(2);
  for (const auto& e : g.elements()) {
    // Only string elements carry text worth checking.
    if (e.element->element_type != gauge::kString) continue;
    const std::string t = e.text();
    // rfind with position 0 can only match at the start, so this is a prefix test.
    for (const char* label : {"LOC", "G/S", "LAND"}) EXPECT_NE(t.rfind(label, 0), 0u) << t.substr(0, 8);
  }
  EXPECT_TRUE(g.element(index_of(kIlvarett, kNav)).hidden());
  EXPECT_TRUE(g.element(index_of(kIlvarett, kDes)).hidden());
  EXPECT_FALSE(g.element(index_of(kIlvarett, kCat3)).hidden());
  EXPECT_FALSE(g.element(index_of(kIlvarett, kDual)).hidden());
  // Ilvarett leaves the switch word as it was registered.
  EXPECT_EQ(panel.names().read("ilsbtn"), 1);  // never written by this build
}

}  // namespace
