#include "drawing/renderer.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string_view>
#include <tuple>
#include <vector>

#include "drawing/element_geometry.h"
#include "drawing/gauge_picture.h"
#include "files/error.h"
#include "files/input_files.h"
#include "drawing/png_writer.h"
#include "drawing/sprite_pass.h"
#include "drawing/text_layout.h"

namespace host {
namespace {

using namespace gauge;

constexpr std::uint32_t kNearBlack = 0xFF010101;
constexpr double kNightDim = 0.8;        // share of darkness over unlit elements

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

cairo_surface_t* surface_from_pixels(int width, int height, const Pixels& argb) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(s);
  auto* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y)
    std::memcpy(data + y * stride, argb.data() + static_cast<std::size_t>(y) * width, width * 4u);
  cairo_surface_mark_dirty(s);
  return s;
}

void set_filter(cairo_t* cr, UINT32 flags) {
  cairo_pattern_set_filter(cairo_get_source(cr),
                           (flags & kImageBilinear) ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
}

void paint_image(cairo_t* cr, cairo_surface_t* image, double x, double y, UINT32 flags) {
  if (!image) return;
  cairo_set_source_surface(cr, image, x, y);
  set_filter(cr, flags);
  cairo_paint(cr);
}

// The smallest box holding the pixels added.
struct BoxGrowth {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  void add(int x, int y) {
    left = std::min(left, x), top = std::min(top, y);
    right = std::max(right, x), bottom = std::max(bottom, y);
  }
  PixelBox box() const { return right < 0 ? PixelBox{} : PixelBox{left, top, right - left + 1, bottom - top + 1}; }
};

bool finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

void draw_needle(cairo_t* cr, const ElementState& s, const ImageSet& images) {
  auto* n = reinterpret_cast<const ELEMENT_NEEDLE*>(s.element);
  cairo_surface_t* image = images.surface(n->header.resource_id);
  if (!image || !n->nonlinearity_table || n->nonlinearity_count == 0 || !finite({s.value})) return;
  const std::span table(n->nonlinearity_table, n->nonlinearity_count);
  const PIXPOINT at = n->header.position;
  const double turn = needle_angle(table, at, s.value) - images.needle_rest_angle(n->header.resource_id, n->header.offset);
  if (!std::isfinite(turn)) return;  // a table whose own values overflow
  cairo_save(cr);
  cairo_translate(cr, at.x, at.y);
  cairo_rotate(cr, radians(turn));
  cairo_translate(cr, -n->header.offset.x, -n->header.offset.y);
  cairo_set_source_surface(cr, image, 0, 0);
  set_filter(cr, n->header.image_flags);
  cairo_paint(cr);
  cairo_restore(cr);
}

void draw_string(cairo_t* cr, const ElementState& s, const ImageSet& images, const TextRect& gauge) {
  auto* e = reinterpret_cast<const ELEMENT_STRING*>(s.element);
  if (!e->text || e->box_height <= 0 || e->box_width <= 0) return;
  const std::string_view text = visible_text(e->text);
  if (text.empty()) return;
  const TextLayout& l = images.text_layouts().layout(*e, text, gauge);
  if (l.size <= 0 || l.box.empty() || text.size() <= l.skipped) return;
  char shown[512];
  const std::size_t n = std::min(text.size() - l.skipped, sizeof shown - 1);
  std::memcpy(shown, text.data() + l.skipped, n);
  shown[n] = '\0';
  cairo_save(cr);
  cairo_rectangle(cr, l.box.x, l.box.y, l.box.width, l.box.height);
  cairo_clip(cr);
  select_string_font(cr, *e, l.size);
  const UINT32 c = e->fore_colour;
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
  cairo_move_to(cr, l.pen_x, l.baseline);
  cairo_show_text(cr, shown);
  cairo_restore(cr);
}

void draw_icon(cairo_t* cr, const ElementState& s, const ImageSet& images) {
  auto* e = reinterpret_cast<const ELEMENT_ICON*>(s.element);
  // A result that selects no existing image shows image 0 (a radio-altitude
  // box returns feet, a flap icon a position between its steps).
  std::int32_t index = 0;
  if (finite({s.value}) && s.value >= 0 && s.value < e->image_count) index = static_cast<std::int32_t>(s.value);
  cairo_surface_t* image = images.surface(e->header.resource_id + index);
  if (!image) image = images.surface(e->header.resource_id);
  paint_image(cr, image, e->header.position.x, e->header.position.y, e->header.image_flags);
}

// Paints `content` (already positioned by the caller's transform) through
// the window's near-black area, then the window's marks on top. The
// near-black itself is not painted: where the content is transparent, what
// lies below shows (a bank scale's ticks over the pitch ladder).
template <class PaintContent>
void through_window(cairo_t* cr, const ImageSet& images, std::int32_t window, PIXPOINT at, UINT32 flags,
                    PaintContent paint_content) {
  cairo_surface_t* mask = images.window_mask(window);
  cairo_push_group(cr);
  paint_content();
  cairo_pattern_t* content = cairo_pop_group(cr);
  cairo_set_source(cr, content);
  if (mask) {
    cairo_mask_surface(cr, mask, at.x, at.y);
  } else {
    cairo_paint(cr);
  }
  cairo_pattern_destroy(content);
  paint_image(cr, images.window_marks(window), at.x, at.y, flags);
}

constexpr int kFilterMargin = 2;  // source pixels a filtered edge can reach beyond a box

// Clips to a box of gauge pixels widened to whole device pixels, so that the
// crop never cuts into an antialiased or filtered edge.
void clip_to_device_box(cairo_t* cr, double x, double y, double w, double h) {
  double x0 = x, y0 = y, x1 = x + w, y1 = y + h, x2 = x, y2 = y + h, x3 = x + w, y3 = y;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  cairo_user_to_device(cr, &x2, &y2);
  cairo_user_to_device(cr, &x3, &y3);
  const double left = std::floor(std::min({x0, x1, x2, x3})), top = std::floor(std::min({y0, y1, y2, y3}));
  const double right = std::ceil(std::max({x0, x1, x2, x3})), bottom = std::ceil(std::max({y0, y1, y2, y3}));
  cairo_matrix_t user;
  cairo_get_matrix(cr, &user);
  cairo_identity_matrix(cr);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_clip(cr);
  cairo_set_matrix(cr, &user);
}

// A window's marks (its opaque pixels other than the near-black area),
// cropped to where they lie.
void paint_window_marks(cairo_t* cr, const ImageSet& images, std::int32_t window, PIXPOINT at, UINT32 flags) {
  const PixelBox marks = images.marks_box(window);
  if (marks.width == 0) return;
  cairo_save(cr);
  clip_to_device_box(cr, at.x + marks.x - kFilterMargin, at.y + marks.y - kFilterMargin,
                     marks.width + 2 * kFilterMargin, marks.height + 2 * kFilterMargin);
  paint_image(cr, images.window_marks(window), at.x, at.y, flags);
  cairo_restore(cr);
}

// One pass: the source already set (with its own transform) is composited
// through the window's near-black area, cropped to where that area lies;
// then the window's marks, cropped to where they lie.
void through_window_fast(cairo_t* cr, const ImageSet& images, std::int32_t window, PIXPOINT at, UINT32 flags) {
  cairo_save(cr);
  if (cairo_surface_t* mask = images.window_mask(window)) {
    const PixelBox box = images.window_box(window);
    if (box.width > 0) {
      clip_to_device_box(cr, at.x + box.x - kFilterMargin, at.y + box.y - kFilterMargin,
                         box.width + 2 * kFilterMargin, box.height + 2 * kFilterMargin);
      cairo_mask_surface(cr, mask, at.x, at.y);
    }
  } else {
    cairo_paint(cr);
  }
  cairo_restore(cr);
  paint_window_marks(cr, images, window, at, flags);
}

void draw_moving_image(cairo_t* cr, const ElementState& s, const ImageSet& images, const RenderOptions& options) {
  auto* e = reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(s.element);
  const Bitmap* strip = images.bitmap(e->header.resource_id);
  const Bitmap* window = images.bitmap(e->header.resource_id + 1);
  if (!strip || !finite({s.x, s.y})) return;
  const int window_w = window ? window->width : strip->width;
  const int window_h = window ? window->height : strip->height;
  const PIXPOINT at = e->header.position;
  const double dx = moving_image_offset(s.x, e->x_range_start, e->x_range_end, strip->width, window_w);
  const double dy = moving_image_offset(s.y, e->y_range_start, e->y_range_end, strip->height, window_h);
  cairo_save(cr);
  cairo_rectangle(cr, at.x, at.y, window_w, window_h);
  cairo_clip(cr);
  if (options.mode == DrawMode::fast) {
    cairo_set_source_surface(cr, images.surface(e->header.resource_id), at.x + dx, at.y + dy);
    set_filter(cr, e->header.image_flags);
    through_window_fast(cr, images, e->header.resource_id + 1, at, e->header.image_flags);
  } else {
    through_window(cr, images, e->header.resource_id + 1, at, e->header.image_flags, [&] {
      paint_image(cr, images.surface(e->header.resource_id), at.x + dx, at.y + dy, e->header.image_flags);
    });
  }
  cairo_restore(cr);
}

// The results move the texture's sampling point, so the picture moves and
// turns the other way: the centre goes up for a positive y shift and the
// picture turns counter-clockwise for a positive turn.
void place_texture(cairo_t* cr, const ELEMENT_SPRITE* e, const ElementState& s) {
  const PIXPOINT at = e->header.position;
  const PIXPOINT centre = e->header.offset;
  cairo_translate(cr, at.x + centre.x, at.y + centre.y);
  cairo_rotate(cr, -radians(turn_degrees(s.rotation, e->scale_0)));
  cairo_translate(cr, -bounded_shift(s.x * e->scale_x) - centre.x, -bounded_shift(s.y * e->scale_y) - centre.y);
}

void draw_sprite(cairo_t* cr, const ElementState& s, const ImageSet& images, const RenderOptions& options) {
  auto* e = reinterpret_cast<const ELEMENT_SPRITE*>(s.element);
  cairo_surface_t* texture = images.surface(e->header.resource_id);
  if (!texture || !finite({s.x, s.y, s.rotation})) return;
  const std::int32_t window = e->header.resource_id + 1;
  cairo_save(cr);
  if (options.mode == DrawMode::fast) {
    // The source keeps the texture's transform; the mask is placed in gauge space.
    cairo_matrix_t gauge_space, texture_to_device;
    cairo_get_matrix(cr, &gauge_space);
    place_texture(cr, e, s);
    cairo_get_matrix(cr, &texture_to_device);
    cairo_set_matrix(cr, &gauge_space);
    if ((e->header.image_flags & kImageBilinear) && options.known_clip &&
        composite_sprite(cr, texture, texture_to_device, images, *options.known_clip, window, e->header.position)) {
      paint_window_marks(cr, images, window, e->header.position, e->header.image_flags);
      cairo_restore(cr);
      return;
    }
    cairo_set_matrix(cr, &texture_to_device);
    cairo_set_source_surface(cr, texture, 0, 0);
    set_filter(cr, e->header.image_flags);
    cairo_set_matrix(cr, &gauge_space);
    through_window_fast(cr, images, window, e->header.position, e->header.image_flags);
  } else {
    through_window(cr, images, window, e->header.position, e->header.image_flags, [&] {
      cairo_save(cr);
      place_texture(cr, e, s);
      cairo_set_source_surface(cr, texture, 0, 0);
      set_filter(cr, e->header.image_flags);
      cairo_paint(cr);
      cairo_restore(cr);
    });
  }
  cairo_restore(cr);
}

void draw_element(cairo_t* cr, const ElementState& s, const ImageSet& images, const TextRect& gauge,
                  const RenderOptions& options) {
  const ELEMENT_HEADER* h = s.element;
  switch (h->element_type) {
    case kStaticImage:
      paint_image(cr, images.surface(h->resource_id), h->position.x, h->position.y, h->image_flags);
      break;
    case kNeedle:
      draw_needle(cr, s, images);
      break;
    case kString:
      draw_string(cr, s, images, gauge);
      break;
    case kSlider: {
      auto* e = reinterpret_cast<const ELEMENT_SLIDER*>(h);
      if (finite({s.x, s.y}))
        paint_image(cr, images.surface(h->resource_id), h->position.x + bounded_shift(s.x * e->scale_x),
                    h->position.y + bounded_shift(s.y * e->scale_y), h->image_flags);
      break;
    }
    case kIcon:
      draw_icon(cr, s, images);
      break;
    case kMovingImage:
      draw_moving_image(cr, s, images, options);
      break;
    case kSprite:
      draw_sprite(cr, s, images, options);
      break;
    default:
      break;
  }
}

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

const Bitmap* ImageSet::bitmap(std::int32_t id) const {
  if (id < 0) return nullptr;
  auto it = bitmaps_.find(static_cast<std::uint32_t>(id));
  return it == bitmaps_.end() ? nullptr : &it->second;
}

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

const ImageSet::Window& ImageSet::window(std::int32_t id) const {
  auto [it, made] = derived_->windows.try_emplace(id);
  Window& w = it->second;
  const Bitmap* b = bitmap(id);
  if (!made || !b) return w;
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

ImageSet::DeviceMask ImageSet::window_mask_on_device(std::int32_t id, const cairo_matrix_t& gauge_to_device,
                                                     PIXPOINT at) const {
  const cairo_matrix_t& d = gauge_to_device;
  const Derived::MaskPlace key{id, at.x, at.y, d.xx, d.yy, d.x0, d.y0};
  if (auto it = derived_->device_masks.find(key); it != derived_->device_masks.end()) return it->second;
  cairo_surface_t* mask = window_mask(id);
  const PixelBox box = window_box(id);
  if (!mask || box.width == 0 || !(d.xx > 0) || !(d.yy > 0)) return {};
  // A resized window leaves old places behind; they are let go in bulk.
  constexpr std::size_t kPlacesKept = 256;
  if (derived_->device_masks.size() >= kPlacesKept) derived_->forget_device_masks();
  constexpr int kMargin = 2;  // gauge pixels a filtered edge can reach beyond the box
  const double x0 = d.xx * (at.x + box.x - kMargin) + d.x0, x1 = d.xx * (at.x + box.x + box.width + kMargin) + d.x0;
  const double y0 = d.yy * (at.y + box.y - kMargin) + d.y0, y1 = d.yy * (at.y + box.y + box.height + kMargin) + d.y0;
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1) ||
      std::max(std::abs(x0), std::abs(x1)) > 1e6 || std::max(std::abs(y0), std::abs(y1)) > 1e6)
    return {};
  DeviceMask out;
  out.left = static_cast<int>(std::floor(x0)), out.top = static_cast<int>(std::floor(y0));
  const int w = static_cast<int>(std::ceil(x1)) - out.left, h = static_cast<int>(std::ceil(y1)) - out.top;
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

TextRect gauge_rect(std::span<const ElementState> elements, const ImageSet& images) {
  if (elements.empty() || !elements.front().element || elements.front().element->element_type != kStaticImage)
    return {};
  const Bitmap* background = images.bitmap(elements.front().element->resource_id);
  if (!background) return {};
  return {0, 0, static_cast<double>(background->width), static_cast<double>(background->height)};
}

void dim_at_night(cairo_t* cr, const RenderOptions& options) {
  if (!options.night) return;
  cairo_set_source_rgba(cr, 0, 0, 0, kNightDim);
  cairo_paint(cr);
}

void paint_panel_colour(cairo_t* cr, const RenderOptions& options) {
  cairo_set_source_rgb(cr, 0.16, 0.17, 0.19);
  cairo_paint(cr);
  dim_at_night(cr, options);
}

void draw_elements(cairo_t* cr, std::span<const ElementState> elements, const ImageSet& images,
                   const RenderOptions& options, std::size_t from, std::size_t to) {
  const TextRect gauge = gauge_rect(elements, images);
  for (std::size_t i = from; i < std::min(to, elements.size()); ++i) {
    const ElementState& s = elements[i];
    if (!s.element || s.hidden() || !s.evaluated) continue;
    const bool lit = (s.element->image_flags & (kImageLuminous | kImageBright)) != 0;
    if (!options.night || lit) {
      draw_element(cr, s, images, gauge, options);
      continue;
    }
    cairo_push_group(cr);
    draw_element(cr, s, images, gauge, options);
    cairo_pattern_t* drawn = cairo_pop_group(cr);
    cairo_set_source(cr, drawn);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, kNightDim);
    cairo_mask(cr, drawn);
    cairo_pattern_destroy(drawn);
  }
}

namespace {

[[noreturn]] void cannot_draw(const LoadedGauge& gauge, const char* why) {
  throw Error(gauge.name() + " could not be drawn: " + why);
}

}  // namespace

DrawingFailed::DrawingFailed(cairo_status_t status) : Error(cairo_status_to_string(status)) {}

void finish_drawing(cairo_t* cr) {
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status != CAIRO_STATUS_SUCCESS) throw DrawingFailed(status);
}

struct Renderer::Pictures {
  std::map<std::uint64_t, std::vector<std::unique_ptr<GaugePicture>>> by_gauge;  // by load serial
  std::map<std::uint64_t, std::uint64_t> generations;
};

Renderer::Renderer() : pictures_(std::make_unique<Pictures>()) { load_font_mapping(); }
Renderer::~Renderer() = default;

const ImageSet& Renderer::images(const LoadedGauge& gauge) {
  auto& slot = images_[gauge.serial()];
  if (!slot) slot = std::make_unique<ImageSet>(gauge.module().image().bitmaps().bitmaps);
  return *slot;
}

std::pair<int, int> Renderer::gauge_size(const LoadedGauge& gauge) {
  const auto& elements = gauge.elements();
  const std::int32_t root = elements.empty() ? -1 : elements.front().element->resource_id;
  const Bitmap* background = images(gauge).bitmap(root);
  if (!background) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%X", static_cast<unsigned>(root));
    throw Error(gauge.name() + " has no background bitmap " + id);
  }
  return {background->width, background->height};
}

std::uint64_t Renderer::picture_generation(const LoadedGauge& gauge) const {
  auto it = pictures_->generations.find(gauge.serial());
  return it == pictures_->generations.end() ? 0 : it->second;
}

GaugePicture* Renderer::picture(cairo_t* cr, const LoadedGauge& gauge, double x, double y, double width,
                                double height, const RenderOptions& options) {
  const auto [w, h] = gauge_size(gauge);
  DevicePlacement place;
  if (!device_placement(cr, x, y, width, height, w, h, place)) return nullptr;
  ++draws_;
  // Places not drawn for a while (a gauge unloaded, a window resized) are let go.
  constexpr std::size_t kPlacesKept = 8;
  constexpr long kUnusedDraws = 4096;
  if (pictures_->by_gauge.size() > 64)
    std::erase_if(pictures_->by_gauge, [&](const auto& entry) {
      return std::all_of(entry.second.begin(), entry.second.end(),
                         [&](const auto& p) { return p->last_used < draws_ - kUnusedDraws; });
    });
  auto& kept = pictures_->by_gauge[gauge.serial()];
  auto found = std::find_if(kept.begin(), kept.end(), [&](const auto& p) { return p->matches(place, options); });
  if (found == kept.end()) {
    if (kept.size() >= kPlacesKept)
      kept.erase(std::min_element(kept.begin(), kept.end(),
                                  [](const auto& a, const auto& b) { return a->last_used < b->last_used; }));
    kept.push_back(std::make_unique<GaugePicture>(place, gauge.elements(), options));
    found = kept.end() - 1;
  }
  GaugePicture& picture = **found;
  picture.last_used = draws_;
  picture.scenes |= scene_;
  try {
    if (!options.keep_pictures) {
      picture.redraw_whole(gauge.elements(), images(gauge));
      ++pictures_->generations[gauge.serial()];
    } else if (picture.update(gauge.elements(), images(gauge))) {
      ++pictures_->generations[gauge.serial()];
    }
  } catch (const DrawingFailed& failed) {
    kept.erase(found);  // half drawn
    cannot_draw(gauge, failed.what());
  }
  return &picture;
}

void Renderer::refresh_scene(const LoadedGauge& gauge, std::uint64_t tag, std::vector<PixelBox>& changed) {
  auto kept = pictures_->by_gauge.find(gauge.serial());
  if (kept == pictures_->by_gauge.end()) return;
  try {
    for (const auto& picture : kept->second) {
      if (!(picture->scenes & tag) || !picture->update(gauge.elements(), images(gauge))) continue;
      ++pictures_->generations[gauge.serial()];
      const DevicePlacement& p = picture->placement();
      changed.push_back({p.left, p.top, p.width, p.height});
    }
  } catch (const DrawingFailed& failed) {
    pictures_->by_gauge.erase(kept);
    cannot_draw(gauge, failed.what());
  }
}

void Renderer::draw(cairo_t* cr, const LoadedGauge& gauge, double x, double y, double width, double height,
                    const RenderOptions& options) {
  const auto [w, h] = gauge_size(gauge);
  // An overlay is drawn afresh each time, so such drawing is not kept.
  if (options.mode == DrawMode::fast && !options.overlay && cairo_get_operator(cr) == CAIRO_OPERATOR_OVER) {
    if (GaugePicture* kept = picture(cr, gauge, x, y, width, height, options)) {
      cairo_save(cr);
      cairo_identity_matrix(cr);
      cairo_set_source_surface(cr, kept->surface(), kept->placement().left, kept->placement().top);
      cairo_paint(cr);
      cairo_restore(cr);
      return;
    }
  }
  const bool was_sound = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, width / w, height / h);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_clip(cr);
  draw_elements(cr, gauge.elements(), images(gauge), options);
  if (options.overlay) options.overlay(cr, gauge);
  cairo_restore(cr);
  if (was_sound && cairo_status(cr) != CAIRO_STATUS_SUCCESS) cannot_draw(gauge, cairo_status_to_string(cairo_status(cr)));
}

std::string png_bytes(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
      cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32)
    return encode_png(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                      cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface));
  std::string bytes;
  const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  if (cairo_surface_write_to_png_stream(surface, append, &bytes) != CAIRO_STATUS_SUCCESS)
    throw Error("cannot encode the picture as PNG");
  return bytes;
}

namespace {
struct SurfaceOwner {
  cairo_surface_t* surface;
  cairo_t* cr;
  SurfaceOwner(int w, int h)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)) {}
  ~SurfaceOwner() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};
}  // namespace

std::string render_gauge_png(Renderer& renderer, const LoadedGauge& gauge, double scale, const RenderOptions& options) {
  if (!(scale > 0) || scale > 16) throw Error("scale must be above 0 and at most 16");
  const auto [w, h] = renderer.gauge_size(gauge);
  check_picture_size(w * scale, h * scale, gauge.name());
  SurfaceOwner out(static_cast<int>(std::ceil(w * scale)), static_cast<int>(std::ceil(h * scale)));
  renderer.draw(out.cr, gauge, 0, 0, w * scale, h * scale, options);
  return png_bytes(out.surface);
}

constexpr int kStripGap = 8;

std::pair<int, int> panel_strip_size(Renderer& renderer, const Panel& panel) {
  int width = kStripGap, height = 0;
  for (const auto& g : panel.gauges()) {
    const auto [w, h] = renderer.gauge_size(*g);
    width += w + kStripGap;
    height = std::max(height, h);
  }
  return {width, height + 2 * kStripGap};
}

void draw_panel_strip(cairo_t* cr, Renderer& renderer, const Panel& panel, const RenderOptions& options) {
  paint_panel_colour(cr, options);
  int x = kStripGap;
  for (const auto& g : panel.gauges()) {
    const auto [w, h] = renderer.gauge_size(*g);
    renderer.draw(cr, *g, x, kStripGap, w, h, options);
    x += w + kStripGap;
  }
}

std::string render_panel_png(Renderer& renderer, const Panel& panel, double scale, const RenderOptions& options) {
  if (!(scale > 0) || scale > 16) throw Error("scale must be above 0 and at most 16");
  if (panel.gauges().empty()) throw Error("no gauge is loaded to render");
  const auto [width, height] = panel_strip_size(renderer, panel);
  check_picture_size(width * scale, height * scale, "panel");
  SurfaceOwner out(static_cast<int>(std::ceil(width * scale)), static_cast<int>(std::ceil(height * scale)));
  cairo_scale(out.cr, scale, scale);
  draw_panel_strip(out.cr, renderer, panel, options);
  return png_bytes(out.surface);
}

}  // namespace host
