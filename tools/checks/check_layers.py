#!/usr/bin/env python3
"""Checks the source tree's layering and file sizes.

Every folder of the tree is one unit (and inside a folder, each .cpp with
its header is one unit too); the
units form layers, and a file includes only from its own unit or a lower
one. The rooms of the host sit in this order, lowest first:

    files < modules < core < drawing < scenario < commands < serve < main.cpp

below them runtime/ (the gauges' shared code), and above them the users of
the host: gauges/ use only runtime/; fuzz/, bench/ and tests/ may use
everything. No include may go up a layer, and no two units may include each
other (directly or in a loop). No file under host/ is longer than 700 lines.

    tools/checks/check_layers.py [ROOT]
Prints each fault on one line and exits 1 if there is any.
"""
import re
import sys
from pathlib import Path

ROOT = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
HOST_ROOMS = ["files", "modules", "core", "drawing", "scenario", "commands", "serve"]
MAX_HOST_LINES = 700
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = (".cpp", ".h", ".hpp", ".cc")


def unit_of(path: Path) -> str:
    """The unit a file belongs to: its folder, counted from the tree's root."""
    rel = path.relative_to(ROOT)
    parts = rel.parts
    if parts[0] == "host" and len(parts) > 2 and parts[1] == "src":
        return "host/" + (parts[2] if len(parts) > 3 else "main")
    if parts[0] == "runtime":
        return "runtime"
    return parts[0] if len(parts) > 1 else "."


def rank(unit: str) -> int:
    order = ["runtime"] + ["host/" + r for r in HOST_ROOMS] + ["host/main"]
    if unit in order:
        return order.index(unit)
    if unit == "gauges":
        return 1  # on the runtime, beside the host
    return len(order)  # tests, fuzz, bench, tools: users of everything


def resolve(including: Path, name: str):
    """The file an include names, looked up as the build's include paths do."""
    candidates = [including.parent / name, ROOT / "host/src" / name, ROOT / "runtime/include" / name]
    candidates += [p / name for p in (ROOT / "runtime").glob("*") if p.is_dir()]
    for c in candidates:
        if c.is_file():
            return c.resolve()
    return None


def main() -> int:
    faults = []
    edges = {}
    pairs = {}  # within a unit: each .cpp with its header, by stem
    for top in ("runtime", "gauges", "host", "fuzz", "bench", "tests"):
        for path in sorted((ROOT / top).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            rel = path.relative_to(ROOT)
            if top == "host" and text.count("\n") > MAX_HOST_LINES:
                faults.append(f"{rel}: {text.count(chr(10))} lines, more than {MAX_HOST_LINES}")
            unit = unit_of(path)
            for name in INCLUDE.findall(text):
                target = resolve(path, name)
                if target is None or ROOT not in target.parents:
                    continue  # generated or outside the tree
                other = unit_of(target)
                if other == unit:
                    me, it = path.with_suffix(""), target.with_suffix("")
                    if me != it:
                        pairs.setdefault(me, set()).add(it)
                    continue
                edges.setdefault(unit, set()).add(other)
                if rank(other) > rank(unit):
                    faults.append(f"{rel}: includes {name} from {other}, a higher layer than {unit}")
    # Loops between units (a higher layer reached back is reported above;
    # this also catches loops among units of the same rank).
    def reaches_in(graph, start, goal, seen):
        for nxt in graph.get(start, ()):
            if nxt == goal:
                return True
            if nxt not in seen:
                seen.add(nxt)
                if reaches_in(graph, nxt, goal, seen):
                    return True
        return False

    for graph in (edges, pairs):
        for a in sorted(graph):
            for b in sorted(graph[a]):
                if reaches_in(graph, b, a, {b}) and not (b in graph and a in graph[b] and str(b) < str(a)):
                    name = lambda x: str(x.relative_to(ROOT)) if isinstance(x, Path) else x
                    faults.append(f"{name(a)} and {name(b)} include each other (a loop)")
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
