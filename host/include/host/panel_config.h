// The simulator's panel configuration file (panel.cfg): a [WindowNN] section
// names a background picture and places gauges with lines
//   gaugeNN=Module!Gauge, x, y, w[, h]
// Keys the host does not use are ignored, as the simulator ignores keys it
// does not know.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct GaugePlacement {
  std::string module;  // file name without extension
  std::string gauge;   // gauge name inside the module
  double x = 0, y = 0, width = 0;
  std::optional<double> height;  // absent: keep the gauge's own proportions
  int line = 0;                  // where it stands in the file, for messages
};

struct PanelWindow {
  std::string section;            // "Window00"
  std::string title;              // from [Window Titles], may be empty
  std::optional<std::filesystem::path> background;  // file= resolved against the file's folder
  std::optional<std::pair<double, double>> size_mm;  // size_mm=W,H
  std::vector<GaugePlacement> gauges;                // in file order
};

// Reads the window named `window` (its section name, e.g. "Window00", or
// its title), or the first window when empty. Throws host::Error naming the
// file and line of anything malformed.
PanelWindow read_panel_config(const std::filesystem::path& file, const std::string& window = {});
PanelWindow parse_panel_config(const std::string& text, const std::filesystem::path& folder,
                               const std::string& window = {}, const std::string& file_name = "panel.cfg");

}  // namespace host
