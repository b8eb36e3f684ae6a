/*
 * Builds a replayable scenario as JSON. start resets it from the starting options. While
 * recording, set, write and click queue steps in pending_, and each frame moves those queued steps
 * into steps, then adds a frames or hold step for that frame. finish flushes what is still
 * pending, appends a dump step and hands over the scenario.
 */
#include "serve/scenario_recorder.h"

namespace host::serve {

using json = nlohmann::json;

void ScenarioRecorder::start(const RecordingStart& start) {
  // Replaces any earlier scenario. panel, outside and preset are written only when given; systems,
  // follow and an empty steps array are always present.
  scenario_ = json::object();
  if (!start.panel.empty()) scenario_["panel"] = start.panel;
  if (!start.outside.empty()) {
    json outside = json::object();
    for (const auto& [name, value] : start.outside) outside[name] = value;
    scenario_["outside"] = outside;
  }
  if (!start.preset.empty()) scenario_["preset"] = start.preset;
  scenario_["systems"] = start.systems;
  scenario_["follow"] = start.follow;
  scenario_["steps"] = json::array();
  pending_ = json::array();
  frames_ = 0;
  recording_ = true;
}

void ScenarioRecorder::add(json step) {
  // Steps that arrive while not recording are dropped, so set, write and click before start or
  // after finish record nothing.
  if (recording_) pending_.push_back(std::move(step));
}

void ScenarioRecorder::set(const json& values) { add({{"set", values}}); }
void ScenarioRecorder::write(const json& values) { add({{"write", values}}); }
void ScenarioRecorder::click(const RecordedArea& a) { add({{"click", {{"gauge", a.gauge}, {"area", a.area}}}}); }

void ScenarioRecorder::frame(const std::vector<RecordedArea>& held) {
  if (!recording_) return;
  ++frames_;
  json& steps = scenario_["steps"];
  // quiet means no step came between the previous frame and this one, which is the only case in
  // which this frame may merge into the previous frames or hold step.
  const bool quiet = pending_.empty();
  for (json& step : pending_) steps.push_back(std::move(step));
  pending_ = json::array();
  if (held.empty()) {
    // Example: three idle frames in a row give one {"frames": 3} step. A click queued between them
    // breaks the run, and the next idle frame starts a new {"frames": 1}.
    if (quiet && !steps.empty() && steps.back().contains("frames"))
      steps.back()["frames"] = steps.back()["frames"].get<long>() + 1;
    else
      steps.push_back({{"frames", 1}});
    return;
  }
  // Every held area is clicked before the frame; the last one's hold runs it.
  for (std::size_t i = 0; i + 1 < held.size(); ++i) steps.push_back({{"click", {{"gauge", held[i].gauge}, {"area", held[i].area}}}});
  const RecordedArea& last = held.back();
  // A hold is extended only when exactly one area is held, it matches the last hold's gauge and
  // area, and nothing was queued. With two held areas, every frame adds a click for the first and
  // a new hold for the second.
  if (quiet && held.size() == 1 && !steps.empty() && steps.back().contains("hold") &&
      steps.back()["hold"]["gauge"] == last.gauge && steps.back()["hold"]["area"] == last.area) {
    json& hold = steps.back()["hold"];
    hold["frames"] = hold["frames"].get<long>() + 1;
    return;
  }
  steps.push_back({{"hold", {{"gauge", last.gauge}, {"area", last.area}, {"frames", 1}}}});
}

json ScenarioRecorder::finish() {
  json& steps = scenario_["steps"];
  for (json& step : pending_) steps.push_back(std::move(step));
  pending_ = json::array();
  steps.push_back({{"dump", "recorded"}});
  // Recording stops before the scenario is moved out, so later set, write, click and frame calls
  // are ignored until the next start.
  recording_ = false;
  return std::move(scenario_);
}

}  // namespace host::serve
