#!/usr/bin/env python3
"""Writes the flap indicator images: legend FLAP, the wing section, slat
(left) and flap (right) run out to their detents, and the position beneath.
The four-engine display's 0x1300..0x1304 (65x40, here) and the same
drawing at the twin-engine display's size, 0x1800..0x1804 (57x35,
../Ostrade/flap_*.svg). Run by hand: python3 draw_flaps.py"""
import os

W, H = 65, 40
GREEN, WHITE = "#80ff00", "#ffffff"
WING = "M 27 9 L 38 9 L 40 11 L 38 13 L 27 13 L 25 11 Z"
SLAT = [(20, 14), (16, 16), (12, 18)]            # detents, down to the left
FLAP = [(45, 14), (49, 16), (53, 18), (57, 20)]  # detents, down to the right
LABEL = {1: "1", 2: "2", 3: "3", 4: "FULL"}
NAMES = ["flaps_retracted", "flaps_1", "flaps_2", "flaps_3", "flaps_full"]
# (folder, file names, first id, width, height, rows left transparent at the top)
# On the twin-engine display the picture's top two rows lie over the bottom
# edge of engine 2's N1 readout frame, so its ground starts below them.
SETS = [(".", NAMES, 0x1300, W, H, 0),
        ("../Ostrade", ["flap_retracted", "flap_1", "flap_2", "flap_3", "flap_full"], 0x1800, 57, 35, 2)]


def text(x, y, s, colour, size, anchor="middle"):
    return (f'<text x="{x}" y="{y}" fill="{colour}" font-family="Liberation Sans" font-size="{size}" '
            f'text-anchor="{anchor}">{s}</text>')


def run_out(x0, y0, x1, y1):
    # the surface: a green bar from the wing to the detent, ending in a
    # small triangle that points down the line
    return (f'<line x1="{x0}" y1="{y0}" x2="{x1}" y2="{y1}" stroke="{GREEN}" stroke-width="1.6"/>'
            f'<path d="M {x1 - 2.5} {y1 - 2.5} L {x1 + 2.5} {y1 - 2.5} L {x1} {y1 + 1.5} Z" fill="{GREEN}"/>')


def svg(pos, first_id=0x1300, width=W, height=H, clear_rows=0):
    what = "retracted" if pos == 0 else f"position {LABEL[pos]}"
    ground_top = round(clear_rows * H / height, 3)  # in drawing units
    ground_y = f' y="{ground_top:g}"' if ground_top else ""
    # a smaller set is the same drawing scaled into its size
    o = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" viewBox="0 0 {W} {H}">',
         f'<!-- 0x{first_id + pos:04x}: flap indicator, {what} (drawn by draw_flaps.py) -->',
         # opaque black ground, so that the small lettering keeps its edges
         f'<rect{ground_y} width="{W}" height="{H - ground_top:g}" fill="#010101"/>',
         text(32.5, 7, "FLAP", WHITE, 8)]
    if pos == 0:
        o.append(f'<path d="{WING}" fill="{WHITE}" stroke="{GREEN}" stroke-width="1"/>')
    else:
        o.append(text(3, 13, "S", WHITE, 8, "start"))
        o.append(text(62, 13, "F", WHITE, 8, "end"))
        for x, y in SLAT + FLAP:
            o.append(f'<rect x="{x - 1}" y="{y + 2}" width="2" height="2" fill="{WHITE}" shape-rendering="crispEdges"/>')
        sx, sy = SLAT[min(pos, 3) - 1]
        fx, fy = FLAP[pos - 1]
        o.append(run_out(26, 11, sx, sy))
        o.append(run_out(39, 11, fx, fy))
        o.append(f'<path d="{WING}" fill="{WHITE}"/>')
        o.append(text(32.5, 28, LABEL[pos], GREEN, 10))
    o.append("</svg>")
    return "\n".join(o) + "\n"


here = os.path.dirname(os.path.abspath(__file__))
for folder, names, first_id, width, height, clear_rows in SETS:
    for i, name in enumerate(names):
        with open(os.path.join(here, folder, f"{name}.svg"), "w") as f:
            f.write(svg(i, first_id, width, height, clear_rows))
