// The cost of the guard around calls into module code, beside the same
// call made directly, in one run:
//
//   module_call/direct        a callback through a pointer, as before
//   module_call/nested        the same inside a gauge's landing point (every
//                             element callback of a frame)
//   module_call/with_landing  the same with a landing point of its own (once
//                             per gauge per frame, and per click)
//
// A frame of the ILS approach panel makes about 13 landings and 400 nested
// calls; multiply and compare with ils_bench's frame to see the share.
#include <benchmark/benchmark.h>

#include "modules/module_call.h"

namespace {

[[gnu::noinline]] double element_callback(int* seen) {
  benchmark::DoNotOptimize(*seen);
  return 1.0;
}
double (*volatile callback)(int*) = element_callback;

const host::ModuleCall kCall{"Bench", "element callback", 0};

void direct(benchmark::State& state) {
  int seen = 0;
  for (auto _ : state) benchmark::DoNotOptimize(callback(&seen));
}

void nested(benchmark::State& state) {
  int seen = 0;
  host::land_module_faults([&] {
    for (auto _ : state) benchmark::DoNotOptimize(host::call_module(kCall, [&] { return callback(&seen); }));
  });
}

void with_landing(benchmark::State& state) {
  int seen = 0;
  for (auto _ : state) benchmark::DoNotOptimize(host::call_module(kCall, [&] { return callback(&seen); }));
}

BENCHMARK(direct)->Name("module_call/direct");
BENCHMARK(nested)->Name("module_call/nested");
BENCHMARK(with_landing)->Name("module_call/with_landing");

}  // namespace

BENCHMARK_MAIN();
