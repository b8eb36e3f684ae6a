// A profile step's time against the number of its keys. A profile of N
// frames with a key at every frame is timed beside a baseline of the same
// N frames with only two keys: the ratio between them stays flat as N
// grows when the keys are found in order (time linear in frames plus keys),
// and would grow with N if each frame searched its keys from the start.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <streambuf>

#include "scenario/scenario.h"

namespace {

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
};

// N frames of pitch (token 78) following `keys` evenly spaced keys.
host::Scenario profile(int frames, int keys) {
  nlohmann::json list = nlohmann::json::array();
  for (int k = 0; k < keys; ++k) {
    const int frame = keys == 1 ? 0 : static_cast<int>(static_cast<long long>(k) * frames / (keys - 1));
    list.push_back({{"frame", frame}, {"set", {{"78", k % 2 ? 10.0 : -10.0}}}});
  }
  nlohmann::json step = nlohmann::json::object();
  step["profile"] = {{"frames", frames}, {"keys", list}};
  nlohmann::json document = nlohmann::json::object();
  document["steps"] = nlohmann::json::array({step});
  return host::parse_scenario(document);
}

void run(benchmark::State& state, int keys) {
  const int frames = static_cast<int>(state.range(0));
  const host::Scenario scenario = profile(frames, keys);
  NullBuffer nothing;
  std::ostream out(&nothing);
  for (auto _ : state) host::run_scenario(scenario, GAUGE_MODULES_DIR, out);
  state.counters["frames"] = static_cast<double>(scenario.total_frames());
}

void key_every_frame(benchmark::State& state) { run(state, static_cast<int>(state.range(0)) + 1); }
void two_keys(benchmark::State& state) { run(state, 2); }

BENCHMARK(key_every_frame)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond);
BENCHMARK(two_keys)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
