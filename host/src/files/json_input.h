// JSON documents the user gives the host (scenarios), read strictly: a key
// given twice in one object is refused rather than silently dropping one of
// the two values, and every mistake is one message of the host's own.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace host {

// Deepest nesting of lists and objects a document may have. Copying or
// freeing a document recurses once a level, so a deeper one is refused
// before anything is parsed.
inline constexpr int kMaxJsonDepth = 256;

// Throws host::Error "<what> is not valid JSON at line L, column C: …",
// "<what> gives the key 'K' twice in one object" or "<what> nests lists and
// objects more than 256 deep".
nlohmann::json parse_json_document(std::string_view text, const std::string& what);

}  // namespace host
