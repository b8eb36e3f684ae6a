/*
 * Adds the `run` subcommand, which plays a scenario JSON file and prints its dump steps to
 * standard output. run() reads the scenario and the chosen panel windows, registers the scenario
 * file and window inputs with the output folder, and then hands everything to run_scenario.
 */
#include "commands/run_command.h"

#include <iostream>

#include "commands/command_inputs.h"
#include "files/safe_output.h"
#include "scenario/scenario.h"

namespace host::commands {

// no_drawing_ starts true when the build cannot draw, and the --no-drawing flag can only set it.
// This means drawing can be turned off but never turned on here.
RunCommand::RunCommand(CLI::App& app, std::string& modules, bool draws)
    : command_(app.add_subcommand("run", "Run a scenario; print one JSON line per dump step")),
      modules_(modules),
      no_drawing_(!draws) {
  command_->add_option("SCENARIO", scenario_, "Scenario JSON file")->required();
  command_->add_option("--modules", modules_, "Directory of gauge modules");
  command_->add_option("--panel-cfg", panel_cfg_, "Panel configuration whose windows' gauges are loaded and drawn");
  command_->add_option("--window", windows_, "Only this window of the panel configuration (section or title; repeatable)");
  command_->add_option("--out", out_dir_, "Folder that render and record steps write into (default: the working folder)");
  command_->add_flag("--no-drawing", no_drawing_, "Skip the render and record steps");
}

void RunCommand::run() {
  // Called before the scenario file is read, so the skip is in place before any step is played.
  if (no_drawing_) skip_drawing_steps();
  const Scenario scenario = read_scenario_file(scenario_);
  const auto windows = panel_windows(panel_cfg_, windows_);
  OutputFolder output(out_dir_);
  // Registered before any step can write into the folder.
  output.protect(scenario_);
  protect_window_inputs(output, panel_cfg_, windows);
  run_scenario(scenario, modules_, std::cout, windows, output);
}

}  // namespace host::commands
