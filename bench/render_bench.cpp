// Drawing costs, each beside baselines timed in the same run, per gauge and
// for all twenty side by side:
//   draw_reference  the plain drawing (intermediate groups, nothing kept);
//   draw            the fast drawing of every element, nothing kept;
//   floor           one paint per visible element from prepared surfaces and
//                   glyphs, with its final transform, clipped to its
//                   window's bounding box, and nothing else;
//   paint, memcpy   a plain cairo paint of the same area, a copy of its bytes;
//   unchanged       a frame in which nothing changed (kept pictures);
//   changed         a frame whose flight state moved: per gauge, its kept
//                   picture brought up to date (callbacks untimed); for the
//                   panel, the gauges' callbacks and all kept pictures;
//   frame_loop      (panel) the frame loop alone (callbacks, bookkeeping).
// Every benchmark reports heap allocations per iteration ("allocs").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "core/panel.h"
#include "drawing/renderer.h"
#include "drawing/scene_picture.h"

namespace {

using namespace gauge;

const std::vector<std::string> kGauges = {
    "Brimlow", "Caddervin", "Dunmarel", "Eskavon", "Fallowtine", "Gorsemere", "Halvenor",
    "Ilvarett", "Jessamund", "Kestrovel", "Lorrimack", "Marrowick", "Norbeleth", "Orlenbay",
    "Ostrade", "Pellavine", "Quennaby", "Rastovel", "Sellamoor", "Tovarine"};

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
    if (name == "all_twenty" || g->name() == name) out.push_back(g.get());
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

// One prepared paint of the floor.
struct FloorPaint {
  cairo_surface_t* surface = nullptr;
  cairo_matrix_t matrix{};  // gauge space to the surface's pixels
  double clip_x = 0, clip_y = 0, clip_w = 0, clip_h = 0;
  bool clipped = false;
  cairo_scaled_font_t* font = nullptr;
  std::vector<cairo_glyph_t> glyphs;
  double r = 0, g = 0, b = 0;
};

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

std::vector<FloorPaint> prepare_floor(const host::LoadedGauge& gauge, int at_x) {
  auto& b = bench();
  const host::ImageSet& images = b.renderer.images(gauge);
  std::vector<FloorPaint> paints;
  Surface scratch(1, 1);
  for (const host::ElementState& s : gauge.elements()) {
    if (!s.element || s.hidden() || !s.evaluated) continue;
    const ELEMENT_HEADER* h = s.element;
    FloorPaint p;
    cairo_matrix_init_translate(&p.matrix, at_x, 0);
    auto place = [&](double x, double y) { cairo_matrix_translate(&p.matrix, x, y); };
    switch (h->element_type) {
      case kStaticImage:
        p.surface = images.surface(h->resource_id);
        place(h->position.x, h->position.y);
        break;
      case kIcon: {
        const auto* e = reinterpret_cast<const ELEMENT_ICON*>(h);
        const int index = s.value >= 0 && s.value < e->image_count ? int(s.value) : 0;
        p.surface = images.surface(h->resource_id + index) ? images.surface(h->resource_id + index)
                                                           : images.surface(h->resource_id);
        place(h->position.x, h->position.y);
        break;
      }
      case kSlider: {
        const auto* e = reinterpret_cast<const ELEMENT_SLIDER*>(h);
        p.surface = images.surface(h->resource_id);
        place(h->position.x + s.x * e->scale_x, h->position.y + s.y * e->scale_y);
        break;
      }
      case kNeedle: {
        const auto* e = reinterpret_cast<const ELEMENT_NEEDLE*>(h);
        if (!e->nonlinearity_table || !e->nonlinearity_count) continue;
        p.surface = images.surface(h->resource_id);
        const double turn = host::needle_angle({e->nonlinearity_table, e->nonlinearity_count}, h->position, s.value) -
                            images.needle_rest_angle(h->resource_id, h->offset);
        place(h->position.x, h->position.y);
        cairo_matrix_rotate(&p.matrix, radians(turn));
        cairo_matrix_translate(&p.matrix, -h->offset.x, -h->offset.y);
        break;
      }
      case kMovingImage: {
        const auto* e = reinterpret_cast<const ELEMENT_MOVING_IMAGE*>(h);
        const host::Bitmap* strip = images.bitmap(h->resource_id);
        const host::Bitmap* window = images.bitmap(h->resource_id + 1);
        if (!strip) continue;
        const int ww = window ? window->width : strip->width, wh = window ? window->height : strip->height;
        p.surface = images.surface(h->resource_id);
        const host::PixelBox box = images.window_box(h->resource_id + 1);
        p.clipped = true;
        p.clip_x = at_x + h->position.x + box.x, p.clip_y = h->position.y + box.y;
        p.clip_w = box.width, p.clip_h = box.height;
        place(h->position.x + host::moving_image_offset(s.x, e->x_range_start, e->x_range_end, strip->width, ww),
              h->position.y + host::moving_image_offset(s.y, e->y_range_start, e->y_range_end, strip->height, wh));
        break;
      }
      case kSprite: {
        const auto* e = reinterpret_cast<const ELEMENT_SPRITE*>(h);
        p.surface = images.surface(h->resource_id);
        const host::PixelBox box = images.window_box(h->resource_id + 1);
        p.clipped = true;
        p.clip_x = at_x + h->position.x + box.x, p.clip_y = h->position.y + box.y;
        p.clip_w = box.width, p.clip_h = box.height;
        place(h->position.x + h->offset.x, h->position.y + h->offset.y);
        cairo_matrix_rotate(&p.matrix, -radians(s.rotation * e->scale_0));
        cairo_matrix_translate(&p.matrix, -s.x * e->scale_x - h->offset.x, -s.y * e->scale_y - h->offset.y);
        break;
      }
      case kString: {
        const auto* e = reinterpret_cast<const ELEMENT_STRING*>(h);
        if (!e->text || !*e->text || e->box_height <= 0) continue;
        cairo_select_font_face(scratch.cr, e->font_name[0] ? e->font_name : "Arial", CAIRO_FONT_SLANT_NORMAL,
                               e->font_weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(scratch.cr, e->box_height * 0.8);
        p.font = cairo_scaled_font_reference(cairo_get_scaled_font(scratch.cr));
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        cairo_scaled_font_text_to_glyphs(p.font, at_x + h->position.x, h->position.y + e->box_height * 0.8, e->text, -1,
                                         &glyphs, &count, nullptr, nullptr, nullptr);
        p.glyphs.assign(glyphs, glyphs + count);
        cairo_glyph_free(glyphs);
        p.clipped = true;
        p.clip_x = at_x + h->position.x, p.clip_y = h->position.y, p.clip_w = e->box_width, p.clip_h = e->box_height;
        const UINT32 c = e->fore_colour;
        p.r = (c & 0xFF) / 255.0, p.g = ((c >> 8) & 0xFF) / 255.0, p.b = ((c >> 16) & 0xFF) / 255.0;
        break;
      }
      default:
        continue;
    }
    if (!p.surface && !p.font) continue;
    paints.push_back(std::move(p));
  }
  return paints;
}

void floor(benchmark::State& state, const std::string& name) {
  const auto gauges = chosen(name);
  const auto [width, height] = strip_size(gauges);
  std::vector<FloorPaint> paints;
  int at = 0;
  for (const auto* g : gauges) {
    auto more = prepare_floor(*g, at);
    paints.insert(paints.end(), more.begin(), more.end());
    at += bench().renderer.gauge_size(*g).first;
  }
  Surface out(width, height);
  measure(state, [&] {
    for (const FloorPaint& p : paints) {
      cairo_save(out.cr);
      if (p.clipped) {
        cairo_rectangle(out.cr, p.clip_x, p.clip_y, p.clip_w, p.clip_h);
        cairo_clip(out.cr);
      }
      if (p.font) {
        cairo_set_scaled_font(out.cr, p.font);
        cairo_set_source_rgb(out.cr, p.r, p.g, p.b);
        cairo_show_glyphs(out.cr, p.glyphs.data(), static_cast<int>(p.glyphs.size()));
      } else {
        cairo_transform(out.cr, &p.matrix);
        cairo_set_source_surface(out.cr, p.surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(out.cr), CAIRO_FILTER_BILINEAR);
        cairo_paint(out.cr);
      }
      cairo_restore(out.cr);
    }
    cairo_surface_flush(out.s);
  });
  for (FloorPaint& p : paints)
    if (p.font) cairo_scaled_font_destroy(p.font);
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
host::ScenePicture::Draw strip_drawing(const std::vector<const host::LoadedGauge*>& gauges) {
  return [gauges](cairo_t* cr) {
    int at = 0;
    for (const auto* g : gauges) {
      const auto [w, h] = bench().renderer.gauge_size(*g);
      bench().renderer.draw(cr, *g, at, 0, w, h);
      at += w;
    }
  };
}

// The kept pictures asked for again with nothing changed.
void unchanged(benchmark::State& state, const std::string& name) {
  auto& b = bench();
  const auto gauges = chosen(name);
  const auto [width, height] = strip_size(gauges);
  Surface out(width, height);
  host::ScenePicture scene(b.renderer);
  const host::ScenePicture::Draw draw = strip_drawing(gauges);
  scene.update(b.panel, width, height, {}, draw);
  measure(state, [&] { benchmark::DoNotOptimize(scene.update(b.panel, width, height, {}, draw)); });
}

// A frame whose flight state moved, kept pictures brought up to date.
void changed(benchmark::State& state) {
  auto& b = bench();
  const auto gauges = chosen("all_twenty");
  const auto [width, height] = strip_size(gauges);
  host::ScenePicture scene(b.renderer);
  const host::ScenePicture::Draw draw = strip_drawing(gauges);
  double t = 0;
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
  const auto [w, h] = b.renderer.gauge_size(*gauge);
  Surface out(w, h);
  double t = 0;
  b.renderer.draw(out.cr, *gauge, 0, 0, w, h);
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    b.set_flight(++t);
    b.panel.frame();
    const std::uint64_t before = bench::allocations();
    const auto start = std::chrono::steady_clock::now();
    b.renderer.draw(out.cr, *gauge, 0, 0, w, h);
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
  names.push_back("all_twenty");
  for (const auto& g : names) {
    benchmark::RegisterBenchmark(("draw_reference/" + g).c_str(),
                                 [g](benchmark::State& s) { draw_uncached(s, g, host::DrawMode::reference); });
    benchmark::RegisterBenchmark(("draw/" + g).c_str(),
                                 [g](benchmark::State& s) { draw_uncached(s, g, host::DrawMode::fast); });
    benchmark::RegisterBenchmark(("floor/" + g).c_str(), [g](benchmark::State& s) { floor(s, g); });
    benchmark::RegisterBenchmark(("paint/" + g).c_str(), [g](benchmark::State& s) { plain_paint(s, g); });
    benchmark::RegisterBenchmark(("memcpy/" + g).c_str(), [g](benchmark::State& s) { copy_bytes(s, g); });
    benchmark::RegisterBenchmark(("unchanged/" + g).c_str(), [g](benchmark::State& s) { unchanged(s, g); });
    if (g != "all_twenty")
      benchmark::RegisterBenchmark(("changed/" + g).c_str(), [g](benchmark::State& s) { changed_gauge(s, g); })
          ->UseManualTime();
  }
  benchmark::RegisterBenchmark("changed/all_twenty", changed);
  benchmark::RegisterBenchmark("frame_loop/all_twenty", frame_loop);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
