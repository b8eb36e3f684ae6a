// `panel inspect GAUGE`: a module's records, resources and the events each
// mouse area sends, as JSON.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace host::commands {

class InspectCommand {
 public:
  // `modules` is the shared --modules value, read when the command runs.
  InspectCommand(CLI::App& app, std::string& modules);
  bool chosen() const { return command_->parsed(); }
  void run();

 private:
  CLI::App* command_;
  std::string& modules_;
  std::string gauge_;
};

}  // namespace host::commands
