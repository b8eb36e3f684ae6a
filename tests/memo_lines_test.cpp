// The take-off and landing memo (Jessamund): which value shows on each line
// and in which colour, the band that hides the take-off values, the memo
// image, the four published confirmations and the temperature line.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/panel.h"

namespace {

using host::Panel;

constexpr const char* kGauge = "Jessamund";

// Element numbers in chain order.
enum : int {
  // Element 1 lies outside the range shown_values scans. Its value, which picks the memo image, is
  // checked instead of its visibility.
  kMemoImage = 1,
  // Elements 2 to 22 are the value lines that shown_values scans. Each action/done pair shares one
  // screen position, and at most one of a pair shows.
  kAutobrakePending = 2,
  kTakeoffSignsOff = 3,
  kTakeoffSignsOn = 4,
  kSpeedBrakeOut = 5,
  kTakeoffFlapsWrong = 6,
  kTakeoffFlaps1 = 7,
  kTakeoffFlaps2 = 8,
  kLandingConf3 = 9,
  kLandingFull = 10,
  kAutobrakeMax = 11,
  kSpeedBrakeRetracted = 12,
  kConfigTest = 13,
  kConfigNormal = 14,
  kGearUp = 15,
  kGearDown = 16,
  kSpoilersPending = 17,
  kSpoilersArmed = 18,
  kLandingFlapsShort = 19,
  kOrConf3 = 20,
  kLandingSignsOff = 21,
  kLandingSignsOn = 22,
  // kTemperature lies past the scanned range, so the case table never lists it. TemperatureLine
  // checks it separately.
  kTemperature = 23,
};
// These are the foreground colours compared against fore_colour: action for pending items, green
// for items done.
constexpr unsigned kAction = 0x0091B5FF, kGreen = 0x0000FF80;

// Every field defaults to 0 except parking_brake, which defaults to 1. Designated initialisers in
// the cases override only the fields they name. apply maps each field to one token or name.
struct Inputs {
  double apr = 0, t60 = 0, altitude = 0, parking_brake = 1, t326 = 0;
  int seats = 0, smok = 0, abr = 0;
  double flaps = 0, speed_brake = 0, spoilers_armed = 0, gear = 0;
};

// The four published words, in the order autbrconf, signsconf, flapconf, spoilconf. The defaulted
// == compares them member by member for EXPECT_EQ.
struct Confirmations {
  int autobrake = 0, signs = 0, flaps = 0, spoilers = 0;
  bool operator==(const Confirmations&) const = default;
};

// Lets gtest print a mismatching Confirmations labelled with the published names.
std::ostream& operator<<(std::ostream& o, const Confirmations& c) {
  return o << "{autbrconf " << c.autobrake << ", signsconf " << c.signs << ", flapconf " << c.flaps << ", spoilconf "
           << c.spoilers << "}";
}

// The memo with the cabin-sign and autobrake words owned by the panel, as
// if their gauges were loaded before it.
class Memo : public ::testing::Test {
 protected:
  // The member initialisers have already loaded the memo before this body runs, so these names
  // appear after the load. The memo still reads them, since an owner added later is read from then
  // on (see MemoUnbound).
  Memo() {
    panel.add_outside_name("seats", 0);
    panel.add_outside_name("smok", 0);
    panel.add_outside_name("abr", 0);
    panel.frame();  // first frame: the memo's own reset
  }

  // Every token and word is rewritten on each call, so a case carries no input over from the
  // previous one. The confirmations are outputs and are only read back.
  void apply(const Inputs& in) {
    auto& sim = panel.sim();
    sim.set_number(112, in.apr);
    sim.set_number(60, in.t60);
    sim.set_number(74, in.altitude);
    sim.set_number(323, in.parking_brake);
    sim.set_number(326, in.t326);
    sim.set_number(328, in.flaps);
    sim.set_number(325, in.speed_brake);
    sim.set_number(324, in.spoilers_armed);
    sim.set_number(331, in.gear);
    panel.write_named("seats", in.seats);
    panel.write_named("smok", in.smok);
    panel.write_named("abr", in.abr);
  }

  // Scans only elements 2 through 22, using their visibility after the last frame.
  std::set<int> shown_values() {
    std::set<int> shown;
    for (int i = kAutobrakePending; i <= kLandingSignsOn; ++i)
      if (!g.element(i).hidden()) shown.insert(i);
    return shown;
  }

  // Each name is expected to be present, since the memo registers all four at load.
  Confirmations published() {
    return {*panel.names().read("autbrconf"), *panel.names().read("signsconf"), *panel.names().read("flapconf"),
            *panel.names().read("spoilconf")};
  }

  // panel is declared before g, so it is constructed first and g's initialiser can load into it.
  // Reversing the two declarations would load into an unconstructed panel.
  Panel panel{{.modules_dir = GAUGE_MODULES_DIR}};
  host::LoadedGauge& g = panel.load(kGauge);
};

// This is the take-off baseline: t60 1, both sign words 1, abr 3, flaps 4096 and speed brake 0.
// The first case shows it gives NORM with all four confirmations at 1.
Inputs takeoff_ready() {
  return {.t60 = 1, .seats = 1, .smok = 1, .abr = 3, .flaps = 4096, .speed_brake = 0};
}

// Inputs is taken by value, so each case edits its own copy of the baseline. The captureless
// lambdas convert to this function pointer and change only their own fields.
Inputs with(Inputs in, void (*change)(Inputs&)) {
  change(in);
  return in;
}

struct Case {
  const char* name;
  Inputs in;
  // The elements among 2 to 22 visible after the frame. An empty set means every value line is
  // hidden.
  std::set<int> shown;
  // In take-off: autbrconf is 1 only for abr 3, signsconf only when both sign words are 1,
  // flapconf only for flaps 4096 or 8192, and spoilconf only with speed brake 0. Every landing
  // case and apr 0.5 publish all zeros.
  Confirmations confirmed;
  // In the table, the image is 2 whenever apr is 1. Otherwise it is 3 inside the band with the
  // parking brake off, 1 for the take-off memo with t60 set, and 0 in the remaining cases.
  double image;
};

// In take-off, flaps 4096 and 8192 give the two T.O lines, while 0, 8201 and 12288 give the
// wrong-flaps line and 6000 gives none. The band is open at both ends, so 1000 and 5000 still show
// values. In landing, gear 16001 or 16384 shows green DWN, 0 shows the action DWN, and 16000 shows
// neither. Flaps 16384 gives FULL, 12288 gives CONF 3, 4096 or 8192 gives action FULL plus OR CONF
// 3, and 10000 gives none.
const Case kCases[] = {
    {"take-off all green, NORM", takeoff_ready(),
     {kTakeoffSignsOn, kTakeoffFlaps1, kAutobrakeMax, kSpeedBrakeRetracted, kConfigNormal}, {1, 1, 1, 1}, 1},
    {"take-off flaps 2", with(takeoff_ready(), [](Inputs& i) { i.flaps = 8192; }),
     {kTakeoffSignsOn, kTakeoffFlaps2, kAutobrakeMax, kSpeedBrakeRetracted, kConfigNormal}, {1, 1, 1, 1}, 1},
    {"take-off flaps 3 is wrong", with(takeoff_ready(), [](Inputs& i) { i.flaps = 12288; }),
     {kTakeoffSignsOn, kTakeoffFlapsWrong, kAutobrakeMax, kSpeedBrakeRetracted, kConfigTest}, {1, 1, 0, 1}, 1},
    {"take-off flaps retracted", with(takeoff_ready(), [](Inputs& i) { i.flaps = 0; }),
     {kTakeoffSignsOn, kTakeoffFlapsWrong, kAutobrakeMax, kSpeedBrakeRetracted, kConfigTest}, {1, 1, 0, 1}, 1},
    {"take-off flaps just past 8200", with(takeoff_ready(), [](Inputs& i) { i.flaps = 8201; }),
     {kTakeoffSignsOn, kTakeoffFlapsWrong, kAutobrakeMax, kSpeedBrakeRetracted, kConfigTest}, {1, 1, 0, 1}, 1},
    {"take-off flaps moving", with(takeoff_ready(), [](Inputs& i) { i.flaps = 6000; }),
     {kTakeoffSignsOn, kAutobrakeMax, kSpeedBrakeRetracted, kConfigTest}, {1, 1, 0, 1}, 1},
    {"take-off actions off: no TEST", with(takeoff_ready(), [](Inputs& i) { i.t60 = 0, i.flaps = 0; }),
     {kTakeoffSignsOn, kTakeoffFlapsWrong, kAutobrakeMax, kSpeedBrakeRetracted}, {1, 1, 0, 1}, 0},
    {"take-off actions off, all done: NORM", with(takeoff_ready(), [](Inputs& i) { i.t60 = 0; }),
     {kTakeoffSignsOn, kTakeoffFlaps1, kAutobrakeMax, kSpeedBrakeRetracted, kConfigNormal}, {1, 1, 1, 1}, 0},
    {"autobrake 2, one sign off", with(takeoff_ready(), [](Inputs& i) { i.abr = 2, i.smok = 0; }),
     {kAutobrakePending, kTakeoffSignsOff, kTakeoffFlaps1, kSpeedBrakeRetracted, kConfigTest}, {0, 0, 1, 1}, 1},
    {"autobrake above 3, sign word 2", with(takeoff_ready(), [](Inputs& i) { i.abr = 4, i.seats = 2; }),
     {kTakeoffFlaps1, kSpeedBrakeRetracted, kConfigTest}, {0, 0, 1, 1}, 1},
    {"autobrake word negative counts as large", with(takeoff_ready(), [](Inputs& i) { i.abr = -1; }),
     {kTakeoffSignsOn, kTakeoffFlaps1, kSpeedBrakeRetracted, kConfigTest}, {0, 1, 1, 1}, 1},
    {"speed brake out", with(takeoff_ready(), [](Inputs& i) { i.speed_brake = 0.5; }),
     {kTakeoffSignsOn, kSpeedBrakeOut, kTakeoffFlaps1, kAutobrakeMax, kConfigTest}, {1, 1, 1, 0}, 1},
    {"speed brake out, actions off: line 3 empty", with(takeoff_ready(), [](Inputs& i) { i.speed_brake = 0.5, i.t60 = 0; }),
     {kTakeoffSignsOn, kTakeoffFlaps1, kAutobrakeMax}, {1, 1, 1, 0}, 0},
    {"band hides take-off values, keeps confirmations", with(takeoff_ready(), [](Inputs& i) { i.altitude = 3000; }),
     {}, {1, 1, 1, 1}, 1},
    {"band with brake off and actions off: blank memo",
     with(takeoff_ready(), [](Inputs& i) { i.altitude = 3000, i.parking_brake = 0, i.t60 = 0; }), {}, {1, 1, 1, 1}, 3},
    {"band with brake set: labels stay", with(takeoff_ready(), [](Inputs& i) { i.altitude = 3000, i.t60 = 0; }),
     {}, {1, 1, 1, 1}, 0},
    {"band lower edge 1000 is outside", with(takeoff_ready(), [](Inputs& i) { i.altitude = 1000, i.parking_brake = 0; }),
     {kTakeoffSignsOn, kTakeoffFlaps1, kAutobrakeMax, kSpeedBrakeRetracted, kConfigNormal}, {1, 1, 1, 1}, 1},
    {"band just above 1000", with(takeoff_ready(), [](Inputs& i) { i.altitude = 1000.001; }), {}, {1, 1, 1, 1}, 1},
    {"band just below 5000", with(takeoff_ready(), [](Inputs& i) { i.altitude = 4999.999, i.t60 = 0, i.parking_brake = 0; }),
     {}, {1, 1, 1, 1}, 3},
    {"band upper edge 5000 is outside", with(takeoff_ready(), [](Inputs& i) { i.altitude = 5000, i.t60 = 0, i.parking_brake = 0; }),
     {kTakeoffSignsOn, kTakeoffFlaps1, kAutobrakeMax, kSpeedBrakeRetracted, kConfigNormal}, {1, 1, 1, 1}, 0},
    {"landing pending, flaps 2",
     {.apr = 1, .t60 = 0, .seats = 1, .abr = 3, .flaps = 8192, .spoilers_armed = 0, .gear = 0},
     {kGearUp, kSpoilersPending, kLandingFlapsShort, kOrConf3, kLandingSignsOff}, {0, 0, 0, 0}, 2},
    {"landing pending, flaps 0 and 1 too", {.apr = 1, .flaps = 4096},
     {kGearUp, kSpoilersPending, kLandingFlapsShort, kOrConf3, kLandingSignsOff}, {0, 0, 0, 0}, 2},
    {"landing ready in CONF 3",
     {.apr = 1, .seats = 1, .smok = 1, .flaps = 12288, .spoilers_armed = 1, .gear = 16384},
     {kLandingConf3, kGearDown, kSpoilersArmed, kLandingSignsOn}, {0, 0, 0, 0}, 2},
    {"landing ready in FULL", {.apr = 1, .seats = 1, .smok = 1, .flaps = 16384, .spoilers_armed = 1, .gear = 16001},
     {kLandingFull, kGearDown, kSpoilersArmed, kLandingSignsOn}, {0, 0, 0, 0}, 2},
    {"landing gear in transit, flaps moving", {.apr = 1, .flaps = 10000, .gear = 16000},
     {kSpoilersPending, kLandingSignsOff}, {0, 0, 0, 0}, 2},
    {"landing spoilers not armed, suppressed by 60 and 326",
     {.apr = 1, .t60 = 1, .t326 = 16001, .flaps = 16384, .gear = 16384}, {kLandingFull, kGearDown, kLandingSignsOff},
     {0, 0, 0, 0}, 2},
    {"landing spoilers not armed, 326 at 16000 does not suppress",
     {.apr = 1, .t60 = 1, .t326 = 16000, .flaps = 16384, .gear = 16384},
     {kLandingFull, kGearDown, kSpoilersPending, kLandingSignsOff}, {0, 0, 0, 0}, 2},
    {"landing spoilers armed need 60 at 0", {.apr = 1, .t60 = 1, .flaps = 16384, .spoilers_armed = 1, .gear = 16384},
     {kLandingFull, kGearDown, kLandingSignsOff}, {0, 0, 0, 0}, 2},
    {"landing ignores the band", {.apr = 1, .altitude = 3000, .parking_brake = 0, .flaps = 16384, .gear = 16384},
     {kLandingFull, kGearDown, kSpoilersPending, kLandingSignsOff}, {0, 0, 0, 0}, 2},
    {"neither memo", with(takeoff_ready(), [](Inputs& i) { i.apr = 0.5; }), {}, {0, 0, 0, 0}, 0},
    {"neither memo in band, brake off", with(takeoff_ready(), [](Inputs& i) { i.apr = 0.5, i.altitude = 2000, i.parking_brake = 0; }),
     {}, {0, 0, 0, 0}, 3},
};

// All cases run in order on one memo with no reset between them. The first-frame reset already ran
// in the fixture constructor.
TEST_F(Memo, ValuesConfirmationsAndImageAcrossTheCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    apply(c.in);
    panel.frame();
    EXPECT_EQ(shown_values(), c.shown);
    EXPECT_EQ(published(), c.confirmed);
    EXPECT_EQ(g.element(kMemoImage).value, c.image);
    // Every element from 1 to the last must be bright in every case.
    for (std::size_t i = 1; i < g.elements().size(); ++i) EXPECT_TRUE(g.element(i).bright()) << i;
  }
}

// Each label sits at the end of its line in its colour; only the label is
// visible, the number being pushed 300 characters to the right.
TEST_F(Memo, LabelsColoursAndPlaces) {
  struct Label {
    int element;
    const char* label;
    unsigned colour;
    int x, y, width;
  };
  // Each action/done pair shares one position and width and differs only in colour; the signs
  // pair, for example, sits at 75,13. OR CONF 3 alone sits at 65,42 with width 42.
  const Label labels[] = {
      {kAutobrakePending, "MAX", kAction, 75, 2, 32},  {kTakeoffSignsOff, "OFF", kAction, 75, 13, 32},
      {kTakeoffSignsOn, "ON", kGreen, 75, 13, 32},     {kSpeedBrakeOut, "RETR", kAction, 75, 23, 32},
      {kTakeoffFlapsWrong, "T.O", kAction, 75, 32, 32}, {kTakeoffFlaps1, "T.O", kGreen, 75, 32, 32},
      {kTakeoffFlaps2, "T.O", kGreen, 75, 32, 32},     {kLandingConf3, "CONF 3", kGreen, 75, 32, 32},
      {kLandingFull, "FULL", kGreen, 75, 32, 32},      {kAutobrakeMax, "MAX", kGreen, 75, 2, 32},
      {kSpeedBrakeRetracted, "RETR", kGreen, 75, 23, 32}, {kConfigTest, "TEST", kAction, 75, 40, 32},
      {kConfigNormal, "NORM", kGreen, 75, 40, 32},     {kGearUp, "DWN", kAction, 75, 2, 32},
      {kGearDown, "DWN", kGreen, 75, 2, 32},           {kSpoilersPending, "ARM", kAction, 75, 23, 32},
      {kSpoilersArmed, "ARM", kGreen, 75, 23, 32},     {kLandingFlapsShort, "FULL", kAction, 75, 32, 32},
      {kOrConf3, "OR CONF 3", kAction, 65, 42, 42},    {kLandingSignsOff, "OFF", kAction, 75, 13, 32},
      {kLandingSignsOn, "ON", kGreen, 75, 13, 32},
  };
  // Text, colour and layout are compared for every label, including ones these inputs keep hidden.
  // This shows the text is produced whatever the visibility.
  apply({.flaps = 16384, .speed_brake = 1, .spoilers_armed = 1, .gear = 16384});
  panel.frame();
  for (const Label& l : labels) {
    const auto* s = reinterpret_cast<const gauge::ELEMENT_STRING*>(g.element(l.element).element);
    const std::string text = g.element(l.element).text();
    SCOPED_TRACE(l.element);
    // The search for a space starts at the label's length, so inner spaces survive. For "CONF 3",
    // of length 6, the search starts at index 6, and the prefix before that space must equal the
    // label exactly.
    EXPECT_EQ(text.substr(0, text.find(' ', std::strlen(l.label))), l.label);
    EXPECT_GE(text.size(), 300u);  // label, field of spaces, the number
    EXPECT_EQ(s->fore_colour, l.colour);
    EXPECT_EQ(s->header.position.x, l.x);
    EXPECT_EQ(s->header.position.y, l.y);
    EXPECT_EQ(s->box_width, l.width);
    EXPECT_STREQ(s->font_name, "Glass Gauge");
  }
}

// The confirmations are written before T.O.CONF reads them in the same
// pass, so NORM and TEST follow the items in the very frame they change.
TEST_F(Memo, ConfigLineFollowsTheItemsInTheSameFrame) {
  // With the baseline, NORM shows after one frame.
  apply(takeoff_ready());
  panel.frame();
  EXPECT_FALSE(g.element(kConfigNormal).hidden());

  // Each change breaks one item: abr 1, seats 0, flaps 12288, flaps 4100 (between settings), or
  // speed brake 1.
  const std::pair<const char*, void (*)(Inputs&)> changes[] = {
      {"autobrake", [](Inputs& i) { i.abr = 1; }},   {"signs", [](Inputs& i) { i.seats = 0; }},
      {"flaps", [](Inputs& i) { i.flaps = 12288; }}, {"flaps moving", [](Inputs& i) { i.flaps = 4100; }},
      {"speed brake", [](Inputs& i) { i.speed_brake = 1; }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    apply(with(takeoff_ready(), change));
    // One frame is enough in both directions. NORM hides and TEST shows right after the change,
    // and restoring the baseline reverses both in the next frame.
    panel.frame();
    EXPECT_TRUE(g.element(kConfigNormal).hidden());
    EXPECT_FALSE(g.element(kConfigTest).hidden());
    apply(takeoff_ready());
    panel.frame();
    EXPECT_FALSE(g.element(kConfigNormal).hidden());
    EXPECT_TRUE(g.element(kConfigTest).hidden());
  }
}

// flapconf is set by the first-flaps value and only raised by the second:
// moving from flaps 2 to flaps 1 to flaps 3 leaves no stale 1 behind.
TEST_F(Memo, FlapConfirmationEndsAtOneForFlaps1And2Only) {
  // Good and bad settings alternate so that a 1 left from an earlier frame would be caught. After
  // 8192 or 4096 flapconf is 1; after 12288, 0, 16384 or 6000 it must be 0.
  for (double flaps : {8192.0, 4096.0, 12288.0, 8192.0, 0.0, 16384.0, 4096.0, 6000.0}) {
    apply(takeoff_ready());
    panel.sim().set_number(328, flaps);
    panel.frame();
    EXPECT_EQ(*panel.names().read("flapconf"), (flaps == 4096 || flaps == 8192) ? 1 : 0) << flaps;
  }
  // Switching to the landing memo clears it too.
  panel.sim().set_number(112, 1);
  // With apr 1 the landing memo is active, and all four confirmations read 0.
  panel.frame();
  EXPECT_EQ(published(), (Confirmations{0, 0, 0, 0}));
}

TEST_F(Memo, TemperatureLine) {
  struct Case {
    double tat;
    const char* text;
  };
  for (const Case& c : {Case{5, "TAT 05"}, Case{-5, "TAT -5"}, Case{0, "TAT 00"}, Case{15.4, "TAT 15"},
                        Case{-45, "TAT -45"}, Case{9.5, "TAT 10"}}) {
    // Token 341 prints after "TAT". 5 and 0 get a leading zero, 15.4 becomes 15 and 9.5 becomes
    // 10. Negatives keep their sign, as in -5 and -45.
    panel.sim().set_number(341, c.tat);
    panel.frame();
    EXPECT_STREQ(g.element(kTemperature).text(), c.text) << c.tat;
    EXPECT_FALSE(g.element(kTemperature).hidden());
  }
}

// At its first frame the memo resets the words of the signs panel and the
// autobrake selector it reads, and its own confirmations.
TEST(MemoFirstFrame, ResetsTheWordsItReadsAndItsConfirmations) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  // The outside words start non-zero before the memo loads.
  panel.add_outside_name("seats", 1);
  panel.add_outside_name("smok", 1);
  panel.add_outside_name("abr", 3);
  auto& g = panel.load(kGauge);
  panel.sim().set_number(60, 1);
  panel.sim().set_number(328, 4096);
  // This first frame draws from seats 1, smok 1 and abr 3, so NORM shows. Only afterwards are the
  // three words and the four confirmations set to 0.
  panel.frame();
  // That frame still drew the values it found...
  EXPECT_FALSE(g.element(kConfigNormal).hidden());
  // ...then reset everything it lists.
  for (const char* name : {"seats", "smok", "abr", "autbrconf", "signsconf", "flapconf", "spoilconf"})
    EXPECT_EQ(*panel.names().read(name), 0) << name;
  // The second frame reads the zeroed words: autobrake pending, signs OFF and TEST.
  panel.frame();
  EXPECT_FALSE(g.element(kAutobrakePending).hidden());
  EXPECT_FALSE(g.element(kTakeoffSignsOff).hidden());
  EXPECT_FALSE(g.element(kConfigTest).hidden());
  // Later frames leave the owners' words alone.
  panel.write_named("abr", 3);
  // Words rewritten after the first frame survive two more frames, and NORM returns.
  panel.write_named("seats", 1);
  panel.write_named("smok", 1);
  panel.frames(2);
  EXPECT_EQ(*panel.names().read("abr"), 3);
  EXPECT_FALSE(g.element(kConfigNormal).hidden());
}

// With no gauge owning seats, smok or abr the memo reads them as 0 and
// writes nothing through the missing bindings.
TEST(MemoUnbound, MissingOwnersReadAsZero) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  // No outside names exist, so seats, smok and abr read as 0. Flaps 8192 still confirms the flaps,
  // and the default speed brake of 0 confirms the spoilers.
  auto& g = panel.load(kGauge);
  panel.sim().set_number(60, 1);
  panel.sim().set_number(328, 8192);
  panel.frames(2);
  EXPECT_FALSE(g.element(kAutobrakePending).hidden());  // abr 0: action MAX
  EXPECT_TRUE(g.element(kAutobrakeMax).hidden());
  EXPECT_FALSE(g.element(kTakeoffSignsOff).hidden());  // signs 0: action OFF
  EXPECT_TRUE(g.element(kTakeoffSignsOn).hidden());
  EXPECT_FALSE(g.element(kConfigTest).hidden());
  EXPECT_EQ(*panel.names().read("autbrconf"), 0);
  EXPECT_EQ(*panel.names().read("signsconf"), 0);
  EXPECT_EQ(*panel.names().read("flapconf"), 1);
  EXPECT_EQ(*panel.names().read("spoilconf"), 1);
  // The memo never creates the missing names.
  for (const char* name : {"seats", "smok", "abr"}) EXPECT_FALSE(panel.names().read(name).has_value()) << name;

  // An owner that appears later is read from then on.
  panel.add_outside_name("abr", 3);
  // Once abr appears at 3, the next frame shows autobrake done and publishes autbrconf 1.
  panel.frame();
  EXPECT_FALSE(g.element(kAutobrakeMax).hidden());
  EXPECT_EQ(*panel.names().read("autbrconf"), 1);
}

TEST(MemoNames, RegisteredWhileLoadedOnly) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  // The four confirmations are registered at load, before any frame. After unload the registry is
  // empty, so every name the memo added is withdrawn.
  panel.load(kGauge);
  for (const char* name : {"autbrconf", "signsconf", "flapconf", "spoilconf"})
    EXPECT_TRUE(panel.names().read(name).has_value()) << name;
  panel.unload(kGauge);
  EXPECT_TRUE(panel.names().snapshot().empty());
}

}  // namespace
