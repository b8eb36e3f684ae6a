// Scenarios: a panel of gauges driven step by step from a JSON file.
//
// {"panel": [gauge names, loaded in this order],
//  "outside": {name: start value} (names owned by gauges outside this system),
//  "sound_module": true|false,
//  "steps": [{"set": {...}}, {"frames": N}, {"click": {...}}, {"write": {...}},
//            {"load": G}, {"unload": G}, {"dump": "label"}, ...]}
#pragma once

#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "host/panel.h"
#include "host/panel_config.h"

namespace host {

struct ScenarioContext {
  Panel& panel;
  std::ostream& out;
  const PanelWindow* window = nullptr;  // the panel configuration's window, when one is used
  std::vector<std::function<void()>> at_end;  // run once all steps have run (finishing files)
};

using StepAction = std::function<void(ScenarioContext&)>;

struct Step {
  template <class Action>
  Step(Action action, long frame_count = 0) : run(std::move(action)), frames(frame_count) {}
  StepAction run;
  long frames = 0;  // frames the step runs, for progress
};

// Reads a step's argument; `where` names the step for messages ("step 3").
using StepParser = std::function<Step(const nlohmann::json& argument, const std::string& where)>;

// Other parts of the host (drawing, recording) add their own steps.
void add_scenario_step(const std::string& key, StepParser parser);

struct Scenario {
  std::vector<std::string> panel;
  std::vector<std::pair<std::string, std::int32_t>> outside;
  bool sound_module = true;
  std::vector<Step> steps;
  long total_frames() const;
};

// Checks the whole scenario before anything runs; throws host::Error.
Scenario parse_scenario(const nlohmann::json& document);
Scenario read_scenario_file(const std::string& path);

// Runs the scenario. With a panel window, its gauges are loaded first (in
// file order) and drawing steps draw the window.
void run_scenario(const Scenario& scenario, const std::filesystem::path& modules_dir, std::ostream& out,
                  const PanelWindow* window = nullptr);

// Loads the window's gauges (each module once, in file order) and checks
// that each line names the gauge its module holds.
void load_window_gauges(Panel& panel, const PanelWindow& window);

// Reads one token value in the form the token takes (number, BCD integer,
// text); throws host::Error naming the token and the expected form.
void set_token(SimVariables& sim, const std::string& token, const nlohmann::json& value);

}  // namespace host
