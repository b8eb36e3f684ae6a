#!/usr/bin/env python3
"""Writes docs/performance.md: runs the drawing benchmark (bench/render_bench.cpp),
the recording benchmarks (bench/record_bench.cpp, tools/record-bench.py) and
the ILS approach example against the host of commit ec2e5e9, which it builds
alongside in a temporary git worktree. Every ratio compares times measured
in the same run.

    tools/perf-report.py [--bench build/bin/render_bench] [--runs 3]
"""
import argparse
import importlib.util
import json
import os
import platform
import resource
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

root = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(root / "tools"))
import gauge_list  # noqa: E402

try:
    GAUGES = gauge_list.names()
except gauge_list.MissingList as e:
    sys.exit(f"perf-report: {e}")
KEPT_HEADING = "## Measured by other tools"
BASELINE = "ec2e5e9"


def progress(text):
    print(f"perf-report: {text}", file=sys.stderr, flush=True)


def run_bench(bench):
    progress("running the drawing benchmark")
    out = subprocess.run([str(bench), "--benchmark_format=json", "--benchmark_min_time=0.2",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=false"],
                         check=True, capture_output=True, text=True).stdout
    runs = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        name = b["run_name"]
        t = b["real_time"] * scale
        if name not in runs or t < runs[name]["us"]:
            runs[name] = {"us": t, "allocs": b.get("allocs", 0.0), "pixels": b.get("pixels", 0)}
    return runs


def run_ils_frames(bench):
    """Average kept frame and full redraw of the ILS approach's window, the
    best of three flights for each."""
    progress("flying the ILS approach frame by frame")
    out = subprocess.run([str(bench), "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=false"],
                         check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return {"frame_us": min(r["frame_us"] for r in runs), "full_redraw_us": min(r["full_redraw_us"] for r in runs),
            "frames": int(runs[0]["frames"])}


def run_record_bench(bench):
    """A recorded frame's cost while the flight moves and at rest, the best of three."""
    progress("recording the panel window")
    out = subprocess.run([str(bench), "--benchmark_format=json", "--benchmark_filter=record/ratio",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=false"],
                         check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return {key: min(r[key] for r in runs) for key in ("changing_us", "unchanged_us")}


def record_memory(panel):
    """Peak memory of recordings of 1k and 100k frames (tools/record-bench.py)."""
    progress("recording 1k and 100k frames")
    spec = importlib.util.spec_from_file_location("record_bench", root / "tools" / "record-bench.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.peak_memory(panel, root / "build" / "gauges", (1000, 100000))


def build_baseline(tmp):
    """The host and gauges of the baseline commit, built in a worktree under tmp."""
    tree = Path(tmp) / "baseline"
    progress(f"building {BASELINE} in {tree} (ccache makes later runs quick)")
    subprocess.run(["git", "-C", str(root), "worktree", "add", "--detach", str(tree), BASELINE], check=True,
                   capture_output=True)
    env = dict(os.environ, CMAKE_CXX_COMPILER_LAUNCHER="ccache", CMAKE_C_COMPILER_LAUNCHER="ccache")
    subprocess.run(["cmake", "--preset", "native"], cwd=tree, check=True, capture_output=True, env=env)
    subprocess.run(["cmake", "--build", "--preset", "native", "-j3", "--target", "panel", "GaugeSound",
                    "gauge_platform", *GAUGES], cwd=tree, check=True, capture_output=True, env=env)
    return tree


def without_drawing(scenario, target):
    steps = [s for s in json.loads(scenario.read_text())["steps"] if not ({"record", "render"} & s.keys())]
    data = json.loads(scenario.read_text())
    data["steps"] = steps
    target.write_text(json.dumps(data))
    return target


def time_run(tree, scenario, workdir):
    """Wall and processor seconds (user and system) of one `panel run` of the
    example panel, and the animation's size."""
    shutil.rmtree(workdir / "out", ignore_errors=True)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run([str(tree / "build/bin/panel"), "run", str(scenario), "--panel-cfg",
                    str(tree / "examples/airliner/panel.cfg")], cwd=workdir, check=True, capture_output=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    animation = workdir / "out/ils_approach/frames/animation.png"
    return wall, cpu, animation.stat().st_size if animation.exists() else 0


def ils_phases(runs_wanted):
    with tempfile.TemporaryDirectory(prefix="perf-report-") as tmp:
        base = build_baseline(tmp)
        try:
            rows = {}
            for label, tree in (("now", root), (BASELINE, base)):
                scenario = tree / "examples/airliner/ils_approach.json"
                rows[label] = {"scenario": scenario,
                               "frames_only": without_drawing(scenario, Path(tmp) / f"frames_only_{label[:3]}.json")}
            best = {}
            progress(f"timing the ILS approach, {runs_wanted} runs of each, alternating")
            for _ in range(runs_wanted):
                for label, tree in (("now", root), (BASELINE, base)):
                    for kind in ("scenario", "frames_only"):
                        work = Path(tmp) / f"work_{label[:3]}"
                        work.mkdir(exist_ok=True)
                        wall, cpu, size = time_run(tree, rows[label][kind], work)
                        key = (label, kind)
                        old = best.get(key, (wall, cpu, size))
                        best[key] = (min(wall, old[0]), min(cpu, old[1]), size)
            return best
        finally:
            subprocess.run(["git", "-C", str(root), "worktree", "remove", "--force", str(base)], capture_output=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", default=str(root / "build/bin/render_bench"))
    parser.add_argument("--ils-bench", default=str(root / "build/bin/ils_bench"))
    parser.add_argument("--record-bench", default=str(root / "build/bin/record_bench"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    runs = run_bench(Path(args.bench))
    frames = run_ils_frames(Path(args.ils_bench))
    recorded = run_record_bench(Path(args.record_bench))
    memory = record_memory(root / "build/bin/panel")
    ils = ils_phases(args.runs)

    def us(kind, name):
        key = f"{kind}/{name}"
        return runs[key if key in runs else key + "/manual_time"]["us"]

    lines = [
        "# Drawing performance",
        "",
        f"Made by `tools/perf-report.py` on {platform.processor() or platform.machine()} with {os.cpu_count()} cores; "
        "every ratio compares times taken in the same run (the best of three).",
        "",
        "## Per gauge",
        "",
        "Times in µs for one gauge at its own size, in a turning climb. *reference*: the plain drawing",
        "through intermediate groups; *draw*: the fast drawing of every element with nothing kept; *paint*,",
        "*memcpy*: one plain cairo paint of the gauge's area and a copy of its bytes, the floor any drawing",
        "of these pixels stands on; *unchanged*: a frame in which the gauge showed the same (its kept",
        "picture; no cairo call); *changed*: its kept picture brought up to date after the flight state",
        "moved (the frame's callbacks untimed; gauges the climb does not move stay as they were), with a",
        "renderer of its own, so that no earlier benchmark leaves it other pictures. Allocations are heap",
        "allocations per drawing, counted by the benchmark's own malloc.",
        "",
        "| gauge | reference | draw | paint | memcpy | draw / memcpy | unchanged | changed | changed / draw | "
        "changed / memcpy | allocs (draw) |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for name in GAUGES + ["all_gauges"]:
        d, m = us("draw", name), us("memcpy", name)
        c = us("changed", name)
        changed = f"{c:.1f} | {c / d:.2f} | {c / m:.0f}" if name != "all_gauges" else "below | | "
        lines.append(f"| {name} | {us('draw_reference', name):.1f} | {d:.1f} | {us('paint', name):.1f} | {m:.1f} | "
                     f"{d / m:.0f} | {us('unchanged', name):.2f} | {changed} | {runs['draw/' + name]['allocs']:.0f} |")
    full = us("draw", "all_gauges")
    lines += [
        "",
        "*changed / draw* is the share of the full redraw that a changed frame still draws. In this climb",
        "the heading moves every frame: Rastovel's and Tovarine's turning cards (and Tovarine's heading",
        "marker) are nearly all of their drawing, and on Kestrovel, Lorrimack and Quennaby the needles read",
        "against the heading turn with the card. Such a frame draws the card and those needles again, the",
        "same way the full redraw does; only the static layers and the resting needles are kept. Its floor",
        "is their share of the whole drawing, however fast either is drawn; *changed* also starts with the",
        "caches the frame's callbacks left, where *draw* repeats one drawing.",
        "",
        "## Frames of the whole panel",
        "",
        "| frame | µs | of a full redraw | allocations |",
        "|---|---:|---:|---:|",
        f"| full redraw (fast drawing, nothing kept) | {full:.0f} | 1 | {runs['draw/all_gauges']['allocs']:.0f} |",
        f"| full redraw, reference drawing | {us('draw_reference', 'all_gauges'):.0f} | "
        f"{us('draw_reference', 'all_gauges') / full:.2f} | {runs['draw_reference/all_gauges']['allocs']:.0f} |",
        f"| unchanged frame (kept pictures) | {us('unchanged', 'all_gauges'):.1f} | "
        f"{us('unchanged', 'all_gauges') / full:.4f} | {runs['unchanged/all_gauges']['allocs']:.0f} |",
        f"| changed frame: flight state moved, callbacks and kept pictures | {us('changed', 'all_gauges'):.0f} | "
        f"{us('changed', 'all_gauges') / full:.2f} | {runs['changed/all_gauges']['allocs']:.0f} |",
        f"| frame loop alone: callbacks and the host's bookkeeping | {us('frame_loop', 'all_gauges'):.0f} | "
        f"{us('frame_loop', 'all_gauges') / full:.4f} | {runs['frame_loop/all_gauges']['allocs']:.1f} |",
        "",
        f"A full redraw is {full / us('memcpy', 'all_gauges'):.0f}× a memcpy of the strip's bytes, the changed frame "
        f"{us('changed', 'all_gauges') / us('memcpy', 'all_gauges'):.0f}×.",
        "",
        "## Recording",
        "",
        "`build/bin/record_bench`: the airliner's panel window recorded by a scenario's own record step at",
        "scale 0.5 with a frame file per frame, timed per recorded frame (the frame loop untimed); the best",
        "of three. A frame in which nothing was drawn again is neither compared nor encoded: the animation's",
        "last frame shows longer and the frame file is the last one's bytes again.",
        "",
        "| recorded frame | µs | of a changing one |",
        "|---|---:|---:|",
        f"| the flight state moves every frame | {recorded['changing_us']:.0f} | 1 |",
        f"| the flight state rests | {recorded['unchanged_us']:.0f} | "
        f"{recorded['unchanged_us'] / recorded['changing_us']:.3f} |",
        "",
        "`tools/record-bench.py`: one gauge (Tovarine at scale 0.25) recorded every frame without frame",
        "files while its card turns every frame; the animation is written as it is recorded, so the peak",
        "resident size of the process does not grow with the recording's length.",
        "",
        "| recorded frames | peak MiB | animation MB |",
        "|---:|---:|---:|",
        *[f"| {n:,} | {peak / 1024:.1f} | {size / 1e6:.1f} |" for n, (peak, size) in sorted(memory.items())],
        "",
        f"Peak memory of 100,000 frames / 1,000 frames: {memory[100000][0] / memory[1000][0]:.2f}.",
        "",
        "## The ILS approach, frame by frame",
        "",
        f"The example's {frames['frames']} frames flown with its panel window (1600×860) brought up to date after",
        "every frame from kept pictures, beside a full redraw of the same window (every element drawn again,",
        "nothing kept used) timed at every eighth frame; the best of three flights (`build/bin/ils_bench`).",
        "",
        "| frame | µs | of a full redraw |",
        "|---|---:|---:|",
        f"| full redraw of the window | {frames['full_redraw_us']:.0f} | 1 |",
        f"| average frame, kept pictures | {frames['frame_us']:.0f} | "
        f"{frames['frame_us'] / frames['full_redraw_us']:.2f} |",
        "",
        "## The ILS approach example against " + BASELINE,
        "",
        "`panel run examples/airliner/ils_approach.json --panel-cfg examples/airliner/panel.cfg`, this tree",
        f"and {BASELINE} built alongside in a temporary worktree, {args.runs} runs of each, alternating, the best",
        "of each kept: wall time, and processor time (user and system, which a busy machine disturbs",
        "less). *frames only*: the same scenario without its record and render steps (loading,",
        "callbacks, scenario); the rest is reading the bitmaps, drawing and picture encoding.",
        "",
        f"| phase | now wall (s) | {BASELINE} wall (s) | ratio | now processor (s) | {BASELINE} processor (s) | ratio |",
        "|---|---:|---:|---:|---:|---:|---:|",
    ]
    for label, kind in (("whole run", "scenario"), ("frames only", "frames_only")):
        n, b = ils[("now", kind)], ils[(BASELINE, kind)]
        lines.append(f"| {label} | {n[0]:.2f} | {b[0]:.2f} | {n[0] / b[0]:.2f} | {n[1]:.2f} | {b[1]:.2f} | "
                     f"{n[1] / b[1]:.2f} |")
    n = [ils[("now", "scenario")][i] - ils[("now", "frames_only")][i] for i in (0, 1)]
    b = [ils[(BASELINE, "scenario")][i] - ils[(BASELINE, "frames_only")][i] for i in (0, 1)]
    lines += [
        f"| drawing and encoding | {n[0]:.2f} | {b[0]:.2f} | {n[0] / b[0]:.2f} | {n[1]:.2f} | {b[1]:.2f} | "
        f"{n[1] / b[1]:.2f} |",
        "",
        f"Animation: {ils[('now', 'scenario')][2]:,} bytes now, {ils[(BASELINE, 'scenario')][2]:,} bytes at "
        f"{BASELINE} ({ils[('now', 'scenario')][2] / ils[(BASELINE, 'scenario')][2]:.2f}). Each frame holds only",
        "the rectangle that changed since the one before, its unchanged pixels transparent and blended",
        "over it, compressed at zlib's fastest level. The example records with `\"frame_files\": false`,",
        "so no frame file is written.",
        "",
    ]
    target = root / "docs/performance.md"
    # Sections measured by other tools follow the generated part and are kept as they are.
    old = target.read_text() if target.exists() else ""
    kept = old[old.index(KEPT_HEADING):] if KEPT_HEADING in old else KEPT_HEADING + "\n"
    target.write_text("\n".join(lines) + "\n" + kept)
    print("\n".join(lines))


if __name__ == "__main__":
    main()
