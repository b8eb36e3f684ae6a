/*
 * Holds a panel.cfg as a list of lines, each with its own line end, so that edits touch only the
 * lines they change and bytes() gives back everything else unchanged. The constructor splits the
 * bytes, and section_lines finds a section's header and key lines the way the reader does;
 * placement_line picks a gauge line from them. change_placement, add_placement, remove_placement
 * and set_key then rewrite, insert or erase single lines. Each edit checks its input and builds
 * the new text before touching lines_, so one that throws leaves the text as it was.
 */
#include "files/panel_config_edit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "files/error.h"

namespace host {
namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && is_space(s[a])) ++a;
  while (b > a && is_space(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Where a comment starts: the first ';' or '//', or npos when there is neither, so callers clamp
// it to the text's size.
std::size_t comment_start(const std::string& text) { return std::min(text.find("//"), text.find(';')); }

// What the reader sees of a line: the text before any comment, trimmed.
std::string content(const std::string& text) { return trim(text.substr(0, std::min(comment_start(text), text.size()))); }

// Keys arrive lower-cased from section_lines; a gauge key is "gauge" followed by one or more
// digits, so "gauge07" counts while "gauge" alone and "gauge_a" do not.
bool is_gauge_key(const std::string& key) {
  return key.size() > 5 && key.starts_with("gauge") &&
         std::all_of(key.begin() + 5, key.end(), [](unsigned char c) { return std::isdigit(c); });
}

// One comma-separated part of a value: its spaces kept around the text.
struct Part {
  std::string before, text, after;
};

// Splits on every comma and keeps the spaces on each side of a part, so join_parts rebuilds the
// value byte for byte. Example: "A!B,  10 ,20" gives {"", "A!B", ""}, {"  ", "10", " "}, {"",
// "20", ""}. An empty value gives one empty part, never none.
std::vector<Part> split_parts(const std::string& value) {
  std::vector<Part> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = std::min(value.find(',', start), value.size());
    const std::string raw = value.substr(start, comma - start);
    std::size_t a = 0, b = raw.size();
    while (a < b && is_space(raw[a])) ++a;
    while (b > a && is_space(raw[b - 1])) --b;
    parts.push_back({raw.substr(0, a), raw.substr(a, b - a), raw.substr(b)});
    if (comma == value.size()) break;
    start = comma + 1;
  }
  return parts;
}

std::string join_parts(const std::vector<Part>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + parts[i].before + parts[i].text + parts[i].after;
  return out;
}

}  // namespace

// Each line keeps its own end, so a file mixing CRLF and LF is written back with the same mix.
PanelConfigText::PanelConfigText(const std::string& bytes) {
  std::string_view rest = bytes;
  if (rest.starts_with("\xEF\xBB\xBF")) {
    bom_ = rest.substr(0, 3);
    rest.remove_prefix(3);
  }
  std::size_t crlf = 0, lf = 0;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    Line line;
    // Only a last line without a break lands here; a file ending in "\n" leaves rest empty, so no
    // empty line follows it and bytes() adds none.
    if (nl == std::string_view::npos) {
      line.text = rest;
      rest = {};
    } else {
      line.text = rest.substr(0, nl);
      line.end = "\n";
      rest.remove_prefix(nl + 1);
      // A '\r' before the '\n' goes into the line end, so key and value parsing never sees it.
      if (line.text.ends_with('\r')) {
        line.text.pop_back();
        line.end = "\r\n";
        ++crlf;
      } else {
        ++lf;
      }
    }
    lines_.push_back(std::move(line));
  }
  // Added lines take the end most lines have; a tie, as in a file with no line break at all, keeps
  // "\n".
  if (crlf > lf) usual_end_ = "\r\n";
}

std::string PanelConfigText::bytes() const {
  std::string out = bom_;
  for (const Line& l : lines_) out += l.text + l.end;
  return out;
}

std::string PanelConfigText::number_text(double value) {
  if (!std::isfinite(value)) throw Error("a position or size must be a finite number");
  // -0.0 compares equal to 0 and so is also written "0".
  if (value == 0) return "0";  // not "-0"
  char buf[64];
  // Without a format, to_chars writes the shortest text that reads back to the same double, e.g.
  // 12.5 as "12.5" and 100 as "100".
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, end);
}

std::vector<PanelConfigText::KeyLine> PanelConfigText::section_lines(const std::string& section) const {
  const std::string wanted = lower(section);
  std::vector<KeyLine> out;
  std::string current;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string c = content(lines_[i].text);
    if (c.empty()) continue;
    // A header without its closing ']' names no section, so the keys under it belong to none until
    // the next header.
    if (c.front() == '[') {
      current = c.back() == ']' ? lower(trim(c.substr(1, c.size() - 2))) : std::string();
      // Every header of the section is listed, so a section written twice yields both headers and
      // the keys after each, in file order, and a section with no keys still gives a non-empty
      // list.
      if (current == wanted) out.push_back({i, {}});
      continue;
    }
    const auto eq = c.find('=');
    // Only lines with '=' in their content are key lines; other text inside the section is passed
    // over.
    if (current == wanted && eq != std::string::npos) out.push_back({i, lower(trim(c.substr(0, eq)))});
  }
  if (out.empty()) throw Error("panel.cfg has no section [" + section + "]");
  return out;
}

// Example: "gauge00= A!B, 1, 2 ; x" gives the span of "A!B, 1, 2", leaving the spaces and the
// comment outside it.
std::pair<std::size_t, std::size_t> PanelConfigText::value_span(const std::string& text) const {
  const std::size_t end_of_content = std::min(comment_start(text), text.size());
  // Callers pass only key lines, whose first '=' lies before any comment, so find does not return
  // npos here.
  std::size_t start = text.find('=') + 1;
  while (start < end_of_content && is_space(text[start])) ++start;
  std::size_t end = end_of_content;
  while (end > start && is_space(text[end - 1])) --end;
  return {start, end};
}

std::size_t PanelConfigText::placement_line(const std::string& section, int placement) const {
  int n = 0;
  // n counts gauge lines only, so other keys between them do not shift placement numbers; a
  // negative placement never matches and ends in the error, which reports how many there are.
  for (const KeyLine& k : section_lines(section))
    if (is_gauge_key(k.key) && n++ == placement) return k.line;
  throw Error("[" + section + "] has no placement " + std::to_string(placement) + " (it has " + std::to_string(n) +
              ", numbered from 0)");
}

void PanelConfigText::change_placement(const std::string& section, int placement, const PlacementChange& change) {
  Line& line = lines_[placement_line(section, placement)];
  const auto [start, end] = value_span(line.text);
  std::vector<Part> parts = split_parts(line.text.substr(start, end - start));
  // Entry i of wanted is part i+1 of the value, since part 0 is Module!Gauge.
  const std::optional<double> wanted[] = {change.x, change.y, change.width, change.height};
  for (std::size_t i = 0; i < 4; ++i) {
    if (!wanted[i]) continue;
    // A missing field is appended only when the one before it exists, and fields are filled in
    // order, so width and height together extend "A!B, 1, 2" to "A!B, 1, 2, 30, 40" while a height
    // alone there throws. The new part copies the spacing before x, or takes one space.
    if (parts.size() < i + 2) {  // parts[0] is Module!Gauge
      if (parts.size() < i + 1) throw Error("a gauge line without its width takes a height only with a width");
      parts.push_back({parts.size() > 1 ? parts[1].before : std::string(" "), {}, {}});
    }
    parts[i + 1].text = number_text(*wanted[i]);
  }
  // Only the value span is replaced; the key, the spaces around it and any trailing comment stay
  // as they were.
  line.text = line.text.substr(0, start) + join_parts(parts) + line.text.substr(end);
}

void PanelConfigText::insert_after(std::size_t line, const std::string& text) {
  Line added{text, usual_end_};
  if (lines_[line].end.empty()) {  // the file's last line had no end: it still has none after the new one
    lines_[line].end = usual_end_;
    added.end.clear();
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(line) + 1, std::move(added));
}

int PanelConfigText::add_placement(const std::string& section, const std::string& module_and_gauge,
                                   const PlacementChange& at) {
  // These characters would split the value or start a comment, so the reader would see another
  // name than the one given.
  if (module_and_gauge.find('!') == std::string::npos || module_and_gauge.find_first_of(",;=\r\n") != std::string::npos ||
      module_and_gauge.find("//") != std::string::npos)
    throw Error("a placement names Module!Gauge without ',', ';', '=' or '//'");
  if (!at.x || !at.y || (at.height && !at.width)) throw Error("a new placement takes x and y (and a width with a height)");
  const std::vector<KeyLine> lines = section_lines(section);
  // With no gauge line in the section the new line goes after its last key line, or after its
  // header when it has no keys.
  std::size_t after = lines.back().line;  // the section's last key line (or its header)
  long next = 0;
  int count = 0;
  std::string prefix = "gauge", separator = ", ";
  for (const KeyLine& k : lines) {
    if (!is_gauge_key(k.key)) continue;
    ++count;
    after = k.line;
    // The new number is one past the highest, not the count: with gauge00 and gauge03 the new line
    // is gauge04.
    next = std::max(next, std::strtol(k.key.c_str() + 5, nullptr, 10) + 1);
    // The last gauge line's spelling sets the new key's case and whether a space follows its
    // commas.
    const std::string& text = lines_[k.line].text;
    const std::size_t key_start = text.find_first_not_of(" \t");
    prefix = text.substr(key_start, 5);  // its case
    const std::size_t comma = text.find(',');
    separator = comma + 1 < text.size() && text[comma + 1] == ' ' ? ", " : ",";
  }
  char number[24];
  // Padded to two digits: 4 becomes "04", 12 stays "12", 100 stays "100".
  std::snprintf(number, sizeof number, "%02ld", next);
  std::string text = prefix + number + "=" + module_and_gauge;
  // A height comes only with a width, checked above, so no field is skipped.
  for (const auto& v : {at.x, at.y, at.width, at.height})
    if (v) text += separator + number_text(*v);
  insert_after(after, text);
  // The new line follows every gauge line of the section, so the count of earlier gauge lines is
  // its placement number.
  return count;
}

void PanelConfigText::remove_placement(const std::string& section, int placement) {
  const std::size_t line = placement_line(section, placement);
  const bool was_last_without_end = lines_[line].end.empty();
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line));
  // When the erased line was the file's last and had no end, the line now last loses its end too,
  // so the file still ends without a line break.
  if (was_last_without_end && line > 0 && line == lines_.size()) lines_[line - 1].end.clear();
}

void PanelConfigText::set_key(const std::string& section, const std::string& key, const std::string& value) {
  // The value is written as given, so text that would start a comment or a new line is refused.
  if (value.find_first_of(";\r\n") != std::string::npos || value.find("//") != std::string::npos)
    throw Error(key + ": a value without ';', '//' or a line break");
  const std::vector<KeyLine> lines = section_lines(section);
  const std::string wanted = lower(key);
  const auto last = std::find_if(lines.rbegin(), lines.rend(), [&](const KeyLine& k) { return k.key == wanted; });
  if (last == lines.rend()) {
    // The key is written as the caller spells it, after the section's last header or key line.
    insert_after(lines.back().line, key + "=" + value);
    return;
  }
  Line& line = lines_[last->line];
  const auto [start, end] = value_span(line.text);
  // The key, the spaces around the value and a trailing comment are kept.
  line.text = line.text.substr(0, start) + value + line.text.substr(end);
}

}  // namespace host
