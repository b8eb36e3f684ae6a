#!/usr/bin/env python3
"""Builds .gau files twice from the same sources, in two build folders of
different names, and requires byte-identical files: no time stamp, no
build path and no order that depends on the run ends up in them.

  reproducible_build.py --source DIR [Gauge ...]

Exit 0: identical; 1: they differ; 77: no mingw-w64 cross compiler."""

import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile


def build(source, tree, gauges, jobs):
    out = os.path.join(tree, "win32")
    subprocess.run(["cmake", "-S", source, "-B", os.path.join(tree, "cross"), "-G", "Ninja",
                    "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(source, "cmake", "toolchain-mingw-i686.cmake"),
                    "-DCMAKE_BUILD_TYPE=Release", "-DGAUGES_BUILD_HOST=OFF", "-DGAUGE_WIN32_OUTPUT_DIRECTORY=" + out],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", os.path.join(tree, "cross"), "-j", str(jobs), "--target"] + gauges,
                   check=True, stdout=subprocess.DEVNULL)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("gauges", nargs="*", default=["Ostrade", "Kestrovel"])
    a = ap.parse_args()
    if not shutil.which("i686-w64-mingw32-g++") and not shutil.which("i686-w64-mingw32-g++-win32"):
        print("skipped: no i686-w64-mingw32-g++")
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        first = build(a.source, os.path.join(tmp, "first"), a.gauges, a.jobs)
        second = build(a.source, os.path.join(tmp, "second-build"), a.gauges, a.jobs)
        differ = [g for g in a.gauges if not filecmp.cmp(os.path.join(first, g + ".gau"),
                                                          os.path.join(second, g + ".gau"), shallow=False)]
    for g in differ:
        print("%s.gau differs between two builds of the same sources" % g)
    print("reproducible: %d of %d file(s) identical" % (len(a.gauges) - len(differ), len(a.gauges)))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
