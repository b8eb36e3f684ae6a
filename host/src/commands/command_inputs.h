// What the subcommands share: the default modules folder and the windows of
// a panel configuration, with the files a run must never replace.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "files/panel_config.h"
#include "files/safe_output.h"

namespace host::commands {

// The gauges folder beside the installed program (bin/../gauges).
std::filesystem::path default_modules_dir();

// Every window of the panel configuration, or those named; none without one.
std::vector<PanelWindow> panel_windows(const std::string& panel_cfg, const std::vector<std::string>& names);

// Files a run reads, which none of its outputs may replace.
void protect_window_inputs(OutputFolder& output, const std::string& panel_cfg, const std::vector<PanelWindow>& windows);

}  // namespace host::commands
