#!/usr/bin/env python3
"""Checks every rendered gauge bitmap against its list, with Pillow.

For each resources/<Gauge>/bitmaps.txt: every listed bitmap exists in the
build tree with the listed size, as an uncompressed 8-bit palette BMP whose
palette entry 0 is the transparent pure black; no painted pixel is a
near-black other than exactly (1,1,1); window images have their (1,1,1)
window; and the sample points that show the instrument are right.
"""

import argparse
import os
import struct
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "artwork"))
import make_bitmaps  # noqa: E402  (the list parser; the bitmaps are read with Pillow)

T = (0, 0, 0)        # transparent
NB = (1, 1, 1)       # opaque black


def grey(lo, hi):
    return lambda c: c[0] == c[1] == c[2] and lo <= c[0] <= hi


KINDS = {
    "white": lambda c: min(c) >= 240,
    "whitish": lambda c: min(c) >= 190,
    "sky": lambda c: c[2] >= 180 and c[2] > c[0] + 80,
    "ground": lambda c: c[0] > c[1] > c[2] and c[0] < 200,
    "orange": lambda c: c[0] >= 220 and 120 <= c[1] <= 190 and c[2] <= 80,
    "magenta": lambda c: c == (255, 0, 255),
    "red": lambda c: c[0] >= 180 and c[1] <= 60 and c[2] <= 60,
    "dark green": lambda c: c[1] > c[0] + 20 and c[1] > c[2] + 20 and c[1] < 120,
    "grey": grey(100, 180),
    "light grey": grey(181, 254),
    "dark grey": grey(20, 80),
    "blue-grey": lambda c: c[2] > c[1] > c[0] and 90 <= c[0] <= 140,
    "dark blue-grey": lambda c: c[2] > c[1] > c[0] and c[0] < 90,
}

# Second bitmaps of sprites and moving images: (1,1,1) where the moving
# picture shows, pure black outside.
WINDOWS = {
    "Orlenbay": [0x101, 0x1201, 0x1801, 0x1901, 0x2201],
    "Pellavine": [0x101, 0x1201, 0x1801, 0x1901, 0x2201],
}

_face = {(0, 0): T, (255, 0): T, (0, 255): T, (255, 255): T, (127, 124): NB,
         # the disc spans x 37..217 and y 31..216
         (37, 124): NB, (36, 124): T, (217, 124): NB, (218, 124): T,
         (127, 31): NB, (127, 30): T, (127, 216): NB, (127, 217): T}
_standby = {
    0x101: _face,
    0x1900: {(126, 60): "sky", (0, 0): "sky", (126, 400): "ground", (255, 451): "ground",
             (126, 226): "white"},
    0x1901: {(0, 0): T, (126, 226): NB, (129, 150): NB},
    0x1200: {(126, 124): T, (0, 0): T, (126, 38): "white"},
    0x1201: {(0, 0): T, (245, 219): T, (127, 60): NB, (80, 126): "orange", (126, 126): "orange",
             (60, 126): "grey"},
    0x1800: {(128, 209): "magenta", (10, 10): T},   # the deviation index, crossing the scale
    0x1801: {(0, 0): T, (88, 209): NB, (171, 221): NB},
    0x2200: {(128, 53): "white", (128, 126): T},
    0x2201: {(0, 0): T, (127, 124): NB},
    0x1600: {(0, 0): "dark green", (26, 6): "dark green", (26, 2): "whitish"},
    0x1700: {(6, 1): "dark green", (6, 33): "white"},
    0x1400: {(10, 8): T, (0, 9): "magenta", (20, 12): "magenta", (10, 13): T},
    0x1500: {(0, 0): T, (12, 26): "light grey", (25, 12): "dark grey"},   # slot upright
    0x1501: {(0, 0): T, (12, 26): "dark grey", (25, 12): "light grey"},   # slot turned
    0x2000: {(0, 45): T, (12, 18): "red", (40, 27): "red", (10, 8): "grey"},
}
SAMPLES = {
    "Orlenbay": _standby,
    "Pellavine": _standby,
    "Sellamoor": {0x100: {(0, 0): T, (255, 0): T, (0, 255): T, (255, 255): T,   # cut corners
                          (128, 4): "blue-grey", (128, 128): "blue-grey", (24, 128): "dark blue-grey",
                          (230, 236): "light grey"}},
}
SAME_PICTURES = [("Pellavine", "Orlenbay")]


class Checker:
    def __init__(self):
        self.problems = []
        self.checked = 0

    def fail(self, where, message):
        self.problems.append(f"{where}: {message}")

    def check_file(self, gauge, entry, path):
        where = f"{gauge} 0x{entry.id:x}"
        if not os.path.isfile(path):
            return self.fail(where, f"{path} was not built")
        self.checked += 1
        with open(path, "rb") as f:
            raw = f.read()
        if len(raw) < 54 or raw[:2] != b"BM":
            return self.fail(where, "not a BMP file")
        header_size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", raw, 14)
        if (header_size, planes, bits, compression) != (40, 1, 8, 0):
            self.fail(where, f"header {header_size} bytes, {planes} planes, {bits} bits, compression "
                             f"{compression}; want a 40-byte header, 1 plane, 8 bits, uncompressed")
        image = Image.open(path)
        if image.format != "BMP" or image.mode != "P":
            return self.fail(where, f"Pillow reads {image.format} mode {image.mode}, want BMP mode P")
        if image.info.get("compression", 0) != 0:
            self.fail(where, "compressed")
        if image.size != (entry.width, entry.height):
            return self.fail(where, f"size {image.size}, listed {entry.width}x{entry.height}")
        if height <= 0:
            self.fail(where, "rows stored top-down; resources are bottom-up")
        palette = image.getpalette()
        if palette[:3] != [0, 0, 0]:
            self.fail(where, f"palette entry 0 is {tuple(palette[:3])}, not the transparent black")
        rgb = image.convert("RGB")
        colours = {c for _, c in rgb.getcolors(entry.width * entry.height)}
        stray = sorted(c for c in colours if max(c) <= 2 and c not in (T, NB))
        if stray:
            self.fail(where, f"near-black {stray[0]} besides (1,1,1): it would read as black or turn "
                             f"transparent elsewhere")
        if entry.id in WINDOWS.get(gauge, []) and not {T, NB} <= colours:
            self.fail(where, "window image without both its (1,1,1) window and pure black outside")
        for point, want in SAMPLES.get(gauge, {}).get(entry.id, {}).items():
            got = rgb.getpixel(point)
            ok = got == want if isinstance(want, tuple) else KINDS[want](got)
            if not ok:
                self.fail(where, f"pixel {point} is {got}, want {want}")

    def check_gauge(self, resources, built, gauge):
        entries, _ = make_bitmaps.read_list(os.path.join(resources, gauge, "bitmaps.txt"))
        listed = {e.id for e in entries}
        for entry in entries:
            self.check_file(gauge, entry, os.path.join(built, gauge, entry.stem + ".bmp"))
        for point_id in SAMPLES.get(gauge, {}):
            if point_id not in listed:
                self.fail(gauge, f"0x{point_id:x} has sample points but is not listed")
        out_dir = os.path.join(built, gauge)
        for name in sorted(os.listdir(out_dir)) if os.path.isdir(out_dir) else []:
            if name.endswith(".bmp") and name[:-4] not in {e.stem for e in entries}:
                self.fail(gauge, f"{name} built but not listed")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--resources", required=True)
    ap.add_argument("--built", required=True)
    ap.add_argument("gauges", nargs="*", help="the gauges built with bitmaps (default: every list)")
    args = ap.parse_args()
    checker = Checker()
    gauges = sorted(args.gauges or (g for g in os.listdir(args.resources)
                                    if os.path.isfile(os.path.join(args.resources, g, "bitmaps.txt"))))
    for gauge in gauges:
        checker.check_gauge(args.resources, args.built, gauge)
    for copy, original in SAME_PICTURES:
        if copy not in gauges or original not in gauges:
            continue
        copy_dir, original_dir = (os.path.join(args.built, g) for g in (copy, original))
        for name in sorted(os.listdir(original_dir)):
            if name.endswith(".bmp"):
                with open(os.path.join(copy_dir, name), "rb") as a, open(os.path.join(original_dir, name), "rb") as b:
                    if a.read() != b.read():
                        checker.fail(copy, f"{name} differs from {original}'s")
    for line in checker.problems:
        print(line)
    print(f"{checker.checked} bitmaps of {len(gauges)} gauges checked, {len(checker.problems)} problems")
    return 1 if checker.problems else 0


if __name__ == "__main__":
    sys.exit(main())
