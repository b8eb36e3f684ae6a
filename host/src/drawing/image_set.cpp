/*
 * Holds a module's bitmaps by id and derives cairo data from them on first use: image surfaces,
 * window bitmaps split into a mask and the remaining marks, window masks sampled onto device
 * pixels, and needle rest angles. Derived holds all these caches behind a pointer, so const
 * lookups can fill them, and its destructor destroys every surface they own. A lookup whose bitmap
 * is missing yields null surfaces or empty boxes.
 */
#include "drawing/image_set.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>
#include <tuple>

namespace host {
namespace {

using namespace gauge;

// Pixels exactly equal to this value form a window bitmap's window.
constexpr std::uint32_t kNearBlack = 0xFF010101;

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

cairo_surface_t* surface_from_pixels(int width, int height, const Pixels& argb) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(s);
  auto* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  // Copied row by row, because the surface's stride may exceed width * 4 while `argb` is tightly
  // packed.
  for (int y = 0; y < height; ++y)
    std::memcpy(data + y * stride, argb.data() + static_cast<std::size_t>(y) * width, width * 4u);
  cairo_surface_mark_dirty(s);
  return s;
}

// The smallest box holding the pixels added.
struct BoxGrowth {
  // Starts inverted, so box() yields an empty PixelBox when no pixel was added.
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  void add(int x, int y) {
    left = std::min(left, x), top = std::min(top, y);
    right = std::max(right, x), bottom = std::max(bottom, y);
  }
  PixelBox box() const { return right < 0 ? PixelBox{} : PixelBox{left, top, right - left + 1, bottom - top + 1}; }
};

}  // namespace

// What a window bitmap (the second image of a moving image or sprite) is
// split into; made when first drawn.
struct ImageSet::Window {
  cairo_surface_t* mask = nullptr;   // A8: where the window is (1,1,1)
  cairo_surface_t* marks = nullptr;  // the other opaque pixels
  PixelBox window_box, marks_box;
};

struct ImageSet::Derived {
  std::map<std::int32_t, cairo_surface_t*> surfaces;
  std::map<std::int32_t, Window> windows;
  std::map<std::pair<std::int32_t, std::pair<int, int>>, double> rest_angles;
  // Window areas sampled onto device pixels, by window, place and transform.
  using MaskPlace = std::tuple<std::int32_t, int, int, double, double, double, double>;
  std::map<MaskPlace, DeviceMask> device_masks;
  TextLayouts text_layouts;
  // Destroys every cached device mask surface and empties the map.
  void forget_device_masks() {
    for (auto& [key, m] : device_masks) cairo_surface_destroy(m.alpha);
    device_masks.clear();
  }
  ~Derived() {
    forget_device_masks();
    for (auto& [id, s] : surfaces) cairo_surface_destroy(s);
    for (auto& [id, w] : windows)
      for (cairo_surface_t* s : {w.mask, w.marks})
        if (s) cairo_surface_destroy(s);
  }
};

// Surfaces are made when first drawn: a module carries images (icon states,
// long strips) that a run may never show.
ImageSet::ImageSet(std::map<std::uint32_t, Bitmap> bitmaps)
    : bitmaps_(std::move(bitmaps)), derived_(std::make_unique<Derived>()) {}

ImageSet::~ImageSet() = default;

// Negative ids never match a bitmap.
const Bitmap* ImageSet::bitmap(std::int32_t id) const {
  if (id < 0) return nullptr;
  auto it = bitmaps_.find(static_cast<std::uint32_t>(id));
  return it == bitmaps_.end() ? nullptr : &it->second;
}

// A found surface is cached for the set's life. A missing bitmap returns null and is not cached,
// so later calls look it up again.
cairo_surface_t* ImageSet::surface(std::int32_t id) const {
  if (auto it = derived_->surfaces.find(id); it != derived_->surfaces.end()) return it->second;
  const Bitmap* b = bitmap(id);
  if (!b) return nullptr;
  // The surface draws straight from the bitmap's pixels, which the set
  // holds unchanged for as long as it lives; cairo only reads them.
  auto* pixels = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(b->argb.data()));
  return derived_->surfaces[id] =
             cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, b->width, b->height, b->width * 4);
}

// The first call for an id inserts its entry. If the bitmap is missing, that entry stays empty,
// with null surfaces and empty boxes, for every later call.
const ImageSet::Window& ImageSet::window(std::int32_t id) const {
  auto [it, made] = derived_->windows.try_emplace(id);
  Window& w = it->second;
  const Bitmap* b = bitmap(id);
  if (!made || !b) return w;
  // marks starts as a copy of the bitmap, and window pixels are then zeroed. A8 mask pixels are
  // 255 exactly where the window is.
  Pixels marks(b->argb);
  w.mask = cairo_image_surface_create(CAIRO_FORMAT_A8, b->width, b->height);
  cairo_surface_flush(w.mask);
  auto* mask_data = cairo_image_surface_get_data(w.mask);
  const int stride = cairo_image_surface_get_stride(w.mask);
  BoxGrowth window_box, marks_box;
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * b->width + x;
      const bool window = b->argb[i] == kNearBlack;
      mask_data[y * stride + x] = window ? 255 : 0;
      // marks_box grows only for non-window pixels with nonzero alpha.
      if (window) {
        marks[i] = 0;
        window_box.add(x, y);
      } else if (b->argb[i] >> 24) {
        marks_box.add(x, y);
      }
    }
  cairo_surface_mark_dirty(w.mask);
  w.marks = surface_from_pixels(b->width, b->height, marks);
  w.window_box = window_box.box();
  w.marks_box = marks_box.box();
  return w;
}

// Cached by window id, position and the transform's scale and offset. The returned struct shares
// its alpha surface with the cache, which owns it.
ImageSet::DeviceMask ImageSet::window_mask_on_device(std::int32_t id, const cairo_matrix_t& gauge_to_device,
                                                     PIXPOINT at) const {
  const cairo_matrix_t& d = gauge_to_device;
  const Derived::MaskPlace key{id, at.x, at.y, d.xx, d.yy, d.x0, d.y0};
  if (auto it = derived_->device_masks.find(key); it != derived_->device_masks.end()) return it->second;
  cairo_surface_t* mask = window_mask(id);
  const PixelBox box = window_box(id);
  // A missing mask, an empty window or a non-positive scale returns an empty DeviceMask.
  if (!mask || box.width == 0 || !(d.xx > 0) || !(d.yy > 0)) return {};
  // A resized window leaves old places behind; they are let go in bulk.
  constexpr std::size_t kPlacesKept = 256;
  // When 256 places are held, all cached masks are destroyed at once before a new one is added.
  if (derived_->device_masks.size() >= kPlacesKept) derived_->forget_device_masks();
  constexpr int kMargin = 2;  // gauge pixels a filtered edge can reach beyond the box
  // Example: xx 2, x0 10, at.x 5, box.x 3, width 4 gives x0 = 2 * 6 + 10 = 22 and x1 = 2 * 14 + 10
  // = 38, a mask 16 device pixels wide.
  const double x0 = d.xx * (at.x + box.x - kMargin) + d.x0, x1 = d.xx * (at.x + box.x + box.width + kMargin) + d.x0;
  const double y0 = d.yy * (at.y + box.y - kMargin) + d.y0, y1 = d.yy * (at.y + box.y + box.height + kMargin) + d.y0;
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1) ||
      std::max(std::abs(x0), std::abs(x1)) > 1e6 || std::max(std::abs(y0), std::abs(y1)) > 1e6)
    return {};
  DeviceMask out;
  out.left = static_cast<int>(std::floor(x0)), out.top = static_cast<int>(std::floor(y0));
  const int w = static_cast<int>(std::ceil(x1)) - out.left, h = static_cast<int>(std::ceil(y1)) - out.top;
  // Each side is limited to 16384 device pixels.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return {};
  out.alpha = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(out.alpha);
  cairo_translate(cr, -out.left, -out.top);
  cairo_transform(cr, &d);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_mask_surface(cr, mask, at.x, at.y);  // the filter cairo gives a window's area when drawing it
  cairo_destroy(cr);
  cairo_surface_flush(out.alpha);
  return derived_->device_masks[key] = out;
}

TextLayouts& ImageSet::text_layouts() const { return derived_->text_layouts; }
cairo_surface_t* ImageSet::window_mask(std::int32_t id) const { return window(id).mask; }
cairo_surface_t* ImageSet::window_marks(std::int32_t id) const { return window(id).marks; }
PixelBox ImageSet::window_box(std::int32_t id) const { return window(id).window_box; }
PixelBox ImageSet::marks_box(std::int32_t id) const { return window(id).marks_box; }

// Finds the opaque pixel whose centre lies farthest from the pivot and returns its atan2 direction
// in degrees, with y growing downward. Ties keep the first pixel in row order. A missing bitmap or
// one with no opaque pixel gives 0, and that is cached per id and pivot like any other result.
double ImageSet::needle_rest_angle(std::int32_t id, PIXPOINT pivot) const {
  const auto key = std::make_pair(id, std::make_pair(pivot.x, pivot.y));
  if (auto it = derived_->rest_angles.find(key); it != derived_->rest_angles.end()) return it->second;
  double angle = 0.0, farthest = -1.0;
  if (const Bitmap* b = bitmap(id)) {
    for (int y = 0; y < b->height; ++y)
      for (int x = 0; x < b->width; ++x) {
        if ((b->argb[static_cast<std::size_t>(y) * b->width + x] >> 24) == 0) continue;
        const double dx = x + 0.5 - pivot.x, dy = y + 0.5 - pivot.y;
        const double d = dx * dx + dy * dy;
        if (d > farthest) {
          farthest = d;
          angle = degrees(std::atan2(dy, dx));
        }
      }
  }
  derived_->rest_angles[key] = angle;
  return angle;
}

}  // namespace host
