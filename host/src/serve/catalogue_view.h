// What the workbench shows about variables, areas and events: names, units
// and ranges for people. Everything the workbench knows by name comes
// through here, so a richer catalogue plugs in at this one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/panel.h"
#include "core/sim_variables.h"

namespace host::serve {

struct VariableView {
  std::uint32_t token = 0;
  std::string name;  // snake_case role
  std::string unit;
  TokenForm form = TokenForm::number;
  std::optional<double> min, max;  // slider range, when known
  double step = 0;                 // a slider's step, with the range
  std::string description;
};

struct AreaView {
  int index = 0;  // counted from 1
  int x = 0, y = 0, width = 0, height = 0;
  bool repeats = false;
  std::string name;
};

// Every variable the gauges read, in token order.
const std::vector<VariableView>& all_variables();
// A variable by token number or name; nullptr when unknown.
const VariableView* find_variable(const std::string& token_or_name);

std::string event_name(std::uint32_t event);

std::vector<AreaView> gauge_areas(const LoadedGauge& gauge);
std::string gauge_tooltip(const LoadedGauge& gauge);

}  // namespace host::serve
