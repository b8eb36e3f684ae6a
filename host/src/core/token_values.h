// Values handed to the panel's variables from JSON (scenarios, presets,
// --set, the workbench): each read in the form its token takes, with
// messages that name the token and what it takes.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "core/sim_variables.h"

namespace host {

// A value as messages show it: short, lists and objects by their kind.
std::string describe(const nlohmann::json& value);

std::uint32_t parse_token_number(const std::string& key);
// How messages name a token the user gave: by number, or by name and number.
std::string token_label(const std::string& key);
double parse_number(const std::string& token, const nlohmann::json& value);
std::uint32_t parse_integer(const std::string& token, const nlohmann::json& value);
std::int32_t parse_word(const std::string& what, const nlohmann::json& value);
// A whole number from `minimum` to `maximum`.
int parse_count(const std::string& what, const nlohmann::json& value, int minimum, int maximum = 10'000'000);
// A name or text handed to the gauges, in their code page (Windows-1252).
std::string gauge_text(const std::string& what, const std::string& text);

// Reads one token value in the form the token takes (number, BCD integer,
// text); throws host::Error naming the token and the expected form.
void set_token(SimVariables& sim, const std::string& token, const nlohmann::json& value);

}  // namespace host
