// `panel render`: draw one gauge, or the windows of a panel configuration,
// to PNG files.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace host::commands {

class RenderCommand {
 public:
  RenderCommand(CLI::App& app, std::string& modules);
  bool chosen() const { return command_->parsed(); }
  void run();

 private:
  CLI::App* command_;
  std::string& modules_;
  std::string gauge_, panel_cfg_, preset_, output_;
  std::vector<std::string> windows_, settings_;
  int frames_ = 1;
  double scale_ = 1.0;
  bool night_ = false, areas_ = false;
};

}  // namespace host::commands
