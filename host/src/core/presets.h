// Start states by name: each sets every variable a healthy aircraft in that
// phase shows (flag gates open, engines running where they should). Without
// a preset every variable starts at 0.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/sim_variables.h"

namespace host {

struct Preset {
  const char* name;
  const char* description;
  // Variable name and value, in the form the variable takes.
  std::vector<std::pair<std::string, nlohmann::json>> values;
};

std::span<const Preset> all_presets();

// Throws host::Error naming the closest presets when there is none such.
const Preset& find_preset(const std::string& name);

void apply_preset(SimVariables& sim, const Preset& preset);

}  // namespace host
