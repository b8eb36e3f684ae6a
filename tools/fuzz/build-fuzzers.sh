#!/usr/bin/env bash
# Configures build-fuzz/ with Debian's clang (clang-19: older clangs cannot
# compile the gauges' floating-point template arguments), AddressSanitizer
# and UndefinedBehaviorSanitizer, and builds the libFuzzer programs with the
# gauge modules they load. JOBS bounds the build (default 3).
set -euo pipefail
cd "$(dirname "$0")/../.."
CLANG=${CLANG:-clang-19}
CLANGXX=${CLANGXX:-clang++-19}
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_C_COMPILER="$CLANG" -DCMAKE_CXX_COMPILER="$CLANGXX" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DGAUGE_FUZZERS=ON >/dev/null
targets=(GaugeSound)
for h in scenario panel_config bitmap gauge gauge_flight pe request; do targets+=("${h}_fuzzer" "${h}_replay"); done
ninja -C build-fuzz -j "${JOBS:-3}" "${targets[@]}"
