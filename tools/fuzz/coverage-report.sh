#!/usr/bin/env bash
# Line and branch coverage of the gauge and runtime code under the whole
# test suite (gcc --coverage, build-cov/), summarised by gcovr. Information,
# not a target: docs/reliability.md quotes the summary.
#   tools/fuzz/coverage-report.sh [OUT_DIR]   (default build-cov/coverage)
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-build-cov/coverage}
cmake -S . -B build-cov -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS=--coverage -DCMAKE_CXX_FLAGS=--coverage \
  -DCMAKE_EXE_LINKER_FLAGS=--coverage -DCMAKE_SHARED_LINKER_FLAGS=--coverage \
  -DCMAKE_MODULE_LINKER_FLAGS=--coverage >/dev/null
cmake --build build-cov -j "${JOBS:-3}"
find build-cov -name '*.gcda' -delete
ctest --test-dir build-cov -j "${JOBS:-3}" --output-on-failure >build-cov/ctest.log 2>&1 || true
mkdir -p "$out"
# gcovr 5.2 stops when one function appears at two lines (an inline function
# of a header that changed between the compiles of two modules); keep the
# first record instead.
"$(sed -n '1s/^#! *//p' "$(command -v gcovr)")" - --root . --object-directory build-cov --filter 'gauges/' --filter 'runtime/' \
  --exclude 'runtime/standin/' --exclude-unreachable-branches \
  --html-details "$out/index.html" --txt "$out/summary.txt" --print-summary <<'PY'
import sys
import gcovr.merging as merging
from gcovr.__main__ import main

plain = merging.merge_function
merging.merge_function = lambda left, right, options: left if left.lineno != right.lineno else plain(left, right, options)
sys.argv[0] = "gcovr"
sys.exit(main())
PY
