// The one-pass sprite compositing against cairo drawing the same thing (a
// turned, bilinear texture through the window's area, clipped to the gauge),
// on a small synthetic texture and window at several turns, scales and
// sub-pixel places; and the targets it must leave to cairo.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <numbers>
#include <string>
#include <tuple>

#include "drawing/renderer.h"
#include "drawing/sprite_pass.h"

namespace {

constexpr std::int32_t kTexture = 0x100, kWindow = 0x101;
constexpr int kGaugeW = 80, kGaugeH = 60;
constexpr gauge::PIXPOINT kAt{8, 6};

// A texture of smooth colours with a transparent corner (or, sparse, clear
// but for single texels scattered over it and along its edges, as a card's
// marks are); a window whose near-black area is a disc, with a white mark
// outside it.
host::ImageSet sample_images(bool sparse = false) {
  host::Bitmap texture{64, 48, host::Pixels(64 * 48)};
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool shown = sparse ? (x * 7 + y * 13) % 29 == 0 || ((x == 0 || x == 63) && y % 9 == 4) ||
                                      ((y == 0 || y == 47) && x % 11 == 5)
                                : !(x < 12 && y < 12);
      texture.argb[y * 64 + x] = shown ? 0xFF000000u | (x * 4u) << 16 | (y * 5u) << 8 | 0x40 : 0;
    }
  host::Bitmap window{64, 48, host::Pixels(64 * 48, 0)};
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const double dx = x - 31.5, dy = y - 23.5;
      if (dx * dx + dy * dy < 20 * 20) window.argb[y * 64 + x] = 0xFF010101;
      if (x >= 58 && y < 4) window.argb[y * 64 + x] = 0xFFFFFFFF;
    }
  std::map<std::uint32_t, host::Bitmap> bitmaps;
  bitmaps.emplace(kTexture, std::move(texture));
  bitmaps.emplace(kWindow, std::move(window));
  return host::ImageSet(std::move(bitmaps));
}

struct Place {
  const char* label;
  double scale, shift_x, shift_y, turn_degrees, slide_x;
  int gauge_w = kGaugeW;  // narrower: the gauge's edge cuts through the window
};

struct Canvas {
  cairo_surface_t* surface;
  cairo_t* cr;
  explicit Canvas(cairo_format_t format = CAIRO_FORMAT_ARGB32)
      : surface(cairo_image_surface_create(format, 140, 110)), cr(cairo_create(surface)) {
    cairo_set_source_rgb(cr, 0.2, 0.5, 0.3);
    cairo_paint(cr);
  }
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // The gauge's space on the device: a shift and a scale, clipped to the gauge.
  host::DeviceClip enter(const Place& p) {
    cairo_translate(cr, p.shift_x, p.shift_y);
    cairo_scale(cr, p.scale, p.scale);
    cairo_rectangle(cr, 0, 0, p.gauge_w, kGaugeH);
    cairo_clip(cr);
    return {p.shift_x, p.shift_y, p.shift_x + p.gauge_w * p.scale, p.shift_y + kGaugeH * p.scale};
  }
  std::uint32_t pixel(int x, int y) const {
    cairo_surface_flush(surface);
    return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                  y * cairo_image_surface_get_stride(surface))[x];
  }
};

// The texture turned about its centre at the window's place, as a sprite is.
cairo_matrix_t texture_to_device(cairo_t* cr, const Place& p) {
  cairo_save(cr);
  cairo_translate(cr, kAt.x + 32, kAt.y + 24);
  cairo_rotate(cr, -p.turn_degrees * std::numbers::pi / 180);
  cairo_translate(cr, -p.slide_x - 32, -24);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  cairo_restore(cr);
  return m;
}

int largest_difference(const Canvas& a, const Canvas& b) {
  int largest = 0;
  for (int y = 0; y < 110; ++y)
    for (int x = 0; x < 140; ++x)
      for (int shift = 0; shift < 32; shift += 8)
        largest = std::max(largest, std::abs(int(a.pixel(x, y) >> shift & 0xFF) - int(b.pixel(x, y) >> shift & 0xFF)));
  return largest;
}

class SpritePass : public testing::TestWithParam<Place> {};

// The largest channel difference between the sprite pass and cairo drawing the same sprite.
int difference_from_cairo(const host::ImageSet& images, const Place& p) {
  cairo_surface_t* texture = images.surface(kTexture);

  Canvas ours;
  const host::DeviceClip clip = ours.enter(p);
  if (!host::composite_sprite(ours.cr, texture, texture_to_device(ours.cr, p), images, clip, kWindow, kAt)) return 256;

  Canvas theirs;
  theirs.enter(p);
  cairo_matrix_t gauge_space;
  cairo_get_matrix(theirs.cr, &gauge_space);
  const cairo_matrix_t placed = texture_to_device(theirs.cr, p);
  cairo_set_matrix(theirs.cr, &placed);
  cairo_set_source_surface(theirs.cr, texture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(theirs.cr), CAIRO_FILTER_BILINEAR);
  cairo_set_matrix(theirs.cr, &gauge_space);
  cairo_mask_surface(theirs.cr, images.window_mask(kWindow), kAt.x, kAt.y);
  return largest_difference(ours, theirs);
}

TEST_P(SpritePass, MatchesCairoDrawingTheSameSprite) {
  EXPECT_LE(difference_from_cairo(sample_images(), GetParam()), 2) << GetParam().label;
}

// The clear parts of the texture are skipped: no lone texel may be lost.
TEST_P(SpritePass, MatchesCairoWithASparseTexture) {
  const host::ImageSet images = sample_images(true);
  EXPECT_LE(difference_from_cairo(images, GetParam()), 2) << GetParam().label;
  // Drawn again from what the first drawing kept with the texture.
  EXPECT_LE(difference_from_cairo(images, GetParam()), 2) << GetParam().label;
}

// The largest channel difference between the pass with no window (a
// needle) and cairo painting the same turned texture.
int needle_difference_from_cairo(const host::ImageSet& images, const Place& p) {
  cairo_surface_t* texture = images.surface(kTexture);

  Canvas ours;
  const host::DeviceClip clip = ours.enter(p);
  if (!host::composite_turned(ours.cr, texture, texture_to_device(ours.cr, p), clip)) return 256;

  Canvas theirs;
  theirs.enter(p);
  const cairo_matrix_t placed = texture_to_device(theirs.cr, p);
  cairo_set_matrix(theirs.cr, &placed);
  cairo_set_source_surface(theirs.cr, texture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(theirs.cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(theirs.cr);
  return largest_difference(ours, theirs);
}

TEST_P(SpritePass, WithNoWindowMatchesCairoPaintingTheTurnedTexture) {
  EXPECT_LE(needle_difference_from_cairo(sample_images(), GetParam()), 2) << GetParam().label;
  EXPECT_LE(needle_difference_from_cairo(sample_images(true), GetParam()), 2) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(
    Places, SpritePass,
    testing::Values(Place{"level, whole pixels", 1, 10, 8, 0, 0}, Place{"turned 17 degrees", 1, 10, 8, 17, 0},
                    Place{"turned and slid", 1, 10.5, 8.25, 200, 7.5},
                    Place{"enlarged 1.4, sub-pixel place", 1.4, 3.3, 2.7, 33, -4},
                    Place{"reduced 0.8", 0.8, 20.6, 15.1, 300, 3},
                    Place{"cut by the gauge's edge", 1, 0, 0, 45, 30, 45},
                    Place{"cut between pixels", 1.25, 6.4, 3.7, 80, 2, 41}),
    [](const auto& info) {
      std::string name = info.param.label;
      std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      return name;
    });

TEST(SpritePassRefuses, TargetsItCannotWriteDirectly) {
  const host::ImageSet images = sample_images();
  cairo_surface_t* texture = images.surface(kTexture);
  const Place level{"", 1, 10, 8, 30, 0};
  struct Case {
    const char* label;
    cairo_format_t format;
    bool in_group, turned_gauge;
  };
  for (const Case& c : {Case{"opaque-only target", CAIRO_FORMAT_RGB24, false, false},
                        Case{"alpha-only target", CAIRO_FORMAT_A8, false, false},
                        Case{"inside a group", CAIRO_FORMAT_ARGB32, true, false},
                        Case{"gauge turned on the device", CAIRO_FORMAT_ARGB32, false, true}}) {
    Canvas canvas(c.format);
    const std::uint32_t before = canvas.pixel(50, 40);
    const host::DeviceClip clip = canvas.enter(level);
    if (c.turned_gauge) cairo_rotate(canvas.cr, 0.1);
    if (c.in_group) cairo_push_group(canvas.cr);
    EXPECT_FALSE(host::composite_sprite(canvas.cr, texture, texture_to_device(canvas.cr, level), images, clip,
                                        kWindow, kAt))
        << c.label;
    // A needle has no window to place, so a turned gauge is no bar to it.
    if (!c.turned_gauge) {
      EXPECT_FALSE(host::composite_turned(canvas.cr, texture, texture_to_device(canvas.cr, level), clip)) << c.label;
    }
    if (c.in_group) cairo_pattern_destroy(cairo_pop_group(canvas.cr));
    EXPECT_EQ(canvas.pixel(50, 40), before) << c.label;
  }
  // A window without a near-black area, and a texture slid absurdly far (a
  // wild value), are drawn by cairo too.
  for (const auto& [label, place, window] : {std::tuple{"no near-black area", level, kTexture + 7},
                                             std::tuple{"slid ten million pixels", Place{"", 1, 10, 8, 30, 1e7}, kWindow}}) {
    Canvas canvas;
    const std::uint32_t before = canvas.pixel(50, 40);
    const host::DeviceClip clip = canvas.enter(place);
    EXPECT_FALSE(host::composite_sprite(canvas.cr, texture, texture_to_device(canvas.cr, place), images, clip, window, kAt))
        << label;
    // A needle slid out of sight has nothing to draw, by either way.
    if (window == kWindow) host::composite_turned(canvas.cr, texture, texture_to_device(canvas.cr, place), clip);
    EXPECT_EQ(canvas.pixel(50, 40), before) << label;
  }
}

}  // namespace
