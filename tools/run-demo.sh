#!/usr/bin/env bash
# Builds everything and runs the demo panel.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
mkdir -p out
build/bin/panel run examples/standby_knob.json > out/standby_knob.jsonl
echo "Dumps in out/standby_knob.jsonl, pictures in out/standby_*.png"
