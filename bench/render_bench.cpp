// Time to draw each gauge per frame, and all twenty together, beside a
// baseline measured in the same run: a plain cairo paint of the same area.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/panel.h"
#include "host/renderer.h"

namespace {

const std::vector<std::string> kGauges = {
    "Brimlow", "Caddervin", "Dunmarel", "Eskavon", "Fallowtine", "Gorsemere", "Halvenor",
    "Ilvarett", "Jessamund", "Kestrovel", "Lorrimack", "Marrowick", "Norbeleth", "Orlenbay",
    "Ostrade", "Pellavine", "Quennaby", "Rastovel", "Sellamoor", "Tovarine"};

// One panel with every gauge loaded, shared by all benchmarks.
struct Bench {
  host::Panel panel{{.modules_dir = GAUGE_MODULES_DIR}};
  host::Renderer renderer;
  Bench() {
    for (const auto& g : kGauges) panel.load(g);
    panel.sim().set_number(74, 12000);
    panel.sim().set_number(61, 250);
    panel.sim().set_number(78, 5);
    panel.sim().set_number(80, 15);
    panel.frames(2);
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

struct Surface {
  cairo_surface_t* s;
  cairo_t* cr;
  Surface(int w, int h) : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(s)) {}
  ~Surface() {
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
};

void draw_gauge(benchmark::State& state, const std::string& name) {
  auto& b = bench();
  const auto& gauge = b.panel.gauge(name);
  const auto [w, h] = b.renderer.gauge_size(gauge);
  Surface out(w, h);
  for (auto _ : state) {
    b.renderer.draw(out.cr, gauge, 0, 0, w, h);
    cairo_surface_flush(out.s);
  }
  state.counters["pixels"] = w * h;
}

void baseline_paint(benchmark::State& state, int w, int h) {
  Surface out(w, h);
  for (auto _ : state) {
    cairo_set_source_rgb(out.cr, 0.2, 0.3, 0.4);
    cairo_paint(out.cr);
    cairo_surface_flush(out.s);
  }
  state.counters["pixels"] = w * h;
}

// All twenty side by side: the strip's size.
std::pair<int, int> strip_size() {
  auto& b = bench();
  int width = 0, height = 0;
  for (const auto& g : b.panel.gauges()) {
    const auto [w, h] = b.renderer.gauge_size(*g);
    width += w;
    height = std::max(height, h);
  }
  return {width, height};
}

void draw_all(benchmark::State& state) {
  auto& b = bench();
  const auto [width, height] = strip_size();
  Surface out(width, height);
  for (auto _ : state) {
    int at = 0;
    for (const auto& g : b.panel.gauges()) {
      const auto [w, h] = b.renderer.gauge_size(*g);
      b.renderer.draw(out.cr, *g, at, 0, w, h);
      at += w;
    }
    cairo_surface_flush(out.s);
  }
  state.counters["pixels"] = width * height;
}

void baseline_all(benchmark::State& state) {
  const auto [width, height] = strip_size();
  baseline_paint(state, width, height);
}

const int registered = [] {
  for (const auto& g : kGauges) {
    benchmark::RegisterBenchmark(("draw/" + g).c_str(), [g](benchmark::State& s) { draw_gauge(s, g); });
    benchmark::RegisterBenchmark(("baseline/" + g).c_str(), [g](benchmark::State& s) {
      auto& b = bench();
      const auto [w, h] = b.renderer.gauge_size(b.panel.gauge(g));
      baseline_paint(s, w, h);
    });
  }
  benchmark::RegisterBenchmark("draw/all_twenty", draw_all);
  benchmark::RegisterBenchmark("baseline/all_twenty", baseline_all);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
