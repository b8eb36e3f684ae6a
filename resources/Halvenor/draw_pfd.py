#!/usr/bin/env python3
"""Writes the SVG sources of the primary flight display's bitmaps.

The pictures follow the geometry of the elements that show them: a moving
strip shows value v at the centre of its window when the strip point
    centre + (start - v) / (start - end) * (strip length - window length)
lies there, so the tapes, the drum and the heading scale place every tick
and figure by that rule; the sphere moves 1.6 px per degree of pitch about
(87, 96); the bank pointer and the vertical-speed needle aim at the points
of their tables. Run it after changing a picture here, then build:

    python3 resources/Halvenor/draw_pfd.py

It writes resources/Halvenor/*.svg and the restyled pictures of the
virtual-cockpit build in resources/Ilvarett/. The SVG files are the sources
the build reads; this script only saves drawing hundreds of ticks by hand.
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
VC = os.path.join(HERE, "..", "Ilvarett")

WHITE = "#ffffff"
BLACK = "#010101"      # opaque black (pure black is transparent)
OUTLINE = "#141414"    # dark outline on window images, not taken for the window
GREEN = "#00ff00"
CYAN = "#00ffff"
MAGENTA = "#ff00ff"
YELLOW = "#ffff00"
AMBER = "#ff8000"
RED = "#ff2020"
TAPE = "#5c5c5c"       # grey of the tapes
STRIP = "#303030"      # dark strips beside them
SKY = "#2a8ee6"
GROUND = "#8c5a2a"
FONT = 'font-family="Liberation Sans" font-weight="bold"'
NARROW = 'font-family="Liberation Sans Narrow" font-weight="bold"'


def svg(path, width, height, comment, body):
    text = (f'<?xml version="1.0" encoding="UTF-8"?>\n<!-- {comment} -->\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n{body}</svg>\n')
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def rect(x, y, w, h, fill, extra=""):
    return f'  <rect x="{x:g}" y="{y:g}" width="{w:g}" height="{h:g}" fill="{fill}"{extra}/>\n'


def text(x, y, s, size, fill=WHITE, anchor="middle", font=FONT):
    return (f'  <text x="{x:g}" y="{y:g}" font-size="{size:g}" {font} fill="{fill}" '
            f'text-anchor="{anchor}">{s}</text>\n')


def crisp(body):
    return f'  <g shape-rendering="crispEdges">\n{body}  </g>\n'


# ---- Moving strips: where a value sits on its strip ----

def along(value, start, end, strip, window):
    """Strip coordinate that shows `value` at the window's centre."""
    return window / 2 + (start - value) / (start - end) * (strip - window)


def speed_row(kt):
    return along(kt, 625, 3, 839, 97)


def altitude_row(ft):
    return along(ft, 41000, -600, 3360, 97)


def drum_row(ft):
    return along(ft, 99, 0, 99, 24)


def heading_col(deg):
    return along(deg, 0, 359, 657, 82)


def snap(v):
    """Top (or left) pixel of a 1-px line through coordinate v."""
    return math.floor(v)


# ---- Speed tape ----

def speed_tape(background, label_patch=None, top_band=False):
    body = rect(0, 0, 26, 839, background)
    ticks = ""
    for kt in range(660, -1, -10):
        y = snap(speed_row(kt))
        if 0 <= y < 839:
            ticks += rect(21, y, 5, 1, WHITE)
    body += crisp(ticks)
    for kt in range(640, -1, -20):
        y = speed_row(kt)
        if label_patch:
            body += crisp(rect(1, round(y - 4.5), 19, 9, label_patch))
        body += text(19, y + 3.3, f"{kt:03d}", 9, anchor="end", font=NARROW)
    if top_band:
        # Above 640 kt: a yellow-hatched band up to the 999 figure at the very top.
        top, bottom = 10, snap(speed_row(640)) - 6
        body += rect(0, top, 20, bottom - top, BLACK)
        body += (f'  <g stroke="{YELLOW}" stroke-width="1.6"><clipPath id="band"><rect x="0" y="{top}" '
                 f'width="20" height="{bottom - top}"/></clipPath>\n  <g clip-path="url(#band)">\n')
        for k in range(-20, 40, 5):
            body += f'    <line x1="0" y1="{top + k}" x2="20" y2="{top + k + 20}"/>\n'
        body += "  </g></g>\n"
        body += crisp(rect(1, 0, 19, 9, label_patch))
        body += text(19, 7.5, "999", 9, anchor="end", font=NARROW)
    return body


def speed_window(reference, scale_line=False):
    # Where the strip shows (its 26 columns), the frame, the reference line
    # across the tape at mid-height and the arrow beside it pointing in.
    body = rect(0, 1, 26, 95, BLACK)
    body += crisp(rect(0, 0, 26, 1, WHITE) + rect(0, 96, 26, 1, WHITE))
    if scale_line:
        body += crisp(rect(25, 1, 1, 95, reference))
    body += crisp(rect(0, 48, 26, 1, reference))
    body += f'  <path d="M 25 48.5 L 32 44 L 32 53 Z" fill="{reference}"/>\n'
    return body


# ---- Altitude tape and drum ----

def altitude_tape(background):
    body = rect(0, 0, 21, 3360, background)
    ticks = ""
    for ft in range(42000, -1300, -100):
        y = snap(altitude_row(ft))
        if 0 <= y < 3360:
            ticks += rect(0, y, 5 if ft % 500 == 0 else 3, 1, WHITE)
    body += crisp(ticks)
    for ft in range(41500, -1100, -500):
        y = altitude_row(ft)
        if 4 < y < 3356:
            hundreds = ft // 100
            label = f"{hundreds:03d}" if ft >= 0 else f"-{-hundreds:02d}"
            body += text(20.5, y + 3.3, label, 9, anchor="end", font=NARROW)
    return body


def altitude_window():
    body = rect(0, 1, 21, 95, BLACK)
    body += crisp(rect(0, 0, 22, 1, WHITE) + rect(0, 96, 22, 1, WHITE) + rect(21, 0, 1, 97, WHITE))
    body += crisp(rect(0, 48, 4, 1, YELLOW))
    return body


def altitude_drum():
    body = rect(0, 0, 9, 99, BLACK)
    # 110 ... -20 ft, read as a drum rolls: 10, 00, 90 ... 10, 00, 90, 80.
    for tens in range(11, -3, -1):
        y = drum_row(tens * 10)
        if -4 < y < 103:
            body += text(4.5, y + 2.8, f"{tens % 10}0", 8, fill=GREEN, font=NARROW)
    return body


def drum_window():
    body = rect(0, 1, 10, 22, BLACK)
    body += crisp(rect(0, 0, 11, 1, YELLOW) + rect(0, 23, 11, 1, YELLOW) + rect(10, 0, 1, 24, YELLOW))
    return body


# ---- Heading scale and selected heading ----

def heading_scale():
    body = rect(0, 0, 657, 20, TAPE)
    ticks = ""
    for deg in range(-25, 390, 5):
        x = snap(heading_col(deg))
        if 0 <= x < 657:
            ticks += rect(x, 0, 1, 6 if deg % 10 == 0 else 3, WHITE)
    body += crisp(ticks)
    for deg in range(-20, 390, 10):
        x = heading_col(deg)
        if 3 < x < 654:
            body += text(x, 16, str((deg // 10) % 36), 9, font=NARROW)
    return body


def heading_window():
    return rect(0, 0, 82, 20, BLACK) + crisp(rect(40, 0, 2, 9, YELLOW))


def selected_heading():
    x = along(180, 359, 0, 657, 82)  # where the strip's centre shows at value 180
    return f'  <path d="M {x - 4.5:g} 0 L {x + 4.5:g} 0 L {x:g} 7 Z" fill="{MAGENTA}"/>\n'


# ---- Attitude sphere and overlay ----

CX, CY = 87, 96           # sphere centre on the gauge
PX_PER_DEG = 1.6
PITCH_LIMIT = 40          # the sphere's pitch is clamped to this
# The texture reaches past the window at every clamped pitch and bank: the
# window's farthest pixel lies about 72 px from the centre, the pitch shift
# is at most 64 px. So the texture runs 50 px higher than the gauge's top
# and its centre is that much lower on it; the sprite sits 50 px higher.
SPHERE_TOP = 50
SPHERE_H = 290
TCY = CY + SPHERE_TOP     # the centre on the texture
assert TCY - PITCH_LIMIT * PX_PER_DEG - 75 >= 0 and TCY + PITCH_LIMIT * PX_PER_DEG + 75 <= SPHERE_H


def sphere():
    body = rect(0, 0, 189, TCY, SKY) + rect(0, TCY, 189, SPHERE_H - TCY, GROUND)
    body += crisp(rect(0, TCY - 1, 189, 2, WHITE))
    lines = ""
    steps = [d for d in range(-30, 31, 5) if d] + [40, -40, 50, -50, 60, -60, 70, -70, 80, -80]
    for deg in steps:
        y = TCY - deg * PX_PER_DEG
        half = 13 if deg % 10 == 0 else 5
        lines += rect(CX - half, round(y), 2 * half, 1, WHITE)
    body += crisp(lines)
    for deg in (10, 20, 30, 40, 50, 60, 70, 80, -10, -20, -30, -40, -50, -60, -70, -80):
        y = TCY - deg * PX_PER_DEG
        body += text(CX - 20, y + 3, str(abs(deg)), 8, font=NARROW)
        body += text(CX + 20, y + 3, str(abs(deg)), 8, font=NARROW)
    # Red chevrons beyond 30 degrees, pointing back to the horizon.
    for sign in (1, -1):
        tip = TCY - sign * 45 * PX_PER_DEG
        back = tip - sign * 9
        body += (f'  <path d="M {CX - 9} {back} L {CX} {tip} L {CX + 9} {back} L {CX + 9} {back - sign * 4} '
                 f'L {CX} {tip - sign * 4} L {CX - 9} {back - sign * 4} Z" fill="{RED}"/>\n')
    return body


BANK_PIVOT = (89, 98)
BANK_TABLE = [(88, 45, 0), (98, 45, 10), (109, 48, 20), (118, 51, 30), (129, 60, 60),
              (79, 45, -10), (68, 47, -20), (58, 52, -30), (47, 60, -60)]
BANK_RADIUS = 55


def bank_direction(x, y):
    return math.atan2(y - BANK_PIVOT[1], x - BANK_PIVOT[0])


def at_radius(angle, r):
    return BANK_PIVOT[0] + r * math.cos(angle), BANK_PIVOT[1] + r * math.sin(angle)


def sphere_window(symbol):
    # Drawn where the sphere's sprite sits, SPHERE_TOP above the gauge's top:
    # the gauge's picture lies that much lower in it.
    return f'  <g transform="translate(0 {SPHERE_TOP})">\n{attitude_window(symbol)}  </g>\n'


def attitude_window(symbol):
    # The sphere shows in the attitude area between the tapes.
    body = f'  <rect x="42" y="34" width="93" height="123" rx="14" fill="{BLACK}"/>\n'
    # Bank scale: an arc through the pointer's directions, a tick at each.
    a0 = bank_direction(47, 60)
    a1 = bank_direction(129, 60)
    (x0, y0), (x1, y1) = at_radius(a0, BANK_RADIUS), at_radius(a1, BANK_RADIUS)
    body += (f'  <path d="M {x0:.2f} {y0:.2f} A {BANK_RADIUS} {BANK_RADIUS} 0 0 1 {x1:.2f} {y1:.2f}" '
             f'fill="none" stroke="{WHITE}" stroke-width="1.2"/>\n')
    for x, y, value in BANK_TABLE:
        if value == 0:
            continue
        a = bank_direction(x, y)
        length = 7 if abs(value) in (30, 60) else 4
        (ax, ay), (bx, by) = at_radius(a, BANK_RADIUS), at_radius(a, BANK_RADIUS + length)
        body += (f'  <line x1="{ax:.2f}" y1="{ay:.2f}" x2="{bx:.2f}" y2="{by:.2f}" stroke="{WHITE}" '
                 f'stroke-width="1.6"/>\n')
    # Zero-bank index: a yellow triangle above the arc pointing down at it.
    top = BANK_PIVOT[1] - BANK_RADIUS
    body += (f'  <path d="M {BANK_PIVOT[0] - 5} {top - 7} L {BANK_PIVOT[0] + 5} {top - 7} '
             f'L {BANK_PIVOT[0]} {top} Z" fill="{YELLOW}"/>\n')
    body += symbol
    return body


def yellow_aircraft_symbol():
    # Two L-shaped wing bars and a centre square, yellow with a dark edge.
    edge = f' stroke="{OUTLINE}" stroke-width="1"'
    return (f'  <path d="M 53 94.5 L 75 94.5 L 75 102 L 71.5 102 L 71.5 97.5 L 53 97.5 Z" fill="{YELLOW}"{edge}/>\n'
            f'  <path d="M 121 94.5 L 99 94.5 L 99 102 L 102.5 102 L 102.5 97.5 L 121 97.5 Z" fill="{YELLOW}"{edge}/>\n'
            f'  <rect x="84.5" y="93.5" width="5" height="5" fill="{YELLOW}"{edge}/>\n')


def green_aircraft_symbol():
    # A line figure: two wings joined to a centre square.
    return (f'  <g fill="none" stroke="{GREEN}" stroke-width="1.6">\n'
            f'    <path d="M 53 96 L 73 96 L 79 101 L 84 96"/>\n'
            f'    <path d="M 121 96 L 101 96 L 95 101 L 90 96"/>\n'
            f'    <rect x="84" y="93" width="6" height="6"/>\n  </g>\n')


def bank_pointer():
    # Pivot 10,6; the yellow triangle's apex at the right-hand tip, on the pivot's row.
    return f'  <path d="M 53 2 L 63.5 6 L 53 10 Z" fill="{YELLOW}"/>\n'


# ---- Deviation scales and diamonds ----

def dots_horizontal(colour, centre_mark):
    body = ""
    for dx in (-32, -16, 16, 32):
        body += (f'  <circle cx="{37.5 + dx}" cy="3.5" r="2.4" fill="none" stroke="{colour}" '
                 f'stroke-width="1.3"/>\n')
    return body + crisp(rect(37, 0, 1, 7, centre_mark))


def dots_vertical(colour, centre_mark):
    # Spaced as the localizer scale's, whole inside the bitmap.
    body = ""
    for dy in (-32, -16, 16, 32):
        body += (f'  <circle cx="3.5" cy="{37.5 + dy}" r="2.4" fill="none" stroke="{colour}" '
                 f'stroke-width="1.3"/>\n')
    return body + crisp(rect(0, 37, 7, 1, centre_mark))


def main():
    os.makedirs(VC, exist_ok=True)

    def h(name, w, hgt, comment, body):
        svg(os.path.join(HERE, name), w, hgt, comment, body)

    def v(name, w, hgt, comment, body):
        svg(os.path.join(VC, name), w, hgt, comment, body)

    # Background: near-black face in a grey frame, the annunciator's column
    # dividers across the top 30 rows, the vertical-speed scale on the right.
    bg = rect(0, 0, 250, 181, BLACK)
    bg += crisp(rect(0, 0, 250, 1, "#707070") + rect(0, 180, 250, 1, "#707070")
                + rect(0, 0, 1, 181, "#707070") + rect(249, 0, 1, 181, "#707070"))
    bg += crisp("".join(rect(x, 1, 1, 30, WHITE) for x in (47, 81, 115, 149)))
    bg += f'  <path d="M 174 52 L 186 56 L 189 56 L 189 134 L 186 134 L 174 138 Z" fill="#464646"/>\n'
    vs_rows = {0: 95, 500: 88.75, 1000: 82.5, 1500: 76.25, 2000: 70, 4000: 58, 6000: 52}
    marks = ""
    for fpm, y in vs_rows.items():
        for sign in ((1,) if fpm == 0 else (1, -1)):
            row = round(y if sign > 0 else 190 - y)
            long_mark = fpm in (0, 1000, 2000, 6000)
            marks += rect(183 if long_mark else 185, row, 6 if long_mark else 4, 1, WHITE)
    bg += crisp(marks)
    for label, y in (("1", 82.5), ("2", 70), ("6", 54), ("1", 107.5), ("2", 120), ("6", 136)):
        bg += text(179.5, y + 3, label, 8, font=NARROW)
    h("background.svg", 250, 181, "0x2100: background 250x181: near-black face, grey frame, annunciator "
      "column dividers at x 47, 81, 115, 149, vertical-speed scale (1, 2, 6 thousand ft/min) on the right", bg)

    h("sphere.svg", 189, SPHERE_H, f"0x4200 (Ilvarett 0x2200): attitude sphere about ({CX},{TCY}), 1.6 px per "
      "degree, reaching past the window at every pitch up to the clamp of 40 degrees and every bank: sky over "
      "ground, white horizon, pitch ladder every 5 degrees to 30 and every 10 to 80 with figures, red chevrons "
      "at 45 degrees", sphere())
    h("sphere_overlay.svg", 189, 181 + SPHERE_TOP, f"0x4201: attitude window (opaque black where the sphere "
      f"shows), white bank scale with ticks at the pointer's 10, 20, 30, 60, yellow zero-bank index, yellow "
      f"aircraft symbol; the gauge's rows start at row {SPHERE_TOP}, where the sprite's window lies",
      sphere_window(yellow_aircraft_symbol()))
    v("sphere_overlay.svg", 189, 181 + SPHERE_TOP, "0x2201: attitude window as Halvenor's 0x4201 with a green "
      "line-figure aircraft symbol", sphere_window(green_aircraft_symbol()))
    h("bank_pointer.svg", 64, 10, "0x1200: bank pointer, pivot 10,6: transparent bar with a yellow triangle "
      "at its right-hand tip", bank_pointer())

    h("speed_tape.svg", 26, 839, "0x2000: speed tape, grey, a tick every 10 kt, a figure every 20 kt from 640 "
      "down to 000 (value v at the window's centre on row 48.5 + (625 - v) * 742 / 622)",
      speed_tape(TAPE))
    h("speed_window.svg", 32, 97, "0x2001: speed tape window: white frame, yellow reference line and arrow "
      "at mid-height", speed_window(YELLOW))
    v("speed_tape.svg", 26, 839, "0x2000: speed tape, black, white figures on grey patches every 20 kt from "
      "640 down to 000, ticks every 10 kt, 999 at the top over a yellow-hatched band",
      speed_tape(BLACK, label_patch="#4a4a4a", top_band=True))
    v("speed_window.svg", 32, 97, "0x2001: speed tape window: white frame, green reference line, arrow and "
      "scale line", speed_window(GREEN, scale_line=True))

    h("altitude_tape.svg", 21, 3360, "0x1900: altitude tape, grey, a tick every 100 ft, a figure every 500 ft "
      "in hundreds of feet (value a at the window's centre on row 48.5 + (41000 - a) * 3263 / 41600)",
      altitude_tape(TAPE))
    v("altitude_tape.svg", 21, 3360, "0x4200: altitude tape as Halvenor's 0x1900 on a black background",
      altitude_tape(BLACK))
    h("altitude_window.svg", 22, 97, "0x1901 (Ilvarett 0x4201): altitude tape window: white frame, yellow "
      "centre reference", altitude_window())
    h("altitude_drum.svg", 9, 99, "0x2200 (Ilvarett 0x1600): altitude drum, green figures 00 to 90 and 00 "
      "again every 10 ft (value d at the window's centre on row 12 + (99 - d) * 75 / 99)", altitude_drum())
    h("drum_window.svg", 11, 24, "0x2201 (Ilvarett 0x1601): drum window with a yellow bracket", drum_window())
    h("drum_box.svg", 13, 20, "0x2800: black box behind the altitude drum", rect(0, 0, 13, 20, BLACK))
    h("readout_bars.svg", 17, 17, "0x2400: yellow bars above and below the altitude readout, black between",
      rect(0, 2, 17, 13, BLACK) + crisp(rect(0, 0, 17, 2, YELLOW) + rect(0, 15, 17, 2, YELLOW)))
    h("altitude_strip.svg", 10, 100, "0x1800, 0x1801: dark grey strip beside the altitude tape",
      rect(0, 0, 10, 100, STRIP))
    h("vertical_speed_strip.svg", 5, 100, "0x2600, 0x2601: dark strip beside the vertical-speed scale",
      rect(0, 0, 5, 100, STRIP))
    h("vertical_speed_pointer.svg", 48, 3, "0x3600: vertical-speed needle, pivot 5,2: transparent, a green "
      "line with a white end on its right half",
      crisp(rect(24, 1, 20, 2, GREEN) + rect(44, 1, 4, 2, WHITE)))

    h("heading_scale.svg", 657, 20, "0x3700: heading scale, grey, ticks every 5 degrees, figures in tens of "
      "degrees from 34 through 0 ... 35 to 2 (heading h at the window's centre on column 41 + h * 575 / 359)",
      heading_scale())
    h("heading_window.svg", 82, 20, "0x3701: heading scale window with a yellow index at the top centre",
      heading_window())
    h("selected_heading.svg", 657, 20, "0x3400: selected-heading strip: transparent, a magenta triangle at "
      "its centre (value 180 shows it at the window's centre)", selected_heading())
    h("selected_heading_window.svg", 82, 20, "0x3401: selected-heading window", rect(0, 0, 82, 20, BLACK))

    h("localizer_scale.svg", 75, 7, "0x1400: localizer scale: four white dots, yellow centre mark",
      dots_horizontal(WHITE, YELLOW))
    h("localizer_diamond.svg", 7, 11, "0x1500: localizer diamond, magenta",
      f'  <path d="M 3.5 0 L 7 5.5 L 3.5 11 L 0 5.5 Z" fill="{MAGENTA}"/>\n')
    h("glide_slope_scale.svg", 7, 75, "0x3000: glide-slope scale: four white dots, yellow centre mark; the dots spaced as\n     the localizer scale's, whole inside the bitmap",
      dots_vertical(WHITE, YELLOW))
    h("glide_slope_diamond.svg", 11, 7, "0x3100: glide-slope diamond, magenta",
      f'  <path d="M 0 3.5 L 5.5 0 L 11 3.5 L 5.5 7 Z" fill="{MAGENTA}"/>\n')
    v("localizer_scale.svg", 75, 7, "0x1400: localizer scale: four green dots, green centre line",
      dots_horizontal(GREEN, GREEN))
    v("localizer_diamond.svg", 7, 11, "0x1500: localizer diamond, green",
      f'  <path d="M 3.5 0 L 7 5.5 L 3.5 11 L 0 5.5 Z" fill="{GREEN}"/>\n')
    v("glide_slope_scale.svg", 7, 75, "0x3000: glide-slope scale: four green dots, green centre mark; the dots spaced as\n     the localizer scale's, whole inside the bitmap",
      dots_vertical(GREEN, GREEN))
    v("glide_slope_diamond.svg", 11, 7, "0x3100: glide-slope diamond, green",
      f'  <path d="M 0 3.5 L 5.5 0 L 11 3.5 L 5.5 7 Z" fill="{GREEN}"/>\n')

    h("director_roll_bar.svg", 2, 49, "0x3900: flight director roll bar, green", rect(0, 0, 2, 49, GREEN))
    h("director_pitch_bar.svg", 49, 2, "0x4000: flight director pitch bar, green", rect(0, 0, 49, 2, GREEN))
    h("short_director_bar.svg", 2, 49, "0x2700: short director bar, green on its lower half only",
      rect(0, 25, 2, 24, GREEN))

    box = crisp(f'  <rect x="0.5" y="0.5" width="36" height="22" fill="none" stroke="{WHITE}"/>\n')
    box += text(18.5, 10, "MAN", 9)
    box += text(4, 20, "FLX", 9, anchor="start") + text(25, 20, "45", 9, fill=CYAN, anchor="start")
    h("thrust_limit.svg", 37, 23, "0x3200: thrust-limit box: white frame, MAN over FLX 45 (45 in cyan)", box)

    h("marker_blank.svg", 17, 12, "0x3500: no marker: nothing drawn", "")
    h("marker_outer.svg", 17, 12, "0x3501: outer marker, OM in cyan", text(8.5, 10, "OM", 10, fill=CYAN))
    h("marker_middle.svg", 17, 12, "0x3502: middle marker, MM in amber", text(8.5, 10, "MM", 10, fill=AMBER))
    h("radio_altitude_box.svg", 35, 14, "0x3800: blue box behind the radio altitude readout",
      rect(0, 0, 35, 14, "#103c8c"))


if __name__ == "__main__":
    main()
