#!/usr/bin/env bash
# Builds everything (native gauges, host, tests, and the 32-bit Windows
# gauges when the cross build is present) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset native
cmake --build --preset native -j "$(nproc)"
if [[ -x tools/win32/build.sh ]]; then
  tools/win32/build.sh build
fi
ctest --preset native
