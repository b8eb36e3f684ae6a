// `panel vars`: the simulator variables and key events the gauges use.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace host::commands {

class VarsCommand {
 public:
  VarsCommand(CLI::App& app, std::string& modules);
  bool chosen() const { return command_->parsed(); }
  void run() const;

 private:
  CLI::App* command_;
  bool json_ = false;
};

}  // namespace host::commands
