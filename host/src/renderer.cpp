/*
 * Draws loaded gauges with cairo, painting each element of a gauge from the module's bitmaps
 * according to that element's evaluated state. ImageSet converts a module's bitmaps once into
 * cairo surfaces. For each bitmap it also builds a mask of its near-black pixels and a copy with
 * those pixels cleared, and it caches needle rest angles and text layouts. Renderer keeps one
 * ImageSet per gauge serial. Renderer::draw fits a gauge's background size onto the requested
 * rectangle and draws its elements in order, and render_gauge_png and render_panel_png turn that
 * drawing into PNG bytes.
 */
#include "host/renderer.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string_view>
#include <vector>

#include "host/error.h"
#include "host/input_files.h"
#include "host/text_layout.h"

namespace host {
namespace {

using namespace gauge;

// Pixels of exactly this value form a "window": moving images and sprites show through them, and
// they are cleared from the marks image drawn on top.
constexpr std::uint32_t kNearBlack = 0xFF010101;
constexpr double kNightDim = 0.8;        // share of darkness over unlit elements

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// Rows are copied one at a time because cairo's stride may exceed width*4. The flush before
// writing and the mark_dirty after tell cairo its pixel memory was changed from outside. The
// vector is read as cairo's ARGB32 layout.
cairo_surface_t* surface_from_pixels(int width, int height, const std::vector<std::uint32_t>& argb) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(s);
  auto* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y)
    std::memcpy(data + y * stride, argb.data() + static_cast<std::size_t>(y) * width, width * 4u);
  cairo_surface_mark_dirty(s);
  return s;
}

// The filter applies to the source just set, so this must follow cairo_set_source_surface. Without
// kImageBilinear, scaled images keep hard pixel edges.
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

// Guards each drawing call against NaN or infinite results, which would otherwise poison cairo's
// transform.
bool finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

void draw_needle(cairo_t* cr, const ElementState& s, const ImageSet& images) {
  auto* n = reinterpret_cast<const ELEMENT_NEEDLE*>(s.element);
  cairo_surface_t* image = images.surface(n->header.resource_id);
  if (!image || !n->nonlinearity_table || n->nonlinearity_count == 0 || !finite({s.value})) return;
  const std::span table(n->nonlinearity_table, n->nonlinearity_count);
  const PIXPOINT at = n->header.position;
  // The image's own drawn direction, found as its rest angle, is subtracted from the table angle.
  // A needle drawn pointing right (rest 0) with a table angle of 90 is turned by 90; one drawn
  // pointing up (rest -90) is turned by 180.
  const double turn = needle_angle(table, at, s.value) - images.needle_rest_angle(n->header.resource_id, n->header.offset);
  cairo_save(cr);
  // Order matters: move to the pivot on the gauge, turn, then shift the image so that its own
  // offset point sits on the pivot.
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
  // An empty visible text, or a layout that skips every character, draws nothing.
  const std::string_view text = visible_text(e->text);
  if (text.empty()) return;
  const TextLayout& l = images.text_layouts().layout(*e, text, gauge);
  if (l.size <= 0 || l.box.empty() || text.size() <= l.skipped) return;
  // cairo_show_text needs a NUL-terminated string, so at most 511 bytes after the skipped prefix
  // are copied; longer text is cut there.
  char shown[512];
  const std::size_t n = std::min(text.size() - l.skipped, sizeof shown - 1);
  std::memcpy(shown, text.data() + l.skipped, n);
  shown[n] = '\0';
  cairo_save(cr);
  cairo_rectangle(cr, l.box.x, l.box.y, l.box.width, l.box.height);
  cairo_clip(cr);
  select_string_font(cr, *e, l.size);
  const UINT32 c = e->fore_colour;
  // The low byte of fore_colour gives red, the next green and the one after blue; the top byte is
  // ignored.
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
  // The value is truncated: 2.7 with image_count 4 shows resource_id+2, while 4 or -1 shows image
  // 0. If the chosen id has no bitmap, the base image is used.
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
  // The content is first drawn into a group so that it can be masked as a whole by the window's
  // near-black area. Without a mask bitmap, it is painted unmasked.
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
  // The marks image is the window bitmap with its near-black pixels cleared, so only the frame
  // around the hole covers the content.
  paint_image(cr, images.window_marks(window), at.x, at.y, flags);
}

void draw_moving_image(cairo_t* cr, const ElementState& s, const ImageSet& images) {
  auto* e = reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(s.element);
  const Bitmap* strip = images.bitmap(e->header.resource_id);
  // The window bitmap is the one whose id follows the strip's. When it is absent, the strip's own
  // size serves as the window.
  const Bitmap* window = images.bitmap(e->header.resource_id + 1);
  if (!strip || !finite({s.x, s.y})) return;
  const int window_w = window ? window->width : strip->width;
  const int window_h = window ? window->height : strip->height;
  const PIXPOINT at = e->header.position;
  // The offsets are zero or negative and slide the strip across the clip rectangle set below.
  const double dx = moving_image_offset(s.x, e->x_range_start, e->x_range_end, strip->width, window_w);
  const double dy = moving_image_offset(s.y, e->y_range_start, e->y_range_end, strip->height, window_h);
  cairo_save(cr);
  cairo_rectangle(cr, at.x, at.y, window_w, window_h);
  cairo_clip(cr);
  through_window(cr, images, e->header.resource_id + 1, at, e->header.image_flags, [&] {
    paint_image(cr, images.surface(e->header.resource_id), at.x + dx, at.y + dy, e->header.image_flags);
  });
  cairo_restore(cr);
}

void draw_sprite(cairo_t* cr, const ElementState& s, const ImageSet& images) {
  auto* e = reinterpret_cast<const ELEMENT_SPRITE*>(s.element);
  cairo_surface_t* texture = images.surface(e->header.resource_id);
  if (!texture || !finite({s.x, s.y, s.rotation})) return;
  const PIXPOINT at = e->header.position;
  const PIXPOINT centre = e->header.offset;
  cairo_save(cr);
  through_window(cr, images, e->header.resource_id + 1, at, e->header.image_flags, [&] {
    cairo_save(cr);
    // The results move the texture's sampling point, so the picture moves
    // and turns the other way: the centre goes up for a positive y shift and
    // the picture turns counter-clockwise for a positive turn.
    cairo_translate(cr, at.x + centre.x, at.y + centre.y);
    // The sprite turns by rotation times scale_0 degrees, negated so that the picture turns
    // counter-clockwise for a positive result.
    cairo_rotate(cr, -radians(s.rotation * e->scale_0));
    cairo_translate(cr, -s.x * e->scale_x - centre.x, -s.y * e->scale_y - centre.y);
    cairo_set_source_surface(cr, texture, 0, 0);
    set_filter(cr, e->header.image_flags);
    cairo_paint(cr);
    cairo_restore(cr);
  });
  cairo_restore(cr);
}

void draw_element(cairo_t* cr, const ElementState& s, const ImageSet& images, const TextRect& gauge) {
  const ELEMENT_HEADER* h = s.element;
  // Element types not listed here draw nothing.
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
      // The slider's image is shifted from its position by each result times its scale, for
      // example x 4 with scale_x 2.5 moves it 10 pixels right.
      if (finite({s.x, s.y}))
        paint_image(cr, images.surface(h->resource_id), h->position.x + s.x * e->scale_x,
                    h->position.y + s.y * e->scale_y, h->image_flags);
      break;
    }
    case kIcon:
      draw_icon(cr, s, images);
      break;
    case kMovingImage:
      draw_moving_image(cr, s, images);
      break;
    case kSprite:
      draw_sprite(cr, s, images);
      break;
    default:
      break;
  }
}

}  // namespace

// The cached surfaces, masks and marks are owned here and destroyed together with the ImageSet.
struct ImageSet::Derived {
  std::map<std::int32_t, cairo_surface_t*> surfaces, masks, marks;
  std::map<std::pair<std::int32_t, std::pair<int, int>>, double> rest_angles;
  TextLayouts text_layouts;
  ~Derived() {
    for (auto* m : {&surfaces, &masks, &marks})
      for (auto& [id, s] : *m)
        if (s) cairo_surface_destroy(s);
  }
};

ImageSet::ImageSet(std::map<std::uint32_t, Bitmap> bitmaps)
    : bitmaps_(std::move(bitmaps)), derived_(std::make_unique<Derived>()) {
  // Every bitmap gets a surface, a mask and a marks image, whether or not it contains any
  // near-black pixel.
  for (const auto& [id, b] : bitmaps_) {
    const auto key = static_cast<std::int32_t>(id);
    derived_->surfaces[key] = surface_from_pixels(b.width, b.height, b.argb);
    std::vector<std::uint32_t> marks(b.argb);
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, b.width, b.height);
    cairo_surface_flush(mask);
    auto* mask_data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    bool any_window = false;
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * b.width + x;
        const bool window = b.argb[i] == kNearBlack;
        // The mask is cairo A8: 255 where the pixel is exactly near-black, 0 everywhere else.
        mask_data[y * stride + x] = window ? 255 : 0;
        if (window) marks[i] = 0;
        any_window |= window;
      }
    cairo_surface_mark_dirty(mask);
    derived_->masks[key] = mask;
    derived_->marks[key] = surface_from_pixels(b.width, b.height, marks);
    (void)any_window;
  }
}

ImageSet::~ImageSet() = default;

const Bitmap* ImageSet::bitmap(std::int32_t id) const {
  // Bitmaps are keyed unsigned, so a negative id, such as the -1 that gauge_size uses for an empty
  // gauge, finds nothing.
  if (id < 0) return nullptr;
  auto it = bitmaps_.find(static_cast<std::uint32_t>(id));
  return it == bitmaps_.end() ? nullptr : &it->second;
}

cairo_surface_t* ImageSet::surface(std::int32_t id) const {
  auto it = derived_->surfaces.find(id);
  return it == derived_->surfaces.end() ? nullptr : it->second;
}
cairo_surface_t* ImageSet::window_mask(std::int32_t id) const {
  auto it = derived_->masks.find(id);
  return it == derived_->masks.end() ? nullptr : it->second;
}
cairo_surface_t* ImageSet::window_marks(std::int32_t id) const {
  auto it = derived_->marks.find(id);
  return it == derived_->marks.end() ? nullptr : it->second;
}

TextLayouts& ImageSet::text_layouts() const { return derived_->text_layouts; }

// Found once per bitmap and pivot, then cached; 0 when there is no bitmap or no pixel with
// non-zero alpha.
double ImageSet::needle_rest_angle(std::int32_t id, PIXPOINT pivot) const {
  const auto key = std::make_pair(id, std::make_pair(pivot.x, pivot.y));
  if (auto it = derived_->rest_angles.find(key); it != derived_->rest_angles.end()) return it->second;
  double angle = 0.0, farthest = -1.0;
  if (const Bitmap* b = bitmap(id)) {
    for (int y = 0; y < b->height; ++y)
      for (int x = 0; x < b->width; ++x) {
        if ((b->argb[static_cast<std::size_t>(y) * b->width + x] >> 24) == 0) continue;
        // Distances run from each pixel's centre to the pivot, and the angle of the farthest
        // opaque pixel, taken as the needle's tip, becomes the image's rest angle in degrees.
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

namespace {
struct NeedlePoint {
  double value, angle;
};

// A needle whose every table segment turns one degree per unit (within 5%)
// shows a bearing or a heading difference: values beyond its table go on
// round the dial at that rate (a selected-heading marker fed 0 to 720 by a
// table that ends at 240). Every other dial has stops at its table's ends.
bool turns_like_a_compass(const std::vector<NeedlePoint>& points) {
  constexpr double kTolerance = 0.05;
  bool any = false;
  // Steps of equal value carry no rate and are skipped. A table with no other step is not a
  // compass, so at least one rated step is required.
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double span = points[i].value - points[i - 1].value;
    if (span == 0) continue;
    const double rate = (points[i].angle - points[i - 1].angle) / span;
    // Rates must fall from 0.95 to 1.05 degrees per unit: table points (0, 0°) and (240, 240°)
    // pass, while (0, -90°) and (100, 0°), at 0.9 per unit, do not.
    if (std::abs(rate - 1.0) > kTolerance) return false;
    any = true;
  }
  return any;
}
}  // namespace

// Declared ahead of its definition so that needle_goes_round and needle_angle can use it.
std::vector<NeedlePoint> needle_points(std::span<const NONLINEARITY> table, PIXPOINT pivot);

bool needle_goes_round(std::span<const NONLINEARITY> table, PIXPOINT pivot) {
  return turns_like_a_compass(needle_points(table, pivot));
}

double needle_angle(std::span<const NONLINEARITY> table, PIXPOINT pivot, double value) {
  // An empty table gives 0, and a single point gives that point's angle whatever the value.
  if (table.empty()) return 0.0;
  const std::vector<NeedlePoint> points = needle_points(table, pivot);
  if (points.size() == 1) return points[0].angle;
  // A non-compass dial stops at its ends: with points (0, -90°) and (100, 0°), 50 gives -45 and
  // 150 is clamped to 100, giving 0.
  if (!turns_like_a_compass(points)) value = std::clamp(value, points.front().value, points.back().value);
  std::size_t i = 1;
  while (i + 1 < points.size() && value > points[i].value) ++i;
  const NeedlePoint& a = points[i - 1];
  const NeedlePoint& b = points[i];
  // Two points with equal values form a jump: values up to that point take the earlier angle, and
  // values above it take the later one.
  if (b.value == a.value) return value <= a.value ? a.angle : b.angle;
  return a.angle + (value - a.value) * (b.angle - a.angle) / (b.value - a.value);
}

// The table's points by rising value, each angle unwrapped from the one before.
std::vector<NeedlePoint> needle_points(std::span<const NONLINEARITY> table, PIXPOINT pivot) {
  using Point = NeedlePoint;
  std::vector<Point> points;
  for (const NONLINEARITY& n : table)
    points.push_back({n.value, degrees(std::atan2(n.y - pivot.y, n.x - pivot.x))});
  // The sort is stable, so table rows with equal values keep their order.
  std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.value < b.value; });
  // Dials turn clockwise as the value rises: each step between neighbours
  // is taken clockwise, so a two-point scale that spans more than half a
  // turn over the top is swept over the top.
  for (std::size_t i = 1; i < points.size(); ++i) {
    // Each step is forced into [0, 360): from 170° to -170°, the raw -340 becomes 20, so the
    // second point becomes 190°.
    double d = std::fmod(points[i].angle - points[i - 1].angle, 360.0);
    if (d < 0) d += 360.0;
    points[i].angle = points[i - 1].angle + d;
  }
  return points;
}

double moving_image_offset(double value, double start, double end, int strip_length, int window_length) {
  // Equal range ends make the fraction undefined, so the strip stays unmoved.
  if (start == end) return 0.0;
  const double fraction = std::clamp((value - start) / (end - start), 0.0, 1.0);
  // Strip 300 and window 100 with a range of 0 to 10: value 5 gives -100 and value 20 gives -200.
  // A strip no longer than its window never moves.
  return -fraction * std::max(0, strip_length - window_length);
}

TextRect gauge_rect(std::span<const ElementState> elements, const ImageSet& images) {
  // Text layouts are bounded by the first element's bitmap, but only when that element is a static
  // image; otherwise an empty rect is used.
  if (elements.empty() || !elements.front().element || elements.front().element->element_type != kStaticImage)
    return {};
  const Bitmap* background = images.bitmap(elements.front().element->resource_id);
  if (!background) return {};
  return {0, 0, static_cast<double>(background->width), static_cast<double>(background->height)};
}

// Darkens everything drawn so far, so calling it after the background leaves later elements
// undimmed.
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
                   const RenderOptions& options) {
  const TextRect gauge = gauge_rect(elements, images);
  for (const ElementState& s : elements) {
    // Hidden elements, elements not yet evaluated and missing elements are skipped.
    if (!s.element || s.hidden() || !s.evaluated) continue;
    const bool lit = (s.element->image_flags & (kImageLuminous | kImageBright)) != 0;
    if (!options.night || lit) {
      draw_element(cr, s, images, gauge);
      continue;
    }
    // Unlit elements at night are drawn into a group, painted, and then covered with black through
    // the group's own alpha, so only their own pixels darken and the elements below are left
    // alone.
    cairo_push_group(cr);
    draw_element(cr, s, images, gauge);
    cairo_pattern_t* drawn = cairo_pop_group(cr);
    cairo_set_source(cr, drawn);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, kNightDim);
    cairo_mask(cr, drawn);
    cairo_pattern_destroy(drawn);
  }
}

// The font mapping is loaded once per renderer, before any string is drawn.
Renderer::Renderer() { load_font_mapping(); }
Renderer::~Renderer() = default;

const ImageSet& Renderer::images(const LoadedGauge& gauge) {
  // Keyed by gauge serial, so gauges sharing a module still get their own ImageSet, built on first
  // use.
  auto& slot = images_[gauge.serial()];
  if (!slot) slot = std::make_unique<ImageSet>(gauge.module().image().bitmaps().bitmaps);
  return *slot;
}

std::pair<int, int> Renderer::gauge_size(const LoadedGauge& gauge) {
  const auto& elements = gauge.elements();
  // A gauge's size is its first element's bitmap. An empty gauge uses -1, which bitmap() never
  // finds, so the error names 0xFFFFFFFF.
  const std::int32_t root = elements.empty() ? -1 : elements.front().element->resource_id;
  const Bitmap* background = images(gauge).bitmap(root);
  if (!background) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%X", static_cast<unsigned>(root));
    throw Error(gauge.name() + " has no background bitmap " + id);
  }
  return {background->width, background->height};
}

void Renderer::draw(cairo_t* cr, const LoadedGauge& gauge, double x, double y, double width, double height,
                    const RenderOptions& options) {
  const auto [w, h] = gauge_size(gauge);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // The gauge is drawn in its own pixel units and stretched to the requested rectangle; the clip
  // keeps elements inside the background.
  cairo_scale(cr, width / w, height / h);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_clip(cr);
  draw_elements(cr, gauge.elements(), images(gauge), options);
  if (options.overlay) options.overlay(cr, gauge);
  cairo_restore(cr);
}

std::string png_bytes(cairo_surface_t* surface) {
  std::string bytes;
  // cairo writes the PNG in chunks through this callback, which appends each chunk to the string
  // passed as closure.
  const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  if (cairo_surface_write_to_png_stream(surface, append, &bytes) != CAIRO_STATUS_SUCCESS)
    throw Error("cannot encode the picture as PNG");
  return bytes;
}

namespace {
// Frees the drawing context before its surface, including when drawing throws.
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
  // Sizes are rounded up: 101×50 at scale 1.5 gives 151.5×75 and a 152×75 picture.
  SurfaceOwner out(static_cast<int>(std::ceil(w * scale)), static_cast<int>(std::ceil(h * scale)));
  renderer.draw(out.cr, gauge, 0, 0, w * scale, h * scale, options);
  return png_bytes(out.surface);
}

std::string render_panel_png(Renderer& renderer, const Panel& panel, double scale, const RenderOptions& options) {
  if (!(scale > 0) || scale > 16) throw Error("scale must be above 0 and at most 16");
  constexpr int kGap = 8;
  // Gauges sit in a row with an 8-pixel gap before, between and after them. Sizes 100×80 and
  // 50×120 give a width of 8+108+58=174 and a height of 120+16=136.
  int width = kGap, height = 0;
  for (const auto& g : panel.gauges()) {
    const auto [w, h] = renderer.gauge_size(*g);
    width += w + kGap;
    height = std::max(height, h);
  }
  if (panel.gauges().empty()) throw Error("no gauge is loaded to render");
  check_picture_size(width * scale, (height + 2 * kGap) * scale, "panel");
  SurfaceOwner out(static_cast<int>(std::ceil(width * scale)), static_cast<int>(std::ceil((height + 2 * kGap) * scale)));
  // The scale is set on the context, so each gauge below is drawn at its natural size in unscaled
  // units.
  cairo_scale(out.cr, scale, scale);
  paint_panel_colour(out.cr, options);
  int x = kGap;
  for (const auto& g : panel.gauges()) {
    const auto [w, h] = renderer.gauge_size(*g);
    renderer.draw(out.cr, *g, x, kGap, w, h, options);
    x += w + kGap;
  }
  return png_bytes(out.surface);
}

}  // namespace host
