// A module's bitmaps with what drawing derives from them.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>

#include "drawing/render_options.h"
#include "drawing/text_layout.h"
#include "modules/bitmap.h"

namespace host {

// The bitmaps of one module, with what drawing derives from them (cairo
// surfaces, window masks), made once.
class ImageSet {
 public:
  explicit ImageSet(std::map<std::uint32_t, Bitmap> bitmaps);
  ~ImageSet();
  ImageSet(const ImageSet&) = delete;
  ImageSet& operator=(const ImageSet&) = delete;

  const Bitmap* bitmap(std::int32_t id) const;
  cairo_surface_t* surface(std::int32_t id) const;      // nullptr when absent
  cairo_surface_t* window_mask(std::int32_t id) const;  // A8: where the window is (1,1,1)
  cairo_surface_t* window_marks(std::int32_t id) const; // the window's other opaque pixels
  PixelBox window_box(std::int32_t id) const;            // where the near-black area lies
  PixelBox marks_box(std::int32_t id) const;             // where the marks lie
  // Direction (degrees, screen coordinates) of a needle bitmap's longest arm from `pivot`.
  double needle_rest_angle(std::int32_t id, gauge::PIXPOINT pivot) const;
  // The window's near-black area as cairo samples it when it lies at `at`
  // in gauge space drawn through `gauge_to_device` (which only scales and
  // shifts): an A8 picture of device pixels whose top-left pixel is (left,
  // top), covering the area's box and two gauge pixels round it. Made once
  // per place; alpha is null when the window has no such area.
  struct DeviceMask {
    cairo_surface_t* alpha = nullptr;
    int left = 0, top = 0;
  };
  DeviceMask window_mask_on_device(std::int32_t id, const cairo_matrix_t& gauge_to_device, gauge::PIXPOINT at) const;
  // Where the module's strings are drawn (drawing/text_layout.h), kept with its bitmaps.
  TextLayouts& text_layouts() const;

 private:
  struct Derived;
  struct Window;
  const Window& window(std::int32_t id) const;
  std::map<std::uint32_t, Bitmap> bitmaps_;
  std::unique_ptr<Derived> derived_;
};

}  // namespace host
