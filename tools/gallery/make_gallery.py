#!/usr/bin/env python3
"""Draws every gauge at two or three states of the example scenarios, by day
and by night, into docs/images/gallery/ and writes docs/gallery.md; draws
the README's picture, the example panel's last frame of the ILS approach,
into docs/images/ils_approach.png.

    python3 tools/gallery/make_gallery.py [--panel build/bin/panel]

The gauges are those of the build's gauge list; each one's states are
listed in gauges/<Name>/gallery.txt. Each state is a dump step of an example scenario (examples/, and the
airliner flights in examples/airliner/ with every gauge of its panel.cfg
loaded). The scenario is run once with a drawing step after each chosen
state, every loaded gauge side by side, day and night; each gauge is then cut
out of that strip and put beside its night picture.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

from PIL import Image

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import gauge_list  # noqa: E402
SCALE = 2
GAP = 8  # gap the host leaves around gauges drawn side by side, gauge pixels



def gallery_states(name):
    """[(scenario, start of the dump label)] from gauges/<name>/gallery.txt,
    in the order shown."""
    path = os.path.join(ROOT, "gauges", name, "gallery.txt")
    if not os.path.isfile(path):
        sys.exit(f"{path} is missing: list the example states to draw the gauge at")
    states = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            scenario, _, label = line.partition(" ")
            if not label.strip():
                sys.exit("%s:%d: not '<scenario> <label start>'" % (path, number))
            states.append((scenario, label.strip()))
    return states



def airliner_panel():
    names = []
    with open(os.path.join(ROOT, "examples", "airliner", "panel.cfg"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\s*gauge\d+\s*=\s*([^!,\s]+)!", line)
            if m and m.group(1) not in names:
                names.append(m.group(1))
    return names


def gauge_size(panel, name, cache={}):
    if name not in cache:
        info = json.loads(subprocess.run([panel, "inspect", name], check=True, capture_output=True,
                                         text=True).stdout)
        root = info["elements"][0]["resource"]
        bitmap = next(r for r in info["resources"] if r["id"] == root)
        cache[name] = (bitmap["width"], bitmap["height"])
    return cache[name]


def run_scenario(panel, scenario, wanted, workdir):
    """Runs one scenario with pictures after the wanted dumps; returns
    {label start: {"panel": [...], "day": path, "night": path}}."""
    path = os.path.join(ROOT, "examples", scenario + ".json")
    with open(path, encoding="utf-8") as f:
        document = json.load(f)
    gauges = document.get("panel") or airliner_panel()
    document["panel"] = gauges
    steps, shots = [], {}
    for step in document["steps"]:
        if "render" in step or "record" in step:
            continue
        steps.append(step)
        label = step.get("dump")
        if not isinstance(label, str):
            continue
        for start in wanted:
            if label.startswith(start) and start not in shots:
                # Pictures are named inside the run's output folder.
                stem = f"{scenario.replace('/', '_')}_{len(shots)}"
                shots[start] = {"panel": list(gauges), "label": label,
                                "day": os.path.join(workdir, stem + "_day.png"),
                                "night": os.path.join(workdir, stem + "_night.png")}
                steps.append({"render": {"file": stem + "_day.png", "scale": SCALE}})
                steps.append({"render": {"file": stem + "_night.png", "scale": SCALE, "night": True}})
    missing = [w for w in wanted if w not in shots]
    if missing:
        sys.exit(f"gallery: {scenario}: no dump labelled {missing[0]!r}")
    document["steps"] = steps
    runnable = os.path.join(workdir, scenario.replace("/", "_") + ".json")
    with open(runnable, "w", encoding="utf-8") as f:
        json.dump(document, f)
    subprocess.run([panel, "run", runnable, "--out", workdir], check=True, stdout=subprocess.DEVNULL)
    return shots


def cut(panel, strip_path, gauges, name):
    x = GAP
    for g in gauges:
        w, h = gauge_size(panel, g)
        if g == name:
            with Image.open(strip_path) as strip:
                return strip.crop((x * SCALE, GAP * SCALE, (x + w) * SCALE, (GAP + h) * SCALE)).convert("RGB")
        x += w + GAP
    raise KeyError(name)


def readme_picture(panel, workdir):
    """The example panel's final frame of examples/airliner/ils_approach.json."""
    source = os.path.join(ROOT, "examples", "airliner", "ils_approach.json")
    with open(source, encoding="utf-8") as f:
        document = json.load(f)
    document["steps"] = [s for s in document["steps"] if "record" not in s]
    runnable = os.path.join(workdir, "readme_ils_approach.json")
    with open(runnable, "w", encoding="utf-8") as f:
        json.dump(document, f)
    subprocess.run([panel, "run", runnable, "--panel-cfg", os.path.join(ROOT, "examples", "airliner", "panel.cfg")],
                   check=True, stdout=subprocess.DEVNULL, cwd=workdir)
    with Image.open(os.path.join(workdir, "out", "ils_approach", "final.png")) as final:
        final.convert("RGB").save(os.path.join(ROOT, "docs", "images", "ils_approach.png"), optimize=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--panel", default=os.path.join(ROOT, "build", "bin", "panel"))
    parser.add_argument("--build", default=gauge_list.DEFAULT_BUILD, help="the build folder (for its gauge list)")
    args = parser.parse_args()
    try:
        states_of = {name: gallery_states(name) for name in gauge_list.names(args.build)}
    except gauge_list.MissingList as e:
        sys.exit(f"gallery: {e}")
    out_dir = os.path.join(ROOT, "docs", "images", "gallery")
    os.makedirs(out_dir, exist_ok=True)

    wanted = {}
    for states in states_of.values():
        for scenario, start in states:
            wanted.setdefault(scenario, []).append(start)
    with tempfile.TemporaryDirectory() as workdir:
        shots = {}
        for n, (scenario, starts) in enumerate(sorted(wanted.items()), 1):
            print(f"gallery: [{n}/{len(wanted)}] {scenario}", file=sys.stderr)
            shots[scenario] = run_scenario(args.panel, scenario, starts, workdir)

        lines = ["# Gallery", "",
                 "Every gauge at states of the example scenarios, by day (left) and by night (right),",
                 f"drawn at {SCALE}× by `python3 tools/gallery/make_gallery.py` (after a build).", ""]
        for name in sorted(states_of):
            lines += [f"## {name}", ""]
            for k, (scenario, start) in enumerate(states_of[name], 1):
                shot = shots[scenario][start]
                day = cut(args.panel, shot["day"], shot["panel"], name)
                night = cut(args.panel, shot["night"], shot["panel"], name)
                both = Image.new("RGB", (day.width * 2 + GAP * SCALE, day.height), (40, 43, 48))
                both.paste(day, (0, 0))
                both.paste(night, (day.width + GAP * SCALE, 0))
                file = f"{name}_{k}.png"
                both.save(os.path.join(out_dir, file), optimize=True)
                lines += [f"*{shot['label']}* (`examples/{scenario}.json`)", "",
                          f"![{name}: {start}, day and night](images/gallery/{file})", ""]
        with open(os.path.join(ROOT, "docs", "gallery.md"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        print("gallery: the README picture", file=sys.stderr)
        readme_picture(args.panel, workdir)
    print(f"gallery: wrote docs/gallery.md, {out_dir} and docs/images/ils_approach.png", file=sys.stderr)


if __name__ == "__main__":
    main()
