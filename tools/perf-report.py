#!/usr/bin/env python3
"""Runs the drawing benchmark and writes docs/performance.md: time to draw
each gauge, and all twenty together, beside a plain cairo paint of the same
area measured in the same run."""
import json
import platform
import subprocess
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent
bench = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "build/bin/render_bench"
out = subprocess.run([str(bench), "--benchmark_format=json", "--benchmark_min_time=0.2"],
                     check=True, capture_output=True, text=True).stdout
runs = {b["name"]: b for b in json.loads(out)["benchmarks"]}


def micro(b):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
    return b["real_time"] * scale


rows = []
for name in sorted(n.split("/", 1)[1] for n in runs if n.startswith("draw/")):
    draw, base = runs[f"draw/{name}"], runs[f"baseline/{name}"]
    rows.append((name, int(draw["pixels"]), micro(draw), micro(base), micro(draw) / micro(base)))

cpu = platform.processor() or platform.machine()
lines = [
    "# Drawing performance",
    "",
    "Time to draw one frame of each gauge with the host's renderer (cairo, image",
    "surface, the gauge at its own size), beside a baseline measured in the same",
    "run: one plain cairo paint of the same area. Made by `tools/perf-report.py`",
    f"from `bench/render_bench.cpp` on {cpu}.",
    "",
    "| gauge | pixels | draw (µs) | plain paint (µs) | ratio |",
    "|---|---:|---:|---:|---:|",
]
for name, px, d, b, r in rows:
    lines.append(f"| {name} | {px} | {d:.1f} | {b:.1f} | {r:.1f} |")
total = runs["draw/all_twenty"]
lines += [
    "",
    f"All twenty gauges together take {micro(total) / 1000:.1f} ms a frame, so the host draws the whole",
    f"panel about {1e6 / micro(total):.0f} times a second; the simulator runs its gauges at 18.",
    "",
    "Where the time goes: a static picture costs a few plain paints; sprites and moving",
    "images cost most, because each is painted through its window's near-black stencil",
    "in an intermediate group, and the standby indicator (four 256x256 sprites) and the",
    "displays with compass cards are the dearest. Text goes through fontconfig-matched",
    "faces that cairo keeps cached between frames.",
    "",
]
(root / "docs/performance.md").write_text("\n".join(lines))
print("\n".join(lines))
