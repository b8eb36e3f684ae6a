// The ILS approach example flown frame by frame (a program of its own: a
// process runs one panel at a time) with its panel window drawn
// at its own size after every frame: the average cost of bringing the kept
// window picture up to date, beside a full redraw of the same window
// (every element drawn, nothing kept) timed at every eighth frame, when the
// example records.
//
//   ils_approach/average_frame   iteration time: the whole flight; counters
//                                "frame_us", "full_redraw_us" and their
//                                ratio "of_full_redraw".
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <streambuf>

#include "files/input_files.h"
#include "files/json_input.h"
#include "files/panel_config.h"
#include "drawing/renderer.h"
#include "drawing/scene_picture.h"
#include "drawing/panel_window.h"
#include "scenario/scenario.h"

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Totals {
  double kept_us = 0, full_us = 0;
  long kept_frames = 0, full_frames = 0;
};

// Installs the measurement on the run's panel; placed first among the steps.
host::Step measuring_step(std::shared_ptr<Totals> totals) {
  return host::Step([totals](host::ScenarioContext& c) {
    auto renderer = std::make_shared<host::Renderer>();
    auto scene = std::make_shared<host::ScenePicture>(*renderer);
    c.panel.add_frame_observer([totals, renderer, scene, &c](long frame) {
      const auto [w, h] = host::window_size(*renderer, c.panel, c.windows.front());
      const host::ScenePicture::Draw draw = [&](cairo_t* cr) { host::draw_window(cr, *renderer, c.panel, c.windows.front()); };
      auto start = Clock::now();
      benchmark::DoNotOptimize(scene->update(c.panel, w, h, {}, draw));
      totals->kept_us += micros(Clock::now() - start);
      ++totals->kept_frames;
      if (frame % 8 != 0) return;
      cairo_surface_t* full = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
      cairo_t* cr = cairo_create(full);
      start = Clock::now();
      // The same renderer, so the redraw finds the bitmaps as warm in the
      // caches as every frame's drawing would; its pictures are left stale,
      // and the next frame draws them again from their layers.
      host::draw_window(cr, *renderer, c.panel, c.windows.front(), {.keep_pictures = false});
      cairo_surface_flush(full);
      totals->full_us += micros(Clock::now() - start);
      ++totals->full_frames;
      cairo_destroy(cr);
      cairo_surface_destroy(full);
    });
  });
}

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
};

void average_frame(benchmark::State& state) {
  const host::PanelWindow window = host::read_panel_config(EXAMPLES_DIR "/airliner/panel.cfg");
  const std::string path = EXAMPLES_DIR "/airliner/ils_approach.json";
  nlohmann::json document =
      host::parse_json_document(host::read_input_file(path, 1 << 24, "scenario"), "scenario " + path);
  nlohmann::json steps = nlohmann::json::array();
  steps.push_back({{"bench_measure", true}});
  for (const auto& step : document["steps"])
    if (!step.contains("record") && !step.contains("render")) steps.push_back(step);
  document["steps"] = steps;
  auto totals = std::make_shared<Totals>();
  host::add_scenario_step("bench_measure",
                          [totals](const nlohmann::json&, const std::string&) { return measuring_step(totals); });
  const host::Scenario scenario = host::parse_scenario(document);
  NullBuffer discard;
  std::ostream quiet(&discard);
  for (auto _ : state) {
    *totals = {};
    host::run_scenario(scenario, GAUGE_MODULES_DIR, quiet, std::span(&window, 1));
  }
  const double frame = totals->kept_us / double(totals->kept_frames);
  const double full = totals->full_us / double(totals->full_frames);
  state.counters["frame_us"] = frame;
  state.counters["full_redraw_us"] = full;
  state.counters["of_full_redraw"] = frame / full;
  state.counters["frames"] = double(totals->kept_frames);
}

const int registered = [] {
  benchmark::RegisterBenchmark("ils_approach/average_frame", average_frame)->Iterations(1)->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
