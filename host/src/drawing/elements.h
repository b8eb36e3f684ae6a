// Draws gauges from their own bitmaps and the last callback results, as the
// simulator's panel system would, with cairo.
//
// How each element is drawn:
// - static image: its bitmap at its position; pure black is transparent.
// - needle: the bitmap turned about `offset` (inside the bitmap) placed at
//   `position`, so that its longest arm (the opaque pixel farthest from the
//   pivot) points at the table point of the value. Between table entries the
//   angle is interpolated by value, whatever the stored order, turning
//   clockwise as the value rises (as dials do). A dial's needle rests at the
//   stop of its table's lowest or highest value; only a compass needle (every
//   segment one degree per unit) goes on round beyond its table.
// - string: the text buffer in the named face (fontconfig maps the
//   simulator's faces to free ones), in its colour, sized and placed in its
//   box as drawing/text_layout.h tells, clipped to the box.
// - slider: the bitmap moved by (x × scale_x, y × scale_y).
// - icon: image resource_id + index (index = the value truncated); a value
//   that selects no existing image (outside 0 .. image_count − 1, not a
//   number, or an image the module lacks) shows image 0.
// - moving image: the strip behind its window (resource_id + 1). At the
//   range start the strip's top/left edge meets the window's; at the range
//   end its bottom/right edge does; values in between map linearly (the
//   start may exceed the end) and values beyond are held at the ends; an
//   axis with equal ends does not move.
// - sprite: the texture, its centre (`offset`) placed at position + offset,
//   turned by rotation × scale_0 degrees (clockwise on screen for positive
//   values) and shifted by (x × scale_x, y × scale_y) along its own turned
//   axes, shown only through the window's near-black (1,1,1) area, with the
//   window's other marks on top.
// Hidden elements and elements whose value is not finite are not drawn.
// Flag 0x80 selects bilinear filtering, otherwise nearest pixel. At night
// only lit elements (luminous 0x4000 or bright 0x4) keep their brightness;
// the rest, and the panel's own background, are drawn at a fifth of it.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <span>

#include "core/panel.h"
#include "files/error.h"
#include "drawing/element_geometry.h"
#include "drawing/image_set.h"
#include "drawing/render_options.h"

namespace host {

// The panel's own surface (a window's picture, or its plain colour): at
// night it is unlit, dimmed like an unlit element.
void dim_at_night(cairo_t* cr, const RenderOptions& options);
void paint_panel_colour(cairo_t* cr, const RenderOptions& options);

// Draws the gauge's elements [from, to) in chain order in its pixel space
// (the whole chain gives the gauge's frame, so a part draws as in the whole).
void draw_elements(cairo_t* cr, std::span<const ElementState> elements, const ImageSet& images,
                   const RenderOptions& options, std::size_t from = 0, std::size_t to = SIZE_MAX);

// A drawing whose cairo context ended in an error state: cairo draws
// nothing after the error, so the picture would be silently short of
// elements. Renderer turns it into an Error naming the gauge.
struct DrawingFailed : Error {
  explicit DrawingFailed(cairo_status_t status);
};

// Destroys the context; throws DrawingFailed when it ended in an error state.
void finish_drawing(cairo_t* cr);

}  // namespace host
