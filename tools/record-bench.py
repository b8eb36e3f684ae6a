#!/usr/bin/env python3
"""The peak memory of a recording, measured by running `panel run` on
scenarios written here; the ratio compares figures of the same run. (The
cost of a recorded frame is bench/record_bench.cpp's.)

- Peak memory: one gauge recorded every frame (scale 0.25, no frame files)
  while its heading swings every frame, for 1k and 100k frames: the
  process's peak resident size.

    tools/record-bench.py [--panel build/bin/panel] [--modules build/gauges] [--short]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

root = Path(__file__).resolve().parent.parent


def run(panel, modules, scenario, out, extra=()):
    """Processor seconds and peak resident KiB of one `panel run`."""
    shutil.rmtree(out, ignore_errors=True)
    cmd = [str(panel), "run", str(scenario), "--out", str(out), "--modules", str(modules), *extra]
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=out.parent)
    _, status, usage = os.wait4(proc.pid, 0)
    errors = proc.stderr.read().decode()
    proc.stderr.close()
    if status != 0:
        sys.exit(f"record-bench: {' '.join(cmd)} failed: {errors}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def memory_scenario(path, frames):
    # The heading swings 37 degrees a frame: the card turns in every frame,
    # with a scenario of the same size whatever the length.
    keys = [{"frame": 0, "set": {"81": 0}}, {"frame": frames, "set": {"81": 37 * frames}}]
    path.write_text(json.dumps({"panel": ["Tovarine"], "preset": "cruise", "steps": [
        {"record": {"dir": "rec", "every": 1, "scale": 0.25, "frame_files": False}},
        {"profile": {"frames": frames, "keys": keys}}]}))


def peak_memory(panel, modules, sizes):
    """{frames: (peak resident KiB, animation bytes)} of one recording of each length."""
    work = Path(tempfile.mkdtemp(prefix="record-bench-"))
    try:
        out = {}
        for n in sizes:
            scenario = work / f"memory_{n}.json"
            memory_scenario(scenario, n)
            _, peak = run(panel, modules, scenario, work / "out")
            out[n] = peak, (work / "out" / "rec" / "animation.png").stat().st_size
        return out
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--panel", default=root / "build" / "bin" / "panel", type=Path)
    parser.add_argument("--modules", default=root / "build" / "gauges", type=Path)
    parser.add_argument("--short", action="store_true", help="10k frames instead of 100k")
    args = parser.parse_args()
    sizes = (1000, 10000 if args.short else 100000)
    peaks = peak_memory(args.panel, args.modules, sizes)
    for n in sizes:
        print(f"{n} recorded frames: peak {peaks[n][0] / 1024:.1f} MiB, animation {peaks[n][1] / 1e6:.1f} MB")
    print(f"\npeak memory {sizes[1]} / {sizes[0]} frames: {peaks[sizes[1]][0] / peaks[sizes[0]][0]:.2f}")


if __name__ == "__main__":
    main()
