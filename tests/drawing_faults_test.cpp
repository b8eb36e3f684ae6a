// Drawing faults seen in the pictures, checked on the pixels the host's
// renderer draws: an attitude texture that ends before its pitch limit, a
// marker turning about the wrong centre, an index drawn through the ladder,
// a picture covering a neighbour's frame.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "core/panel.h"
#include "drawing/renderer.h"

namespace {

struct Rgb {
  int r, g, b;
  bool dark() const { return r <= 3 && g <= 3 && b <= 3; }
  bool magenta() const { return r > 200 && g < 80 && b > 200; }
  bool blue() const { return b > 200 && r < 120; }
  bool white() const { return r > 200 && g > 200 && b > 200; }
};

// One gauge of a fresh panel, drawn at its own size.
class Drawn {
 public:
  explicit Drawn(const std::string& name) : gauge_(panel_.load(name)) { panel_.frame(); }
  ~Drawn() { release(); }
  void set(std::uint32_t token, double value) { panel_.sim().set_number(token, value); }
  host::Panel& panel() { return panel_; }

  void draw() {
    panel_.frame();
    release();
    const auto [w, h] = renderer_.gauge_size(gauge_);
    width_ = w;
    height_ = h;
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface_);
    renderer_.draw(cr, gauge_, 0, 0, w, h);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
  }
  Rgb at(int x, int y) const {
    const auto* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void release() {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
  host::Panel panel_{{.modules_dir = GAUGE_MODULES_DIR}};
  host::LoadedGauge& gauge_;
  host::Renderer renderer_;
  cairo_surface_t* surface_ = nullptr;
  int width_ = 0, height_ = 0;
};

struct Centroid {
  double x = 0, y = 0;
  int count = 0;
};

template <class Test>
Centroid centroid(const Drawn& d, int x0, int y0, int x1, int y1, Test test) {
  Centroid c;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (test(d.at(x, y))) {
        c.x += x;
        c.y += y;
        ++c.count;
      }
  if (c.count) {
    c.x /= c.count;
    c.y /= c.count;
  }
  return c;
}

// The attitude windows show sky or ground, never the black beyond the
// texture, at every pitch up to the clamp and at steep banks.
TEST(AttitudeTextures, PrimaryFlightDisplaySphereFillsItsWindowAtThePitchLimits) {
  Drawn pfd("Halvenor");
  for (double pitch : {-40.0, -55.0, 40.0, 55.0})
    for (double bank : {0.0, 45.0, -60.0}) {
      pfd.set(78, pitch);
      pfd.set(80, bank);
      pfd.draw();
      // Just inside the attitude area's corners and edges (x 42..135, y 34..157).
      for (auto [x, y] : {std::pair{50, 42}, {127, 42}, {50, 150}, {127, 150}, {45, 96}, {132, 96}, {87, 37}, {87, 154}})
        EXPECT_FALSE(pfd.at(x, y).dark()) << "pitch " << pitch << " bank " << bank << " at " << x << "," << y;
    }
}

TEST(AttitudeTextures, StandbyLadderFillsTheFaceAtThePitchLimits) {
  Drawn standby("Orlenbay");
  for (double pitch : {-90.0, -120.0, 90.0, 60.0, -30.0})
    for (double bank : {0.0, 90.0, -135.0}) {
      standby.set(78, pitch);
      standby.set(80, bank);
      standby.draw();
      // Inside the face's ellipse (x 37..217, y 31..216), clear of the flag and knob.
      for (auto [x, y] : {std::pair{140, 38}, {127, 209}, {44, 124}, {210, 124}, {180, 60}, {75, 190}, {180, 190}})
        EXPECT_FALSE(standby.at(x, y).dark()) << "pitch " << pitch << " bank " << bank << " at " << x << "," << y;
    }
}

// The marker sits on the ring at the selected heading relative to the
// heading, measured about the ring's centre (163,187), all round the arc.
TEST(ExpandedRose, HeadingMarkerStandsOnTheRingAtItsBearing) {
  Drawn rose("Tovarine");
  for (double bearing : {0.0, 30.0, 60.0, 90.0, 100.0, 120.0, -60.0, -110.0}) {
    rose.set(81, 200);
    rose.set(107, std::fmod(200 + bearing + 360, 360));
    rose.draw();
    const Centroid c = centroid(rose, 0, 0, rose.width(), rose.height(), [](Rgb p) { return p.blue(); });
    ASSERT_GT(c.count, 20) << "marker missing at " << bearing;
    const double shown = std::atan2(c.x - 163, 187 - c.y) * 180 / M_PI;
    EXPECT_NEAR(shown, bearing, 2.0);
    EXPECT_NEAR(std::hypot(c.x - 163, c.y - 187), 144, 5) << bearing;
  }
}

TEST(ExpandedRose, AircraftSymbolSitsOnTheRingsCentre) {
  Drawn rose("Tovarine");
  rose.draw();
  const Centroid c = centroid(rose, 120, 150, 210, 240, [](Rgb p) { return p.white(); });
  ASSERT_GT(c.count, 50);
  EXPECT_NEAR(c.x, 163, 3);
  EXPECT_NEAR(c.y, 186, 4);  // described "about (168,185)"; kept on the ring's centre line
}

// The horizontal deviation index marks its scale (y 203..215) and draws
// nothing over the pitch ladder.
TEST(StandbyDeviation, HorizontalIndexMarksItsScale) {
  Drawn standby("Orlenbay");
  ASSERT_TRUE(standby.panel().click_point("Orlenbay", 20, 235));  // the knob: deviation display on
  for (auto [deviation, x] : {std::pair{0.0, 129.5}, {32.6, 139.5}, {-65.0, 109.5}}) {
    standby.set(40, deviation);
    standby.draw();
    const auto magenta = [](Rgb p) { return p.magenta(); };
    EXPECT_EQ(centroid(standby, 0, 0, 195, 190, magenta).count, 0) << deviation;  // right of it: the vertical index
    const Centroid above = centroid(standby, 80, 196, 180, 203, magenta);
    const Centroid below = centroid(standby, 80, 215, 180, 222, magenta);
    ASSERT_GT(above.count, 5) << deviation;
    ASSERT_GT(below.count, 5) << deviation;
    EXPECT_NEAR(above.x, x, 1.5) << deviation << " above";
    EXPECT_NEAR(below.x, x, 1.5) << deviation << " below";
  }
}

// Engine 2's N1 readout frame (x 122..145, bottom edge on row 122) stays
// whole under the flap picture at (130,121), whatever flap it shows.
TEST(EngineDisplay, FlapPictureLeavesTheN1FrameWhole) {
  Drawn display("Ostrade");
  for (double flaps : {0.0, 4096.0, 16384.0, 6000.0}) {
    display.set(328, flaps);
    display.draw();
    for (int x = 131; x < 145; ++x) EXPECT_GT(display.at(x, 122).r, 100) << "flaps " << flaps << " column " << x;
  }
}

}  // namespace
