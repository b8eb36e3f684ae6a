#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace host {

// Every failure the host reports to its user: one line, naming what is wrong.
struct Error : std::runtime_error {
  // Messages quote names and paths from the user's files, which may hold
  // line breaks; control characters are written as escapes so that the
  // message stays one line.
  explicit Error(const std::string& what) : std::runtime_error(one_line(what)) {}

  static std::string one_line(const std::string& text) {
    std::string out;
    for (const char c : text) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (u < 0x20 || u == 0x7F) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", u);
        out += escape;
      } else {
        out += c;
      }
    }
    return out;
  }
};

}  // namespace host
