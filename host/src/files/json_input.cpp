#include "files/json_input.h"

#include <set>
#include <vector>

#include "files/error.h"

namespace host {
namespace {

using nlohmann::json;

// The reason a parse error gives, without the library's tag and position
// (the position is given as line and column instead).
std::string reason_of(const json::parse_error& e) {
  std::string text = e.what();
  if (const auto dash = text.find(" - "); dash != std::string::npos) return text.substr(dash + 3);
  if (const auto colon = text.find(": "); colon != std::string::npos) return text.substr(colon + 2);
  return "malformed";
}

std::string position_of(std::string_view text, std::size_t byte) {
  // The library counts the byte after the one it stopped at.
  const std::size_t end = std::min(text.size(), byte > 0 ? byte - 1 : 0);
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Whether lists and objects in `text` nest at most `limit` deep, counted
// without parsing it (brackets inside strings do not count).
bool nesting_within(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

json parse_json_document(std::string_view text, const std::string& what) {
  if (!nesting_within(text, kMaxJsonDepth))
    throw Error(what + " nests lists and objects more than " + std::to_string(kMaxJsonDepth) + " deep");
  // Keys seen in each object being read, innermost last.
  std::vector<std::set<std::string>> open_objects;
  const json::parser_callback_t strict_keys = [&](int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case json::parse_event_t::key:
        if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second)
          throw Error(what + " gives the key '" + parsed.get<std::string>() + "' twice in one object");
        break;
      default:
        break;
    }
    return true;
  };
  try {
    return json::parse(text.begin(), text.end(), strict_keys);
  } catch (const json::parse_error& e) {
    throw Error(what + " is not valid JSON at " + position_of(text, e.byte) + ": " + reason_of(e));
  } catch (const json::exception&) {
    throw Error(what + " is not valid JSON");
  }
}

}  // namespace host
