#!/usr/bin/env bash
# Installs what the build needs and builds everything: the native gauges,
# host, tools and tests into build/, and the 32-bit Windows gauge files into
# build/win32/.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset native
cmake --build --preset native -j "$(nproc)"
tools/win32/build.sh build
