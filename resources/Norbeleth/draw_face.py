#!/usr/bin/env python3
"""Writes face.svg, the engine display's background (0x1200, 199x155).

The dial arcs and ticks follow the needle scales of the gauge: each value's
angle is interpolated between the scale points as seen from the pivot, so a
tick stands exactly where the needle points for its value. Run by hand after
changing the layout: python3 draw_face.py > face.svg
"""
import math

W, H = 199, 155
WHITE, RED, CYAN, BLACK = "#ffffff", "#ff2020", "#00e0ff", "#010101"

# (pivot, [(x, y, value), ...]) per dial, from the gauge's needle tables.
N1 = [((26, 25), [(13, 42, 0), (13, 9, 50), (42, 12, 100)]),
      ((73, 25), [(60, 42, 0), (60, 9, 50), (90, 12, 100)]),
      ((128, 25), [(116, 42, 0), (116, 9, 50), (146, 12, 100)]),
      ((175, 25), [(164, 42, 0), (164, 9, 50), (194, 12, 100)])]
EGT = [((26, 66), [(5, 69, 0), (43, 59, 735)]),
       ((74, 66), [(54, 69, 0), (92, 59, 735)]),
       ((127, 66), [(108, 69, 0), (146, 59, 735)]),
       ((177, 66), [(159, 69, 0), (197, 59, 735)])]
N1_TEXT = [29, 76, 131, 178]
EGT_TEXT = [20, 67, 120, 171]


def angle_table(pivot, points):
    out = []
    for x, y, v in points:
        a = math.degrees(math.atan2(y - pivot[1], x - pivot[0]))
        if out:
            a = out[-1][1] + math.remainder(a - out[-1][1], 360)
        out.append((v, a))
    return out


def angle_of(table, value):
    for (v0, a0), (v1, a1) in zip(table, table[1:]):
        if value <= v1 or (v1, a1) == table[-1]:
            return a0 + (value - v0) * (a1 - a0) / (v1 - v0)
    return table[-1][1]


def point(pivot, r, a):
    t = math.radians(a)
    return pivot[0] + r * math.cos(t), pivot[1] + r * math.sin(t)


def arc(pivot, r, a0, a1, colour, width):
    x0, y0 = point(pivot, r, a0)
    x1, y1 = point(pivot, r, a1)
    large = 1 if abs(a1 - a0) > 180 else 0
    sweep = 1 if a1 > a0 else 0
    return (f'<path d="M {x0:.2f} {y0:.2f} A {r} {r} 0 {large} {sweep} {x1:.2f} {y1:.2f}" '
            f'fill="none" stroke="{colour}" stroke-width="{width}"/>')


def tick(pivot, r_in, r_out, a, colour, width):
    x0, y0 = point(pivot, r_in, a)
    x1, y1 = point(pivot, r_out, a)
    return (f'<line x1="{x0:.2f}" y1="{y0:.2f}" x2="{x1:.2f}" y2="{y1:.2f}" '
            f'stroke="{colour}" stroke-width="{width}"/>')


def text(x, y, s, colour, size, anchor="middle"):
    return (f'<text x="{x}" y="{y}" fill="{colour}" font-family="Liberation Sans" font-size="{size}" '
            f'text-anchor="{anchor}">{s}</text>')


def frame(x, y, w, h):
    return (f'<rect x="{x + 0.5}" y="{y + 0.5}" width="{w - 1}" height="{h - 1}" fill="none" '
            f'stroke="{WHITE}" stroke-width="1" shape-rendering="crispEdges"/>')


def main():
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">',
           '<!-- 0x1200: engine display background, drawn by draw_face.py -->',
           f'<rect width="{W}" height="{H}" fill="{BLACK}"/>']

    # N1: white arc from 0 to 100 with a tick every 10, long ticks at 0, 50
    # and 100, a short red arc past 100, and a readout frame.
    for (pivot, pts), tx in zip(N1, N1_TEXT):
        t = angle_table(pivot, pts)
        a0, a100 = angle_of(t, 0), angle_of(t, 100)
        r = 20
        out.append(arc(pivot, r, a0, a100, WHITE, 1.3))
        out.append(arc(pivot, r, a100, a100 + 16, RED, 2.2))
        for v in range(0, 101, 10):
            long = v in (0, 50, 100)
            out.append(tick(pivot, r - (4 if long else 2.5), r, angle_of(t, v), WHITE, 1.2 if long else 1))
        # the scale figures 5 and 10 (50 % and 100 %) inside the arc
        for v, s in ((50, "5"), (100, "10")):
            x, y = point(pivot, r - 9, angle_of(t, v))
            out.append(text(f"{x:.1f}", f"{y + 2.5:.1f}", s, WHITE, 7))
        out.append(frame(tx - 2, 30, min(25, W - (tx - 2)), 12))

    # EGT: shorter arc from 0 to 735 with a tick at the top, a red mark at
    # the right end, and a readout frame under the pivot.
    for (pivot, pts), tx in zip(EGT, EGT_TEXT):
        t = angle_table(pivot, pts)
        a0, atop = angle_of(t, 0), angle_of(t, 735)
        r = 17
        out.append(arc(pivot, r, a0, atop, WHITE, 1.3))
        out.append(tick(pivot, r - 3.5, r, a0, WHITE, 1.1))
        out.append(tick(pivot, r - 3.5, r + 0.5, -90, WHITE, 1.1))
        out.append(tick(pivot, r - 4, r + 1.5, atop, RED, 2.2))
        out.append(frame(tx - 2, 70, 19, 12))

    # Legends between the inner dials: name in white, unit in cyan.
    mid = 101
    out.append(text(mid, 13, "N1", WHITE, 9))
    out.append(text(mid, 24, "%", CYAN, 8.5))
    out.append(text(mid + 0.5, 60, "EGT", WHITE, 7.5))
    out.append(text(mid, 71, "°C", CYAN, 8))
    out.append(text(mid + 3, 96, "N2", WHITE, 8))
    out.append(text(mid + 3, 104, "%", CYAN, 7.5))
    out.append(text(mid + 3, 113, "FF", WHITE, 8))
    out.append(text(mid + 3, 121, "KG/M", CYAN, 7))
    # slanted separators either side of the legends
    for x in (90, 116):
        out.append(f'<line x1="{x}" y1="101" x2="{x + 4}" y2="93" stroke="{WHITE}" stroke-width="1.1"/>')
        out.append(f'<line x1="{x}" y1="118" x2="{x + 4}" y2="110" stroke="{WHITE}" stroke-width="1.1"/>')
    # short dashes at the edges of the N2 and FF rows
    for y in (97, 114):
        for x in (1, 195):
            out.append(f'<rect x="{x}" y="{y}" width="4" height="1" fill="{WHITE}" shape-rendering="crispEdges"/>')
    out.append('</svg>')
    print("\n".join(out))


main()
