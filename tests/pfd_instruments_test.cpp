// The primary flight display's instruments on both builds (Halvenor,
// Ilvarett): attitude sphere, bank pointer and director bars, tapes, drum and
// readouts, vertical speed, selected-heading symbol, radio altitude, ILS
// items and the "ilsbtn" switch, marker, barometric setting, the two
// decision-height areas, and what differs between the two builds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <optional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/panel.h"
#include "pfd_builds.h"

namespace {

using host::ElementState;
using host::LoadedGauge;
using host::Panel;


// Halvenor numbers again. 45 and 49..52 come after the approach captions, so index_of moves them
// down by five on Ilvarett.
enum : int {
  kSphere = 2,
  kHeadingScale = 3,
  kBankPointer = 4,
  kSpeedTape = 5,
  kAltitudeTape = 6,
  kLocScale = 8,
  kLocDiamond = 9,
  kGsScale = 10,
  kGsDiamond = 11,
  kAltitudeReadout = 13,
  kVsPointer = 15,
  kDrum = 17,
  kSelectedSpeed = 18,
  kSelectedAltitude = 19,
  kMarker = 20,
  kRadioBox = 36,
  kRadioReadout = 37,
  kRollBar = 38,
  kPitchBar = 39,
  kHeadingSymbol = 45,
  kStdLabel = 49,
  kSettingValue = 50,
  kQnhLabel = 51,
  kShortBar = 52,
};

// Unlike Annunciator, no test resets the simulator set between cases. A value written by set()
// stays for every later frame of the test, so each case sets every token it depends on.
class Instruments : public ::testing::TestWithParam<Build> {
 protected:
  void SetUp() override {
    panel.add_outside_name("ilsbtn", 0);
    panel.frame();
  }
  const ElementState& el(int number) { return g.element(index_of(GetParam(), number)); }
  bool shown(int number) { return !el(number).hidden(); }
  std::string text(int number) { return el(number).text(); }
  // Writes one simulator number, which holds until overwritten.
  void set(std::uint32_t token, double value) { panel.sim().set_number(token, value); }

  // Declared before g because g's initialiser loads the gauge into this panel.
  Panel panel{{.modules_dir = GAUGE_MODULES_DIR}};
  LoadedGauge& g = panel.load(GetParam().name);
};

INSTANTIATE_TEST_SUITE_P(Builds, Instruments, ::testing::Values(kHalvenor, kIlvarett),
                         [](const auto& info) { return std::string(info.param.name); });

// Every variable 0 and the switch off: the instruments at rest.
TEST_P(Instruments, AllZero) {
  // A second frame at rest, after the one SetUp already drew.
  panel.frame();
  for (int n : {kSphere, kHeadingScale, kBankPointer, kSpeedTape, kAltitudeTape, kAltitudeReadout, kVsPointer, kDrum,
                kSelectedSpeed, kSelectedAltitude, kMarker, kRadioBox, kRadioReadout, kHeadingSymbol, kSettingValue,
                kQnhLabel})
    EXPECT_TRUE(shown(n)) << "element " << n;
  for (int n : {kRollBar, kPitchBar, kShortBar, kStdLabel}) EXPECT_FALSE(shown(n)) << "element " << n;
  // With the switch at 0 Halvenor hides the four ILS items; Ilvarett ignores the switch and shows
  // them.
  for (int n : {kLocScale, kLocDiamond, kGsScale, kGsDiamond})
    EXPECT_EQ(shown(n), !GetParam().approach_captions) << "element " << n;
  EXPECT_EQ(text(kAltitudeReadout), "00000");
  EXPECT_EQ(text(kSelectedSpeed), "000");
  EXPECT_EQ(text(kSelectedAltitude), "00000");
  EXPECT_EQ(text(kRadioReadout), "   0");
  EXPECT_EQ(text(kSettingValue), "  0.0");
  EXPECT_EQ(el(kMarker).value, 0);
  // The pointer's value is 6000 plus 60 times the vertical speed, so zero sits at mid-scale 6000.
  EXPECT_EQ(el(kVsPointer).value, 6000);
  // With course and heading both 0 the symbol sits at 180, the middle of its strip.
  EXPECT_EQ(el(kHeadingSymbol).x, 180);
  EXPECT_EQ(el(kLocDiamond).x, 0);
  EXPECT_EQ(el(kGsDiamond).y, 0);
}

// ---- Attitude ----

TEST_P(Instruments, SphereAndBankPointerAreLimited) {
  // Pitch drives the sphere's y and is held to ±40; bank turns it and the pointer and is held to
  // ±60. Example: 55 and -75 give 40 and -60, and -40.0001 gives -40.
  struct Case {
    double pitch, bank, sphere_y, sphere_turn, pointer;
  };
  for (const Case& c : {Case{5, 10, 5, 10, 10}, Case{40, 60, 40, 60, 60}, Case{55, -75, 40, -60, -60},
                        Case{-55, 75, -40, 60, 60}, Case{-40.0001, 45, -40, 45, 45}, Case{0, -60, 0, -60, -60}}) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " bank " << c.bank);
    set(78, c.pitch);
    set(80, c.bank);
    panel.frame();
    EXPECT_EQ(el(kSphere).y, c.sphere_y);
    EXPECT_EQ(el(kSphere).rotation, c.sphere_turn);
    EXPECT_EQ(el(kSphere).x, 0);
    EXPECT_EQ(el(kBankPointer).value, c.pointer);
    EXPECT_TRUE(el(kSphere).bright());
    EXPECT_TRUE(el(kBankPointer).bright());
  }
}

// The two long bars show only with director 1 and short bar 0. The short bar shows only with
// director 1 and short bar 1. Any other value, such as 2, hides all three.
TEST_P(Instruments, DirectorBarsFollowTheDirectorAndTheShortBarState) {
  struct Case {
    double fd, short_bar;
    bool bars, short_shown;
  };
  for (const Case& c : {Case{1, 0, true, false}, Case{1, 1, false, true}, Case{0, 0, false, false},
                        Case{0, 1, false, false}, Case{2, 0, false, false}, Case{1, 2, false, false}}) {
    SCOPED_TRACE(testing::Message() << "fd " << c.fd << " short bar " << c.short_bar);
    set(792, c.fd);
    set(60, c.short_bar);
    panel.frame();
    EXPECT_EQ(shown(kRollBar), c.bars);
    EXPECT_EQ(shown(kPitchBar), c.bars);
    EXPECT_EQ(shown(kShortBar), c.short_shown);
  }
}

// Roll error is director bank minus bank, held to ±30: 20 - (-20) = 40 gives 30, and 10 - (-19.5)
// gives 29.5. Pitch error is director pitch minus pitch, held to ±15: 10 - (-10) = 20 gives 15,
// and 2 - 17 gives -15.
TEST_P(Instruments, DirectorErrorsAreLimited) {
  struct Case {
    double fd_bank, bank, fd_pitch, pitch, roll, pitch_error;
  };
  for (const Case& c : {Case{20, -20, 3, 0, 30, 3}, Case{-20, 20, -30, 0, -30, -15}, Case{5, 15, 10, -10, -10, 15},
                        Case{0, 0, 0, 0, 0, 0}, Case{10, -19.5, 2, 17, 29.5, -15}}) {
    set(794, c.fd_bank);
    set(80, c.bank);
    set(793, c.fd_pitch);
    set(78, c.pitch);
    panel.frame();
    EXPECT_EQ(el(kRollBar).x, c.roll) << c.fd_bank << " vs " << c.bank;
    // The short bar moves sideways with the same roll error as the long roll bar.
    EXPECT_EQ(el(kShortBar).x, c.roll);
    EXPECT_EQ(el(kPitchBar).y, c.pitch_error) << c.fd_pitch << " vs " << c.pitch;
    EXPECT_EQ(el(kRollBar).y, 0);
    EXPECT_EQ(el(kPitchBar).x, 0);
  }
}

// ---- Tapes, drum and readouts ----

TEST_P(Instruments, AltitudeDrumReadoutAndTapes) {
  struct Case {
    double altitude, drum;
    const char* readout;
  };
  for (const Case& c : {Case{12345, 45, "12345"}, Case{9450, 50, "09450"}, Case{-230, 30, "-0230"},
                        Case{-5, 5, "-0005"}, Case{41000, 0, "41000"}, Case{99.5, 99.5, "00100"},
                        Case{0, 0, "00000"}, Case{-600, 0, "-0600"}, Case{-1270, 70, "-1270"}}) {
    SCOPED_TRACE(c.altitude);
    set(74, c.altitude);
    panel.frame();
    EXPECT_EQ(el(kDrum).y, c.drum);
    // EXPECT_EQ treats -0 and +0 as equal; signbit catches a drum at -0, as -600 would give if the
    // sign were kept.
    EXPECT_EQ(std::signbit(el(kDrum).y), std::signbit(c.drum)) << "the drum rolls the magnitude's digits";
    EXPECT_EQ(el(kDrum).x, 0);
    EXPECT_EQ(text(kAltitudeReadout), c.readout);
    // The altitude tape is moved by the raw altitude, unlimited.
    EXPECT_EQ(el(kAltitudeTape).y, c.altitude);
  }
  set(61, 250);
  set(81, 273);
  set(116, 250.4);
  set(109, 35000);
  panel.frame();
  EXPECT_EQ(el(kSpeedTape).y, 250);
  EXPECT_EQ(el(kHeadingScale).x, 273);
  // The selected speed 250.4 prints as a whole "250".
  EXPECT_EQ(text(kSelectedSpeed), "250");
  EXPECT_EQ(text(kSelectedAltitude), "35000");
  for (int n : {kSpeedTape, kAltitudeTape, kDrum, kHeadingScale, kAltitudeReadout, kSelectedSpeed})
    EXPECT_TRUE(el(n).bright()) << n;
}

// Value 6000 + 60 × per-second speed, held to 0..12000. Example: -33.5 gives 6000 - 2010 = 3990,
// and 100.01 would give past 12000 and is held there.
TEST_P(Instruments, VerticalSpeedPointerIsLimitedToTheScale) {
  struct Case {
    double per_second, value;
  };
  for (const Case& c : {Case{0, 6000}, Case{50, 9000}, Case{-33.5, 3990}, Case{100, 12000}, Case{150, 12000},
                        Case{-100, 0}, Case{-200, 0}, Case{100.01, 12000}}) {
    set(556, c.per_second);
    panel.frame();
    // DOUBLE_EQ allows the last-bit difference the product of 60 and -33.5 may carry.
    EXPECT_DOUBLE_EQ(el(kVsPointer).value, c.value) << c.per_second;
  }
}

// ---- Selected-heading symbol ----

TEST_P(Instruments, SelectedHeadingSymbolWrapsIntoTheStrip) {
  struct Case {
    double course, heading, value;
  };
  const Case cases[] = {
      {90, 90, 180},    {10, 350, 200},  {355, 5, 170},   {190, 10, 0},    {0, 0, 180},
      {359, 0, 179},    {0, 359, 181},   {10, 190, 0},    {9.5, 190, -0.5}, {179, 0, 359},
      {179.5, 0, -0.5}, {360, 0, 180},   {370, 0, 190},   {0, 360, 180},   {-10, 0, 170},
      {720, 0, 180},
  };
  for (const Case& c : cases) {
    set(854, c.course);
    set(81, c.heading);
    panel.frame();
    EXPECT_EQ(el(kHeadingSymbol).x, c.value) << "course " << c.course << " heading " << c.heading;
    EXPECT_EQ(el(kHeadingSymbol).y, 0);
  }
  // Values no whole turn can bring down are left as they are; large ones end up in range.
  set(81, 0);
  set(854, INFINITY);
  panel.frame();
  // Subtracting 360 from infinity leaves infinity, so it passes through.
  EXPECT_EQ(el(kHeadingSymbol).x, INFINITY);
  set(854, 1e15);
  panel.frame();
  EXPECT_LE(el(kHeadingSymbol).x, 359);
  EXPECT_GT(el(kHeadingSymbol).x, -361);
  set(854, 1e300);
  panel.frame();
  // In double arithmetic 1e300 + 540 equals 1e300, so this checks that the huge value is passed
  // through unchanged.
  EXPECT_EQ(el(kHeadingSymbol).x, 1e300 + 540);
}

// ---- Radio altitude ----

TEST_P(Instruments, RadioAltitudeShowsUpTo2500Feet) {
  struct Case {
    double metres;
    bool shown;
    const char* readout;
  };
  for (const Case& c : {Case{762, true, "2500"}, Case{763, false, nullptr}, Case{0, true, "   0"},
                        Case{100, true, " 328"}, Case{-3, true, " -10"}}) {
    set(614, c.metres);
    panel.frame();
    EXPECT_EQ(shown(kRadioReadout), c.shown) << c.metres;
    EXPECT_EQ(shown(kRadioBox), c.shown) << c.metres;
    // Text is only checked when it is meant to show.
    if (c.readout) {
      EXPECT_EQ(text(kRadioReadout), c.readout);
    }
    // The box's value is the unrounded double product whether or not it shows.
    EXPECT_DOUBLE_EQ(el(kRadioBox).value, c.metres * 3.2808);
  }
}

// The readout tests the product rounded to single precision, the box the
// double: just above 2500 ft they disagree.
TEST_P(Instruments, RadioAltitudeReadoutAndBoxNear2500Feet) {
  // The loop starts at the quotient and steps up one double at a time for 4000 steps, well past
  // the last metres value whose product still narrows to 2500.
  double m = 2500 / 3.2808;
  int disagreements = 0;
  for (int i = 0; i < 4000; ++i, m = std::nextafter(m, 1e9)) {
    const double feet = m * 3.2808;
    // The model narrows the metres first, multiplies in double, then narrows the product again.
    const float readout = static_cast<float>(static_cast<float>(m) * 3.2808);
    set(614, m);
    panel.frame();
    ASSERT_EQ(shown(kRadioBox), !(feet > 2500)) << m;
    ASSERT_EQ(shown(kRadioReadout), !(readout > 2500)) << m;
    // A disagreement is a product just above 2500 as a double that rounds to 2500.0f. There only
    // the readout may still show, and it reads "2500".
    if (shown(kRadioBox) != shown(kRadioReadout)) {
      ++disagreements;
      EXPECT_TRUE(shown(kRadioReadout)) << "only the readout can linger above 2500 ft";
      EXPECT_EQ(text(kRadioReadout), "2500");
    }
  }
  // Proves the walk really crossed the window where the two tests differ.
  EXPECT_GT(disagreements, 0);
}

// ---- Marker and barometric setting ----

TEST_P(Instruments, MarkerImage) {
  // The marker image index is passed through as given, even -1 and 1.5, and the marker always
  // shows.
  for (double m : {0.0, 1.0, 2.0, 3.0, -1.0, 1.5}) {
    set(354, m);
    panel.frame();
    EXPECT_EQ(el(kMarker).value, m);
    EXPECT_TRUE(shown(kMarker));
    EXPECT_TRUE(el(kMarker).bright());
  }
}

// The STD label shows when the setting, narrowed to single precision, lands in the window these
// values bracket; otherwise the value and QNH label show with one decimal.
TEST_P(Instruments, StandardSettingWindowJustAbove1013_2) {
  struct Case {
    double setting;
    bool standard;
    const char* value;
  };
  const Case cases[] = {
      {1013.2, true, nullptr},       // 1013.2000122 in single precision
      {1013.20014, true, nullptr},   // 1013.2001343, the top single value of the window
      {1013.20016, true, nullptr},   // above the window as a double, 1013.2001343 narrowed
      {1013.19999, true, nullptr},   // below 1013.2 as a double, 1013.2000122 narrowed
      {1013.2001, true, nullptr},    // 1013.2000732
      {1013.20017, false, "1013.2"}, // 1013.2001953
      {1013.2002, false, "1013.2"},
      {1013.19998, false, "1013.2"}, // 1013.1999512
      {1013.19995, false, "1013.2"},
      {1009, false, "1009.0"},
      {998, false, "998.0"},
      {0, false, "  0.0"},
      {1013, false, "1013.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::setprecision(10) << c.setting);
    set(75, c.setting);
    panel.frame();
    EXPECT_EQ(shown(kStdLabel), c.standard);
    EXPECT_EQ(shown(kSettingValue), !c.standard);
    EXPECT_EQ(shown(kQnhLabel), !c.standard);
    if (c.value) {
      EXPECT_EQ(text(kSettingValue), c.value);
    }
    // Both labels keep their full padded text whichever of them is visible.
    EXPECT_EQ(text(kStdLabel).substr(0, 6), "|STD| ");
    EXPECT_EQ(text(kStdLabel).size(), 305u);
    EXPECT_EQ(text(kQnhLabel).substr(0, 4), "QNH ");
    EXPECT_EQ(text(kQnhLabel).size(), 303u);
  }
}

// ---- Decision-height areas ----

TEST_P(Instruments, HeldDecisionHeightAreasSendTheirEventOncePerRepeat) {
  // Drains events already queued so that only these clicks are counted.
  panel.take_key_events();
  panel.click_area(GetParam().name, 1, 5);
  panel.click_area(GetParam().name, 2, 3);
  panel.click_area(GetParam().name, 1);
  const auto events = panel.take_key_events();
  // A held area gives one record whose count is the number of repeats; area 1 gives event 66321
  // and area 2 gives 66322.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> records;  // event, count: a run of repeats is one record
  for (const auto& e : events) {
    records.emplace_back(e.event, e.count);
    // Neither area sends a value with its event.
    EXPECT_EQ(e.value, 0u);
  }
  const std::vector<std::pair<std::uint32_t, std::uint64_t>> expected{{66321, 5}, {66322, 3}, {66321, 1}};
  EXPECT_EQ(records, expected);

  // click_point reports whether an area took the click. x 131 lies in the gap between the two
  // areas, and 100,100 is outside both.
  EXPECT_TRUE(panel.click_point(GetParam().name, 140, 25));  // up, over the decision-height field
  EXPECT_TRUE(panel.click_point(GetParam().name, 120, 25));  // down
  EXPECT_FALSE(panel.click_point(GetParam().name, 131, 25));  // between the two
  EXPECT_FALSE(panel.click_point(GetParam().name, 100, 100));
  const auto clicks = panel.take_key_events();
  // Only the two hits queue events, in click order.
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].event, 66321u);
  EXPECT_EQ(clicks[1].event, 66322u);
}

// ---- ILS items and the ILS switch ----

TEST_P(Instruments, IlsDiamondsMoveByTheDeviations) {
  // With the switch on, the deviations move the diamonds along one axis each, as given.
  panel.write_named("ilsbtn", 1);
  set(40, 127);
  set(41, -127);
  panel.frame();
  EXPECT_EQ(el(kLocDiamond).x, 127);
  EXPECT_EQ(el(kLocDiamond).y, 0);
  EXPECT_EQ(el(kGsDiamond).x, 0);
  EXPECT_EQ(el(kGsDiamond).y, -127);
  const auto* loc = reinterpret_cast<const gauge::ELEMENT_SLIDER*>(el(kLocDiamond).element);
  const auto* gs = reinterpret_cast<const gauge::ELEMENT_SLIDER*>(el(kGsDiamond).element);
  // The slider's own scales turn a full deviation of 127 into about 31.5 pixels sideways and about
  // -36.3 down.
  EXPECT_NEAR(127 * loc->scale_x, 31.5, 0.02);
  EXPECT_NEAR(-127 * gs->scale_y, -36.3, 0.03);
}

// What the switch does to the four ILS items, per build.
TEST_P(Instruments, IlsItemsFollowTheSwitchOnlyOnHalvenor) {
  const bool follows = GetParam().approach_captions;
  // The sequence ends on 0 again to show the items hide once more after showing. On Halvenor any
  // non-zero word, even -1, shows them.
  for (std::int32_t ils : {0, 1, 2, -1, 0}) {
    panel.write_named("ilsbtn", ils);
    panel.frame();
    for (int n : {kLocScale, kLocDiamond, kGsScale, kGsDiamond}) {
      EXPECT_EQ(shown(n), follows ? ils != 0 : true) << "element " << n << " ilsbtn " << ils;
      EXPECT_TRUE(el(n).bright());
    }
  }
}

// One Halvenor load; `after` is empty when the name was never registered.
struct SwitchCase {
  const char* what;
  bool registered;          // some panel module owns "ilsbtn"
  std::int32_t before;      // its value when the display loads
  bool shown_first_frame;   // ILS scale in the first frame
  std::optional<std::int32_t> after;  // the word after the first draw
};

// A fresh panel per case, so each load sees the word as the case sets it.
TEST(IlsSwitch, HalvenorReadsAndClearsItOnce) {
  const SwitchCase cases[] = {
      {"unbound: reads 0, nothing written", false, 0, false, std::nullopt},
      {"bound at 1: shown, then cleared", true, 1, true, 0},
      {"bound at 0", true, 0, false, 0},
      {"bound at 7: shown, then cleared", true, 7, true, 0},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.what);
    Panel panel({.modules_dir = GAUGE_MODULES_DIR});
    if (c.registered) panel.add_outside_name("ilsbtn", c.before);
    auto& g = panel.load("Halvenor");
    panel.frame();
    // Halvenor only, hence the direct index kLocScale - 1.
    EXPECT_EQ(!g.element(kLocScale - 1).hidden(), c.shown_first_frame);
    EXPECT_EQ(panel.names().read("ilsbtn"), c.after);
    panel.frame();
    // The first frame cleared the word, or it was never there, so the scale hides from the second
    // frame on.
    EXPECT_TRUE(g.element(kLocScale - 1).hidden());
  }
}

// Registered only after the first draw: the skipped clear is not made up
// later, and the display follows the word from then on.
TEST(IlsSwitch, NameRegisteredAfterTheFirstDrawIsNeverWritten) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load("Halvenor");
  panel.frames(2);
  EXPECT_TRUE(g.element(kLocScale - 1).hidden());
  panel.add_outside_name("ilsbtn", 1);
  panel.frames(3);
  EXPECT_EQ(panel.names().read("ilsbtn"), 1);
  EXPECT_FALSE(g.element(kLocScale - 1).hidden());
  EXPECT_FALSE(g.element(kGsDiamond - 1).hidden());
}

// Loading Ilvarett leaves the word at 1. Each Halvenor load clears it once on its first frame; a
// later write survives until the next load.
TEST(IlsSwitch, EveryLoadOfHalvenorClearsItAgainIlvarettNever) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  panel.add_outside_name("ilsbtn", 1);
  panel.load("Ilvarett");
  panel.frames(2);
  EXPECT_EQ(panel.names().read("ilsbtn"), 1);
  panel.load("Halvenor");
  panel.frame();
  EXPECT_EQ(panel.names().read("ilsbtn"), 0);
  panel.write_named("ilsbtn", 1);
  panel.frames(2);
  EXPECT_EQ(panel.names().read("ilsbtn"), 1);  // once per load only
  panel.unload("Halvenor");
  panel.load("Halvenor");
  panel.frame();
  EXPECT_EQ(panel.names().read("ilsbtn"), 0);
}

// ---- What differs between the builds ----

// A record's fixed fields, for comparing an element of one build with its
// counterpart in the other.
// `varies` leaves out the field the builds are allowed to differ in.
enum class Varies { nothing, bitmap, box_width };

// All of a record's compared fields go into one string, so a single EXPECT_EQ compares two
// elements and prints both on mismatch. The field named by `varies` is printed as 0 on both sides,
// so that allowed difference never fails.
std::string describe(const gauge::ELEMENT_HEADER* e, Varies varies) {
  using namespace gauge;
  std::ostringstream s;
  s << "kind " << e->element_type << " res " << (varies == Varies::bitmap ? 0 : e->resource_id) << " at " << e->position.x << "," << e->position.y
    << " offset " << e->offset.x << "," << e->offset.y << " flags " << e->image_flags;
  // Each kind adds its own fields. Kinds not listed are compared by the header fields alone.
  switch (e->element_type) {
    case kString: {
      auto* t = reinterpret_cast<const ELEMENT_STRING*>(e);
      s << " token " << t->source_vars[0].id << " box " << (varies == Varies::box_width ? 0 : t->box_width) << "x"
        << t->box_height << " colour " << t->fore_colour << " font " << t->font_name << " " << t->font_weight;
      break;
    }
    case kSlider: {
      auto* t = reinterpret_cast<const ELEMENT_SLIDER*>(e);
      s << " tokens " << t->source_var_x.id << "," << t->source_var_y.id << " scales " << t->scale_x << ","
        << t->scale_y;
      break;
    }
    case kMovingImage: {
      auto* t = reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(e);
      s << " tokens " << t->source_var_x.id << "," << t->source_var_y.id << " ranges " << t->x_range_start << ","
        << t->x_range_end << "," << t->y_range_start << "," << t->y_range_end;
      break;
    }
    case kIcon: {
      auto* t = reinterpret_cast<const ELEMENT_ICON*>(e);
      s << " token " << t->source_var.id << " images " << t->image_count;
      break;
    }
    case kNeedle: {
      auto* t = reinterpret_cast<const ELEMENT_NEEDLE*>(e);
      s << " token " << t->source_var.id << " table";
      // Only the first nonlinearity_count entries of the needle table are printed.
      for (UINT32 i = 0; i < t->nonlinearity_count; ++i)
        s << " " << t->nonlinearity_table[i].x << "," << t->nonlinearity_table[i].y << "="
          << t->nonlinearity_table[i].value;
      break;
    }
    case kSprite: {
      auto* t = reinterpret_cast<const ELEMENT_SPRITE*>(e);
      s << " tokens " << t->source_var_x.id << "," << t->source_var_y.id << "," << t->source_var_0.id << " scales "
        << t->scale_x << "," << t->scale_y << "," << t->scale_0;
      break;
    }
    default:
      break;
  }
  return s.str();
}

// Only meaningful for string elements, which are the only ones the width map names.
gauge::SINT32 box_width(const ElementState& s) { return reinterpret_cast<const gauge::ELEMENT_STRING*>(s.element)->box_width; }

// Halvenor has 52 elements and Ilvarett 47, five fewer for the approach captions. Sphere, altitude
// tape and drum use other bitmaps, and most listed string boxes are 61 wider on Ilvarett (171 to
// 232, 33 to 94); #31 is 33 on both.
TEST(Builds, WhatEachBuildHas) {
  struct Has {
    const char* name;
    std::size_t elements;
    std::int32_t sphere, altitude_tape, drum;
    std::map<int, gauge::SINT32> box_widths;  // by Halvenor number
  };
  const Has builds[] = {
      {"Halvenor", 52, 0x4200, 0x1900, 0x2200,
       {{18, 171}, {22, 33}, {23, 33}, {24, 71}, {25, 71}, {26, 190}, {29, 145}, {30, 33}, {31, 33}, {32, 136},
        {34, 68}, {35, 68}}},
      {"Ilvarett", 47, 0x2200, 0x4200, 0x1600,
       {{18, 232}, {22, 94}, {23, 94}, {24, 132}, {25, 132}, {26, 251}, {29, 206}, {30, 94}, {31, 33}, {32, 197},
        {34, 129}, {35, 129}}},
  };
  // One panel holds both builds, so each is later reachable by name through panel.gauge.
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  for (const Has& h : builds) {
    SCOPED_TRACE(h.name);
    // A Build is rebuilt from the name so index_of can translate numbers for this build.
    const Build b{h.name, std::strcmp(h.name, "Halvenor") == 0};
    auto& g = panel.load(h.name);
    EXPECT_EQ(g.elements().size(), h.elements);
    EXPECT_EQ(g.element(index_of(b, 2)).element->resource_id, h.sphere);
    EXPECT_EQ(g.element(index_of(b, 6)).element->resource_id, h.altitude_tape);
    EXPECT_EQ(g.element(index_of(b, 17)).element->resource_id, h.drum);
    for (const auto& [number, width] : h.box_widths)
      EXPECT_EQ(box_width(g.element(index_of(b, number))), width) << "element " << number;
    // Each build has exactly two mouse areas, both repeating while the left button is held.
    const auto& mouse = g.module().mouse_children();
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0]->mouse_flags, gauge::kMouseLeftRepeat);
    EXPECT_EQ(mouse[1]->mouse_flags, gauge::kMouseLeftRepeat);
  }

  // Everything else matches, element by element.
  auto& h = panel.gauge("Halvenor");
  auto& i = panel.gauge("Ilvarett");
  // Every Halvenor number except #40..#44 is compared with its Ilvarett counterpart.
  for (int n = 1; n <= 52; ++n) {
    if (n >= 40 && n <= 44) continue;
    // #2, #6 and #17 may differ in bitmap only, the listed strings in box width only, and every
    // other element in nothing.
    const Varies varies = (n == 2 || n == 6 || n == 17)          ? Varies::bitmap
                          : builds[0].box_widths.count(n) == 1 ? Varies::box_width
                                                               : Varies::nothing;
    EXPECT_EQ(describe(h.element(index_of(kHalvenor, n)).element, varies),
              describe(i.element(index_of(kIlvarett, n)).element, varies))
        << "element " << n;
  }
}

}  // namespace
