// `--areas`: every mouse area outlined over the gauge, the rest of the
// picture as without it.
#include "drawing/area_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/renderer.h"

namespace {

using Pixels = std::vector<std::uint32_t>;

Pixels draw(host::Renderer& renderer, const host::LoadedGauge& gauge, bool areas, int& width) {
  const auto [w, h] = renderer.gauge_size(gauge);
  width = w;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  host::RenderOptions options;
  if (areas) options.overlay = host::draw_area_overlay;
  renderer.draw(cr, gauge, 0, 0, w, h, options);
  cairo_surface_flush(surface);
  Pixels pixels(static_cast<std::size_t>(w) * h);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<std::size_t>(y) * w + x] =
          reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) + y * stride)[x];
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return pixels;
}

TEST(AreaOverlay, OutlinesEveryAreaAndLeavesTheRestAlone) {
  host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load("Quennaby");
  panel.frame();
  host::Renderer renderer;
  int w = 0;
  const Pixels plain = draw(renderer, g, false, w);
  const Pixels outlined = draw(renderer, g, true, w);
  auto at = [&](const Pixels& p, int x, int y) { return p[static_cast<std::size_t>(y) * w + x]; };
  for (const gauge::MOUSERECT* r : g.module().mouse_children()) {
    // The middle of the left and right edges (the top carries the label; two
    // areas run past the bottom of the picture).
    const int mid_y = r->y + r->height / 2, right = r->x + r->width;
    EXPECT_NE(at(outlined, r->x, mid_y), at(plain, r->x, mid_y)) << r->x << "," << r->y;
    EXPECT_NE(at(outlined, right, mid_y), at(plain, right, mid_y)) << r->x << "," << r->y;
  }
  // The dial's centre is far from every knob.
  EXPECT_EQ(at(outlined, 128, 137), at(plain, 128, 137));
}

// The autopilot panel packs 17 areas into 236 x 88: at every scale each area
// keeps a label of its own, apart from the others, inside the picture and
// next to its area; with more room more of them carry their names.
TEST(AreaOverlay, CrowdedLabelsStayApartAndNextToTheirAreas) {
  host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load("Marrowick");
  host::Renderer renderer;
  const auto [w, h] = renderer.gauge_size(g);
  const auto& areas = g.module().mouse_children();
  std::size_t named_before = 0;
  for (const double scale : {1.0, 2.0, 4.0}) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w * scale), int(h * scale));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    const auto labels = host::place_area_labels(cr, g);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    ASSERT_EQ(labels.size(), areas.size());
    std::size_t named = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const host::AreaLabel& a = labels[i];
      const gauge::MOUSERECT& r = *areas[i];
      const std::string where = "scale " + std::to_string(scale) + " label " + a.text;
      EXPECT_EQ(a.area, int(i) + 1) << where;
      EXPECT_EQ(a.text.rfind(std::to_string(i + 1), 0), 0u) << where;
      named += a.named;
      EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= w && a.y + a.height <= h) << where;
      // Touching its area or within a couple of the picture's pixels of it.
      const double gap_x = std::max({0.0, r.x - (a.x + a.width), a.x - (r.x + r.width)});
      const double gap_y = std::max({0.0, r.y - (a.y + a.height), a.y - (r.y + r.height)});
      EXPECT_LE(std::max(gap_x, gap_y), 2.0 / scale + 1e-9) << where;
      for (std::size_t j = 0; j < i; ++j) {
        const host::AreaLabel& b = labels[j];
        const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
        EXPECT_TRUE(apart) << where << " covers " << b.text;
      }
    }
    EXPECT_GE(named, named_before) << "scale " << scale;
    named_before = named;
  }
  EXPECT_GT(named_before, areas.size() / 2);
}

}  // namespace
