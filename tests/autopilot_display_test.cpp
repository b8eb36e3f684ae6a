// The autopilot control panel's readout window, lamps, labels, dots and
// signs, driven through the host as the simulator would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/panel.h"

namespace {

using host::Panel;

// Element indices in chain order (0 is the panel face).
enum Element {
  // Each enumerator is a position in the element chain and the index handed to `g.element()`.
  // Counting them puts `kElementCount` at 34, the chain length the first test checks.
  kFace, kWhiteSpd, kWhiteMach, kLocLamp, kAp1Lamp, kAp2Lamp, kAthrLamp, kAltLamp, kAprLamp,
  kSpdLabel, kMachLabel, kWhiteHdg, kWhiteTrk, kWhiteVs, kWhiteFpa, kWhite100, kWhite1000,
  kSpeed, kMach, kSelectorOverlay, kHdgLabel, kCourseLabel, kHeading, kCourse,
  kSpeedDot, kHeadingDot, kAltHeader, kAltitude, kPlus, kVerticalSpeed, kPush, kTo, kLvel, kOff,
  kElementCount
};

// Mouse area numbers, counted from 1, of the two mode toggles. Each click flips its mode, so
// clicking twice restores it.
constexpr int kSpeedMachSelector = 6;
constexpr int kHeadingCourseSelector = 10;

// Every test starts from a freshly loaded gauge with both selectors in their first mode and no
// frame drawn yet.
class AutopilotDisplay : public ::testing::Test {
 protected:
  Panel panel{{.modules_dir = GAUGE_MODULES_DIR}};
  // `g` refers into `panel`, and members initialise in declaration order, so `panel` must stay
  // declared above it.
  host::LoadedGauge& g = panel.load("Marrowick");

  const host::ElementState& at(Element e) { return g.element(e); }
  std::string text(Element e) { return at(e).text(); }
  void set(unsigned token, double value) { panel.sim().set_number(token, value); }
  // Only turns modes on, so it assumes the default state. Clicks made before the first frame are
  // undone by the first-draw reset, hence the frame before them; the frame after them makes the
  // window show the new modes.
  void set_modes(bool mach, bool course) {
    panel.frame();  // past the first-draw latch
    if (mach) panel.click_area("Marrowick", kSpeedMachSelector);
    if (course) panel.click_area("Marrowick", kHeadingCourseSelector);
    panel.frame();
  }
};

// The face counts too: the loop covers the whole chain, not just the readouts.
TEST_F(AutopilotDisplay, ChainHasThirtyFourElementsEveryOneStandardAndUnlitInTheImage) {
  ASSERT_EQ(g.elements().size(), static_cast<std::size_t>(kElementCount));
  for (const auto& e : g.elements()) EXPECT_EQ(e.element->image_flags, 0x83u);
}

// Which readouts each mode pair shows; the rest of the chain is always shown.
TEST_F(AutopilotDisplay, ModesPickTheLabelsAndReadoutsOfTheWindow) {
  struct Case {
    bool mach, course;
  };
  const std::vector<Element> speed_side = {kSpdLabel, kSpeed}, mach_side = {kMachLabel, kMach};
  const std::vector<Element> heading_side = {kHdgLabel, kHeading}, course_side = {kCourseLabel, kCourse};
  bool mach = false, course = false;
  set_modes(false, false);
  // The walk visits all four mode pairs and returns to the start, flipping exactly one selector
  // per step.
  for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}, Case{false, true},
                       Case{false, false}}) {
    SCOPED_TRACE(std::string(c.mach ? "Mach" : "speed") + (c.course ? " + course" : " + heading"));
    // The current state is tracked because a selector click toggles: clicking whenever a mode is
    // wanted would invert it instead.
    if (c.mach != mach) panel.click_area("Marrowick", kSpeedMachSelector), mach = c.mach;
    if (c.course != course) panel.click_area("Marrowick", kHeadingCourseSelector), course = c.course;
    panel.frame();
    for (Element e : speed_side) EXPECT_EQ(at(e).hidden(), c.mach) << e;
    for (Element e : mach_side) EXPECT_EQ(at(e).hidden(), !c.mach) << e;
    for (Element e : heading_side) EXPECT_EQ(at(e).hidden(), c.course) << e;
    for (Element e : course_side) EXPECT_EQ(at(e).hidden(), !c.course) << e;
    // These elements stay shown in every mode pair.
    for (Element e : {kWhiteSpd, kWhiteMach, kWhiteHdg, kWhiteTrk, kWhiteVs, kWhiteFpa, kWhite100, kWhite1000,
                      kAltHeader, kAltitude, kVerticalSpeed, kPush, kTo, kLvel, kOff, kLocLamp, kAp2Lamp})
      EXPECT_FALSE(at(e).hidden()) << e;
    // The overlay shows the heading/course mode through its value rather than by hiding: 1.0 in
    // course mode, 0.0 in heading mode.
    EXPECT_EQ(at(kSelectorOverlay).value, c.course ? 1.0 : 0.0);
    // Starts at 1 to skip the face; every other element except the overlay reports bright.
    for (std::size_t e = 1; e < kElementCount; ++e)
      EXPECT_EQ(g.element(e).bright(), e != kSelectorOverlay) << "element " << e;
  }
}

// Course mode changes only the overlay's value, not its image flags.
TEST_F(AutopilotDisplay, SelectorOverlayNeverTouchesItsFlags) {
  set_modes(false, true);
  EXPECT_EQ(at(kSelectorOverlay).element->image_flags, 0x83u);
  EXPECT_EQ(at(kSelectorOverlay).value, 1.0);
}

// Readouts format the single-precision value; the cases sit around the
// field widths and the rounding points.
TEST_F(AutopilotDisplay, ReadoutsFormatTheNarrowedValue) {
  struct Case {
    bool mach, course;
    Element element;
    unsigned token;
    double value;
    const char* shown;
  };
  // Values such as 999.5 or 100000 give text wider than the usual field, so the field is a minimum
  // width, not a cap.
  const Case cases[] = {
      {false, false, kSpeed, 116, 0, "000"},
      {false, false, kSpeed, 116, 95, "095"},
      {false, false, kSpeed, 116, 99.4, "099"},
      {false, false, kSpeed, 116, 99.5, "100"},
      {false, false, kSpeed, 116, 999, "999"},
      {false, false, kSpeed, 116, 999.5, "1000"},
      {false, false, kSpeed, 116, 251.4999999, "252"},  // narrows to 251.5
      {false, false, kSpeed, 116, -5, "-05"},
      {true, false, kMach, 118, 0, "0.00"},
      {true, false, kMach, 118, 0.78, "0.78"},
      {true, false, kMach, 118, 0.005, "0.00"},  // the double would print 0.01
      {true, false, kMach, 118, 0.995, "1.00"},  // the double would print 0.99
      {true, false, kMach, 118, 0.999, "1.00"},
      {true, false, kMach, 118, 12.5, "12.50"},
      {false, false, kHeading, 107, 0, "000"},
      {false, false, kHeading, 107, 5, "005"},
      {false, false, kHeading, 107, 359.4, "359"},
      {false, false, kHeading, 107, 359.5, "360"},
      {false, true, kCourse, 854, 5, "005"},
      {false, true, kCourse, 854, 270, "270"},
      {false, true, kCourse, 854, 359.5, "360"},
      {false, false, kAltitude, 109, 0, "00000"},
      {false, false, kAltitude, 109, 5000, "05000"},
      {false, false, kAltitude, 109, 9999, "09999"},
      {false, false, kAltitude, 109, 99999, "99999"},
      {false, false, kAltitude, 109, 100000, "100000"},
      {false, false, kAltitude, 109, -500, "-0500"},
      {false, false, kAltitude, 109, 16777217, "16777216"},  // single precision
      {false, false, kVerticalSpeed, 120, 1500, "15"},
      {false, false, kVerticalSpeed, 120, 0, "00"},
      {false, false, kVerticalSpeed, 120, -700, "07"},  // the sign stands before it
      {false, false, kVerticalSpeed, 120, -100, "01"},
      {false, false, kVerticalSpeed, 120, -40, "00"},
      {false, false, kVerticalSpeed, 120, 100, "01"},
      {false, false, kVerticalSpeed, 120, 9900, "99"},
      {false, false, kVerticalSpeed, 120, 10000, "100"},
      {false, false, kVerticalSpeed, 120, -6000, "60"},
      {false, false, kVerticalSpeed, 120, 149.999999, "02"},  // narrowed to 150 before dividing
  };
  bool mach = false, course = false;
  set_modes(false, false);
  // Same selector tracking as the mode walk, so each case is checked in the mode where its readout
  // is shown.
  for (const Case& c : cases) {
    if (c.mach != mach) panel.click_area("Marrowick", kSpeedMachSelector), mach = c.mach;
    if (c.course != course) panel.click_area("Marrowick", kHeadingCourseSelector), course = c.course;
    set(c.token, c.value);
    panel.frame();
    // The token is set before the frame and read back after it, so each case also checks that a
    // single frame is enough.
    EXPECT_STREQ(at(c.element).text(), c.shown) << "token " << c.token << " = " << c.value;
    EXPECT_FALSE(at(c.element).hidden()) << c.element;
    // The number reaches the readout only through its text; the element's value stays 0.
    EXPECT_EQ(at(c.element).value, 0.0);
  }
}

// Hidden readouts keep formatting, so the text is current when they show.
TEST_F(AutopilotDisplay, HiddenReadoutsStillFormat) {
  // Both Mach and course stay off here, so their readouts are hidden while their tokens change.
  set_modes(false, false);
  set(118, 0.82);
  set(854, 123);
  panel.frame();
  // A hidden element still carries the freshly formatted text, checked right after.
  EXPECT_TRUE(at(kMach).hidden());
  EXPECT_STREQ(at(kMach).text(), "0.82");
  EXPECT_TRUE(at(kCourse).hidden());
  EXPECT_STREQ(at(kCourse).text(), "123");
}

// Label idiom: the label, then the number right-aligned in 300 characters.
TEST_F(AutopilotDisplay, CaptionsAreLabelsFollowedByAThreeHundredCharacterField) {
  struct Case {
    Element element;
    const char* label;
  };
  // Captions and fixed markers alike, including the dots, the sign element and the multi-word
  // altitude header.
  const Case cases[] = {
      {kWhiteSpd, "SPD"}, {kWhiteMach, "MACH"}, {kSpdLabel, "SPD"}, {kMachLabel, "MACH"},
      {kWhiteHdg, "HDG"}, {kWhiteTrk, "TRK"}, {kWhiteVs, "V/S"}, {kWhiteFpa, "FPA"},
      {kWhite100, "100"}, {kWhite1000, "1000"}, {kHdgLabel, "HDG"}, {kCourseLabel, "COURSE"},
      {kSpeedDot, "."}, {kHeadingDot, "."}, {kAltHeader, "ALT--Lvl/Ch    V/S"}, {kPlus, "+"},
      {kPush, "PUSH"}, {kTo, "TO"}, {kLvel, "LVEL"}, {kOff, "OFF"},
  };
  set(120, 2500);  // a value everywhere, though none of these reads it
  // One frame fills every caption; none of them changes with the tokens.
  panel.frame();
  for (const Case& c : cases) {
    const std::string shown = text(c.element);
    // A 300-character field holding 0 right-aligned is 299 spaces and a "0", so "SPD" shows as 303
    // characters.
    const std::string expected = std::string(c.label) + std::string(299, ' ') + "0";
    EXPECT_EQ(shown, expected) << c.label;
  }
}

// Each lamp's value follows one token; the AP2 lamp follows none that the test can set.
TEST_F(AutopilotDisplay, LampsShowTheirTokensAndAp2NeverLights) {
  struct Case {
    Element lamp;
    unsigned token;
  };
  // Each lamp paired with the token that lights it; the AP2 lamp is left out on purpose.
  const Case lamps[] = {{kLocLamp, 105}, {kAp1Lamp, 103}, {kAthrLamp, 123}, {kAltLamp, 108}, {kAprLamp, 112}};
  // Before any token is set, every lamp reads 0.
  panel.frame();
  for (const Case& c : lamps) EXPECT_EQ(at(c.lamp).value, 0.0) << c.lamp;
  for (const Case& lit : lamps) {
    // Exactly one token is 1 per round, so a lamp that read a neighbour's token would show up as
    // wrongly lit.
    for (const Case& c : lamps) set(c.token, c.token == lit.token ? 1 : 0);
    panel.frame();
    for (const Case& c : lamps) EXPECT_EQ(at(c.lamp).value, c.token == lit.token ? 1.0 : 0.0) << c.lamp;
    EXPECT_EQ(at(kAp2Lamp).value, 0.0);
  }
  // Setting every token from 0 to 999 still leaves the AP2 lamp at 0 while it stays bright, so it
  // is shown but never lit.
  for (unsigned token = 0; token < 1000; ++token) set(token, 1);
  panel.frame();
  EXPECT_EQ(at(kAp2Lamp).value, 0.0);
  EXPECT_TRUE(at(kAp2Lamp).bright());
}

TEST_F(AutopilotDisplay, DotsNeedTheirVariablesAtExactlyOne) {
  struct Case {
    double athr, speed_hold, heading_hold;
    bool speed_dot, heading_dot;
  };
  // The smallest double above 1. It narrows to exactly 1.0f, so the dots must compare the double
  // itself to stay off.
  const double near_one = 1.0 + std::numeric_limits<double>::epsilon();
  // The speed dot needs autothrust and speed hold both at 1; the heading dot needs heading hold at
  // 1 alone.
  const Case cases[] = {
      {0, 0, 0, false, false},
      {1, 0, 0, false, false},
      {0, 1, 1, false, true},
      {1, 1, 0, true, false},
      {1, 1, 1, true, true},
      {near_one, 1, near_one, false, false},  // single precision would make these 1
      {1, 0.9999999, 0.9999999, false, false},
      {2, 1, 2, false, false},
  };
  for (const Case& c : cases) {
    set(123, c.athr);
    set(115, c.speed_hold);
    set(106, c.heading_hold);
    panel.frame();
    EXPECT_EQ(at(kSpeedDot).hidden(), !c.speed_dot) << c.athr << " " << c.speed_hold;
    EXPECT_EQ(at(kHeadingDot).hidden(), !c.heading_dot) << c.heading_hold;
    // The speed dot stays bright whether shown or hidden.
    EXPECT_TRUE(at(kSpeedDot).bright());
  }
}

// The sign stands in one place before the figure, up or down, and not
// before a figure of 00 (the figure rounds half to even).
TEST_F(AutopilotDisplay, SignStandsBeforeTheFigureEitherWay) {
  struct Case {
    double vs;
    char sign;  // 0: none shown
  };
  // The figure is the value over 100 rounded half to even: 50 gives 0.5, which rounds to 0 ("00",
  // no sign), while 51 gives 0.51, which rounds to 1 and shows "+". Negative zero and NaN show no
  // sign either.
  const Case cases[] = {{1500, '+'}, {100, '+'}, {51, '+'}, {50, 0},     {0.001, 0},   {0, 0},
                        {-0.0, 0},   {-40, 0},   {-50, 0},  {-51, '-'}, {-700, '-'}, {-6000, '-'},
                        {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    set(120, c.vs);
    panel.frame();
    EXPECT_EQ(at(kPlus).hidden(), c.sign == 0) << c.vs;
    if (c.sign) EXPECT_EQ(at(kPlus).text()[0], c.sign) << c.vs;
    EXPECT_FALSE(at(kVerticalSpeed).hidden());
    // The figure never carries its own minus; only the sign element does.
    EXPECT_NE(at(kVerticalSpeed).text()[0], '-') << c.vs;
  }
}

// The modes start at 0 at the first drawn frame, whatever was clicked before.
TEST_F(AutopilotDisplay, FirstDrawResetsModesAndLaterDrawsKeepThem) {
  // Clicks made before any frame has been drawn.
  panel.click_area("Marrowick", kSpeedMachSelector);
  panel.click_area("Marrowick", kHeadingCourseSelector);
  // The latch runs after this frame's callbacks, so the reset wipes the earlier clicks and the
  // next frame shows the default modes.
  panel.frame();  // latch runs after this frame's callbacks
  panel.frame();
  EXPECT_FALSE(at(kSpeed).hidden());
  EXPECT_TRUE(at(kMach).hidden());
  EXPECT_FALSE(at(kHeading).hidden());
  EXPECT_TRUE(at(kCourse).hidden());
  EXPECT_EQ(at(kSelectorOverlay).value, 0.0);

  panel.click_area("Marrowick", kSpeedMachSelector);
  panel.click_area("Marrowick", kHeadingCourseSelector);
  // Clicked after the latch, the modes survive three more frames.
  panel.frames(3);
  EXPECT_TRUE(at(kSpeed).hidden());
  EXPECT_FALSE(at(kMach).hidden());
  EXPECT_TRUE(at(kHeading).hidden());
  EXPECT_FALSE(at(kCourse).hidden());
}

// Each frame reads the values set just before it, with no one-frame lag.
TEST_F(AutopilotDisplay, ModuleVariablesAreReadFromTheCurrentFrame) {
  panel.frame();
  set(120, 800);
  set(123, 1);
  set(115, 1);
  panel.frame();
  EXPECT_FALSE(at(kPlus).hidden());
  EXPECT_FALSE(at(kSpeedDot).hidden());
  set(120, -800);
  set(115, 0);
  // With -800 the sign turns to '-' and the figure reads 800/100 = "08", while speed hold at 0
  // hides the speed dot in the same frame.
  panel.frame();
  EXPECT_FALSE(at(kPlus).hidden());
  EXPECT_EQ(at(kPlus).text()[0], '-');
  EXPECT_TRUE(at(kSpeedDot).hidden());
  EXPECT_STREQ(at(kVerticalSpeed).text(), "08");
}

}  // namespace
