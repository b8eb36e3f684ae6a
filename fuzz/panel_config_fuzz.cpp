// The panel configuration reader on arbitrary text: it gives a window whose
// placements are usable (names present, positive sizes) or fails with a
// one-line host::Error naming the file and line.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/error.h"
#include "files/input_files.h"
#include "files/panel_config.h"

namespace {

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "panel_config_fuzz finding: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the window asked for: the first one, a section
  // name, or a title written on the first line of the text.
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string window;
  switch (data[0] % 4) {
    case 1: window = "Window00"; break;
    case 2: window = "window01"; break;
    case 3: window = text.substr(0, text.find('\n')); break;
    default: break;
  }
  try {
    const host::PanelWindow w = host::parse_panel_config(text, "/nonexistent/panel", window, "panel.cfg");
    if (w.section.empty()) finding("window without a section name");
    for (const auto& g : w.gauges) {
      if (g.module.empty() || g.gauge.empty()) finding("placement without a module or gauge name");
      // Every number is checked before it can become a pixel count.
      const auto in_range = [](double v) { return std::isfinite(v) && std::abs(v) <= host::kMaxPictureSide; };
      if (g.width && (!(*g.width > 0) || !in_range(*g.width))) finding("placement width " + std::to_string(*g.width));
      if (g.height && (!(*g.height > 0) || !in_range(*g.height)))
        finding("placement height " + std::to_string(*g.height));
      if (!in_range(g.x) || !in_range(g.y)) finding("placement position out of range");
      if (g.line < 1) finding("placement without a line number");
    }
    if (w.size_mm && (!(w.size_mm->first > 0) || !(w.size_mm->second > 0) || !std::isfinite(w.size_mm->first) ||
                      !std::isfinite(w.size_mm->second)))
      finding("size_mm not positive and finite");
    for (const auto& size : {w.size_mm, w.pixel_size})
      if (size && (size->first > host::kMaxPictureSide || size->second > host::kMaxPictureSide))
        finding("a window larger than the largest picture");
  } catch (const host::Error& e) {
    if (std::string(e.what()).find('\n') != std::string::npos) finding("message of more than one line");
  } catch (const std::exception& e) {
    finding(std::string("exception: ") + e.what());
  }
  return 0;
}
