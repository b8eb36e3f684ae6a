/*
 * Reads a panel configuration, an INI-like text of [sections] holding key=value lines, and turns
 * one of its window sections into a PanelWindow. parse_panel_config first gathers every key line
 * under its lower-cased section name, remembering the order in which sections first appear. It
 * then picks the window and reads that window's background file, millimetre size and gauge
 * placements. read_panel_config only loads the file and hands its text over. Each rejected line
 * throws host::Error naming the file and the line; keys the code does not know are skipped.
 */
#include "host/panel_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "host/error.h"

namespace host {
namespace {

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

// A trailing separator yields a final empty part, which getline alone would drop: "a,b," gives
// "a", "b", "". Each part is trimmed, and an empty string gives no parts at all.
std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, by);) parts.push_back(trim(part));
  if (!s.empty() && s.back() == by) parts.emplace_back();
  return parts;
}

// from_chars also reads "nan" and "inf", which place nothing anywhere.
bool read_number(const std::string& text, double& out) {
  // The whole text must be consumed, so "12mm" fails instead of reading as 12; split has already
  // trimmed the spaces around each part.
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && std::isfinite(out);
}

struct Line {
  int number;
  std::string key, value;
};

}  // namespace

PanelWindow parse_panel_config(const std::string& text, const std::filesystem::path& folder,
                               const std::string& window, const std::string& file_name) {
  // Repeated headers whose names differ only in case share one entry, so their lines are merged in
  // file order.
  std::map<std::string, std::vector<Line>> sections;  // by lower-case name
  std::vector<std::string> order;                     // section names as written
  std::string current;
  std::istringstream in(text);
  int number = 0;
  auto where = [&](int n) { return file_name + " line " + std::to_string(n); };
  for (std::string raw; std::getline(in, raw);) {
    ++number;
    // Comments: ';' or '//' to the end of a line.
    std::string line = trim(raw.substr(0, std::min(raw.find("//"), raw.find(';'))));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']') throw Error(where(number) + ": section header without ']'");
      current = trim(line.substr(1, line.size() - 2));
      // Only the first spelling of a section goes into `order`, so later repeats neither move it
      // nor appear twice.
      if (!sections.count(lower(current))) order.push_back(current);
      sections[lower(current)];
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;  // not a key line: ignored like any unknown key
    // Key lines before any header land in the section named "", which no window lookup reads.
    sections[lower(current)].push_back({number, lower(trim(line.substr(0, eq))), trim(line.substr(eq + 1))});
  }

  // Window titles: [Window Titles] WindowNN=Title
  std::map<std::string, std::string> titles;
  for (const Line& l : sections["window titles"]) titles[l.key] = l.value;

  std::string chosen;
  // Candidates are taken in written order, and the first to match wins. With no name given, this
  // is the first window section. A given name matches the section name case-insensitively, or the
  // title from [Window Titles] exactly, case included.
  for (const std::string& name : order) {
    const std::string key = lower(name);
    if (!key.starts_with("window") || key == "window titles") continue;
    const std::string title = titles.count(key) ? titles[key] : "";
    if (window.empty() || lower(window) == key || (!title.empty() && title == window)) {
      chosen = name;
      break;
    }
  }
  if (chosen.empty())
    throw Error(file_name + (window.empty() ? ": no [WindowNN] section" : ": no window named '" + window + "'"));

  PanelWindow w;
  w.section = chosen;
  w.title = titles[lower(chosen)];
  for (const Line& l : sections[lower(chosen)]) {
    // A later file line replaces an earlier one; an empty value leaves the background as it was.
    if (l.key == "file" && !l.value.empty()) {
      w.background = folder / l.value;
    } else if (l.key == "size_mm") {
      // "size_mm=120, 80" gives {120, 80}. One number, three numbers, zero, a negative or "nan" is
      // rejected.
      const auto parts = split(l.value, ',');
      double a = 0, b = 0;
      if (parts.size() != 2 || !read_number(parts[0], a) || !read_number(parts[1], b) || a <= 0 || b <= 0)
        throw Error(where(l.number) + ": size_mm takes two positive numbers");
      w.size_mm = {a, b};
    } else if (l.key.starts_with("gauge")) {
      const auto parts = split(l.value, ',');
      // Only the first '!' splits the pair, so "Mod!G!x" gives module "Mod" and gauge "G!x".
      const auto bang = parts.empty() ? std::string::npos : parts[0].find('!');
      if (parts.size() < 4 || parts.size() > 5 || bang == std::string::npos)
        throw Error(where(l.number) + ": expected " + l.key + "=Module!Gauge, x, y, w[, h]");
      GaugePlacement g;
      g.module = trim(parts[0].substr(0, bang));
      g.gauge = trim(parts[0].substr(bang + 1));
      g.line = l.number;
      if (g.module.empty() || g.gauge.empty()) throw Error(where(l.number) + ": module or gauge name missing");
      double h = 0;
      // "Mod!G, 10, 20, 100" gives x 10, y 20 and width 100. The height is read only when a fifth
      // part is present.
      if (!read_number(parts[1], g.x) || !read_number(parts[2], g.y) || !read_number(parts[3], g.width) ||
          (parts.size() == 5 && !read_number(parts[4], h)))
        throw Error(where(l.number) + ": x, y, w and h must be numbers");
      if (g.width <= 0 || (parts.size() == 5 && h <= 0)) throw Error(where(l.number) + ": gauge size must be positive");
      // Without a fifth part, the placement keeps GaugePlacement's default height.
      if (parts.size() == 5) g.height = h;
      w.gauges.push_back(g);
    }
  }
  return w;
}

PanelWindow read_panel_config(const std::filesystem::path& file, const std::string& window) {
  std::ifstream in(file);
  if (!in) throw Error("cannot read panel configuration " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  // The file's folder anchors relative background paths, and its bare name prefixes every error
  // message.
  return parse_panel_config(text.str(), file.parent_path(), window, file.filename().string());
}

}  // namespace host
