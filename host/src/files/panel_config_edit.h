// Edits to a panel.cfg that keep everything else of the file byte for
// byte: comments, blank lines, order, unknown keys and sections, the case
// of keys, tabs, CRLF or LF line ends and a UTF-8 byte-order mark. Only the
// lines of what was edited change; an added gauge is a new line and a
// removed one loses its line, and no other line is renumbered.
//
// Sections and keys are found as the reader finds them (without regard to
// case; a section written twice is one section, its lines in file order;
// ';' and '//' start comments), so placement N here is placement N of
// read_panel_windows.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

// A gauge line's numbers; each one absent is left as it stands.
struct PlacementChange {
  std::optional<double> x, y, width, height;
};

class PanelConfigText {
 public:
  explicit PanelConfigText(const std::string& bytes);

  std::string bytes() const;

  // The `placement`th gauge line of `section` (from 0). A height needs a
  // width: set both when the line has neither. Throws host::Error.
  void change_placement(const std::string& section, int placement, const PlacementChange& change);
  // Appends gaugeNN=Module!Gauge, x, y[, w[, h]] with the next free NN after
  // the section's last gauge line; answers its placement number.
  int add_placement(const std::string& section, const std::string& module_and_gauge, const PlacementChange& at);
  void remove_placement(const std::string& section, int placement);
  // key=value in the section: the line the reader takes (the last one) is
  // changed, or a line is added after the section's last key line.
  void set_key(const std::string& section, const std::string& key, const std::string& value);

  // How a number is written in the file: as short as it reads back exactly.
  static std::string number_text(double value);

 private:
  struct Line {
    std::string text;  // without its end
    std::string end;   // "\n", "\r\n" or "" (the last line without one)
  };
  struct KeyLine {
    std::size_t line;
    std::string key;  // lower case; empty for the section's header
  };
  // The section's headers and key lines in file order; throws when the
  // file has no such section.
  std::vector<KeyLine> section_lines(const std::string& section) const;
  std::size_t placement_line(const std::string& section, int placement) const;
  void insert_after(std::size_t line, const std::string& text);
  // The value of a key line, between '=' and a comment or the end.
  std::pair<std::size_t, std::size_t> value_span(const std::string& text) const;

  std::string bom_;
  std::vector<Line> lines_;
  std::string usual_end_ = "\n";  // for added lines: the file's own
};

}  // namespace host
