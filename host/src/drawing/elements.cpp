/*
 * Draws a gauge's element chain onto a cairo context in the gauge's pixel space. draw_elements
 * walks a range of ElementState entries, skips null, hidden and unevaluated ones, and sends each
 * to a drawer chosen by element_type. Needles, sprites and moving images take their angles and
 * shifts from the element_geometry helpers. In fast mode, needles and sprites first try the
 * one-pass compositing in sprite_pass and fall back to plain cairo paints. Moving images and
 * sprites show through their window bitmap (resource_id + 1), used as a mask with its marks
 * painted on top. Call finish_drawing last: it destroys the context and throws DrawingFailed if
 * cairo ended in an error state.
 */
#include "drawing/elements.h"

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

#include "files/error.h"
#include "files/input_files.h"
#include "drawing/element_geometry.h"
#include "drawing/sprite_pass.h"
#include "drawing/text_layout.h"

namespace host {
namespace {

using namespace gauge;

// Black at alpha 0.8 over an opaque pixel leaves 1 − 0.8 = 0.2 of its brightness, a fifth.
constexpr double kNightDim = 0.8;        // share of darkness over unlit elements

// Acts on the current source pattern, so it must follow cairo_set_source_surface; called earlier,
// it would set the filter of the previous source.
void set_filter(cairo_t* cr, UINT32 flags) {
  cairo_pattern_set_filter(cairo_get_source(cr),
                           (flags & kImageBilinear) ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
}

void paint_image(cairo_t* cr, cairo_surface_t* image, double x, double y, UINT32 flags) {
  // A missing resource draws nothing rather than failing.
  if (!image) return;
  cairo_set_source_surface(cr, image, x, y);
  set_filter(cr, flags);
  cairo_paint(cr);
}

// The clip within which our own one-pass compositing may draw a turned
// image with these flags, or nothing when cairo draws it.
const DeviceClip* one_pass_clip(const RenderOptions& options, UINT32 flags) {
  // Needs both fast mode and the bilinear flag; even then known_clip may be null, and callers then
  // fall back to cairo.
  return options.mode == DrawMode::fast && (flags & kImageBilinear) ? options.known_clip : nullptr;
}

// An empty list counts as finite.
bool finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

void draw_needle(cairo_t* cr, const ElementState& s, const ImageSet& images, const RenderOptions& options) {
  auto* n = reinterpret_cast<const ELEMENT_NEEDLE*>(s.element);
  cairo_surface_t* image = images.surface(n->header.resource_id);
  // Draws nothing without an image, with an empty table, or for a non-finite value.
  if (!image || !n->nonlinearity_table || n->nonlinearity_count == 0 || !finite({s.value})) return;
  const std::span table(n->nonlinearity_table, n->nonlinearity_count);
  const PIXPOINT at = n->header.position;
  // Subtracts the bitmap's own resting direction, so the drawn arm ends at the table angle: a
  // table angle of 90 with a rest angle of 30 rotates the bitmap by 60 degrees.
  const double turn = needle_angle(table, at, s.value) - images.needle_rest_angle(n->header.resource_id, n->header.offset);
  if (!std::isfinite(turn)) return;  // a table whose own values overflow
  cairo_save(cr);
  // Read bottom-up, the three transforms move the bitmap's `offset` pixel to the origin, turn it
  // there, then put it at `position`, so the needle pivots about `offset`.
  cairo_translate(cr, at.x, at.y);
  cairo_rotate(cr, radians(turn));
  cairo_translate(cr, -n->header.offset.x, -n->header.offset.y);
  cairo_matrix_t texture_to_device;
  // This matrix maps bitmap pixels to device pixels, as composite_turned needs.
  cairo_get_matrix(cr, &texture_to_device);
  const DeviceClip* clip = one_pass_clip(options, n->header.image_flags);
  // Cairo paints the needle when there is no clip or composite_turned returns false.
  if (!(clip && composite_turned(cr, image, texture_to_device, *clip))) {
    cairo_set_source_surface(cr, image, 0, 0);
    set_filter(cr, n->header.image_flags);
    cairo_paint(cr);
  }
  cairo_restore(cr);
}

void draw_string(cairo_t* cr, const ElementState& s, const ImageSet& images, const TextRect& gauge) {
  auto* e = reinterpret_cast<const ELEMENT_STRING*>(s.element);
  if (!e->text || e->box_height <= 0 || e->box_width <= 0) return;
  const std::string_view text = visible_text(e->text);
  if (text.empty()) return;
  const TextLayout& l = images.text_layouts().layout(*e, text, gauge);
  // `skipped` is the number of leading characters the layout drops; if none are left, nothing is
  // drawn.
  if (l.size <= 0 || l.box.empty() || text.size() <= l.skipped) return;
  // cairo_show_text needs a NUL-terminated string, which a string_view is not, so the text is
  // copied and cut to 511 characters.
  char shown[512];
  const std::size_t n = std::min(text.size() - l.skipped, sizeof shown - 1);
  std::memcpy(shown, text.data() + l.skipped, n);
  shown[n] = '\0';
  cairo_save(cr);
  cairo_rectangle(cr, l.box.x, l.box.y, l.box.width, l.box.height);
  cairo_clip(cr);
  select_string_font(cr, *e, l.size);
  const UINT32 c = e->fore_colour;
  // Red sits in the low byte: 0x00FF8000 gives r = 0, g = 0x80/255 ≈ 0.5 and b = 1.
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
  // A value of 2.7 with image_count 4 gives index 2; 4, −0.5 and NaN give index 0.
  if (finite({s.value}) && s.value >= 0 && s.value < e->image_count) index = static_cast<std::int32_t>(s.value);
  cairo_surface_t* image = images.surface(e->header.resource_id + index);
  // An index inside the count whose image the module lacks also falls back to image 0.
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
  // The content is gathered into one group so the mask applies to it as a whole; without a mask it
  // is painted unmasked.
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
  // The marks come after the masked content, so they stay on top of it.
  paint_image(cr, images.window_marks(window), at.x, at.y, flags);
}

constexpr int kFilterMargin = 2;  // source pixels a filtered edge can reach beyond a box

// Clips to a box of gauge pixels widened to whole device pixels, so that the
// crop never cuts into an antialiased or filtered edge.
void clip_to_device_box(cairo_t* cr, double x, double y, double w, double h) {
  // All four corners are mapped because the transform may rotate; their minimum and maximum give
  // the device box that holds the rotated box.
  double x0 = x, y0 = y, x1 = x + w, y1 = y + h, x2 = x, y2 = y + h, x3 = x + w, y3 = y;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  cairo_user_to_device(cr, &x2, &y2);
  cairo_user_to_device(cr, &x3, &y3);
  const double left = std::floor(std::min({x0, x1, x2, x3})), top = std::floor(std::min({y0, y1, y2, y3}));
  const double right = std::ceil(std::max({x0, x1, x2, x3})), bottom = std::ceil(std::max({y0, y1, y2, y3}));
  cairo_matrix_t user;
  cairo_get_matrix(cr, &user);
  // The rectangle is set under the identity matrix so it lies in device pixels. The clip keeps
  // that device area after the user matrix is restored.
  cairo_identity_matrix(cr);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_clip(cr);
  cairo_set_matrix(cr, &user);
}

// A window's marks (its opaque pixels other than the near-black area),
// cropped to where they lie.
void paint_window_marks(cairo_t* cr, const ImageSet& images, std::int32_t window, PIXPOINT at, UINT32 flags) {
  const PixelBox marks = images.marks_box(window);
  // A zero width means the window has no marks to paint.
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
  // Uses whatever source the caller set. With a mask of zero width, no content is drawn; without a
  // mask, the source is painted within the caller's clip.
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
  // The window bitmap is optional; without one, the window is the strip's own size, so the strip
  // cannot move.
  if (!strip || !finite({s.x, s.y})) return;
  const int window_w = window ? window->width : strip->width;
  const int window_h = window ? window->height : strip->height;
  const PIXPOINT at = e->header.position;
  // A strip 300 high behind a window 100 high, at the middle of its range, gives dy = −0.5 × 200 =
  // −100.
  const double dx = moving_image_offset(s.x, e->x_range_start, e->x_range_end, strip->width, window_w);
  const double dy = moving_image_offset(s.y, e->y_range_start, e->y_range_end, strip->height, window_h);
  cairo_save(cr);
  // The strip is never drawn outside the window's rectangle, whichever path is taken.
  cairo_rectangle(cr, at.x, at.y, window_w, window_h);
  cairo_clip(cr);
  if (options.mode == DrawMode::fast) {
    // The offset source is left set for through_window_fast to paint through the mask.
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
    const DeviceClip* clip = one_pass_clip(options, e->header.image_flags);
    // On success only the marks remain to be painted; otherwise the code falls through to the
    // cairo path.
    if (clip && composite_sprite(cr, texture, texture_to_device, images, *clip, window, e->header.position)) {
      paint_window_marks(cr, images, window, e->header.position, e->header.image_flags);
      cairo_restore(cr);
      return;
    }
    // Cairo fixes a source pattern's matrix from the current matrix when the source is set, so the
    // texture is set under its own transform before returning to gauge space for the mask.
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
      draw_needle(cr, s, images, options);
      break;
    case kString:
      draw_string(cr, s, images, gauge);
      break;
    case kSlider: {
      auto* e = reinterpret_cast<const ELEMENT_SLIDER*>(h);
      // A non-finite x or y leaves the slider undrawn.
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
    // Element types not listed here draw nothing.
    default:
      break;
  }
}

}  // namespace

// The gauge's frame is the bitmap size of a chain's leading static image; without one the rect is
// empty, and string layout gets that empty frame.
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
  // The panel's plain colour is drawn before the night dimming, so at night it ends at a fifth of
  // its brightness too.
  cairo_set_source_rgb(cr, 0.16, 0.17, 0.19);
  cairo_paint(cr);
  dim_at_night(cr, options);
}

void draw_elements(cairo_t* cr, std::span<const ElementState> elements, const ImageSet& images,
                   const RenderOptions& options, std::size_t from, std::size_t to) {
  // The frame comes from the whole chain, not just [from, to), so a partial draw lays out strings
  // as the full draw does.
  const TextRect gauge = gauge_rect(elements, images);
  for (std::size_t i = from; i < std::min(to, elements.size()); ++i) {
    const ElementState& s = elements[i];
    if (!s.element || s.hidden() || !s.evaluated) continue;
    // Either lit flag keeps the element at full brightness at night.
    const bool lit = (s.element->image_flags & (kImageLuminous | kImageBright)) != 0;
    if (!options.night || lit) {
      draw_element(cr, s, images, gauge, options);
      continue;
    }
    // The element is drawn into a group, painted, then darkened by black masked with the group's
    // own alpha, so only the element's pixels dim and what lies below does not.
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

// The error message is cairo's text for the status.
DrawingFailed::DrawingFailed(cairo_status_t status) : Error(cairo_status_to_string(status)) {}

void finish_drawing(cairo_t* cr) {
  // The status is read first because the context cannot be queried once destroyed.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status != CAIRO_STATUS_SUCCESS) throw DrawingFailed(status);
}

}  // namespace host
