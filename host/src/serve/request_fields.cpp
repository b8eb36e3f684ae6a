/*
 * Checks the fields of a parsed JSON request body. Each refusal is a RequestError with status 400
 * and a one-line message that names the field and, for values, shows the value given.
 */
#include "serve/request_fields.h"

#include <algorithm>

#include "files/error.h"

namespace host::serve {

using json = nlohmann::json;

RequestError::RequestError(int status_code, const std::string& message)
    : std::runtime_error(Error::one_line(message)), status(status_code) {}

std::string describe(const json& v) {
  if (v.is_array()) return "a list";
  if (v.is_object()) return "an object";
  const std::string s = v.dump();
  // Lists and objects are named by kind only. Other values show their JSON text: a 50-character
  // dump becomes its first 37 characters plus "...".
  return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

const json& require_object(const json& request) {
  if (!request.is_object()) throw RequestError(400, "the request body must be a JSON object");
  return request;
}

void allow_fields(const json& request, std::initializer_list<const char*> fields) {
  for (const auto& [key, value] : request.items())
    if (std::none_of(fields.begin(), fields.end(), [&](const char* f) { return key == f; }))
      throw RequestError(400, "unknown field '" + key + "'");
}

int whole_number(const json& request, const char* field, int minimum, int maximum) {
  // nlohmann's at() throws its own out_of_range when the field is absent, not a RequestError.
  const json& v = request.at(field);
  // Only JSON integers pass, so 3.0 is refused. The range is checked on the 64-bit value before
  // narrowing, so 5000000000 is refused instead of wrapping.
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n >= minimum && n <= maximum) return static_cast<int>(n);
  }
  throw RequestError(400, std::string("\"") + field + "\" takes a whole number from " + std::to_string(minimum) +
                              " to " + std::to_string(maximum) + ", not " + describe(v));
}

bool flag(const json& request, const char* field) {
  const json& v = request.at(field);
  if (!v.is_boolean()) throw RequestError(400, std::string("\"") + field + "\" takes true or false");
  return v.get<bool>();
}

}  // namespace host::serve
