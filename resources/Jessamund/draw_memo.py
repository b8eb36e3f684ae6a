#!/usr/bin/env python3
"""Writes the memo images (105x65): the take-off and landing memos with
their titles, green item labels and cyan lead dots ending near x 73 (where
the gauge's value strings begin), the plain background and the blank memo.
Label baselines match those of the value strings on the same line.
Run by hand: python3 draw_memo.py"""
W, H = 105, 65
GREEN, CYAN, WHITE, BLACK = "#80ff00", "#00e0ff", "#ffffff", "#010101"
BASELINES = [10, 21, 31, 39.5, 47.5]   # lines 1..5
LABEL_X = 20
DOTS_END = 73


def text(x, y, s, colour, size, weight="normal"):
    return (f'<text x="{x}" y="{y}" fill="{colour}" font-family="Liberation Sans" font-size="{size}" '
            f'font-weight="{weight}">{s}</text>')


def memo(comment, title, labels):
    o = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">',
         f'<!-- {comment} (drawn by draw_memo.py) -->',
         f'<rect width="{W}" height="{H}" fill="{BLACK}"/>',
         text(1, 9, title, WHITE, 8),
         f'<rect x="1" y="10" width="{len(title) * 4 + 1}" height="1" fill="{WHITE}" shape-rendering="crispEdges"/>']
    for (label, width), y in zip(labels, BASELINES):
        o.append(text(LABEL_X, y, label, GREEN, 7.5))
        # lead dots from the end of the label to the value
        x = LABEL_X + width + 2
        while x <= DOTS_END - 1:
            o.append(f'<rect x="{x}" y="{y - 1}" width="1" height="1" fill="{CYAN}" shape-rendering="crispEdges"/>')
            x += 2
    o.append("</svg>")
    return "\n".join(o) + "\n"


# label widths in pixels at 7.5 px Liberation Sans
TAKEOFF = [("AUTO BRK", 36), ("SIGNS", 24), ("SPD BRK", 32), ("FLAPS", 24), ("T.O.CONF", 36)]
LANDING = [("LDG GEAR", 37), ("SIGNS", 24), ("SPD BRK", 32), ("FLAPS", 24)]

pictures = {
    "background.svg": "\n".join([
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">',
        "<!-- 0x100: plain black background -->",
        f'<rect width="{W}" height="{H}" fill="{BLACK}"/>', "</svg>"]) + "\n",
    "takeoff_memo.svg": memo("0x1100 and 0x1101: take-off memo", "T.O.", TAKEOFF),
    "landing_memo.svg": memo("0x1102: landing memo", "LDG", LANDING),
    "blank_memo.svg": "\n".join([
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}" shape-rendering="crispEdges">',
        "<!-- 0x1103: blank memo, very dark brown over rows 1 to 54; black above and below -->",
        f'<rect x="0" y="1" width="{W}" height="54" fill="#100800"/>', "</svg>"]) + "\n",
}
for name, content in pictures.items():
    with open(name, "w") as f:
        f.write(content)
