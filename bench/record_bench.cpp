// A recorded frame's cost (a program of its own: a process runs one panel
// at a time): the airliner's panel window recorded by the scenario's own
// record step at scale 0.5, with a frame file per frame, timed per recorded
// frame around the step's frame observer (the frame loop itself untimed),
// while the flight state moves every frame (every frame drawn again and
// encoded) and while it rests (nothing drawn again).
//
//   record/changing, record/unchanged   counter "frame_us": the average
//                                       recorded frame after the first;
//   record/ratio                        counter "unchanged_of_changing".
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>

#include "files/panel_config.h"
#include "scenario/render_steps.h"
#include "scenario/scenario.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kFrames = 120;

struct Timing {
  Clock::time_point started;
  double total_us = 0;
  long frames = 0;
};

// Two steps around the record step: the first notes the time as each frame
// reaches the recording, the second adds what the recording took.
void add_timing_steps(std::shared_ptr<Timing> timing) {
  host::add_scenario_step("bench_start", [timing](const nlohmann::json&, const std::string&) {
    return host::Step([timing](host::ScenarioContext& c) {
      c.panel.add_frame_observer([timing](long) { timing->started = Clock::now(); });
    });
  });
  host::add_scenario_step("bench_stop", [timing](const nlohmann::json&, const std::string&) {
    return host::Step([timing](host::ScenarioContext& c) {
      const long start = c.panel.frame_count();
      c.panel.add_frame_observer([timing, start](long frame) {
        if (frame - start <= 1) return;  // the first frame is drawn whole
        timing->total_us += std::chrono::duration<double, std::micro>(Clock::now() - timing->started).count();
        ++timing->frames;
      });
    });
  });
}

nlohmann::json scenario(bool moving) {
  nlohmann::json steps = nlohmann::json::array();
  steps.push_back({{"bench_start", true}});
  steps.push_back({{"record", {{"dir", "rec"}, {"every", 1}, {"scale", 0.5}}}});
  steps.push_back({{"bench_stop", true}});
  if (moving) {
    const nlohmann::json from = {{"81", 0}, {"78", -5}, {"80", -10}, {"74", 3000}};
    const nlohmann::json to = {{"81", 3 * kFrames}, {"78", 5}, {"80", 10}, {"74", 3000 + 20 * kFrames}};
    nlohmann::json keys = nlohmann::json::array();
    keys.push_back({{"frame", 0}, {"set", from}});
    keys.push_back({{"frame", kFrames}, {"set", to}});
    steps.push_back({{"profile", {{"frames", kFrames}, {"keys", keys}}}});
  } else {
    steps.push_back({{"frames", kFrames}});
  }
  return {{"preset", "cruise"}, {"outside", {{"ilsbtn", 0}, {"navgps", 0}, {"abr", 0}}}, {"steps", steps}};
}

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
};

double recorded_frame_us(bool moving) {
  static const auto timing = std::make_shared<Timing>();
  static const bool added = [] {
    host::add_render_steps();
    add_timing_steps(timing);
    return true;
  }();
  (void)added;
  const host::PanelWindow window = host::read_panel_config(EXAMPLES_DIR "/airliner/panel.cfg");
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("record_bench_" + std::to_string(::getpid()));
  NullBuffer discard;
  std::ostream quiet(&discard);
  *timing = {};
  host::run_scenario(host::parse_scenario(scenario(moving)), GAUGE_MODULES_DIR, quiet, std::span(&window, 1),
                     host::OutputFolder(out));
  std::filesystem::remove_all(out);
  return timing->total_us / double(timing->frames);
}

void record(benchmark::State& state, bool moving) {
  double us = 0;
  for (auto _ : state) us = recorded_frame_us(moving);
  state.counters["frame_us"] = us;
}

void ratio(benchmark::State& state) {
  double changing = 0, unchanged = 0;
  for (auto _ : state) {
    changing = recorded_frame_us(true);
    unchanged = recorded_frame_us(false);
  }
  state.counters["changing_us"] = changing;
  state.counters["unchanged_us"] = unchanged;
  state.counters["unchanged_of_changing"] = unchanged / changing;
}

const int registered = [] {
  benchmark::RegisterBenchmark("record/changing", [](benchmark::State& s) { record(s, true); })
      ->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("record/unchanged", [](benchmark::State& s) { record(s, false); })
      ->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("record/ratio", ratio)->Iterations(1)->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
