// Drawing checked by geometry on small synthetic bitmaps: where a needle's
// tip lands, how far a horizon moves, what a window lets through.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gauge/builders.h"
#include "drawing/renderer.h"

namespace {

using namespace gauge;
using host::Bitmap;
using host::ElementState;
using host::ImageSet;

// The values are ARGB with alpha in the top byte, the layout pixel() reads back.
constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kBrown = 0xFF804000, kWhite = 0xFFFFFFFF;
// kNearBlack sits one step off pure black, so the drawing treats it as opaque; kClear, all zero,
// is the pure black that the drawing leaves see-through.
constexpr std::uint32_t kNearBlack = 0xFF010101, kClear = 0;

// Pixels are stored row by row, so (x, y) is at index y * w + x, as the tests below use.
Bitmap filled(int w, int h, std::uint32_t colour) { return {w, h, host::Pixels(w * h, colour)}; }

// A canvas of the gauge's size; pixel() reads back ARGB.
struct Canvas {
  cairo_surface_t* surface;
  cairo_t* cr;
  // A Cairo image surface starts all zero, so any pixel nothing was drawn on reads back 0.
  explicit Canvas(int w = 100, int h = 100)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)) {}
  ~Canvas() {
    // The context is destroyed before the surface it draws on.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  std::uint32_t pixel(int x, int y) {
    // The flush makes pending drawing reach the surface memory before it is read.
    cairo_surface_flush(surface);
    // Rows are found by the surface stride, which can be wider than w * 4 bytes.
    auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<std::uint32_t*>(row)[x];
  }
  // The list is taken by copy, so each element can be marked evaluated before drawing without
  // touching the caller's states.
  void draw(std::vector<ElementState> elements, const ImageSet& images, host::RenderOptions options = {}) {
    for (auto& e : elements) e.evaluated = true;
    host::draw_elements(cr, elements, images, options);
  }
};

TEST(NeedleTable, EachValueMapsToItsOwnPointWhateverTheStoredOrder) {
  // A bank-pointer style table stored 0, 10, 20, -10, -20 around a pivot at (50, 50).
  NONLINEARITY table[] = {needle_point(50, 10, 0), needle_point(60, 12, 10), needle_point(70, 15, 20),
                          needle_point(40, 12, -10), needle_point(30, 15, -20)};
  const PIXPOINT pivot{50, 50};
  for (const auto& p : table) {
    // Screen y grows downward, so a growing angle turns clockwise.
    const double expected = std::atan2(p.y - pivot.y, p.x - pivot.x) * 180 / M_PI;
    EXPECT_NEAR(host::needle_angle(table, pivot, p.value), expected, 1e-9) << p.value;
  }
  const double a0 = host::needle_angle(table, pivot, 0), a10 = host::needle_angle(table, pivot, 10);
  // A value between two stored values takes the angle halfway between them.
  EXPECT_NEAR(host::needle_angle(table, pivot, 5), (a0 + a10) / 2, 1e-9);
}

// From pivot (60, 26), value 0 lies at about 151.7 degrees and value 100 at about 12.5. The needle
// is expected to sweep +220.8 degrees, up to 372.5, rather than take the 139.2-degree short way.
// Halfway, at about 262 degrees, the sine is negative, which on screen means up.
TEST(NeedleTable, TwoPointScaleWiderThanHalfATurnIsSweptClockwiseOverTheTop) {
  // A ratio dial: 0 low on the left, 100 low on the right of the pivot.
  NONLINEARITY table[] = {needle_point(47, 33, 0), needle_point(78, 30, 100)};
  const PIXPOINT pivot{60, 26};
  const double start = host::needle_angle(table, pivot, 0), end = host::needle_angle(table, pivot, 100);
  EXPECT_NEAR(end - start, 220.8, 0.1);
  const double middle = host::needle_angle(table, pivot, 50) * M_PI / 180;
  EXPECT_LT(std::sin(middle), 0) << "half way the needle points up";
}

TEST(NeedleTable, BeyondTheEndsTheNearestSegmentsRateContinues) {
  // A heading marker: 0 up, 90 right, 180 down, 270 left, 360 up again.
  NONLINEARITY table[] = {needle_point(50, 0, 0), needle_point(100, 50, 90), needle_point(50, 100, 180),
                          needle_point(0, 50, 270), needle_point(50, 0, 360)};
  const PIXPOINT pivot{50, 50};
  // Value 0 points up at -90 degrees and each segment adds 90, so 360 should give 270 and not wrap
  // back to -90.
  EXPECT_NEAR(host::needle_angle(table, pivot, 360), 270, 1e-9) << "unwrapped: a full turn from -90";
  // Past 360, the last segment's rate of 1 degree per unit continues: 270 + 90 = 360.
  EXPECT_NEAR(host::needle_angle(table, pivot, 450), 360, 1e-9);
  EXPECT_NEAR(host::needle_angle(table, pivot, 720), 630, 1e-9) << "two turns";
  // Below 0, the first segment's rate continues: -90 - 90 = -180.
  EXPECT_NEAR(host::needle_angle(table, pivot, -90), -180, 1e-9);
}

// Unlike the heading table above, these dials should hold their needle at the angle of the lowest
// or highest stored value. For the unsorted bank table those are -60 and 60, which are not its
// first and last points.
TEST(NeedleTable, ADialsNeedleRestsAtTheStopOfItsLowestOrHighestValue) {
  // An EGT dial, 0 at lower left and 735 at the right, and the bank
  // pointer's unsorted table that ends at -60 and 60.
  NONLINEARITY egt[] = {needle_point(20, 60, 0), needle_point(80, 50, 735)};
  NONLINEARITY bank[] = {needle_point(50, 10, 0), needle_point(60, 12, 10), needle_point(85, 30, 60),
                         needle_point(40, 12, -10), needle_point(15, 30, -60)};
  const PIXPOINT pivot{50, 50};
  struct Case {
    std::span<const NONLINEARITY> table;
    double value, stop;
  };
  for (const Case& c : {Case{egt, -273, 0}, Case{egt, 900, 735}, Case{bank, 75, 60}, Case{bank, -90, -60}})
    EXPECT_NEAR(host::needle_angle(c.table, pivot, c.value), host::needle_angle(c.table, pivot, c.stop), 1e-9)
        << c.value << " rests at " << c.stop;
  EXPECT_NE(host::needle_angle(egt, pivot, 700), host::needle_angle(egt, pivot, 735)) << "inside the scale it moves";
}

// The strip is 1000 long and the window 100, so there are 900 pixels of travel. The offset should
// run from 0 at start to -900 at end; for example, 179.5 in 0..359 is half way, giving -450. An
// end below the start reverses the direction. Values outside the range hold at the nearer end, and
// a range whose start equals its end gives 0.
TEST(MovingImage, RangeMapsLinearlyReversesAndHoldsAtTheEnds) {
  struct Case {
    double value, start, end, offset;
  };
  // strip 1000 long, window 100: 900 pixels of travel.
  for (const Case& c : {Case{0, 0, 359, 0}, Case{359, 0, 359, -900}, Case{179.5, 0, 359, -450},
                        Case{41000, 41000, -600, 0}, Case{-600, 41000, -600, -900}, Case{50000, 41000, -600, 0},
                        Case{-700, 41000, -600, -900}, Case{123, 0, 0, 0}})
    EXPECT_NEAR(host::moving_image_offset(c.value, c.start, c.end, 1000, 100), c.offset, 1e-9)
        << c.value << " in " << c.start << ".." << c.end;
}

// The pivot (0, 2) is the middle of the bar's left edge and is placed at (50, 50). The three
// points lie right, up and left of it.
TEST(Draw, NeedleTipLandsOnTheTablePointOfItsValue) {
  // Needle bitmap: a 30-pixel white bar, 5 wide, pointing right from its pivot (0, 2).
  ImageSet images({{0x100, filled(30, 5, kWhite)}});
  NONLINEARITY table[] = {needle_point(80, 50, 0), needle_point(50, 20, 90), needle_point(20, 50, 180)};
  ELEMENT_NEEDLE needle = gauge::needle({.image = 0x100, .position = {50, 50}, .pivot = {0, 2}, .table = table,
                                         .flags = kImageTransparent});
  // This gives the pixel at distance along the direction from the centre to point p; 27 falls
  // inside the 30-pixel bar.
  auto along = [](const NONLINEARITY& p, double distance) {
    const double a = std::atan2(p.y - 50.0, p.x - 50.0);
    return std::pair{static_cast<int>(std::lround(50 + distance * std::cos(a))),
                     static_cast<int>(std::lround(50 + distance * std::sin(a)))};
  };
  for (const auto& p : table) {
    Canvas c;
    c.draw({{.element = &needle.header, .value = p.value}}, images);
    const auto [tx, ty] = along(p, 27);
    EXPECT_EQ(c.pixel(tx, ty), kWhite) << "tip toward the point of " << p.value;
    for (const auto& q : table) {
      if (q.value == p.value) continue;
      const auto [ox, oy] = along(q, 27);
      // Pixels toward the other points must stay at the surface's initial zero.
      EXPECT_EQ(c.pixel(ox, oy), 0u) << "nothing toward the point of " << q.value;
    }
  }
}

TEST(Draw, SphereHorizonMovesByPitchTimesScaleAndTurnsWithBank) {
  // Texture: blue above row 50, brown below; window: the whole square.
  Bitmap sphere = filled(100, 100, kBlue);
  for (int i = 50 * 100; i < 100 * 100; ++i) sphere.argb[i] = kBrown;
  ImageSet images({{0x100, sphere}, {0x101, filled(100, 100, kNearBlack)}});
  // The pitch scale of 1.5 turns 10 units into 15 pixels. The rotation scale of -1 turns a left
  // bank of 90 into a quarter turn clockwise. Bilinear filtering is turned off so the horizon edge
  // falls cleanly between two rows.
  ELEMENT_SPRITE ladder = gauge::sprite({.image = 0x100, .centre = {50, 50}, .y = {78, 1.5}, .rotation = {80, -1.0},
                                         .flags = kImageStandard & ~kImageBilinear});
  {
    Canvas c;
    c.draw({{.element = &ladder.header, .y = 10}}, images);  // pitch 10, nose down: horizon 15 px higher
    // The horizon moves from row 50 to row 35, so row 34 is sky and row 35 is ground.
    EXPECT_EQ(c.pixel(50, 34), kBlue);
    EXPECT_EQ(c.pixel(50, 35), kBrown);
  }
  {
    Canvas c;
    c.draw({{.element = &ladder.header, .y = -10}}, images);  // nose up: 15 px lower
    EXPECT_EQ(c.pixel(50, 64), kBlue);
    EXPECT_EQ(c.pixel(50, 65), kBrown);
  }
  {
    Canvas c;
    c.draw({{.element = &ladder.header, .rotation = 90}}, images);  // bank 90 left: a quarter turn clockwise
    EXPECT_EQ(c.pixel(70, 50), kBlue) << "sky on the right";
    EXPECT_EQ(c.pixel(30, 50), kBrown);
  }
  {
    Canvas c;
    c.draw({{.element = &ladder.header, .y = -10, .rotation = 90}}, images);  // the shift follows the turn
    // A clockwise quarter turn sends the downward shift to the left, so the horizon lies at x =
    // 35, with sky to its right.
    EXPECT_EQ(c.pixel(37, 50), kBlue) << "horizon 15 px from the centre along the turned axis";
    EXPECT_EQ(c.pixel(33, 50), kBrown);
  }
}

TEST(Draw, NothingOfASpriteShowsOutsideItsWindowAndTheMarksStayOnTop) {
  // The window is a near-black disc of radius 20 around the centre, clear everywhere else, with a
  // white mark at its centre.
  Bitmap window = filled(100, 100, kClear);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if ((x - 50) * (x - 50) + (y - 50) * (y - 50) < 20 * 20) window.argb[y * 100 + x] = kNearBlack;
  window.argb[50 * 100 + 50] = kWhite;  // a fixed mark at the centre
  ImageSet images({{0x100, filled(100, 100, kRed)}, {0x101, window}});
  ELEMENT_SPRITE s = gauge::sprite({.image = 0x100, .centre = {50, 50}, .x = {40, 1.0}});
  Canvas c;
  c.draw({{.element = &s.header, .x = 7}}, images);
  // The centre mark is white, not near black, so it is excused by name. ASSERT stops at the first
  // stray pixel instead of reporting thousands.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const bool inside = window.argb[y * 100 + x] == kNearBlack;
      if (!inside && !(x == 50 && y == 50)) {
        ASSERT_EQ(c.pixel(x, y), 0u) << x << "," << y;
      }
    }
  // The sprite is shifted 7 pixels at scale 1.0 and is red, and it shows only inside the disc.
  EXPECT_EQ(c.pixel(60, 50), kRed);
  // The window's mark is drawn over the sprite.
  EXPECT_EQ(c.pixel(50, 50), kWhite);
}

TEST(Draw, HiddenElementLeavesNoPixelAndPureBlackIsTransparent) {
  Bitmap spotted = filled(10, 10, kRed);
  spotted.argb[5 * 10 + 5] = kClear;  // pure black in the bitmap
  ImageSet images({{0x100, filled(10, 10, kBlue)}, {0x200, spotted}});
  ELEMENT_STATIC_IMAGE below = static_image(0x100, {0, 0});
  ELEMENT_STATIC_IMAGE above = static_image(0x200, {0, 0});
  {
    Canvas c(10, 10);
    c.draw({{.element = &below.header}, {.element = &above.header}}, images);
    EXPECT_EQ(c.pixel(0, 0), kRed);
    EXPECT_EQ(c.pixel(5, 5), kBlue) << "pure black lets the layer below show";
  }
  // Only the hidden element is drawn the second time, so every pixel must stay zero.
  above.header.image_flags |= kImageHidden;
  Canvas c(10, 10);
  c.draw({{.element = &above.header}}, images);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(c.pixel(i % 10, i / 10), 0u);
}

TEST(Draw, IconShowsImageByIndexAndImageZeroForAResultThatSelectsNone) {
  ImageSet images({{0x300, filled(4, 4, kRed)}, {0x301, filled(4, 4, kBlue)}});
  // The icon has three images, but only the bitmaps 0x300 and 0x301 are loaded.
  ELEMENT_ICON i = icon({.image = 0x300, .position = {1, 1}, .images = 3});
  struct Case {
    double value;
    std::uint32_t colour;
  };
  // 1.9 truncates to index 1, showing blue. Index 2 is within the count but has no bitmap. 312, -1
  // and NaN select no image at all. Every one of these falls back to image zero, red.
  for (const Case& k : {Case{0, kRed}, Case{1.9, kBlue}, Case{2, kRed}, Case{312, kRed}, Case{-1, kRed},
                        Case{NAN, kRed}}) {
    Canvas c(8, 8);
    c.draw({{.element = &i.header, .value = k.value}}, images);
    EXPECT_EQ(c.pixel(2, 2), k.colour) << k.value;
  }
}

TEST(Draw, StringIsClippedToItsBox) {
  ImageSet images({});
  // Twenty bold W glyphs are far wider than the 30-pixel box. The element points at this buffer,
  // so the buffer must outlive the draw.
  char text[64] = "WWWWWWWWWWWWWWWWWWWW";
  ELEMENT_STRING s = string_element({.position = {10, 10}, .width = 30, .height = 12, .colour = colour::white,
                                     .font = "Arial", .weight = 700});
  s.text = text;
  Canvas c;
  c.draw({{.element = &s.header}}, images);
  int inside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      if (c.pixel(x, y) == 0) continue;
      // The box at (10, 10), 30 by 12, covers x from 10 to 39 and y from 10 to 21.
      ASSERT_TRUE(x >= 10 && x < 40 && y >= 10 && y < 22) << x << "," << y;
      ++inside;
    }
  // More than 50 lit pixels show that the text was drawn at all.
  EXPECT_GT(inside, 50);
}

TEST(Draw, AtNightOnlyLitElementsKeepTheirBrightness) {
  ImageSet images({{0x100, filled(4, 4, kWhite)}});
  ELEMENT_STATIC_IMAGE plain = static_image(0x100, {0, 0});
  ELEMENT_STATIC_IMAGE luminous = static_image(0x100, {0, 0}, kImageStandardLuminous);
  Canvas lit(4, 4), dark(4, 4);
  lit.draw({{.element = &luminous.header}}, images, {.night = true});
  dark.draw({{.element = &plain.header}}, images, {.night = true});
  EXPECT_EQ(lit.pixel(1, 1), kWhite);
  // Only the low byte, blue, is checked for the dimming.
  EXPECT_LT(dark.pixel(1, 1) & 0xFF, 0x40u);
  EXPECT_EQ(dark.pixel(1, 1) >> 24, 0xFFu) << "still opaque, only darker";
}

}  // namespace

namespace {

// The panel colour at night should keep the same share of its daytime brightness as an unlit white
// gauge keeps at night, within 0.05.
TEST(Draw, AtNightThePanelDimsAsMuchAsAnUnlitGauge) {
  ImageSet images({{0x100, filled(4, 4, kWhite)}});
  ELEMENT_STATIC_IMAGE plain = static_image(0x100, {0, 0});
  Canvas day(4, 4), night(4, 4), unlit(4, 4);
  host::paint_panel_colour(day.cr, {});
  host::paint_panel_colour(night.cr, {.night = true});
  unlit.draw({{.element = &plain.header}}, images, {.night = true});
  // The share is the blue byte of the dimmed white over full brightness.
  const double gauge_share = (unlit.pixel(1, 1) & 0xFF) / 255.0;
  // The shifts pick blue, green and red in turn.
  for (int shift : {0, 8, 16}) {
    const double by_day = (day.pixel(1, 1) >> shift) & 0xFF, by_night = (night.pixel(1, 1) >> shift) & 0xFF;
    EXPECT_NEAR(by_night / by_day, gauge_share, 0.05) << "channel at bit " << shift;
  }
}

}  // namespace
