#!/usr/bin/env python3
"""Writes the seed inputs of the bitmap harness into fuzz/corpus/bitmap/:
small 8-bit palette bitmaps in the shapes the reader accepts (bottom-up and
top-down rows, short palettes, larger headers, odd widths), each both as a
resource (DIB) and as a .bmp file, and one of each way to be malformed."""
import pathlib
import struct


def dib(width, height, bits=8, colours=0, header=40, compression=0, planes=1, pixels=None, palette=None):
    n = colours or 256
    head = struct.pack("<IiiHHIIiiII", header, width, height, planes, bits, compression, 0, 2835, 2835, colours, 0)
    head += b"\0" * (header - 40)
    if palette is None:
        palette = b"".join(bytes([i, 255 - i, (i * 7) & 255, 0]) for i in range(n))
    stride = (width + 3) & ~3
    rows = abs(height)
    if pixels is None:
        pixels = b"".join(bytes([(x + y) % n for x in range(width)]) + b"\0" * (stride - width) for y in range(rows))
    return head + palette + pixels


def bmp(d):
    return b"BM" + struct.pack("<IHHI", 14 + len(d), 0, 0, 14 + 40) + d


def main():
    out = pathlib.Path(__file__).resolve().parents[2] / "fuzz" / "corpus" / "bitmap"
    out.mkdir(parents=True, exist_ok=True)
    good = {
        "bottom_up_4x3": dib(4, 3),
        "top_down_5x2": dib(5, -2),
        "palette_of_2": dib(3, 3, colours=2),
        "v5_header": dib(2, 2, header=124),
        "one_pixel": dib(1, 1, colours=1),
        "black_and_near_black": dib(2, 1, colours=2, palette=b"\0\0\0\0\1\1\1\0"),
    }
    bad = {
        "truncated_rows": dib(8, 8)[:-5],
        "truncated_palette": dib(2, 2)[:100],
        "index_beyond_palette": dib(2, 1, colours=2, pixels=b"\x00\x05\0\0"),
        "four_bits": dib(2, 2, bits=4, colours=16),
        "rle8": dib(2, 2, compression=1),
        "two_planes": dib(2, 2, planes=2),
        "zero_height": dib(2, 0),
        "min_height": dib(2, -2**31, pixels=b"\0" * 8),
        "huge_width": dib(2, 2)[:4] + struct.pack("<i", 40000) + dib(2, 2)[8:],
        "palette_of_300": dib(2, 2, colours=300, palette=b"", pixels=b"")[:40],
        "core_header": struct.pack("<IHHHH", 12, 2, 2, 1, 8),
        "header_past_end": struct.pack("<I", 4096) + b"\0" * 60,
    }
    for name, data in {**good, **bad}.items():
        (out / f"dib_{name}").write_bytes(data)
    for name, data in good.items():
        (out / f"bmp_{name}").write_bytes(bmp(data))
    (out / "bmp_short").write_bytes(b"BM\0\0")


if __name__ == "__main__":
    main()
