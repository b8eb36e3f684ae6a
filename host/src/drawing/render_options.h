// How a drawing is made: day or night, fast or the reference way, and the
// device rectangles drawing works in.
#pragma once

#include <cairo.h>

#include <functional>

#include "core/panel.h"

namespace host {

// fast: each sprite and moving image composited in one pass, cropped to
// what its window shows, and pictures kept between frames (Renderer).
// reference: the plain way, through intermediate groups, nothing kept; the
// fast drawing is checked against it.
enum class DrawMode { fast, reference };

// A rectangle of device pixels with fractional edges.
struct DeviceClip {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct RenderOptions {
  bool night = false;
  // Drawn over each gauge, in the gauge's pixel space (e.g. its mouse areas).
  std::function<void(cairo_t*, const LoadedGauge&)> overlay;
  DrawMode mode = DrawMode::fast;
  // False: every element is drawn again now, nothing kept used (a full redraw).
  bool keep_pictures = true;
  // Set by the drawing of a kept picture: the one rectangle its elements
  // are clipped to, which lets sprites be composited without cairo.
  const DeviceClip* known_clip = nullptr;
};

// A box of bitmap pixels; empty when width is 0.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
};

}  // namespace host
