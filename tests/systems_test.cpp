// The systems stand-in: each key event's effect on the variable it acts on,
// at the moment it is sent; scenarios with and without it; start states.
#include "core/systems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>

#include "core/air_data.h"
#include "core/catalogue.h"
#include "files/error.h"
#include "core/presets.h"
#include "scenario/scenario.h"

namespace {

using host::Panel;

// One row of the effect table: the event is applied `times` times to a fresh variable set whose
// target starts at `start`, and the target must then read exactly `expected`.
struct EffectCase {
  const char* event;
  const char* variable;
  double start;
  int times;
  double expected;
};

// Every event of the catalogue has at least one row: toggles, steps, wraps
// at both ends of the compass, limits at both ends of a range.
const EffectCase kEffects[] = {
    {"autopilot_toggle", "autopilot_engaged", 0, 1, 1},
    {"autopilot_toggle", "autopilot_engaged", 1, 1, 0},
    {"autopilot_toggle", "autopilot_engaged", 0.5, 1, 0},  // any value but 0 counts as on
    {"autopilot_toggle", "autopilot_engaged", 0, 2, 0},
    {"loc_mode_toggle", "loc_mode_engaged", 0, 1, 1},
    {"approach_mode_toggle", "approach_mode_engaged", 0, 1, 1},
    {"altitude_hold_toggle", "altitude_mode_engaged", 1, 1, 0},
    {"autothrust_toggle", "autothrust_engaged", 0, 3, 1},
    {"heading_hold_toggle", "heading_mode_engaged", 0, 1, 1},
    {"speed_hold_toggle", "speed_mode_engaged", 1, 1, 0},
    {"parking_brake_toggle", "parking_brake", 1, 1, 0},
    {"heading_select_inc", "selected_heading", 100, 5, 105},
    {"heading_select_inc", "selected_heading", 359, 1, 0},
    {"heading_select_inc", "selected_heading", 350, 15, 5},
    {"heading_select_dec", "selected_heading", 0, 1, 359},
    {"heading_select_dec", "selected_heading", 45.5, 2, 43.5},
    {"course_select_inc", "selected_course", 359, 2, 1},
    {"course_select_dec", "selected_course", 2, 5, 357},
    {"altitude_select_inc", "selected_altitude", 5000, 3, 5300},
    {"altitude_select_inc", "selected_altitude", 48950, 3, 49000},
    {"altitude_select_dec", "selected_altitude", 100, 3, 0},
    {"altitude_select_dec", "selected_altitude", 60000, 1, 48900},  // into the range first, then the step
    {"altitude_select_inc", "selected_altitude", -500, 1, 100},
    {"vertical_speed_select_inc", "selected_vertical_speed", -200, 3, 100},
    {"vertical_speed_select_inc", "selected_vertical_speed", 5950, 2, 6000},
    {"vertical_speed_select_dec", "selected_vertical_speed", -5900, 3, -6000},
    {"speed_select_inc", "selected_speed", 250, 5, 255},
    {"speed_select_inc", "selected_speed", 398, 5, 399},
    {"speed_select_dec", "selected_speed", 0, 1, 0},
    {"mach_select_inc", "selected_mach", 0.78, 3, 0.81},
    {"mach_select_inc", "selected_mach", 0.98, 5, 0.99},
    {"mach_select_dec", "selected_mach", 0.01, 2, 0},
    {"decision_height_inc", "decision_height", 200, 2, 220},
    {"decision_height_inc", "decision_height", 495, 1, 500},  // the most the PFD shows
    {"decision_height_dec", "decision_height", 1000, 1, 490},
    {"decision_height_dec", "decision_height", 0, 1, 0},
    {"speed_select_sync", "selected_speed", 0, 1, 188},  // airspeed 187.6 below
};

// The first loop checks each row's arithmetic. The second checks that every catalogue event
// appears in at least one row, so adding an event without a row fails here.
TEST(Systems, EachEventChangesTheVariableItActsOn) {
  for (const EffectCase& c : kEffects) {
    host::SimVariables sim;
    // The target is set after airspeed, so a row whose target were airspeed itself would keep its
    // own start value.
    const auto& target = host::resolve_token(c.variable);
    // Airspeed is 187.6 for every row, but only the sync row reads it: the selected speed takes
    // the airspeed rounded, giving 188.
    sim.set_number(host::resolve_token("airspeed").token, 187.6);
    sim.set_number(target.token, c.start);
    const auto& event = host::resolve_event(c.event);
    // Each event must name the same token the row expects, so a row cannot pass by changing some
    // other variable.
    EXPECT_EQ(event.acts_on, target.token) << c.event;
    // Repeats go through one call per press. For example, 350 plus 15 steps of 1 is 365, which
    // wraps to 5.
    for (int i = 0; i < c.times; ++i) host::apply_event(sim, event.event);
    EXPECT_EQ(sim.number(target.token), c.expected) << c.event << " from " << c.start << " x" << c.times;
  }
  // This is a set of event names from the table. Duplicated rows for one event count once.
  std::set<std::string> covered;
  for (const EffectCase& c : kEffects) covered.insert(c.event);
  for (const host::EventInfo& e : host::all_events()) EXPECT_TRUE(covered.contains(e.name)) << e.name;
}

// Every numeric token holds 7 before the event and must still hold 7 after it, so an unknown event
// number leaves the whole variable set untouched.
TEST(Systems, AnEventOutsideTheCatalogueChangesNothing) {
  host::SimVariables sim;
  for (const auto& t : host::all_tokens())
    if (t.form == host::TokenForm::number) sim.set_number(t.token, 7);
  host::apply_event(sim, 66000);
  for (const auto& t : host::all_tokens()) {
    if (t.form == host::TokenForm::number) {
      EXPECT_EQ(sim.number(t.token), 7) << t.name;
    }
  }
}

// The autopilot panel's speed readout (element 17) after five clicks of the
// speed knob's right half, with and without the stand-in.
TEST(Systems, TurningTheSpeedKnobMovesTheReadoutOnlyWithTheStandIn) {
  // Element 17 is the speed readout and area 7 is the right half of the knob, as the comment above
  // the test says.
  constexpr std::size_t kSpeedReadout = 17;
  constexpr int kSpeedKnobRight = 7;
  for (const bool connected : {true, false}) {
    Panel panel({.modules_dir = GAUGE_MODULES_DIR});
    if (connected) host::connect_systems(panel);
    auto& g = panel.load("Marrowick");
    // Token 116 is the one the name test further down calls selected_speed, so the readout starts
    // at "250".
    panel.sim().set_number(116, 250);
    panel.frame();
    EXPECT_STREQ(g.element(kSpeedReadout).text(), "250");
    panel.click_area("Marrowick", kSpeedKnobRight, 5);
    panel.frame();
    EXPECT_STREQ(g.element(kSpeedReadout).text(), connected ? "255" : "250");
    const auto events = panel.take_key_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].count, 5u);
  }
}

// Ten million presses of one area fold into one record whose count holds the full number. They do
// not become ten million records.
TEST(KeyEvents, AButtonHeldTenMillionRepeatsIsOneRecord) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  host::connect_systems(panel);
  panel.load("Halvenor");
  panel.frame();
  panel.click_area("Halvenor", 1, 10'000'000);
  panel.click_area("Halvenor", 2, 3);
  const auto events = panel.take_key_events();
  ASSERT_EQ(events.size(), 2u);
  // Records come back in the order of the clicks, one per click call.
  EXPECT_EQ(events[0].event, 66321u);
  EXPECT_EQ(events[0].count, 10'000'000u);
  EXPECT_EQ(events[1].event, 66322u);
  EXPECT_EQ(events[1].count, 3u);
  // The repeated increments stop at the top of the range instead of running past it. Three
  // decrements then step down from there, giving 470.
  EXPECT_EQ(panel.sim().number(615), 470) << "up to the top of the range, then three steps down";
}

// The JSON is parsed and then run with the gauge modules. Everything the run writes is returned as
// one string.
std::string run(const std::string& scenario) {
  std::ostringstream out;
  host::run_scenario(host::parse_scenario(nlohmann::json::parse(scenario)), GAUGE_MODULES_DIR, out);
  return out.str();
}

// Only the output's final line is parsed, so the scenario must end with its dump. An empty output
// leaves `last` empty, and the parse then throws.
nlohmann::json last_dump(const std::string& output) {
  std::istringstream lines(output);
  std::string line, last;
  while (std::getline(lines, line)) last = line;
  return nlohmann::json::parse(last);
}

// `steps` lacks its opening brace, so the same body serves both runs: one with a plain "{" and one
// with "systems": false placed in front.
TEST(Scenario, StandInIsOnByDefaultAndOffWithSystemsFalse) {
  const std::string steps = R"("panel": ["Gorsemere"], "steps": [{"set": {"parking_brake": 1}}, {"frames": 1},
      {"click": {"gauge": "Gorsemere", "area": 1}}, {"frames": 1}, {"dump": "after"}]})";
  const auto on = last_dump(run("{" + steps));
  const auto off = last_dump(run(R"({"systems": false, )" + steps));
  EXPECT_EQ(on["gauges"]["Gorsemere"]["elements"][1]["value"], 1.0) << "released";
  EXPECT_EQ(off["gauges"]["Gorsemere"]["elements"][1]["value"], 0.0) << "still set";
  // The key event record is the same in both runs: the click is logged whether or not anything
  // acts on it.
  const auto expected = nlohmann::json::parse(
      R"([{"gauge":"Gorsemere","event":65752,"name":"parking_brake_toggle","value":0,"count":1}])");
  EXPECT_EQ(on["key_events"], expected);
  EXPECT_EQ(off["key_events"], expected);
}

// The click toggles token 323, but the second set comes before the frame and overrides it. The
// dumped element then shows what the set value gives, not the toggled one.
TEST(Scenario, ASetLaterInTheScenarioWinsOverAnEvent) {
  const auto d = last_dump(run(R"({"panel": ["Gorsemere"], "steps": [{"set": {"323": 1}},
      {"click": {"gauge": "Gorsemere", "area": 1}}, {"set": {"323": 1}}, {"frames": 1}, {"dump": "x"}]})"));
  EXPECT_EQ(d["gauges"]["Gorsemere"]["elements"][1]["value"], 0.0) << "set again after the click";
}

// Both runs must produce byte-identical output. This shows that names resolve to the same tokens
// as the numbers 78, 80, 626, 116 and 81.
TEST(Scenario, NamesAndNumbersGiveTheSameDumps) {
  const std::string by_number = run(R"({"panel": ["Orlenbay", "Marrowick"], "steps": [
      {"set": {"78": -10, "80": -20, "626": 50, "116": 250}},
      {"profile": {"frames": 3, "keys": [{"frame": 0, "set": {"81": 10}}, {"frame": 3, "set": {"81": 40}}]}},
      {"click": {"gauge": "Marrowick", "area": 7, "repeat": 4}}, {"frames": 1}, {"dump": "x"}]})");
  // The name run still keys its second profile entry by "81", so names and numbers can be mixed in
  // one scenario.
  const std::string by_name = run(R"({"panel": ["Orlenbay", "Marrowick"], "steps": [
      {"set": {"pitch": -10, "bank": -20, "engine1_n1": 50, "selected_speed": 250}},
      {"profile": {"frames": 3, "keys": [{"frame": 0, "set": {"heading": 10}}, {"frame": 3, "set": {"81": 40}}]}},
      {"click": {"gauge": "Marrowick", "area": 7, "repeat": 4}}, {"frames": 1}, {"dump": "x"}]})");
  EXPECT_EQ(by_name, by_number);
  EXPECT_EQ(last_dump(by_name)["gauges"]["Marrowick"]["elements"][17]["text"], "254");
}

// Every preset must apply without throwing, and each numeric value must lie within its token's low
// and high bounds. Values that are not numbers are skipped by the range check.
TEST(Presets, EachSetsOnlyCatalogueVariablesWithinTheirRanges) {
  for (const host::Preset& p : host::all_presets()) {
    host::SimVariables sim;
    EXPECT_NO_THROW(host::apply_preset(sim, p)) << p.name;
    for (const auto& [name, value] : p.values) {
      const auto& t = host::resolve_token(name);
      // The range check runs only for numeric values, but resolve_token above is still called for
      // every name, so an unknown name in a preset fails either way.
      if (!value.is_number()) continue;
      EXPECT_GE(value.get<double>(), t.low) << p.name << " " << name;
      EXPECT_LE(value.get<double>(), t.high) << p.name << " " << name;
    }
  }
  // An unknown preset name throws host::Error. The message lists the closest known names, and the
  // catch below checks its exact text.
  EXPECT_THROW(host::find_preset("cruising"), host::Error);
  try {
    host::find_preset("cruising");
  } catch (const host::Error& e) {
    EXPECT_STREQ(e.what(), "unknown preset 'cruising'; closest: cruise, cold_and_dark or ils_approach");
  }
}

// The standby indicator shows its flag only where the aircraft has no power,
// and where the engines run the engine display shows them running.
TEST(Presets, StandbyFlagOnlyWhenDarkAndEnginesRunningWhereTheyShould) {
  // Element 9 of the Orlenbay gauge is the standby flag named in the comment above the test.
  constexpr std::size_t kStandbyFlag = 9;
  for (const host::Preset& p : host::all_presets()) {
    Panel panel({.modules_dir = GAUGE_MODULES_DIR});
    host::apply_preset(panel.sim(), p);
    auto& standby = panel.load("Orlenbay");
    panel.frame();
    // cold_and_dark is the only preset expected without power and running engines. Every other
    // preset must hide the flag and show N1 above 15.
    const bool running = std::string(p.name) != "cold_and_dark";
    EXPECT_EQ(standby.element(kStandbyFlag).hidden(), running) << p.name;
    // The N1 value is read straight from the variables the preset set, not from a gauge element.
    EXPECT_EQ(panel.sim().number(host::resolve_token("engine1_n1").token) > 15, running) << p.name;
  }
}

// What a crew sees in each phase, on the memo and the mode annunciator: the
// take-off action values only on the ground, the landing memo complete on
// the approach, the cruise altitude captured.
struct PhaseFact {
  // Each fact names the preset, the gauge, an element index and whether that element must be
  // visible after one frame.
  const char* preset;
  const char* gauge;
  std::size_t element;
  bool shown;
};

// Each row loads a fresh panel, applies the preset, loads one gauge and runs one frame. Rows are
// independent of one another.
const PhaseFact kPhaseFacts[] = {
    {"cold_and_dark", "Jessamund", 13, true},       // T.O.CONF TEST: on the ground
    {"ready_for_takeoff", "Jessamund", 8, true},    // flaps 2: green T.O
    {"ready_for_takeoff", "Jessamund", 13, true},   // T.O.CONF TEST
    {"cruise", "Jessamund", 13, false},             // no take-off action values in flight
    {"cruise", "Jessamund", 5, false},
    {"cruise", "Jessamund", 15, false},             // nor landing ones
    {"cruise", "Halvenor", 28, true},               // ALT CRZ
    {"cruise", "Halvenor", 43, false},              // LAND
    {"ils_approach", "Jessamund", 16, true},        // gear down: green DWN
    {"ils_approach", "Jessamund", 18, true},        // spoilers armed: green ARM
    {"ils_approach", "Jessamund", 17, false},       // not the pending ARM
    {"ils_approach", "Jessamund", 10, true},        // green FULL
    {"ils_approach", "Jessamund", 19, false},       // not the pending FULL
};

// Visibility is read as "not hidden" after a single frame, so each fact must hold from the first
// frame onward.
TEST(Presets, EachShowsWhatItsPhaseShows) {
  for (const PhaseFact& f : kPhaseFacts) {
    Panel panel({.modules_dir = GAUGE_MODULES_DIR});
    host::apply_preset(panel.sim(), host::find_preset(f.preset));
    auto& g = panel.load(f.gauge);
    panel.frame();
    EXPECT_EQ(!g.element(f.element).hidden(), f.shown) << f.preset << " " << f.gauge << " element " << f.element;
  }
}

// The preset is applied before any step, so a later set replaces its value: selected altitude
// reads 12000, while the selected speed keeps the preset's 280.
TEST(Presets, ScenarioPresetComesFirstAndSetsWinAfterIt) {
  const auto d = last_dump(run(R"({"preset": "cruise", "panel": ["Marrowick"], "steps": [
      {"set": {"selected_altitude": 12000}}, {"frames": 1}, {"dump": "x"}]})"));
  const auto& e = d["gauges"]["Marrowick"]["elements"];
  EXPECT_EQ(e[17]["text"], "280");    // the preset's selected speed
  EXPECT_EQ(e[27]["text"], "12000");  // the set after it
  // Both an unknown preset and a non-boolean "systems" value are rejected while parsing, before
  // any panel is built.
  EXPECT_THROW(host::parse_scenario(nlohmann::json::parse(R"({"preset": "cruising"})")), host::Error);
  EXPECT_THROW(host::parse_scenario(nlohmann::json::parse(R"({"systems": "no"})")), host::Error);
}

// What a pilot expects of the modes: one row per situation, the modes after
// the event and a frame's mode check.
struct ModeCase {
  // `what` is printed on failure. A null `event` means the row tests the frame's mode check by
  // itself.
  const char* what;
  const char* event;  // nullptr: the frame's check alone
  // Deviations are written to tokens 849 and 850. In these rows, 0.1 counts as captured, while 0.2
  // and 1 leave a beam only armed.
  double loc_deviation, gs_deviation;
  // loc, approach, heading, altitude before, then after
  double before[4], after[4];
};

// before and after hold four values in the order loc, approach, heading, altitude. This matches
// the `modes` token array in the test below.
const ModeCase kModes[] = {
    {"APR arms the localizer and the glide slope", "approach_mode_toggle", 1, 1, {0, 0, 1, 1}, {1, 1, 1, 1}},
    {"LOC arms the localizer alone", "loc_mode_toggle", 1, 1, {0, 0, 1, 1}, {1, 0, 1, 1}},
    {"a captured localizer replaces heading mode", nullptr, 0.1, 1, {1, 1, 1, 1}, {1, 1, 0, 1}},
    {"a captured glide slope replaces altitude mode", nullptr, 0.1, 0.1, {1, 1, 0, 1}, {1, 1, 0, 0}},
    {"an armed localizer keeps heading mode", nullptr, 0.2, 1, {1, 1, 1, 1}, {1, 1, 1, 1}},
    {"APR again leaves both beams; heading mode returns", "approach_mode_toggle", 0.1, 0.1, {1, 1, 0, 0}, {0, 0, 1, 0}},
    {"LOC off on an approach leaves it", "loc_mode_toggle", 1, 1, {1, 1, 1, 1}, {0, 0, 1, 1}},
    {"heading mode on a captured localizer leaves it", "heading_hold_toggle", 0.1, 1, {1, 1, 0, 1}, {0, 0, 1, 1}},
    {"altitude mode on a captured glide slope leaves the approach", "altitude_hold_toggle", 0.1, 0.1, {1, 1, 0, 0},
     {1, 0, 0, 1}},
};

// The token order here must match the before and after columns: loc, approach, heading, altitude.
TEST(Modes, FollowOneAnotherAsAPilotExpects) {
  const std::uint32_t modes[] = {105, 112, 106, 108};
  for (const ModeCase& c : kModes) {
    host::SimVariables sim;
    sim.set_number(849, c.loc_deviation);
    sim.set_number(850, c.gs_deviation);
    for (int i = 0; i < 4; ++i) sim.set_number(modes[i], c.before[i]);
    // The event, when a row has one, is applied before the mode check, so the check sees the modes
    // the event left.
    if (c.event) host::apply_event(sim, host::resolve_event(c.event).event);
    // No previous altitude is passed, so this check cannot engage altitude mode by crossing; that
    // behaviour is tested separately below.
    host::update_modes(sim, std::nullopt);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sim.number(modes[i]), c.after[i]) << c.what << ": token " << modes[i];
  }
}

TEST(Modes, AltitudeModeEngagesWhereTheSelectedAltitudeIsReached) {
  // Each case gives the autopilot state, the altitude on the previous frame, the current altitude,
  // and whether altitude mode must engage.
  struct Case {
    double autopilot, previous, altitude;
    bool engages;
  };
  // The target is 5000. 4970 is 30 ft away and does not engage; 4985 is 15 ft away and does. Going
  // from 4900 to 5300 passes 5000 within one frame.
  const Case cases[] = {
      {1, 4900, 4970, false}, {1, 4970, 4985, true},  // within 20 ft
      {1, 4900, 5300, true},                          // crossed within one frame
      {0, 4900, 5000, false},                         // only with the autopilot
  };
  for (const Case& c : cases) {
    host::SimVariables sim;
    // Tokens 103, 109 and 74 take the autopilot state, the selected altitude of 5000, and the
    // current altitude.
    sim.set_number(103, c.autopilot);
    sim.set_number(109, 5000);
    sim.set_number(74, c.altitude);
    host::update_modes(sim, c.previous);
    EXPECT_EQ(sim.number(108), c.engages ? 1 : 0) << c.previous << " to " << c.altitude;
  }
}

// The speed and Mach selections are one target at the current altitude.
TEST(Modes, SpeedAndMachStepsKeepOneTarget) {
  // Altitude 35000 and speed 263 are set directly. Each step then converts the other selection at
  // that altitude.
  host::SimVariables sim;
  sim.set_number(74, 35000);
  sim.set_number(116, 263);
  host::apply_event(sim, host::resolve_event("speed_select_inc").event);
  // One speed step gives 264 kt, which at 35000 ft is about Mach 0.78.
  EXPECT_NEAR(sim.number(118), 0.78, 0.005) << "264 kt at FL350";
  host::apply_event(sim, host::resolve_event("mach_select_inc").event);
  // One Mach step gives 0.79, which converts back to about 268 kt. The speed selection moves with
  // the Mach selection.
  EXPECT_NEAR(sim.number(116), 268, 1) << "Mach 0.79 at FL350";
  const double speed = sim.number(116);
  host::apply_event(sim, host::resolve_event("mach_select_dec").event);
  host::apply_event(sim, host::resolve_event("mach_select_inc").event);
  // A Mach step down and then back up must return the speed to within 1e-5, so no rounding builds
  // up between the two selections.
  EXPECT_NEAR(sim.number(116), speed, 1e-5) << "a step down and up is back where it was";
  // Converting from airspeed to Mach and back at 10000 ft must return 250 kt to within 1e-9.
  EXPECT_NEAR(host::airspeed_for_mach(host::mach_for_airspeed(250, 10000), 10000), 250, 1e-9);
  EXPECT_NEAR(host::mach_for_airspeed(250, 10000), 0.452, 0.001);
}

}  // namespace
