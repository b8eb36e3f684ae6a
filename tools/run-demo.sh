#!/usr/bin/env bash
# Builds everything and runs the demo panel.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset native
cmake --build --preset native -j "$(nproc)"
if [[ -x tools/win32/build.sh ]]; then
  tools/win32/build.sh build
fi
mkdir -p out
build/bin/panel run examples/standby_knob.json | tee out/standby_knob.jsonl
echo "Dumps written to out/standby_knob.jsonl"
