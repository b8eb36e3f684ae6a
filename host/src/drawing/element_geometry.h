// Where the values a gauge's callbacks return put its elements: needle
// angles from their tables, strip offsets, and the bounds that keep any
// finite value (1e308 as much as 0) a place cairo can draw at.
#pragma once

#include <span>

#include "gauge/records.h"

namespace host {

// The angle (degrees, screen coordinates, about `pivot`) at which a needle
// points for `value`, from its table.
double needle_angle(std::span<const gauge::NONLINEARITY> table, gauge::PIXPOINT pivot, double value);

// Whether the needle is a compass needle that goes on round beyond its table.
bool needle_goes_round(std::span<const gauge::NONLINEARITY> table, gauge::PIXPOINT pivot);

// The strip offset along one axis of a moving image (pixels, <= 0).
double moving_image_offset(double value, double start, double end, int strip_length, int window_length);

// units × degrees_per_unit, taken modulo a whole turn where the product
// would overflow, so that a huge finite value still gives a finite angle.
double turn_degrees(double units, double degrees_per_unit);

// Degrees to radians, modulo a whole turn first: cairo refuses an infinite
// angle by putting the whole drawing into its error state.
double radians(double degrees);

// An element's shift in gauge pixels, held within ±kFarthestShift (far off
// any gauge) and 0 for NaN: cairo cannot place an image much further out.
inline constexpr double kFarthestShift = 1e6;
double bounded_shift(double pixels);

}  // namespace host
