// The catalogue as the user reads it: `panel vars` and `panel vars --json`.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace host {

// [{token, name, form, unit, range, description}, …, then
//  {event, name, acts_on, effect, step, description}, …]
nlohmann::ordered_json catalogue_json();

// Two aligned tables, variables then key events.
std::string catalogue_table();

}  // namespace host
