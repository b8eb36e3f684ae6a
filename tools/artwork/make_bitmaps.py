#!/usr/bin/env python3
"""Renders a gauge's bitmap list into 8-bit palette bitmaps.

Reads resources/<Gauge>/bitmaps.txt, renders each SVG source to its listed
size with librsvg (in process through GObject introspection when available,
else with rsvg-convert) and writes one uncompressed 8-bit palette .bmp per
bitmap into the output directory. Optionally writes a C++ source that embeds
the bitmaps as the module's `GaugeBitmapResources` table (native builds), a
Windows resource script (.rc) naming the .bmp files, and a make-style depfile.

Colour rules (see resources/README.md):
  * pixels less than half covered become pure black (0,0,0): transparent;
  * covered pixels darker than (3,3,3) become near-black (1,1,1), so nothing
    painted turns transparent and #010101 stays exact;
  * all other colours are kept exactly while the picture has at most 255 of
    them; beyond that the 192 most frequent stay exact, the rest (mostly
    antialiasing blends) share the remaining slots by median cut and each
    takes the nearest palette colour.
Output depends only on the inputs, so builds are reproducible.
"""

import argparse
import io
import os
import re
import struct
import subprocess
import sys
from array import array
from collections import Counter
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from xml.etree import ElementTree

from PIL import Image

TRANSPARENT = (0, 0, 0)
NEAR_BLACK = (1, 1, 1)
ALPHA_OPAQUE = 128   # coverage from which a pixel counts as painted
DARK_LIMIT = 2       # painted pixels with every channel <= this become NEAR_BLACK
MAX_SIDE = 8192
EXACT_SLOTS = 192    # colours kept exactly when a picture has more than 255


class ListError(Exception):
    pass


@dataclass(frozen=True)
class Entry:
    id: int
    width: int
    height: int
    source: str   # absolute path
    where: str    # "file:line" of the list line, for messages

    @property
    def stem(self):
        return f"0x{self.id:04x}"


def read_list(path, seen_lists=None):
    """Entries of a bitmap list, following `include <list>` lines."""
    path = os.path.abspath(path)
    seen_lists = [] if seen_lists is None else seen_lists
    if path in seen_lists:
        raise ListError(f"{path}: included twice (include loop?)")
    seen_lists.append(path)
    base = os.path.dirname(path)
    entries = []
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise ListError(f"{path}: {e.strerror}")
    for number, raw in enumerate(lines, 1):
        where = f"{path}:{number}"
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        fields = line.split()
        if fields[0] == "include":
            if len(fields) != 2:
                raise ListError(f"{where}: expected 'include <list file>'")
            entries += read_list(os.path.join(base, fields[1]), seen_lists)[0]
            continue
        if len(fields) != 4:
            raise ListError(f"{where}: expected '<id hex> <width> <height> <source>'")
        try:
            ident = int(fields[0], 16)
            width, height = int(fields[1]), int(fields[2])
        except ValueError:
            raise ListError(f"{where}: id must be hex, width and height decimal")
        if not 0 < ident <= 0xFFFF:
            raise ListError(f"{where}: id {fields[0]} out of range 1..0xffff")
        if not (0 < width <= MAX_SIDE and 0 < height <= MAX_SIDE):
            raise ListError(f"{where}: size {width}x{height} out of range 1..{MAX_SIDE}")
        source = os.path.normpath(os.path.join(base, fields[3]))
        if not source.endswith(".svg"):
            raise ListError(f"{where}: source must be an .svg file")
        if not os.path.isfile(source):
            raise ListError(f"{where}: source {source} not found")
        entries.append(Entry(ident, width, height, source, where))
    return entries, seen_lists


def check_unique(entries):
    first = {}
    for e in entries:
        if e.id in first:
            raise ListError(f"{e.where}: id 0x{e.id:x} already listed at {first[e.id].where}")
        first[e.id] = e


_LENGTH = re.compile(r"^\s*([0-9.]+)\s*(px)?\s*$")


def check_canvas(entry):
    """The SVG canvas must be the listed size, so a picture is never stretched."""
    try:
        root = ElementTree.parse(entry.source).getroot()
    except ElementTree.ParseError as e:
        raise ListError(f"{entry.source}: not valid XML: {e}")
    size = []
    for attr in ("width", "height"):
        m = _LENGTH.match(root.get(attr, ""))
        if not m:
            raise ListError(f"{entry.source}: the <svg> element needs a plain pixel {attr}")
        size.append(float(m.group(1)))
    if size != [entry.width, entry.height]:
        raise ListError(f"{entry.where}: listed as {entry.width}x{entry.height} but "
                        f"{os.path.basename(entry.source)} is {size[0]:g}x{size[1]:g}")


def _rsvg_library():
    """librsvg through GObject introspection, or None (then rsvg-convert is used)."""
    try:
        import gi
        gi.require_version("Rsvg", "2.0")
        from gi.repository import GLib, Rsvg
        return GLib, Rsvg
    except (ImportError, ValueError):
        return None


def render_in_process(entry, library):
    GLib, Rsvg = library
    try:
        pixbuf = Rsvg.Handle.new_from_file(entry.source).get_pixbuf()
    except GLib.Error as e:
        raise ListError(f"{entry.source}: {e.message}")
    if pixbuf is None:
        raise ListError(f"{entry.source}: librsvg rendered nothing")
    mode = "RGBA" if pixbuf.get_has_alpha() else "RGB"
    size = (pixbuf.get_width(), pixbuf.get_height())
    data = pixbuf.read_pixel_bytes().get_data()
    return Image.frombuffer(mode, size, data, "raw", mode, pixbuf.get_rowstride(), 1)


def render_with_program(entry, rsvg):
    proc = subprocess.run(
        [rsvg, "--format=png", "-w", str(entry.width), "-h", str(entry.height), entry.source],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if proc.returncode != 0:
        raise ListError(f"{entry.source}: rsvg-convert failed: {proc.stderr.decode(errors='replace').strip()}")
    return Image.open(io.BytesIO(proc.stdout))


def render_all(entries, rsvg, jobs):
    """RGBA bytes of every source, each exactly its listed size. Both ways
    use librsvg and give the same pixels; in process saves a program start
    per bitmap."""
    library = _rsvg_library()
    if library:
        images = [render_in_process(e, library) for e in entries]
    else:
        with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
            images = list(pool.map(lambda e: render_with_program(e, rsvg), entries))
    out = []
    for entry, image in zip(entries, images):
        if image.size != (entry.width, entry.height):
            raise ListError(f"{entry.source}: rendered {image.size[0]}x{image.size[1]}, "
                            f"listed {entry.width}x{entry.height}")
        out.append(image.convert("RGBA").tobytes())
    return out


def classify(word):
    """Colour of one RGBA pixel (packed little-endian) after the colour rules."""
    r, g, b, a = word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF, word >> 24
    if a < ALPHA_OPAQUE:
        return TRANSPARENT
    if r <= DARK_LIMIT and g <= DARK_LIMIT and b <= DARK_LIMIT:
        return NEAR_BLACK
    return (r, g, b)


def quantise(rgba, width, height):
    """(palette of 256 RGB triples, pixel indices row-major top-down)."""
    words = array("I")
    words.frombytes(rgba)
    if sys.byteorder != "little":
        words.byteswap()
    colour_of = {w: classify(w) for w in set(words)}
    counts = Counter()
    for word, n in Counter(words).items():
        counts[colour_of[word]] += n
    counts.pop(TRANSPARENT, None)
    # Most frequent first; near-black always keeps a slot of its own.
    ranked = sorted(counts, key=lambda c: (c != NEAR_BLACK, -counts[c], c))
    if len(ranked) <= 255:
        kept, rest = ranked, []
    else:
        kept, rest = ranked[:EXACT_SLOTS], ranked[EXACT_SLOTS:]
        kept += representatives(rest, counts, 255 - len(kept), set(kept))
    palette = [TRANSPARENT] + kept
    index = {c: i for i, c in enumerate(palette)}
    for colour, i in zip(rest, nearest(rest, kept)):
        index.setdefault(colour, i + 1)
    index_of = {w: index[c] for w, c in colour_of.items()}
    pixels = bytes(map(index_of.__getitem__, words))
    palette += [TRANSPARENT] * (256 - len(palette))
    return palette, pixels


def representatives(colours, counts, slots, taken):
    """Up to `slots` colours standing for `colours` (median cut, weighted by
    pixel count), none of them transparent black or already taken."""
    strip = Image.new("RGB", (sum(counts[c] for c in colours), 1))
    strip.putdata([c for c in colours for _ in range(counts[c])])
    cut = strip.quantize(colors=slots, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    flat = cut.getpalette()[:3 * slots]
    out = []
    for i in range(0, len(flat), 3):
        c = tuple(flat[i:i + 3])
        if c != TRANSPARENT and c not in taken:
            taken.add(c)
            out.append(c)
    return out


def nearest(colours, palette):
    """Index into `palette` of the nearest colour for each of `colours`."""
    if not colours:
        return []
    pal_image = Image.new("P", (1, 1))
    flat = [v for c in palette for v in c]
    flat += list(palette[0]) * (256 - len(palette))   # pad with a real colour, never black
    pal_image.putpalette(flat)
    strip = Image.new("RGB", (len(colours), 1))
    strip.putdata(colours)
    mapped = strip.quantize(palette=pal_image, dither=Image.Dither.NONE)
    return [i if i < len(palette) else 0 for i in mapped.getdata()]


def dib_bytes(width, height, palette, pixels):
    """BITMAPINFOHEADER, 256-entry palette, rows bottom-up padded to 4 bytes."""
    stride = (width + 3) & ~3
    pad = bytes(stride - width)
    rows = [pixels[y * width:(y + 1) * width] + pad for y in range(height - 1, -1, -1)]
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, stride * height, 2835, 2835, 256, 0)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return header + table + b"".join(rows)


def bmp_file(dib):
    offset = 14 + 40 + 256 * 4
    return b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, offset) + dib


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as f:
        f.write(data)


def write_text(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


_OCTAL = {b: f"\\{b:03o}" for b in range(256)}


def c_string_lines(data, per_line=40):
    """The bytes as C string literal lines, every byte a 3-digit octal escape."""
    text = data.decode("latin-1").translate(_OCTAL)
    step = per_line * 4
    for i in range(0, len(text), step):
        yield '"' + text[i:i + step] + '"'


def cpp_source(gauge, dibs):
    out = [f"// Bitmaps of the gauge {gauge}, generated by tools/artwork/make_bitmaps.py",
           f"// from resources/{gauge}/bitmaps.txt. Do not edit: change the SVG sources.",
           '#include "gauge/resources.h"', "", "namespace {", ""]
    for entry, dib in dibs:
        out.append(f"// {entry.width}x{entry.height} {os.path.basename(entry.source)}")
        out.append(f"const unsigned char dib_{entry.stem}[{len(dib) + 1}] =")
        out.extend("    " + line for line in c_string_lines(dib))
        out[-1] += ";"
        out.append("")
    if dibs:
        out.append("constexpr gauge::BitmapResource entries[] = {")
        for entry, dib in dibs:
            out.append(f"    {{0x{entry.id:x}, {len(dib)}, dib_{entry.stem}}},")
        out.append("};")
        table = f"{{{len(dibs)}, entries}}"
    else:
        table = "{0, nullptr}"
    out += ["", "}  // namespace", "",
            f"extern \"C\" const gauge::BitmapResourceTable GaugeBitmapResources = {table};", ""]
    return "\n".join(out)


def rc_source(gauge, entries, bmp_dir):
    out = [f"// Bitmaps of the gauge {gauge}, generated by tools/artwork/make_bitmaps.py."]
    for e in entries:
        path = os.path.join(bmp_dir, e.stem + ".bmp").replace("\\", "/")
        out.append(f'{e.id} BITMAP "{path}"  // 0x{e.id:x}')
    return "\n".join(out) + "\n"


def depfile(target, inputs):
    def esc(p):
        return p.replace("\\", "/").replace(" ", "\\ ").replace("$", "$$").replace("#", "\\#")
    return esc(target) + ": " + " \\\n  ".join(esc(p) for p in inputs) + "\n"


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("list", help="the gauge's bitmaps.txt")
    ap.add_argument("--gauge", required=True, help="gauge name, for comments")
    ap.add_argument("--out-dir", required=True, help="where the .bmp files go")
    ap.add_argument("--rsvg", default="rsvg-convert", help="rsvg-convert program")
    ap.add_argument("--cpp", help="write the embedding C++ source here")
    ap.add_argument("--rc", help="write a Windows resource script here")
    ap.add_argument("--depfile", help="write a make-style depfile here")
    ap.add_argument("--dep-target", help="target named in the depfile")
    ap.add_argument("--jobs", type=int, default=2, help="renderers run at once")
    args = ap.parse_args(argv)

    try:
        entries, lists = read_list(args.list)
        check_unique(entries)
        for e in entries:
            check_canvas(e)
        entries.sort(key=lambda e: e.id)
        rendered = render_all(entries, args.rsvg, args.jobs)
    except ListError as e:
        print(f"make_bitmaps: {e}", file=sys.stderr)
        return 1

    os.makedirs(args.out_dir, exist_ok=True)
    dibs = []
    for entry, rgba in zip(entries, rendered):
        palette, pixels = quantise(rgba, entry.width, entry.height)
        dib = dib_bytes(entry.width, entry.height, palette, pixels)
        write_if_changed(os.path.join(args.out_dir, entry.stem + ".bmp"), bmp_file(dib))
        dibs.append((entry, dib))
    listed = {e.stem + ".bmp" for e in entries}
    for name in os.listdir(args.out_dir):   # bitmaps since taken off the list
        if re.fullmatch(r"0x[0-9a-f]{4}\.bmp", name) and name not in listed:
            os.remove(os.path.join(args.out_dir, name))
    # The build step's outputs are always rewritten, so the build tool sees
    # them newer than every input.
    if args.cpp:
        write_text(args.cpp, cpp_source(args.gauge, dibs))
    if args.rc:
        write_text(args.rc, rc_source(args.gauge, entries, os.path.abspath(args.out_dir)))
    if args.depfile:
        target = args.dep_target or args.cpp or args.rc
        inputs = lists + [e.source for e in entries] + [os.path.abspath(__file__)]
        write_text(args.depfile, depfile(target, inputs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
