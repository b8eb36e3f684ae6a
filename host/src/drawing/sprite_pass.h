// A sprite's turned texture composited through its window in one pass of
// our own over the device pixels the window covers: bilinear sampling as
// pixman does it, the window's area as cairo samples it (made once per
// place, see ImageSet::window_mask_on_device), and OVER. Cairo's general
// path for a turned, filtered source through a mask costs several times
// more per pixel. Only the stretches of each row where the window's area is
// and the texture is not clear are sampled (a card is mostly clear between
// its marks): blocks of 4x4 clear texels are passed over unread.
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

}  // namespace host
