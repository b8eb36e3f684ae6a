// JSON views of the host: a module's records (inspect) and a panel's state
// (the dump step of a scenario).
#pragma once

#include <nlohmann/json.hpp>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "modules/gauge_module.h"
#include "core/panel.h"
#include "files/panel_config.h"

namespace host {

// Non-finite numbers become the strings "nan", "inf" and "-inf".
nlohmann::ordered_json number_json(double value);

// Each child area's key events, in list order (see explore_area_events).
using AreaEvents = std::vector<std::set<std::uint32_t>>;

// Elements' sources with their catalogue names; child areas with their
// number, our name, the gauge's tooltip and, when given, their events.
nlohmann::ordered_json inspect_json(const GaugeModule& module, const AreaEvents* area_events = nullptr);

enum class DumpEvents { take, leave };

// Takes the key events and sounds since the previous dump; with `leave`
// they stay for the next dump and the lists come out empty. Each gauge
// lists the sections of the `windows` that place it.
nlohmann::ordered_json dump_json(Panel& panel, const std::string& label, DumpEvents events = DumpEvents::take,
                                 std::span<const PanelWindow> windows = {});

}  // namespace host
