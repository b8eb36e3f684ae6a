// `panel render --areas`: each mouse area outlined, with its number and our
// name for it, so a panel builder sees where to click.
#pragma once

#include <cairo.h>

#include "host/panel.h"

namespace host {

// Draws in the gauge's pixel space; line and lettering keep one size on
// the picture whatever the scale.
void draw_area_overlay(cairo_t* cr, const LoadedGauge& gauge);

}  // namespace host
