// JSON views of the host: a module's records (inspect) and a panel's state
// (the dump step of a scenario).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/gauge_module.h"
#include "host/panel.h"

namespace host {

// Non-finite numbers become the strings "nan", "inf" and "-inf".
nlohmann::ordered_json number_json(double value);

nlohmann::ordered_json inspect_json(const GaugeModule& module);

// Takes the key events and sounds since the previous dump.
nlohmann::ordered_json dump_json(Panel& panel, const std::string& label);

}  // namespace host
