// `--areas`: every mouse area outlined over the gauge, the rest of the
// picture as without it.
#include "host/area_overlay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/renderer.h"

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

}  // namespace
