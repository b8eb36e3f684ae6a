"""The artwork tool: colour rules, palette reduction, bitmap layout, list
checking and its outputs."""

import io
import os
import re
import struct
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.environ.get("ARTWORK_TOOL_DIR",
                                  os.path.join(os.path.dirname(__file__), "..", "..", "tools", "artwork")))
import make_bitmaps as mb  # noqa: E402


def rgba(*pixels):
    return b"".join(bytes(p) for p in pixels)


def colours(palette, indices):
    return [palette[i] for i in indices]


SVG = ('<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}">'
       '<rect x="0" y="0" width="{half}" height="{h}" fill="#010101"/>'
       '<circle cx="{w2}" cy="{h2}" r="3" fill="#ff8000"/></svg>')


class Workspace:
    """A temporary gauge directory with SVG sources and a list."""

    def __init__(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def svg(self, name, w, h, text=None):
        with open(os.path.join(self.dir, name), "w") as f:
            f.write(text or SVG.format(w=w, h=h, half=w // 2, w2=w / 2, h2=h / 2))

    def list(self, text, name="bitmaps.txt"):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(text)
        return path


class ColourRules(unittest.TestCase):
    def test_coverage_and_near_black(self):
        cases = [  # (pixel RGBA, colour it becomes)
            ((0, 0, 0, 0), (0, 0, 0)),          # unpainted
            ((255, 0, 0, 127), (0, 0, 0)),      # less than half covered
            ((255, 0, 0, 128), (255, 0, 0)),    # half covered counts as painted
            ((0, 0, 0, 255), (1, 1, 1)),        # painted black must not turn transparent
            ((2, 1, 2, 255), (1, 1, 1)),        # antialiased #010101
            ((1, 1, 1, 255), (1, 1, 1)),
            ((3, 3, 3, 255), (3, 3, 3)),        # other dark colours stay
            ((8, 8, 8, 200), (8, 8, 8)),
        ]
        palette, pixels = mb.quantise(rgba(*(c[0] for c in cases)), len(cases), 1)
        self.assertEqual(colours(palette, pixels), [c[1] for c in cases])
        self.assertEqual(palette[0], (0, 0, 0))
        self.assertEqual(len(palette), 256)

    def test_only_transparent_pixels_use_index_0(self):
        palette, pixels = mb.quantise(rgba((0, 0, 0, 255), (0, 0, 0, 0)), 2, 1)
        self.assertEqual(list(pixels), [1, 0])

    def test_more_than_255_colours_keep_the_frequent_ones_exactly(self):
        frequent = [(10 * i, 200, 50) for i in range(20)]
        rare = [(r, g, 130) for r in range(0, 256, 12) for g in range(0, 256, 12)]  # 484 colours
        pixels = [c + (255,) for c in frequent for _ in range(5)]
        pixels += [(1, 1, 1, 255)] * 3 + [c + (255,) for c in rare] + [(0, 0, 0, 0)] * 4
        palette, indices = mb.quantise(rgba(*pixels), len(pixels), 1)
        got = colours(palette, indices)
        self.assertEqual(len(set(palette[1:]) - {(0, 0, 0)}), 255)
        self.assertEqual(got[:100], [c for c in frequent for _ in range(5)])
        self.assertEqual(got[100:103], [(1, 1, 1)] * 3)
        self.assertEqual(got[-4:], [(0, 0, 0)] * 4)
        for want, have in zip(rare, got[103:-4]):
            self.assertNotEqual(have, (0, 0, 0))     # painted stays painted
            self.assertLessEqual(sum((a - b) ** 2 for a, b in zip(want, have)), 3 * 16 ** 2)

    def test_same_input_same_output(self):
        pixels = rgba(*[(i, 255 - i, (7 * i) % 256, 255) for i in range(256)] * 2)
        self.assertEqual(mb.quantise(pixels, 512, 1), mb.quantise(pixels, 512, 1))


class BitmapLayout(unittest.TestCase):
    def test_rows_bottom_up_padded_to_four_bytes(self):
        palette = [(0, 0, 0), (1, 1, 1), (255, 0, 0)] + [(0, 0, 0)] * 253
        dib = mb.dib_bytes(3, 2, palette, bytes([1, 2, 0, 2, 1, 1]))
        size, w, h, planes, bits, compression, image_size = struct.unpack_from("<IiiHHII", dib)
        self.assertEqual((size, w, h, planes, bits, compression, image_size), (40, 3, 2, 1, 8, 0, 8))
        self.assertEqual(dib[40 + 8:40 + 12], bytes((0, 0, 255, 0)))   # blue, green, red, 0
        self.assertEqual(dib[40 + 1024:], bytes([2, 1, 1, 0, 1, 2, 0, 0]))
        image = Image.open(io.BytesIO(mb.bmp_file(dib)))
        self.assertEqual(image.mode, "P")
        self.assertEqual(list(image.getdata()), [1, 2, 0, 2, 1, 1])


class ListChecks(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        self.ws.svg("a.svg", 8, 4)
        self.addCleanup(self.ws.tmp.cleanup)

    def assert_refused(self, text, message):
        path = self.ws.list(text)
        with self.assertRaises(mb.ListError) as caught:
            entries, _ = mb.read_list(path)
            mb.check_unique(entries)
            for e in entries:
                mb.check_canvas(e)
        self.assertIn(message, str(caught.exception))

    def test_malformed_lists_are_refused(self):
        cases = [
            ("0x100 8 4\n", "expected '<id hex>"),
            ("zz 8 4 a.svg\n", "id must be hex"),
            ("0x0 8 4 a.svg\n", "out of range"),
            ("0x100 0 4 a.svg\n", "size 0x4"),
            ("0x100 8 4 a.png\n", ".svg"),
            ("0x100 8 4 missing.svg\n", "not found"),
            ("0x100 8 4 a.svg\n0x100 8 4 a.svg\n", "already listed"),
            ("0x100 8 5 a.svg\n", "listed as 8x5 but a.svg is 8x4"),
            ("include bitmaps.txt\n", "included twice"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                self.assert_refused(text, message)

    def test_include_takes_sources_relative_to_the_included_list(self):
        other = os.path.join(self.ws.dir, "Other")
        os.mkdir(other)
        with open(os.path.join(other, "bitmaps.txt"), "w") as f:
            f.write("# comment\n0x101 8 4 ../a.svg   # trailing comment\n")
        entries, lists = mb.read_list(self.ws.list("include Other/bitmaps.txt\n"))
        self.assertEqual([(e.id, e.source) for e in entries], [(0x101, os.path.join(self.ws.dir, "a.svg"))])
        self.assertEqual(len(lists), 2)


class Outputs(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        self.addCleanup(self.ws.tmp.cleanup)
        self.ws.svg("a.svg", 9, 5)
        self.ws.svg("b.svg", 4, 4)
        self.out = os.path.join(self.ws.dir, "out")

    def run_tool(self, text, *extra):
        args = [self.ws.list(text), "--gauge", "Test", "--out-dir", self.out, *extra]
        self.assertEqual(mb.main(args), 0)

    def test_embedded_bytes_are_the_bmp_without_its_file_header(self):
        cpp = os.path.join(self.ws.dir, "t.cpp")
        self.run_tool("0x100 9 5 a.svg\n0x1201 4 4 b.svg\n", "--cpp", cpp)
        with open(cpp) as f:
            source = f.read()
        self.assertIn('extern "C" const gauge::BitmapResourceTable GaugeBitmapResources = {2, entries};', source)
        for stem, ident in (("0x0100", "0x100"), ("0x1201", "0x1201")):
            body = re.search(rf"dib_{stem}\[\d+\] =\n((?:    \".*\"\n?)+)", source).group(1)
            embedded = bytes(int(o, 8) for o in re.findall(r"\\([0-7]{3})", body))
            with open(os.path.join(self.out, stem + ".bmp"), "rb") as f:
                self.assertEqual(embedded, f.read()[14:])
            self.assertIn(f"{{{ident}, {len(embedded)}, dib_{stem}}}", source)

    def test_resource_script_names_each_bitmap(self):
        rc = os.path.join(self.ws.dir, "t.rc")
        self.run_tool("0x1201 4 4 b.svg\n", "--rc", rc)
        with open(rc) as f:
            lines = [line for line in f if "BITMAP" in line]
        self.assertEqual(lines, [f'4609 BITMAP "{os.path.join(self.out, "0x1201.bmp")}"  // 0x1201\n'])

    def test_rendering_again_gives_the_same_files_and_drops_unlisted_ones(self):
        self.run_tool("0x100 9 5 a.svg\n0x101 4 4 b.svg\n")
        with open(os.path.join(self.out, "0x0100.bmp"), "rb") as f:
            first = f.read()
        self.run_tool("0x100 9 5 a.svg\n")
        with open(os.path.join(self.out, "0x0100.bmp"), "rb") as f:
            self.assertEqual(f.read(), first)
        self.assertEqual(sorted(os.listdir(self.out)), ["0x0100.bmp"])
        image = Image.open(os.path.join(self.out, "0x0100.bmp")).convert("RGB")
        self.assertEqual(image.getpixel((0, 2)), (1, 1, 1))      # the #010101 half
        self.assertEqual(image.getpixel((8, 0)), (0, 0, 0))      # unpainted

    def test_depfile_names_lists_and_sources(self):
        dep = os.path.join(self.ws.dir, "t.d")
        self.run_tool("0x100 9 5 a.svg\n", "--depfile", dep, "--dep-target", "out/t.cpp")
        with open(dep) as f:
            text = f.read()
        self.assertTrue(text.startswith("out/t.cpp: "))
        for name in ("bitmaps.txt", "a.svg", "make_bitmaps.py"):
            self.assertIn(name, text)


if __name__ == "__main__":
    unittest.main()
