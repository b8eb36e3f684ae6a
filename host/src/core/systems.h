// The aircraft's systems as far as the gauges' key events reach them: each
// event from the catalogue changes the variable it acts on at the moment it
// is sent (a toggle, a step within the variable's range, a step that wraps
// round the compass, or the selected speed taking the airspeed), and the
// autopilot's modes follow one another as a pilot expects:
// - APR arms the localizer and the glide slope, LOC the localizer; leaving
//   the localizer leaves approach mode too, and a captured one returns to
//   heading mode.
// - A captured localizer replaces heading mode, a captured glide slope
//   replaces altitude mode; engaging either mode again leaves the beam.
// - With the autopilot engaged, altitude mode engages when the selected
//   altitude is reached.
// - The selected speed and Mach number are one target: stepping either sets
//   the other to match at the current altitude.
// The panel itself only logs events; scenarios, the render command and the
// workbench connect this layer to it.
#pragma once

#include <cstdint>
#include <optional>

#include "core/panel.h"
#include "core/sim_variables.h"

namespace host {

// Altitude mode engages within this many feet of the selected altitude.
inline constexpr double kAltitudeCaptureFeet = 20;

// The beams as the mode annunciator tests them.
bool localizer_captured(const SimVariables& sim);
bool glide_slope_captured(const SimVariables& sim);

// Carries out one event; an event outside the catalogue changes nothing.
void apply_event(SimVariables& sim, std::uint32_t event);

// The mode changes the aircraft's state brings about, once a frame.
// `previous_altitude` is the altitude at the frame before, if there was one.
void update_modes(SimVariables& sim, std::optional<double> previous_altitude);

// From now on every key event the panel's gauges send is carried out on the
// panel's variables, and the modes are brought up to date before each frame.
void connect_systems(Panel& panel);

}  // namespace host
