// A turned texture composited in one pass of our own: a sprite's through
// its window, over the device pixels the window covers, or a needle's with
// no window. Bilinear sampling as pixman does it, the window's area as
// cairo samples it (made once per place, see
// ImageSet::window_mask_on_device), and OVER. Cairo's general path for a
// turned, filtered source costs several times more per pixel, and reads
// every pixel of the turned texture's box. Only the stretches of each row
// where the window's area is and the texture is not clear are sampled (a
// card is mostly clear between its marks, a needle's box around it): blocks
// of 4x4 clear texels are passed over unread.
#pragma once

#include <cairo.h>

#include "drawing/image_set.h"
#include "drawing/render_options.h"

namespace host {

// `texture_to_device`: the texture's pixels to the target's; `clip`: the
// one rectangle the drawing is clipped to. Draws and returns true when the
// target is a plain ARGB32 image (not a group) and the gauge's transform
// only scales and shifts, the window has a near-black area and the texture
// lies within reach of fixed-point steps; otherwise returns false having
// drawn nothing, and the caller draws with cairo.
bool composite_sprite(cairo_t* cr, cairo_surface_t* texture, const cairo_matrix_t& texture_to_device,
                      const ImageSet& images, const DeviceClip& clip, std::int32_t window, gauge::PIXPOINT at);

// A needle: the texture turned and placed by `texture_to_device`, OVER the
// target inside `clip`, as cairo paints it with a bilinear filter. The same
// targets are refused, and the same wild places, as for a sprite.
bool composite_turned(cairo_t* cr, cairo_surface_t* texture, const cairo_matrix_t& texture_to_device,
                      const DeviceClip& clip);

}  // namespace host
