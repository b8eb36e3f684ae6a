// Reading the fields of a workbench request: each refusal is a RequestError
// with the status to answer and a message that names the field.
#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "core/panel.h"

namespace host::serve {

// A request that cannot be carried out; nothing has changed.
struct RequestError : std::runtime_error {
  RequestError(int status, const std::string& message);
  int status;
};

// Most clicks one request or one scenario step may make, as in `panel run`.
inline constexpr int kMaxRepeat = Panel::kMostRepeats;

// A value as a message shows it, cut short (never inside a character).
std::string describe(const nlohmann::json& value);
const nlohmann::json& require_object(const nlohmann::json& request);
void allow_fields(const nlohmann::json& request, std::initializer_list<const char*> fields);
int whole_number(const nlohmann::json& request, const char* field, int minimum, int maximum);
bool flag(const nlohmann::json& request, const char* field);
// A scenario step runs between two frames: its work is bounded as a
// request's is (a click step repeating more than `max_repeat` times).
void check_step_work(const nlohmann::json& scenario, const std::string& name, int max_repeat);

}  // namespace host::serve
