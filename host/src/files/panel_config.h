// The simulator's panel configuration file (panel.cfg): a [WindowNN]
// section (a 2D panel window) or a [VCockpitNN] section (a texture of the
// virtual cockpit) names a background and places gauges with lines
//   gaugeNN=Module!Gauge, x, y[, w[, h]]
// Keys the host does not use are ignored, as the simulator ignores keys it
// does not know. Section, key, module and gauge names are matched without
// regard to case; a UTF-8 byte-order mark and CRLF line ends are read.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

struct GaugePlacement {
  std::string module;  // file name without extension
  std::string gauge;   // gauge name inside the module
  double x = 0, y = 0;
  std::optional<double> width;   // absent: the gauge's own size
  std::optional<double> height;  // absent: keep the gauge's own proportions
  int line = 0;                  // where it stands in the file, for messages
};

struct PanelWindow {
  std::string section;             // "Window00", "VCockpit01"
  std::string title;               // from [Window Titles], may be empty
  bool virtual_cockpit = false;    // a [VCockpitNN] texture
  // The picture chosen among file= and file_NNNN=, resolved against the
  // file's folder (backslashes read as folder separators).
  std::optional<std::filesystem::path> background;
  std::optional<std::array<int, 3>> background_color;  // background_color=r,g,b
  std::optional<std::pair<double, double>> size_mm;     // size_mm=W,H: the gauges' coordinate space
  std::optional<std::pair<double, double>> pixel_size;  // pixel_size=W,H: a texture's pixels
  std::vector<GaugePlacement> gauges;                   // in file order
};

// Reads every window of the file in file order, or those named in `windows`
// (a section name, e.g. "Window00" or "VCockpit01", or a title) in the order
// named. Throws host::Error naming the file and line of anything malformed,
// or a window name the file lacks.
std::vector<PanelWindow> read_panel_windows(const std::filesystem::path& file,
                                            const std::vector<std::string>& windows = {});
std::vector<PanelWindow> parse_panel_windows(const std::string& text, const std::filesystem::path& folder,
                                             const std::vector<std::string>& windows = {},
                                             const std::string& file_name = "panel.cfg");

// One window: the one named `window`, or the first when empty.
PanelWindow read_panel_config(const std::filesystem::path& file, const std::string& window = {});
PanelWindow parse_panel_config(const std::string& text, const std::filesystem::path& folder,
                               const std::string& window = {}, const std::string& file_name = "panel.cfg");

// Module and gauge names in a panel configuration match without regard to case.
bool same_name(const std::string& a, const std::string& b);

// The window named `name` (its section, without regard to case, or its
// title), or null.
const PanelWindow* find_window(std::span<const PanelWindow> windows, const std::string& name);
// The sections of the windows that place the gauge `module`, in order.
std::vector<std::string> windows_placing(std::span<const PanelWindow> windows, const std::string& module);

}  // namespace host
