// The `panel serve` subcommand: its options and its run.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace host::serve {

class ServeCommand {
 public:
  // `modules` is the shared --modules value, read when the command runs.
  ServeCommand(CLI::App& app, std::string& modules);
  bool chosen() const { return command_->parsed(); }
  void run();

 private:
  CLI::App* command_;
  std::string& modules_;
  std::string panel_cfg_, host_ = "127.0.0.1", examples_, preset_;
  std::vector<std::string> gauges_, allowed_hosts_, windows_;
  int port_ = 8080;
  double rate_ = 18;
};

}  // namespace host::serve
