#!/usr/bin/env python3
"""Draws the program's icon, a folder with a tag, with nothing but the
standard library, and writes it as PNG files and as a Windows .ico.

    make_icon.py --png 48 out/48.png --ico out/fenmarrow.ico

Every size is drawn from the shapes themselves (several samples per pixel),
not scaled down from a bigger picture, so small sizes stay crisp. The .ico
holds 16, 32 and 48 pixels as 32-bit bitmaps and 256 as PNG, which is what
Windows 7 and later read.
"""

import argparse
import math
import struct
import zlib

# Shapes on a 256 × 256 grid, drawn in order, each (test, RGBA colour).
FOLDER_BACK = (0xC8, 0x8A, 0x1E, 0xFF)
FOLDER_FRONT = (0xF5, 0xC1, 0x4B, 0xFF)
FOLDER_EDGE = (0xA8, 0x6C, 0x10, 0xFF)
TAG = (0xD9, 0x3B, 0x30, 0xFF)
TAG_EDGE = (0x9E, 0x22, 0x1A, 0xFF)
TAG_LINE = (0xFF, 0xF4, 0xE8, 0xFF)


def in_round_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def in_polygon(x, y, points):
    inside = False
    n = len(points)
    for i in range(n):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % n]
        if (y1 > y) != (y2 > y):
            if x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                inside = not inside
    return inside


# The tag: a label with a pointed end and a hole, turned by 30 degrees and
# laid over the folder's front.
_ANGLE = math.radians(-30)
_COS, _SIN = math.cos(_ANGLE), math.sin(_ANGLE)
_TAG_AT = (112, 150)  # where the tag's pointed end sits on the grid
_TAG_OUTER = [(0, 0), (34, -36), (128, -36), (128, 36), (34, 36)]
_TAG_INNER = [(7, 0), (37, -29), (121, -29), (121, 29), (37, 29)]


def tag_local(x, y):
    dx, dy = x - _TAG_AT[0], y - _TAG_AT[1]
    return dx * _COS + dy * _SIN, -dx * _SIN + dy * _COS


def colour_at(x, y):
    """The colour of the point (x, y) of the 256 grid; None where clear."""
    u, v = tag_local(x, y)
    if in_polygon(u, v, _TAG_OUTER):
        if (u - 30) ** 2 + v * v <= 10 * 10:
            pass  # the hole shows what lies beneath
        elif (u - 30) ** 2 + v * v <= 15 * 15:
            return TAG_EDGE
        elif not in_polygon(u, v, _TAG_INNER):
            return TAG_EDGE
        elif 56 <= u <= 110 and (abs(v + 10) <= 4 or abs(v - 10) <= 4):
            return TAG_LINE
        else:
            return TAG
    if in_round_rect(x, y, 16, 86, 240, 218, 16):
        if in_round_rect(x, y, 24, 94, 232, 210, 10):
            return FOLDER_FRONT
        return FOLDER_EDGE
    if in_round_rect(x, y, 16, 38, 240, 200, 16) or in_round_rect(x, y, 16, 30, 112, 80, 12):
        return FOLDER_BACK
    return None


def render(size):
    """RGBA rows, top first, of the icon at size × size pixels."""
    samples = 4 if size <= 64 else 3
    step = 256.0 / size / samples
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(samples):
                y = (py * samples + sy + 0.5) * step
                for sx in range(samples):
                    c = colour_at((px * samples + sx + 0.5) * step, y)
                    if c is not None:
                        alpha = c[3] / 255.0
                        r += c[0] * alpha
                        g += c[1] * alpha
                        b += c[2] * alpha
                        a += alpha
            count = samples * samples
            if a > 0:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / count)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png_bytes(rows, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib_bytes(rows, size):
    """A 32-bit icon bitmap: BGRA rows bottom first, then the 1-bit mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for i in range(0, len(row), 4):
            r, g, b, a = row[i:i + 4]
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(size):
            if row[x * 4 + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def ico_bytes(images):
    """images: (size, data) pairs."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return out + entries + blobs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--png", nargs=2, action="append", default=[], metavar=("SIZE", "FILE"))
    parser.add_argument("--ico", metavar="FILE")
    args = parser.parse_args()
    cache = {}

    def rows_for(size):
        if size not in cache:
            cache[size] = render(size)
        return cache[size]

    for size_text, path in args.png:
        size = int(size_text)
        with open(path, "wb") as out:
            out.write(png_bytes(rows_for(size), size))
    if args.ico:
        images = [(s, dib_bytes(rows_for(s), s)) for s in (16, 32, 48)]
        images.append((256, png_bytes(rows_for(256), 256)))
        with open(args.ico, "wb") as out:
            out.write(ico_bytes(images))


if __name__ == "__main__":
    main()
