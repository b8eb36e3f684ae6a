// The workbench plays scenarios through the engine of `panel run`: each
// example prints the same dumps and ends in the same state; a scenario
// starts on a fresh panel (unless it continues), its plan is checked before
// anything changes, and a reset starts the panel afresh. Every window of a
// panel.cfg is served from one state.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/error.h"
#include "files/panel_config.h"
#include "scenario/scenario.h"
#include "serve/workbench.h"
#include "serve_status.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using host::serve::Clock;
using host::serve::json;
using host::serve::RequestError;
using host::serve::Workbench;
using host::serve::WorkbenchOptions;


// Parses the whole file as one JSON document, which both the options and the `panel run` side
// read.
json read_json(const fs::path& file) {
  std::ifstream in(file);
  return json::parse(in);
}

// The panel an example is for: the panel.cfg beside it, else its gauges.
WorkbenchOptions serving(const fs::path& example) {
  // The examples folder lets the workbench take a scenario by a "file" path relative to it, which
  // is how the main test asks for each example.
  WorkbenchOptions options{.modules_dir = GAUGE_MODULES_DIR, .examples_dir = fs::path(EXAMPLES_DIR)};
  // A panel.cfg beside the example wins over the example's own "panel" list, which is read only
  // when there is no such file.
  if (fs::exists(example.parent_path() / "panel.cfg"))
    options.panel_cfg = example.parent_path() / "panel.cfg";
  else
    options.gauges = read_json(example)["panel"].get<std::vector<std::string>>();
  return options;
}

// Each line of the text is parsed as its own JSON value, in order; an empty text gives an empty
// vector.
std::vector<json> json_lines(const std::string& text) {
  std::vector<json> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) out.push_back(json::parse(line));
  return out;
}

// What `panel run` of the file prints, with a dump after its last step.
std::vector<json> run_to_end(const fs::path& example, const WorkbenchOptions& options) {
  json document = read_json(example);
  // The extra dump named "end" puts the final state on the last printed line, which the caller
  // pops off and compares with the workbench's state.
  document["steps"].push_back({{"dump", "end"}});
  // Windows come from the panel.cfg only when the options name one; a gauge list alone runs with
  // no windows.
  const std::vector<host::PanelWindow> windows =
      options.panel_cfg ? host::read_panel_windows(*options.panel_cfg) : std::vector<host::PanelWindow>();
  std::ostringstream out;
  host::run_scenario(host::parse_scenario(document), GAUGE_MODULES_DIR, out, windows);
  return json_lines(out.str());
}

// Plays a scenario through the API, paused, frame batches at a time, to
// its end; returns the status.
json play_to_end(Workbench& wb, const json& request) {
  // Pausing at once means only the frames calls below advance the scenario, so no tick can run
  // frames of its own while the loop reads the status.
  wb.play_scenario(request);
  wb.control({{"playing", false}});
  json status = wb.control(json::object());
  // Each batch asks for 10000 frames, and paused frames stop at the scenario's end, so finished
  // usually turns true within one batch; the 100-batch cap stops a scenario that never ends from
  // hanging the test, and the caller then asserts finished.
  for (int batch = 0; batch < 100 && !status["scenario"]["finished"].get<bool>(); ++batch) {
    wb.frames({{"count", 10000}});
    status = wb.control(json::object());
  }
  return status;
}

// Every .json at any depth under the examples folder counts as a scenario; sorting fixes the order
// the examples run and report in.
std::vector<fs::path> example_scenarios() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(EXAMPLES_DIR))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(WorkbenchScenarios, EveryExampleDumpsAndEndsAsInPanelRun) {
  host::skip_drawing_steps();  // drawing aside, in both
  const auto examples = example_scenarios();
  // A wrong or empty examples folder would let the loop below pass without checking anything.
  ASSERT_GE(examples.size(), 20u);
  for (const fs::path& example : examples) {
    SCOPED_TRACE(example.string());
    const WorkbenchOptions options = serving(example);
    // The last line is the "end" dump added by run_to_end: it becomes ran, and the rest are the
    // example's own dumps that the stream must match.
    std::vector<json> dumps = run_to_end(example, options);
    const json ran = dumps.back();
    dumps.pop_back();
    Workbench wb(options);
    const json status = play_to_end(wb, {{"file", fs::relative(example, EXAMPLES_DIR).generic_string()}});
    // Its dumps, as the stream carries them (paused: no frame runs).
    const auto update = tick_message(wb, Clock::now());
    ASSERT_TRUE(update && update->contains("dumps"));
    EXPECT_EQ(json_lines((*update)["dumps"].get<std::string>()), dumps);
    ASSERT_TRUE(status["scenario"]["finished"].get<bool>()) << status.dump();
    EXPECT_EQ(status["scenario"]["error"], "");
    EXPECT_FALSE(status["playing"].get<bool>()) << "play pauses at its end";
    const json state = wb.state();
    EXPECT_EQ(state["frame"], ran["frame"]);
    EXPECT_EQ(state["named"], ran["named"]);
    // Comparing gauge by gauge names the one that differs; the size check after the loop catches
    // gauges the workbench has that `panel run` lacks.
    for (const auto& [gauge, entry] : ran["gauges"].items())
      EXPECT_EQ(state["gauges"][gauge], entry) << gauge << " differs";
    EXPECT_EQ(state["gauges"].size(), ran["gauges"].size());
  }
}

Workbench autopilot_panel() {
  // The tests below rely on Marrowick's areas 2 and 7, Caddervin's area 2, and set replies keyed
  // by number, where pitch is "78".
  return Workbench({.modules_dir = GAUGE_MODULES_DIR, .gauges = {"Marrowick", "Caddervin"}});
}

// Runs one frame on a paused workbench and returns the state.
json state_after_a_frame(Workbench& wb) {
  // Pausing first matters because frames is refused with 409 while the panel plays.
  wb.control({{"playing", false}});
  wb.frames({{"count", 1}});
  return wb.state();
}

TEST(WorkbenchScenarios, ResetStartsThePanelAfresh) {
  Workbench fresh = autopilot_panel();
  const json fresh_state = fresh.state();

  Workbench wb = autopilot_panel();
  // The gauges' own state (a selected speed, the signs) and the variables.
  wb.click({{"gauge", "Marrowick"}, {"area", 7}, {"repeat", 20}});
  wb.click({{"gauge", "Caddervin"}, {"area", 2}});
  wb.set({{"pitch", 8}});
  wb.write({{"ilsbtn", 1}});
  wb.control({{"playing", false}});
  wb.frames({{"count", 5}});
  // Without this precondition the comparison after the reset would prove nothing.
  ASSERT_NE(wb.state()["gauges"], fresh_state["gauges"]);

  const json status = wb.reset(json::object());
  EXPECT_EQ(status["frame"], 0);
  EXPECT_EQ(status["preset"], "");
  // The frame numbers differ by the one frame run here, so only gauges and named values are
  // compared with the fresh panel.
  const json state = state_after_a_frame(wb);
  EXPECT_EQ(state["gauges"], fresh_state["gauges"]);
  EXPECT_EQ(state["named"], fresh_state["named"]);
  EXPECT_EQ(wb.set({{"pitch", 0}})["78"], 0.0);
}

TEST(WorkbenchScenarios, ResetStopsAPlayingScenario) {
  Workbench wb = autopilot_panel();
  // A 100000-frame scenario is still running when the reset comes.
  wb.play_scenario({{"scenario", {{"steps", {{{"frames", 100000}}}}}}});
  const auto t0 = Clock::now();
  tick_message(wb, t0);
  tick_message(wb, t0 + 55ms);
  // Each of the two ticks, 55 ms apart, ran one scenario frame.
  ASSERT_EQ(wb.control(json::object())["scenario"]["frames_done"], 2);
  const json status = wb.reset(json::object());
  EXPECT_EQ(status["scenario"], nullptr);
  EXPECT_EQ(status["frame"], 0);
  // After the reset the frame is 0; one more tick gives frame 1, so playing goes on with the fresh
  // panel and no scenario.
  tick_message(wb, t0 + 110ms);
  EXPECT_EQ(wb.control(json::object())["frame"], 1) << "the workbench runs the fresh panel";
}

TEST(WorkbenchScenarios, ResetTakesAPresetAndRefusesAnUnknownOne) {
  Workbench wb = autopilot_panel();
  wb.set({{"pitch", 3}});
  // An unknown preset name is 404, while a preset that is not a string is 400.
  EXPECT_EQ(status_of([&] { wb.reset({{"preset", "warp_speed"}}); }), 404);
  EXPECT_EQ(status_of([&] { wb.reset({{"preset", 7}}); }), 400);
  EXPECT_EQ(wb.set(json::object({{"heading", 0}}))["78"], 3.0) << "a refused reset changes nothing";

  EXPECT_EQ(wb.reset({{"preset", "cruise"}})["preset"], "cruise");
  // The set reply under the cruise preset is the reference that the next resets are compared with.
  const json cruise = wb.set({{"heading", 0}});
  EXPECT_EQ(wb.reset(json::object())["preset"], "cruise") << "a reset keeps the latest preset";
  EXPECT_EQ(wb.set({{"heading", 0}}), cruise);
  // An empty preset clears the kept one, so the start values differ from cruise again.
  EXPECT_EQ(wb.reset({{"preset", ""}})["preset"], "");
  EXPECT_NE(wb.set({{"heading", 0}}), cruise);
}

TEST(WorkbenchScenarios, ServePresetIsTheStartState) {
  Workbench plain = autopilot_panel();
  Workbench cruising({.modules_dir = GAUGE_MODULES_DIR, .gauges = {"Marrowick"}, .preset = "cruise"});
  EXPECT_EQ(cruising.control(json::object())["preset"], "cruise");
  EXPECT_NE(cruising.set({{"heading", 0}}), plain.set({{"heading", 0}}));
  // A bad preset given at construction throws host::Error from the constructor, not a RequestError
  // with a status.
  EXPECT_THROW(Workbench({.modules_dir = GAUGE_MODULES_DIR, .gauges = {"Marrowick"}, .preset = "nope"}), host::Error);
}

// Refused before anything runs: nothing of the served panel changes.
TEST(WorkbenchScenarios, PlanIsCheckedBeforeAnythingChanges) {
  Workbench wb = autopilot_panel();
  wb.set({{"pitch", 4}});
  const json before = wb.state();
  // Each plan is refused with 409 both as a fresh start and with "continue"; the click after a
  // frames step shows the whole plan is checked before its first frame.
  const struct {
    const char* what;
    json scenario;
  } cases[] = {
      {"a gauge the panel lacks", {{"panel", {"Halvenor"}}, {"steps", json::array()}}},
      {"a click on a gauge the panel lacks (no panel list)",
       {{"steps", {{{"frames", 2}}, {{"click", {{"gauge", "Halvenor"}, {"area", 1}}}}}}}},
      {"an area name the gauge lacks",
       {{"steps", {{{"click", {{"gauge", "Marrowick"}, {"area", "no_such_knob"}}}}}}}},
      {"an area number past its list", {{"steps", {{{"click", {{"gauge", "Marrowick"}, {"area", 99}}}}}}}},
      {"a load step", {{"panel", {"Marrowick"}}, {"steps", {{{"load", "Caddervin"}}}}}},
      {"an unload step", {{"steps", {{{"unload", "Marrowick"}}}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status_of([&] { wb.play_scenario({{"scenario", c.scenario}}); }), 409) << c.what;
    EXPECT_EQ(status_of([&] { wb.play_scenario({{"scenario", c.scenario}, {"continue", true}}); }), 409) << c.what;
  }
  // After all twelve refusals the frame, gauges and named values are as before, no scenario is
  // kept, and the pitch of 4 still holds.
  const json after = wb.state();
  EXPECT_EQ(after["frame"], before["frame"]);
  EXPECT_EQ(after["gauges"], before["gauges"]);
  EXPECT_EQ(after["named"], before["named"]);
  EXPECT_EQ(wb.control(json::object())["scenario"], nullptr);
  EXPECT_EQ(wb.set({{"heading", 0}})["78"], 4.0);
}

TEST(WorkbenchScenarios, AreaNamesWorkInScenarioClicks) {
  Workbench wb = autopilot_panel();
  const json areas = wb.layout()["gauges"]["Marrowick"]["areas"];
  const std::string name = areas[1]["name"];  // area 2, the autopilot's button
  const json status =
      play_to_end(wb, {{"scenario", {{"steps", {{{"click", {{"gauge", "Marrowick"}, {"area", name}}}}, {{"frames", 1}}}}}}});
  EXPECT_EQ(status["scenario"]["error"], "");
  // The named click counts as one key event.
  EXPECT_EQ(status["key_events"], 1);
}

// A scenario starts as `panel run` starts it: its preset, its systems
// setting and only its own outside names; "continue" keeps the panel.
TEST(WorkbenchScenarios, FreshStartOrContinue) {
  Workbench wb = autopilot_panel();
  wb.set({{"pitch", 6}});
  const json fresh = {{"preset", "cruise"}, {"systems", false}, {"steps", {{{"frames", 3}}}}};
  json status = play_to_end(wb, {{"scenario", fresh}});
  EXPECT_EQ(status["frame"], 3);
  EXPECT_EQ(status["preset"], "") << "the panel's own start state is not the scenario's";
  const json values = wb.set({{"bank", 0}});
  // The cruise preset gives pitch -2.5 and heading 90, replacing the pitch of 6 set before the
  // fresh start.
  EXPECT_EQ(values["78"], -2.5) << "the preset's pitch, not the one set before";
  EXPECT_EQ(values["81"], 90.0) << "the preset's heading";
  EXPECT_EQ(status_of([&] { wb.write({{"ilsbtn", 1}}); }), 404) << "the scenario registers no outside names";

  // Its systems stand-in is off: continuing with it on is refused, as is
  // the reverse; a fresh start sets it.
  const json with_systems = {{"steps", {{{"frames", 1}}}}};
  EXPECT_EQ(status_of([&] { wb.play_scenario({{"scenario", with_systems}, {"continue", true}}); }), 409);

  wb.set({{"pitch", 2}});
  // The scenario's "outside" entry registers abr, so the write below is accepted where ilsbtn was
  // refused.
  const json more = {{"systems", false}, {"outside", {{"abr", 5}}}, {"steps", {{{"frames", 2}}}}};
  status = play_to_end(wb, {{"scenario", more}, {"continue", true}});
  // 3 frames from the first scenario plus 2 from this one.
  EXPECT_EQ(status["frame"], 5) << "continued from frame 3";
  EXPECT_EQ(wb.set({{"heading", 0}})["78"], 2.0) << "the pitch set before stays";
  EXPECT_EQ(wb.write({{"abr", 7}})["abr"], 7);
}

TEST(WorkbenchScenarios, PausedFramesStopAtTheScenarioEnd) {
  Workbench wb = autopilot_panel();
  wb.play_scenario({{"scenario", {{"steps", {{{"frames", 4}}}}}}});
  wb.control({{"playing", false}});
  // 100 frames are asked for but the 4-frame scenario stops them at frame 4.
  EXPECT_EQ(wb.frames({{"count", 100}})["frame"], 4);
  // Once the scenario has finished, a paused request runs all its frames: 4 + 2 = 6.
  EXPECT_EQ(wb.frames({{"count", 2}})["frame"], 6) << "after its end the panel runs on";
}

// The sample panel's eight windows in one panel: one altitude for all.
TEST(WorkbenchWindows, EveryWindowOfAPanelConfigurationFromOneState) {
  const fs::path cfg = fs::path(EXAMPLES_DIR) / "sample_panel" / "panel.cfg";
  Workbench wb({.modules_dir = GAUGE_MODULES_DIR, .panel_cfg = cfg});
  const json layout = wb.layout();
  ASSERT_EQ(layout["windows"].size(), 8u);
  EXPECT_EQ(layout["windows"][0]["section"], "Window00");
  EXPECT_EQ(layout["windows"][0]["title"], "Main Panel");
  EXPECT_EQ(layout["windows"][7]["section"], "VCockpit01");
  EXPECT_EQ(layout["window"]["section"], "Window00") << "the first window, as before";
  // Maps each gauge to the indices of its placements in the flat placement list, collected window
  // by window.
  std::map<std::string, std::vector<int>> placements_of;  // gauge -> picture numbers
  std::size_t placements = 0;
  for (const json& w : layout["windows"]) {
    EXPECT_GT(w["width"].get<int>(), 0);
    for (const json& p : w["placements"]) {
      placements_of[p["gauge"]].push_back(p["index"]);
      // A window's placement index points into the layout's flat list at an entry for the same
      // gauge.
      EXPECT_EQ(layout["placements"][p["index"].get<int>()]["gauge"], p["gauge"]);
      ++placements;
    }
  }
  // Together the window lists hold as many placements as the flat list.
  EXPECT_EQ(placements, layout["placements"].size());
  ASSERT_EQ(placements_of["Ilvarett"].size(), 2u) << "the display is in a window and a cockpit screen";
  // Background pictures are numbered by window, 0 to 7 here; 8 is past the list and a non-number
  // is not a picture, so both give null.
  EXPECT_NE(wb.background_at("/api/background/7.png"), nullptr);
  EXPECT_EQ(wb.background_at("/api/background/8.png"), nullptr);
  EXPECT_EQ(wb.background_at("/api/background/x.png"), nullptr);

  const auto t0 = Clock::now();
  // The first tick sends the starting status, so the update after setting the altitude holds only
  // what that change redrew.
  tick_message(wb, t0);
  wb.set({{"altitude", 12500}});
  const auto update = tick_message(wb, t0 + 55ms);
  ASSERT_TRUE(update && update->contains("pictures"));
  // The altitude tapes of Window00, Window06 and VCockpit01.
  for (const std::string gauge : {"Halvenor", "Ilvarett"})
    for (const int index : placements_of[gauge])
      EXPECT_TRUE((*update)["pictures"].contains(std::to_string(index))) << gauge << " at picture " << index;

  const json state = wb.state();
  // A gauge placed in several windows reports each window's section.
  EXPECT_EQ(state["gauges"]["Sellamoor"]["windows"], json({"Window03", "Window04"}));
  EXPECT_EQ(state["gauges"]["Ilvarett"]["windows"], json({"Window06", "VCockpit01"}));
}

TEST(WorkbenchWindows, WindowOptionNarrowsTheServedWindows) {
  const fs::path cfg = fs::path(EXAMPLES_DIR) / "sample_panel" / "panel.cfg";
  // "Glareshield" brings in the section Window01, and the served windows come in the order given,
  // not the file's.
  Workbench wb({.modules_dir = GAUGE_MODULES_DIR, .panel_cfg = cfg, .windows = {"Window03", "Glareshield"}});
  const json layout = wb.layout();
  ASSERT_EQ(layout["windows"].size(), 2u);
  EXPECT_EQ(layout["windows"][0]["section"], "Window03");
  EXPECT_EQ(layout["windows"][1]["section"], "Window01");
  // Only the gauges of the two chosen windows are served.
  EXPECT_EQ(wb.state()["gauges"].size(), 4u);  // Sellamoor, Orlenbay, Marrowick, Brimlow
}

}  // namespace
