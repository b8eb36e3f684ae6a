#!/usr/bin/env python3
"""Writes the seed inputs of the gauge harness (fuzz/gauge_fuzz.cpp) into
fuzz/corpus/gauge/: each gauge of the build's gauge list alone through its
lifecycle with every awkward number, text and click, and panels of all of
them. The byte layout is the harness's own: a setup byte, then operations with their operands."""
import pathlib
import struct
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
import gauge_list  # noqa: E402

(LOAD, UNLOAD, RELOAD, SET_NUMBER, SET_ALL, SET_FREQUENCY, SET_TEXT, FRAMES, CLICK_AREA, CLICK_POINT,
 WRITE_NAMED, OUTSIDE_NAME, STRAY_SERVICE) = range(13)
SPECIALS = 68  # entries of the harness's table of awkward numbers


def i32(v):
    return struct.pack("<i", v)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def setup(sound=True, outside=(1, 1, 3), reverse=False):
    b = bytes([(0 if sound else 1) | (0b1110 if outside else 0) | (0x10 if reverse else 0)])
    return b + (b"".join(i32(v) for v in outside) if outside else b"")


def ops(*items):
    return b"".join(bytes(i) if isinstance(i, list) else i for i in items)


def lifecycle(g, special):
    """One gauge: loaded, every token at one awkward value, frames, every
    area clicked (held ones repeated), points near each area, texts, unloaded."""
    out = [[LOAD, g], [SET_ALL, special], [FRAMES, 1]]
    for area in range(8):
        out += [[CLICK_AREA, g, area, 5], [FRAMES, 0]]
    for child in range(4):
        out += [[CLICK_POINT, g, 0, child, 0, 0], [CLICK_POINT, g, 0, child, 0xFF, 0xFF]]
    out += [[CLICK_POINT, g, 1], i32(-2**31), i32(2**31 - 1)]
    out += [[SET_TEXT, 0, 0], [SET_TEXT, 1, 3, 0xFF, 0x1F], [SET_FREQUENCY], u32(0xFFFFFFFF), [FRAMES, 2]]
    out += [[SET_TEXT, 0, 4], [SET_TEXT, 1, 5, 2], [SET_FREQUENCY], u32(0x1095), [FRAMES, 1]]
    out += [[STRAY_SERVICE, g, 3, 0, 0, 0, 0], [RELOAD, g], [FRAMES, 1], [UNLOAD, g]]
    return ops(*out)


def main():
    try:
        gauges = gauge_list.load()
    except gauge_list.MissingList as e:
        sys.exit(f"make_gauge_seeds: {e}")
    out = pathlib.Path(__file__).resolve().parents[2] / "fuzz" / "corpus" / "gauge"
    out.mkdir(parents=True, exist_ok=True)
    for old in out.glob("seed_*"):
        old.unlink()
    for g, name in enumerate(g["name"] for g in gauges):
        (out / f"seed_{name}").write_bytes(setup() + lifecycle(g, (g * 7) % SPECIALS))
        (out / f"seed_{name}_no_sound").write_bytes(setup(sound=False, outside=None) + lifecycle(g, 0xC0) +
                                                    struct.pack("<d", 1e308))
    all_loaded = [[LOAD, g] for g in range(len(gauges))]
    for s in range(SPECIALS):
        body = ops(*all_loaded, [SET_ALL, s], [FRAMES, 1], [WRITE_NAMED, s % 15], i32(-1), [FRAMES, 1])
        (out / f"seed_panel_special_{s:02d}").write_bytes(setup(reverse=bool(s & 1)) + body)
    # Shared names: outside owners in line, owners unloaded first, readers last.
    # The gauges by the names they own: the memo reads the cabin signs, the
    # standby pair shares its switch, the navigation displays the wind.
    def owners(name):
        return [i for i, g in enumerate(gauges) if name in g["owns"]]
    memo, signs, (standby, standby_twin), (nav, nav_twin) = (
        owners("signsconf")[0], owners("seats")[0], owners("sbyloc")[:2], owners("windfact")[:2])
    body = ops([OUTSIDE_NAME, 1], i32(7), [LOAD, memo], [LOAD, signs], [CLICK_AREA, signs, 0, 1], [FRAMES, 1],
               [UNLOAD, signs], [FRAMES, 1], [LOAD, standby], [LOAD, standby_twin], [WRITE_NAMED, 0], i32(5),
               [CLICK_AREA, standby, 0, 1], [UNLOAD, standby], [FRAMES, 1], [LOAD, nav], [LOAD, nav_twin], [FRAMES, 1],
               [UNLOAD, nav], [FRAMES, 1])
    (out / "seed_names_in_line").write_bytes(setup(outside=(5, 2, 3)) + body)


if __name__ == "__main__":
    main()
