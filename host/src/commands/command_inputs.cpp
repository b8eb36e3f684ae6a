/*
 * Helpers the subcommands share: finding the gauges folder, reading the chosen panel windows, and
 * marking input files so that no output replaces them.
 */
#include "commands/command_inputs.h"

#include "files/error.h"
#include "files/input_files.h"

namespace host::commands {

std::filesystem::path default_modules_dir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, this falls back to a relative "gauges". Otherwise /opt/p/bin/host
  // gives /opt/p/gauges.
  return ec ? std::filesystem::path("gauges") : exe.parent_path().parent_path() / "gauges";
}

std::vector<PanelWindow> panel_windows(const std::string& panel_cfg, const std::vector<std::string>& names) {
  if (panel_cfg.empty()) {
    // Naming a window without a configuration file is an error, not a request ignored.
    if (!names.empty()) throw Error("--window names a window of --panel-cfg FILE");
    return {};
  }
  return read_panel_windows(panel_cfg, names);
}

void protect_window_inputs(OutputFolder& output, const std::string& panel_cfg, const std::vector<PanelWindow>& windows) {
  if (!panel_cfg.empty()) output.protect(panel_cfg);
  // The background is protected under the path find_ignoring_case returns for it.
  for (const PanelWindow& w : windows)
    if (w.background) output.protect(find_ignoring_case(*w.background));
}

}  // namespace host::commands
