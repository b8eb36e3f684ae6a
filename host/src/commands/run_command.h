// `panel run SCENARIO.json`: play a scenario, one JSON line per dump step.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace host::commands {

class RunCommand {
 public:
  // `draws` is false in the build without drawing, which skips the render
  // and record steps.
  RunCommand(CLI::App& app, std::string& modules, bool draws);
  bool chosen() const { return command_->parsed(); }
  // Whether the render and record steps are to be played (then the caller
  // registers them before run()).
  bool draws_pictures() const { return !no_drawing_; }
  void run();

 private:
  CLI::App* command_;
  std::string& modules_;
  std::string scenario_, panel_cfg_, out_dir_;
  std::vector<std::string> windows_;
  bool no_drawing_;
};

}  // namespace host::commands
