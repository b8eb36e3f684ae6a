#!/usr/bin/env python3
"""Writes the standby attitude indicator's pitch ladder (0x1900) and its
window (0x1901).

The ladder moves 1.35556 px per degree of pitch and turns with the bank
about the horizon's centre, which stands at (126,126) on the gauge. Pitch
is clamped to +-90 degrees (122 px) and the face reaches about 96 px from
that centre, so the texture runs 220 px above and below its centre: it
starts 100 px above the gauge's top, and the sprite and its window (the
face, 100 px lower in it) sit that much higher. Run it after changing the
ladder, then build:

    python3 resources/Orlenbay/draw_ladder.py
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = 100                 # rows of texture above the gauge's top
WIDTH, HEIGHT = 256, 452
CX, CY = 126, 126 + TOP   # horizon centre on the texture
PX_PER_DEG = 1.35555555555556
SKY, GROUND, WHITE = "#2f8ee0", "#8a5626", "#ffffff"


def row(deg):
    return CY - deg * PX_PER_DEG


def ladder():
    out = [f'<rect x="0" y="0" width="{WIDTH}" height="{CY}" fill="{SKY}"/>',
           f'<rect x="0" y="{CY}" width="{WIDTH}" height="{HEIGHT - CY}" fill="{GROUND}"/>',
           f'<rect x="0" y="{CY - 1}" width="{WIDTH}" height="2" fill="{WHITE}"/>',
           f'<g fill="{WHITE}" shape-rendering="crispEdges">']
    # Every 5 degrees to 30, every 10 beyond, to 80; long lines at each 10.
    steps = [d for d in range(-30, 31, 5) if d] + [d for d in range(-80, 81, 10) if abs(d) > 30]
    for deg in sorted(steps, reverse=True):
        if deg % 10 == 0:
            out.append(f'  <rect x="{CX - 20}" y="{round(row(deg)) - 1}" width="40" height="2"/>')
        else:
            out.append(f'  <rect x="{CX - 8}" y="{math.floor(row(deg))}" width="16" height="1"/>')
    out.append('</g>')
    out.append(f'<g fill="{WHITE}" font-family="Liberation Sans" font-weight="bold" font-size="9">')
    for deg in sorted((d for d in steps if d % 10 == 0), reverse=True):
        y = round(row(deg)) + 3.5
        out.append(f'  <text x="{CX - 23}" y="{y:g}" text-anchor="end">{abs(deg)}</text> '
                   f'<text x="{CX + 23}" y="{y:g}">{abs(deg)}</text>')
    out.append('</g>')
    return out


def svg(name, width, height, comment, body):
    text = "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>', f"<!-- {comment} -->",
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}">', *body, "</svg>", ""])
    with open(os.path.join(HERE, name), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    svg("pitch_ladder.svg", WIDTH, HEIGHT,
        f"0x1900: pitch ladder texture (drawn by draw_ladder.py). Turns about ({CX},{CY}), the centre of\n"
        "     the horizon; it moves 1.35556 px per degree of pitch (10 degrees = 13.56 px) and\n"
        "     reaches past the face at every pitch up to the clamp of 90 degrees. Sky above\n"
        "     the horizon, ground below, a white line every 5 degrees to 30 and every 10 to\n"
        "     80 (long ones at each 10 with their figures on both sides).", ladder())
    svg("pitch_ladder_window.svg", WIDTH, 256 + TOP,
        f"0x1901: window of the pitch ladder (drawn by draw_ladder.py): the face's near-black\n"
        f"     ellipse (0x101) {TOP} px lower, as the ladder's sprite sits {TOP} px above the gauge.",
        [f'<ellipse cx="127.5" cy="{124 + TOP}" rx="90.5" ry="93" fill="#010101"/>'])


if __name__ == "__main__":
    main()
