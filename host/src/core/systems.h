// The aircraft's systems as far as the gauges' key events reach them: each
// event from the catalogue changes the variable it acts on at the moment it
// is sent (a toggle, a step within the variable's range, a step that wraps
// round the compass, or the selected speed taking the airspeed). The panel
// itself only logs events; scenarios, the render command and the workbench
// connect this layer to it.
#pragma once

#include <cstdint>

#include "core/panel.h"
#include "core/sim_variables.h"

namespace host {

// Carries out one event; an event outside the catalogue changes nothing.
void apply_event(SimVariables& sim, std::uint32_t event);

// From now on every key event the panel's gauges send is carried out on the
// panel's variables.
void connect_systems(Panel& panel);

}  // namespace host
