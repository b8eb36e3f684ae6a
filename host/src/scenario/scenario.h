// Scenarios: a panel of gauges driven step by step from a JSON file.
//
// {"panel": [gauge names, loaded in this order],
//  "outside": {name: start value} (names owned by gauges outside this system),
//  "sound_module": true|false,
//  "preset": NAME (a start state, applied before anything else),
//  "systems": true|false (false: key events are only logged, not carried out),
//  "follow": true|false (true: the follower flies the autopilot's selections),
//  "steps": [{"set": {...}}, {"frames": N}, {"click": {...}}, {"hold": {...}}, {"write": {...}},
//            {"load": G}, {"unload": G}, {"dump": "label"}, ...]}
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/panel.h"
#include "core/token_values.h"
#include "files/panel_config.h"
#include "files/safe_output.h"

namespace host {

struct ScenarioContext {
  Panel& panel;
  std::ostream& out;
  std::span<const PanelWindow> windows;  // the panel configuration's windows, when one is used
  OutputFolder output = OutputFolder();  // where drawing steps write
  std::vector<std::function<void()>> at_end;  // run once all steps have run (finishing files)
};

// The run followed step by step before anything runs, so that a mistake
// that can be seen then (a gauge unloaded that is not loaded, an area the
// gauge does not have, an output that cannot be written) stops the run
// before any file is written.
struct ScenarioPlan {
  std::span<const PanelWindow> windows;
  const OutputFolder& output;
  std::vector<std::string> loaded;  // gauges loaded at this point of the run, in panel order
  // Child mouse areas of a gauge; nullopt when its module cannot be read
  // now (its load step reports that).
  std::function<std::optional<std::size_t>(const std::string&)> mouse_areas;
  std::string recording;  // the step recording every loaded gauge side by side, if one is
  // Why gauges cannot be loaded or unloaded in this run, when they cannot
  // (a host that keeps its gauges placed).
  std::string fixed_gauges;

  bool is_loaded(const std::string& gauge) const;
};

using StepAction = std::function<void(ScenarioContext&)>;
// Throws host::Error whose message names the step.
using StepCheck = std::function<void(ScenarioPlan&)>;

struct Step {
  template <class Action>
  Step(Action action, long frame_count = 0, StepCheck step_check = {})
      : run(std::move(action)), frames(frame_count), check(std::move(step_check)) {}
  StepAction run;
  long frames = 0;  // frames the step runs, for progress
  StepCheck check;  // optional
};

// Reads a step's argument; `where` names the step for messages ("step 3").
using StepParser = std::function<Step(const nlohmann::json& argument, const std::string& where)>;

// Other parts of the host (drawing, recording) add their own steps.
void add_scenario_step(const std::string& key, StepParser parser);

// Accepts the drawing steps ("render", "record") and runs nothing for them:
// runs without drawing (panel run --no-drawing, the Windows-module host).
void skip_drawing_steps();

struct Scenario {
  std::vector<std::string> panel;
  std::vector<std::pair<std::string, std::int32_t>> outside;
  bool sound_module = true;
  std::string preset;   // empty: every variable starts at 0
  bool systems = true;  // the systems stand-in carries out key events
  bool follow = false;  // the follower flies the autopilot's selections
  std::vector<Step> steps;
  long total_frames() const;
};

// Checks the whole scenario before anything runs; throws host::Error.
Scenario parse_scenario(const nlohmann::json& document);
Scenario read_scenario_file(const std::string& path);

// Runs the scenario on a panel of its own. With panel windows, their gauges
// are loaded first (in file order) and drawing steps draw the windows.
// Drawing steps write below `output`.
void run_scenario(const Scenario& scenario, const std::filesystem::path& modules_dir, std::ostream& out,
                  std::span<const PanelWindow> windows = {}, const OutputFolder& output = OutputFolder());

// The parts of a run, for a host that runs scenarios on panels it keeps
// (the workbench). A fresh panel (made with the scenario's sound_module)
// set up as a run starts: the preset, the systems stand-in, its outside
// names, the windows' gauges, then its own panel list.
void start_scenario(Panel& panel, const Scenario& scenario, std::span<const PanelWindow> windows);
// Follows the steps on a model of the panel before any of them runs;
// throws host::Error naming the step that cannot run.
// `fixed_gauges`: why a load or unload step cannot run here, if it cannot.
void check_scenario_plan(const Scenario& scenario, Panel& panel, std::span<const PanelWindow> windows,
                         const OutputFolder& output, const std::string& fixed_gauges = {});
// Runs the steps in order, telling `on_step` each step's number (from 1)
// before it runs; throws host::Error naming the step that failed.
void run_scenario_steps(const Scenario& scenario, ScenarioContext& context,
                        const std::function<void(std::size_t)>& on_step = {});

// Loads the window's gauges (each module once, in file order) and checks
// that each line names the gauge its module holds.
void load_window_gauges(Panel& panel, const PanelWindow& window);
// The same for every window: a gauge placed in several windows is loaded
// once and drawn in each.
void load_panel_gauges(Panel& panel, std::span<const PanelWindow> windows);

}  // namespace host
