// Our names for the gauges' mouse areas, in list order: the records carry a
// box and a callback but no word of what the area is.
#pragma once

#include <span>
#include <string>

namespace host {

// The names of a gauge's child areas (empty for a gauge without areas or
// one the table does not know).
std::span<const char* const> area_names(const std::string& gauge);

// The name of child area `area` (counted from 1), or nullptr.
const char* area_name(const std::string& gauge, int area);

}  // namespace host
