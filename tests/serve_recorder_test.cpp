// A recorded session replays with `panel run`'s engine to the same state
// as the actions done directly on a panel.
#include <gtest/gtest.h>

#include <sstream>

#include "core/json_report.h"
#include "core/presets.h"
#include "core/systems.h"
#include "core/token_values.h"
#include "scenario/scenario.h"
#include "serve/scenario_recorder.h"

namespace {

using host::serve::RecordedArea;
using host::serve::ScenarioRecorder;
using nlohmann::json;

// The state of a dump without its label and event log, which name the run.
json state_of(json dump) {
  // Erasing a key that is absent does nothing. The dump is taken by value, so the caller's json is
  // left as it was.
  for (const char* key : {"dump", "key_events", "sounds"}) dump.erase(key);
  return dump;
}

// The panel gets the preset and module that the recording's header names, so the direct run and
// the replay start alike.
TEST(ScenarioRecorder, ARecordedSessionReplaysToTheSameState) {
  host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  host::apply_preset(panel.sim(), host::find_preset("cruise"));
  host::connect_systems(panel);
  panel.load("Marrowick");
  ScenarioRecorder recorder;
  recorder.start({.panel = {"Marrowick"}, .preset = "cruise"});

  auto frame = [&](const std::vector<RecordedArea>& held = {}) {
    // An area given by name is clicked here as area 11. The replay resolves the name itself, so
    // the states match only if 11 is that knob half.
    for (const RecordedArea& h : held) panel.click_area(h.gauge, h.area.is_string() ? 11 : h.area.get<int>());
    panel.frame();
    // The recorder is told of each frame after the panel runs it, together with the areas held
    // during it.
    recorder.frame(held);
  };
  frame();
  frame();
  const json set = {{"altitude", 12000}};
  for (const auto& [k, v] : set.items()) host::set_token(panel.sim(), k, v);
  recorder.set(set);
  panel.click_area("Marrowick", 2);
  recorder.click({"Marrowick", 2});
  frame();
  for (int i = 0; i < 5; ++i) frame({{"Marrowick", "heading knob, right half"}});
  frame({{"Marrowick", 14}, {"Marrowick", "heading knob, right half"}});
  frame();
  const json scenario = recorder.finish();

  const auto& steps = scenario["steps"];
  // The two idle frames fold into one {"frames": 2} step. Steps 1 to 3 are the set, the click and
  // one frame, and the five frames held on one area fold into step 4 as a single hold.
  EXPECT_EQ(steps[0], json({{"frames", 2}}));
  EXPECT_EQ(steps[4], json::parse(R"({"hold": {"gauge": "Marrowick", "area": "heading knob, right half", "frames": 5}})"))
      << scenario.dump(1);

  std::ostringstream out;
  host::run_scenario(host::parse_scenario(scenario), GAUGE_MODULES_DIR, out);
  // The replay's output and the panel's own dump are compared with labels and event logs removed.
  EXPECT_EQ(state_of(json::parse(out.str())), state_of(json::parse(host::dump_json(panel, "direct").dump())));
}

TEST(ScenarioRecorder, NothingIsKeptWhileNotRecording) {
  ScenarioRecorder recorder;
  recorder.set({{"altitude", 1}});
  recorder.frame();
  EXPECT_FALSE(recorder.recording());
  recorder.start({});
  recorder.frame();
  // Calls made before start leave nothing. A recording with one frame gives a frames step followed
  // by the closing dump.
  EXPECT_EQ(recorder.finish()["steps"], json::parse(R"([{"frames": 1}, {"dump": "recorded"}])"));
}

}  // namespace
