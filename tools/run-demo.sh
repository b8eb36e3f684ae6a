#!/usr/bin/env bash
# Builds everything and runs the main job: the example airliner panel flying
# an ILS approach, drawn to out/ils_approach/ (the final frame and an
# animation of the run).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
build/bin/panel run examples/airliner/ils_approach.json --panel-cfg examples/airliner/panel.cfg \
  > out-dumps.jsonl.part
mkdir -p out/ils_approach
mv out-dumps.jsonl.part out/ils_approach/dumps.jsonl
echo
echo "ILS approach of the example panel:"
echo "  final frame: $(pwd)/out/ils_approach/final.png"
echo "  animation:   $(pwd)/out/ils_approach/frames/animation.png"
echo "  state dumps: $(pwd)/out/ils_approach/dumps.jsonl"
