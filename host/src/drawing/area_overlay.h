// `panel render --areas`: each mouse area outlined, with its number and our
// name for it, so a panel builder sees where to click.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "core/panel.h"

namespace host {

// One area's label as placed: its band in the gauge's pixels and whether it
// carries the name or, where that would not fit, only the number.
struct AreaLabel {
  int area = 0;  // counted from 1
  std::string text;
  bool named = false;
  double x = 0, y = 0, width = 0, height = 0;
  // Where the text's baseline starts inside the band.
  double text_x = 0, text_y = 0;
};

// Places every area's label for drawing through `cr` (its scale sets the
// lettering's size): inside or next to its area, inside the picture, never
// over another label, and clear of other areas where there is room.
std::vector<AreaLabel> place_area_labels(cairo_t* cr, const LoadedGauge& gauge);

// Draws in the gauge's pixel space; line and lettering keep one size on
// the picture whatever the scale. Returns the labels as drawn.
std::vector<AreaLabel> draw_area_overlay(cairo_t* cr, const LoadedGauge& gauge);

}  // namespace host
