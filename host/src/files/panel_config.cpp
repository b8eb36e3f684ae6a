/*
 * Parses a panel configuration, an INI-style text of [section] headers and key=value lines, into
 * one PanelWindow per chosen window section. The first pass files every line under its section's
 * lower-case name and keeps section order as first written. The second gives each chosen
 * [WindowNN] or [VCockpitNN] section a WindowReader, which takes the section's lines in order and
 * picks the background once all are read, since that choice needs size_mm from whichever line
 * gives it. The read_ functions add a size-limited file read and resolve pictures against the
 * file's folder.
 */
#include "files/panel_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

#include "files/error.h"
#include "files/input_files.h"

namespace host {
namespace {

// Strips the isspace set from both ends, which includes the CR of a CRLF line ending.
std::string trim(std::string s) {
  auto not_space = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
  s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
  return s;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// getline drops an empty last field, so it is added back: "1,2," splits into "1", "2" and "", and
// is then refused as three parts. An empty string gives no parts at all.
std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, by);) parts.push_back(trim(part));
  if (!s.empty() && s.back() == by) parts.emplace_back();
  return parts;
}

// from_chars also reads "nan" and "inf", which place nothing anywhere.
bool read_number(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  // The whole text must be the number. Parts are trimmed before they reach this point.
  return ec == std::errc() && p == end && std::isfinite(out);
}

// "prefix" followed by one or more digits and nothing else.
bool numbered(const std::string& key, const std::string& prefix) {
  // The prefix alone does not match: "window" is not a window section, but "window01" is.
  return key.size() > prefix.size() && key.starts_with(prefix) &&
         std::all_of(key.begin() + prefix.size(), key.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool is_window_section(const std::string& key) { return numbered(key, "window") || numbered(key, "vcockpit"); }

struct Line {
  int number;
  std::string key, value;
};

// Fills one PanelWindow from its section's lines: read takes each line in file order, and
// choose_background runs once after all of them. It holds a reference to the window, so the window
// must outlive it.
class WindowReader {
 public:
  WindowReader(PanelWindow& w, std::string file_name, const std::filesystem::path& folder)
      : w_(w), file_name_(std::move(file_name)), folder_(folder) {}

  void read(const Line& l) {
    // file= is kept with width 0. file_NNNN= is kept with the width taken from its digits, so
    // file_1024 gives 1024. An empty value names no picture and is dropped.
    if (l.key == "file" || numbered(l.key, "file_")) {
      long width = 0;
      if (l.key != "file") {
        // Skips the five characters of "file_".
        const char* digits = l.key.data() + 5;
        auto [end, ec] = std::from_chars(digits, l.key.data() + l.key.size(), width);
        // file_0 is refused, because width 0 marks file=.
        if (ec != std::errc() || width <= 0) throw Error(where(l) + ": " + l.key + " names no picture width");
      }
      if (!l.value.empty()) pictures_.emplace_back(width, l.value);
    } else if (l.key == "size_mm") {
      w_.size_mm = size_pair(l, "size_mm");
    } else if (l.key == "pixel_size") {
      w_.pixel_size = size_pair(l, "pixel_size");
    } else if (l.key == "background_color") {
      w_.background_color = colour(l);
    } else if (numbered(l.key, "gauge")) {
      // Each gaugeNN line adds a placement in file order. Other keys are ignored, and a repeated
      // size or colour key keeps its last value.
      w_.gauges.push_back(placement(l));
    }
  }

  // The picture made for the width nearest above the window's (size_mm),
  // else the widest; file= when there is no file_NNNN=.
  void choose_background() {
    std::vector<std::pair<long, std::string>> sized;
    std::optional<std::string> chosen;  // file=, the last one given
    for (const auto& [width, file] : pictures_) {
      if (width == 0)
        chosen = file;
      else
        sized.emplace_back(width, file);
    }
    if (!sized.empty()) {
      // The sort is stable, so equal widths keep their file order. The first of them wins the
      // search below, and the last of the widest is the default.
      std::stable_sort(sized.begin(), sized.end(), [](auto& a, auto& b) { return a.first < b.first; });
      chosen = sized.back().second;
      if (w_.size_mm)
        for (const auto& [width, file] : sized)
          if (width >= w_.size_mm->first) {
            chosen = file;
            break;
          }
    }
    if (!chosen) return;
    std::string relative = *chosen;
    // Backslash separators become '/', so the path resolves on this system. An absolute name
    // replaces folder_, as operator/ does.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    w_.background = folder_ / relative;
  }

 private:
  std::string where(const Line& l) const { return file_name_ + " line " + std::to_string(l.number); }

  // Two positive numbers no larger than the largest picture.
  std::pair<double, double> size_pair(const Line& l, const std::string& key) {
    const auto parts = split(l.value, ',');
    double a = 0, b = 0;
    // Zero and negative numbers are refused here; check_picture_size then caps each side and their
    // product.
    if (parts.size() != 2 || !read_number(parts[0], a) || !read_number(parts[1], b) || a <= 0 || b <= 0)
      throw Error(where(l) + ": " + key + " takes two positive numbers");
    check_picture_size(a, b, where(l) + ": " + key);
    return {a, b};
  }

  std::array<int, 3> colour(const Line& l) {
    const auto parts = split(l.value, ',');
    std::array<int, 3> rgb{};
    bool ok = parts.size() == 3;
    for (std::size_t i = 0; ok && i < 3; ++i) {
      const char* end = parts[i].data() + parts[i].size();
      auto [p, ec] = std::from_chars(parts[i].data(), end, rgb[i]);
      // Each part must be a whole integer from 0 to 255, with nothing after it.
      ok = ec == std::errc() && p == end && rgb[i] >= 0 && rgb[i] <= 255;
    }
    if (!ok) throw Error(where(l) + ": background_color takes three numbers from 0 to 255 (red, green, blue)");
    return rgb;
  }

  GaugePlacement placement(const Line& l) {
    const auto parts = split(l.value, ',');
    const auto bang = parts.empty() ? std::string::npos : parts[0].find('!');
    // "M!G, 10, 20" is the shortest accepted form; a width, and then a height, may follow.
    if (parts.size() < 3 || parts.size() > 5 || bang == std::string::npos)
      throw Error(where(l) + ": expected " + l.key + "=Module!Gauge, x, y[, w[, h]]");
    GaugePlacement g;
    // Only the first '!' splits. The module and gauge names are trimmed, so spaces around '!' do
    // not count.
    g.module = trim(parts[0].substr(0, bang));
    g.gauge = trim(parts[0].substr(bang + 1));
    g.line = l.number;
    if (g.module.empty() || g.gauge.empty()) throw Error(where(l) + ": module or gauge name missing");
    double numbers[4] = {};
    for (std::size_t i = 1; i < parts.size(); ++i)
      if (!read_number(parts[i], numbers[i - 1])) throw Error(where(l) + ": x, y, w and h must be numbers");
    // Checked before any of them turns into a pixel count.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      // i indexes numbers: 0 and 1 are x and y, which may be negative; 2 and 3 are width and
      // height.
      if (i >= 2 && numbers[i] <= 0) throw Error(where(l) + ": gauge size must be positive");
      if (std::abs(numbers[i]) > kMaxPictureSide)
        throw Error(where(l) + ": x, y, w and h must lie within " + std::to_string(kMaxPictureSide) +
                    " (the largest picture's side)");
    }
    g.x = numbers[0];
    g.y = numbers[1];
    // Width and height are set only when given, so an absent one keeps GaugePlacement's default.
    if (parts.size() >= 4) g.width = numbers[2];
    if (parts.size() == 5) g.height = numbers[3];
    return g;
  }

  PanelWindow& w_;
  std::string file_name_;
  std::filesystem::path folder_;
  std::vector<std::pair<long, std::string>> pictures_;  // width (0 for file=), file
};

}  // namespace

// Lower-cases byte by byte. The size check skips building the copies when the lengths differ.
bool same_name(const std::string& a, const std::string& b) { return a.size() == b.size() && lower(a) == lower(b); }

const PanelWindow* find_window(std::span<const PanelWindow> windows, const std::string& name) {
  for (const PanelWindow& w : windows)
    if (same_name(w.section, name) || (!w.title.empty() && w.title == name)) return &w;
  return nullptr;
}

// Section names of the windows that place any gauge of `module`, in window order, each window
// once.
std::vector<std::string> windows_placing(std::span<const PanelWindow> windows, const std::string& module) {
  std::vector<std::string> sections;
  for (const PanelWindow& w : windows)
    if (std::any_of(w.gauges.begin(), w.gauges.end(), [&](const GaugePlacement& g) { return same_name(g.module, module); }))
      sections.push_back(w.section);
  return sections;
}

std::vector<PanelWindow> parse_panel_windows(const std::string& text, const std::filesystem::path& folder,
                                             const std::vector<std::string>& windows, const std::string& file_name) {
  std::map<std::string, std::vector<Line>> sections;  // by lower-case name
  std::vector<std::string> order;                     // section names as written
  std::string current;
  // A byte-order mark from editors that write UTF-8 with one.
  std::istringstream in(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text);
  int number = 0;
  auto where = [&](int n) { return file_name + " line " + std::to_string(n); };
  for (std::string raw; std::getline(in, raw);) {
    ++number;
    // Comments: ';' or '//' to the end of a line; CR of CRLF ends is space.
    std::string line = trim(raw.substr(0, std::min(raw.find("//"), raw.find(';'))));
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.back() != ']') throw Error(where(number) + ": section header without ']'");
      current = trim(line.substr(1, line.size() - 2));
      // The first spelling of a section name is kept for order and output. A header seen again
      // adds its lines to the same section.
      if (!sections.count(lower(current))) order.push_back(current);
      // Creates the section even when it has no keys, so an empty [Window01] can still be chosen.
      sections[lower(current)];
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;  // not a key line: ignored like any unknown key
    // Keys are lower-cased and values kept as written. Lines before any header fall under the
    // section named "".
    sections[lower(current)].push_back({number, lower(trim(line.substr(0, eq))), trim(line.substr(eq + 1))});
  }

  // Window titles: [Window Titles] WindowNN=Title
  std::map<std::string, std::string> titles;
  // Keyed by lower-case key, like the sections, so the lookups by lower(section) below find them.
  // A repeated key keeps its last title.
  for (const Line& l : sections["window titles"]) titles[l.key] = l.value;

  // Every window in file order, or those named (by section or title).
  std::vector<std::string> chosen;
  for (const std::string& name : order)
    if (is_window_section(lower(name)) && windows.empty()) chosen.push_back(name);
  for (const std::string& wanted : windows) {
    const auto named = std::find_if(order.begin(), order.end(), [&](const std::string& name) {
      const std::string key = lower(name);
      const std::string title = titles.count(key) ? titles[key] : "";
      // A name matches a section name without regard to case, or a title exactly; the first such
      // section in file order is taken.
      return is_window_section(key) && (lower(wanted) == key || (!title.empty() && title == wanted));
    });
    if (named == order.end()) throw Error(file_name + ": no window named '" + wanted + "'");
    // Asking for the same window twice, by section name and by title, yields it once.
    if (std::find(chosen.begin(), chosen.end(), *named) == chosen.end()) chosen.push_back(*named);
  }
  // Reached only when no names were given and the file has no window section; a name that matched
  // nothing has already thrown above.
  if (chosen.empty()) throw Error(file_name + ": no [WindowNN] or [VCockpitNN] section");

  std::vector<PanelWindow> out;
  for (const std::string& section : chosen) {
    // A new reader is made in each pass, so its reference to this element is used up before the
    // next emplace_back can move it.
    PanelWindow& w = out.emplace_back();
    w.section = section;
    // Empty when the section has no title.
    w.title = titles[lower(section)];
    w.virtual_cockpit = lower(section).starts_with("vcockpit");
    WindowReader reader(w, file_name, folder);
    for (const Line& l : sections[lower(section)]) reader.read(l);
    reader.choose_background();
  }
  return out;
}

PanelWindow parse_panel_config(const std::string& text, const std::filesystem::path& folder,
                               const std::string& window, const std::string& file_name) {
  const auto names = window.empty() ? std::vector<std::string>{} : std::vector<std::string>{window};
  // parse_panel_windows returns at least one window or throws, so front() always has one: the
  // named window, or else the first window section in the file.
  return parse_panel_windows(text, folder, names, file_name).front();
}

std::vector<PanelWindow> read_panel_windows(const std::filesystem::path& file, const std::vector<std::string>& windows) {
  // Relative picture names resolve against the file's folder.
  const std::string text = read_input_file(file, kMaxPanelConfigBytes, "panel configuration");
  return parse_panel_windows(text, file.parent_path(), windows, file.filename().string());
}

PanelWindow read_panel_config(const std::filesystem::path& file, const std::string& window) {
  const std::string text = read_input_file(file, kMaxPanelConfigBytes, "panel configuration");
  return parse_panel_config(text, file.parent_path(), window, file.filename().string());
}

}  // namespace host
