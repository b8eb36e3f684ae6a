// The localizer and glide slope beams as the autopilot and the mode
// annunciator see them: captured once the aircraft is close enough.
#pragma once

#include "core/sim_variables.h"

namespace host {

bool localizer_captured(const SimVariables& sim);
bool glide_slope_captured(const SimVariables& sim);

}  // namespace host
