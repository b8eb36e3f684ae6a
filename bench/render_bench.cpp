// Drawing costs, each beside baselines timed in the same run, per gauge and
// for all of them side by side:
//   draw_reference  the plain drawing (intermediate groups, nothing kept);
//   draw            the fast drawing of every element, nothing kept;
//   paint, memcpy   a plain cairo paint of the same area, a copy of its bytes:
//                   the floor any drawing of these pixels stands on;
//   unchanged       a frame in which nothing changed (kept pictures);
//   changed         a frame whose flight state moved: per gauge, its kept
//                   picture brought up to date (callbacks untimed); for the
//                   panel, the gauges' callbacks and all kept pictures.
//                   Kept pictures are a fresh renderer's, so the figures do
//                   not depend on which benchmarks ran before, and a few
//                   changed frames run untimed first;
//   frame_loop      (panel) the frame loop alone (callbacks, bookkeeping).
// Every benchmark reports heap allocations per iteration ("allocs").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "core/panel.h"
#include "drawing/renderer.h"
#include "drawing/scene_picture.h"
#include "gauge_list.h"

namespace {

using namespace gauge;

const std::vector<std::string> kGauges = gauge_list::names();
// Changed frames drawn untimed first, as a flight's first frames are.
constexpr int kSettlingFrames = 8;

// One panel with every gauge loaded in a turning climb, shared by all benchmarks.
struct Bench {
  host::Panel panel{{.modules_dir = GAUGE_MODULES_DIR}};
  host::Renderer renderer;
  Bench() {
    for (const auto& g : kGauges) panel.load(g);
    set_flight(0);
    panel.frames(2);
  }
  void set_flight(double t) {
    panel.sim().set_number(74, 12000 + 10 * t);
    panel.sim().set_number(61, 250 + 0.1 * t);
    panel.sim().set_number(78, -5 + 0.01 * t);
    panel.sim().set_number(80, 15);
    panel.sim().set_number(81, std::fmod(120 + 0.5 * t, 360));
    panel.sim().set_number(626, 88);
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

// Runs `body` per iteration and reports allocations per iteration.
template <class Body>
void measure(benchmark::State& state, Body body) {
  const std::uint64_t before = bench::allocations();
  for (auto _ : state) body();
  state.counters["allocs"] = double(bench::allocations() - before) / double(state.iterations());
}

std::vector<const host::LoadedGauge*> chosen(const std::string& name) {
  std::vector<const host::LoadedGauge*> out;
  for (const auto& g : bench().panel.gauges())
    if (name == "all_gauges" || g->name() == name) out.push_back(g.get());
  return out;
}

// The gauges laid side by side at their own sizes.
std::pair<int, int> strip_size(const std::vector<const host::LoadedGauge*>& gauges) {
  int width = 0, height = 0;
  for (const auto* g : gauges) {
    const auto [w, h] = bench().renderer.gauge_size(*g);
    width += w;
    height = std::max(height, h);
  }
  return {width, height};
}

void draw_uncached(benchmark::State& state, const std::string& name, host::DrawMode mode) {
  auto& b = bench();
  const auto gauges = chosen(name);
  const auto [width, height] = strip_size(gauges);
  Surface out(width, height);
  measure(state, [&] {
    int at = 0;
    for (const auto* g : gauges) {
      const auto [w, h] = b.renderer.gauge_size(*g);
      // Clipped to the gauge, as in its kept picture, which lets sprites skip cairo.
      const host::DeviceClip clip{double(at), 0, double(at + w), double(h)};
      cairo_save(out.cr);
      cairo_rectangle(out.cr, at, 0, w, h);
      cairo_clip(out.cr);
      cairo_translate(out.cr, at, 0);
      host::draw_elements(out.cr, g->elements(), b.renderer.images(*g), {.mode = mode, .known_clip = &clip});
      cairo_restore(out.cr);
      at += w;
    }
    cairo_surface_flush(out.s);
  });
  state.counters["pixels"] = width * height;
}

void plain_paint(benchmark::State& state, const std::string& name) {
  const auto [width, height] = strip_size(chosen(name));
  Surface out(width, height);
  measure(state, [&] {
    cairo_set_source_rgb(out.cr, 0.2, 0.3, 0.4);
    cairo_paint(out.cr);
    cairo_surface_flush(out.s);
  });
}

void copy_bytes(benchmark::State& state, const std::string& name) {
  const auto [width, height] = strip_size(chosen(name));
  std::vector<std::uint32_t> from(static_cast<std::size_t>(width) * height, 0x11223344), to(from.size());
  measure(state, [&] {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
  });
}

// The gauges side by side, each through its kept picture.
host::ScenePicture::Draw strip_drawing(host::Renderer& renderer, const std::vector<const host::LoadedGauge*>& gauges) {
  return [&renderer, gauges](cairo_t* cr) {
    int at = 0;
    for (const auto* g : gauges) {
      const auto [w, h] = renderer.gauge_size(*g);
      renderer.draw(cr, *g, at, 0, w, h);
      at += w;
    }
  };
}

// The kept pictures asked for again with nothing changed.
void unchanged(benchmark::State& state, const std::string& name) {
  auto& b = bench();
  const auto gauges = chosen(name);
  const auto [width, height] = strip_size(gauges);
  host::Renderer renderer;
  host::ScenePicture scene(renderer);
  const host::ScenePicture::Draw draw = strip_drawing(renderer, gauges);
  scene.update(b.panel, width, height, {}, draw);
  measure(state, [&] { benchmark::DoNotOptimize(scene.update(b.panel, width, height, {}, draw)); });
}

// A frame whose flight state moved, kept pictures brought up to date.
void changed(benchmark::State& state) {
  auto& b = bench();
  const auto gauges = chosen("all_gauges");
  const auto [width, height] = strip_size(gauges);
  host::Renderer renderer;
  host::ScenePicture scene(renderer);
  const host::ScenePicture::Draw draw = strip_drawing(renderer, gauges);
  scene.update(b.panel, width, height, {}, draw);
  double t = 0;
  // Kept groups are made once their elements have rested a few frames.
  for (int i = 0; i < kSettlingFrames; ++i) {
    b.set_flight(++t);
    b.panel.frame();
    scene.update(b.panel, width, height, {}, draw);
  }
  measure(state, [&] {
    b.set_flight(++t);
    b.panel.frame();
    benchmark::DoNotOptimize(scene.update(b.panel, width, height, {}, draw));
  });
  b.set_flight(0);
  b.panel.frames(2);
}

// One gauge's kept picture brought up to date after the flight state moved
// (the frame's callbacks run untimed).
void changed_gauge(benchmark::State& state, const std::string& name) {
  auto& b = bench();
  const auto* gauge = chosen(name).front();
  host::Renderer renderer;
  const auto [w, h] = renderer.gauge_size(*gauge);
  Surface out(w, h);
  double t = 0;
  renderer.draw(out.cr, *gauge, 0, 0, w, h);
  for (int i = 0; i < kSettlingFrames; ++i) {
    b.set_flight(++t);
    b.panel.frame();
    renderer.draw(out.cr, *gauge, 0, 0, w, h);
  }
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    b.set_flight(++t);
    b.panel.frame();
    const std::uint64_t before = bench::allocations();
    const auto start = std::chrono::steady_clock::now();
    renderer.draw(out.cr, *gauge, 0, 0, w, h);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    allocations += bench::allocations() - before;
  }
  state.counters["allocs"] = double(allocations) / double(state.iterations());
  b.set_flight(0);
  b.panel.frames(2);
}

void frame_loop(benchmark::State& state) {
  auto& b = bench();
  double t = 0;
  b.panel.frames(2);
  measure(state, [&] {
    b.set_flight(++t);
    b.panel.frame();
  });
  b.set_flight(0);
  b.panel.frames(2);
}

const int registered = [] {
  std::vector<std::string> names = kGauges;
  names.push_back("all_gauges");
  for (const auto& g : names) {
    benchmark::RegisterBenchmark(("draw_reference/" + g).c_str(),
                                 [g](benchmark::State& s) { draw_uncached(s, g, host::DrawMode::reference); });
    benchmark::RegisterBenchmark(("draw/" + g).c_str(),
                                 [g](benchmark::State& s) { draw_uncached(s, g, host::DrawMode::fast); });
    benchmark::RegisterBenchmark(("paint/" + g).c_str(), [g](benchmark::State& s) { plain_paint(s, g); });
    benchmark::RegisterBenchmark(("memcpy/" + g).c_str(), [g](benchmark::State& s) { copy_bytes(s, g); });
    benchmark::RegisterBenchmark(("unchanged/" + g).c_str(), [g](benchmark::State& s) { unchanged(s, g); });
    if (g != "all_gauges")
      benchmark::RegisterBenchmark(("changed/" + g).c_str(), [g](benchmark::State& s) { changed_gauge(s, g); })
          ->UseManualTime();
  }
  benchmark::RegisterBenchmark("changed/all_gauges", changed);
  benchmark::RegisterBenchmark("frame_loop/all_gauges", frame_loop);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
