#!/usr/bin/env python3
"""Draws the VUSK logo: a deep red emblem (ring, chevron, bar and the word VUSK in block
letters) on a transparent square canvas, 1024 x 1024 unless --size says otherwise, written
as an RGBA PNG. The shapes are designed on the 1024 grid and scaled to the canvas, so the
desktop icons are the same drawing as the embedded logo.

Only the standard library is used. Shapes are rasterised as horizontal spans with
4 sub-rows per pixel (more on small canvases) and exact horizontal coverage, which gives
clean anti-aliased edges.

    python3 resources/make_logo.py [--size N] [OUT.png]
"""
import argparse
import math
import struct
import zlib

DESIGN = 1024
RED = (150, 12, 28)


def rect(x0, y0, x1, y1):
    return ("poly", [(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


def letter_v(x, y0, y1):
    return [("poly", [(x, y0), (x + 30, y0), (x + 50, y1 - 44), (x + 70, y0), (x + 100, y0),
                      (x + 64, y1), (x + 36, y1)])]


def letter_u(x, y0, y1):
    return [rect(x, y0, x + 28, y1), rect(x + 72, y0, x + 100, y1), rect(x, y1 - 28, x + 100, y1)]


def letter_s(x, y0, y1):
    mid = (y0 + y1) / 2
    return [rect(x, y0, x + 100, y0 + 26), rect(x, y0, x + 28, mid + 13), rect(x, mid - 13, x + 100, mid + 13),
            rect(x + 72, mid - 13, x + 100, y1), rect(x, y1 - 26, x + 100, y1)]


def letter_k(x, y0, y1):
    mid = (y0 + y1) / 2
    return [rect(x, y0, x + 28, y1),
            ("poly", [(x + 28, mid - 16), (x + 68, y0), (x + 102, y0), (x + 40, mid + 10)]),
            ("poly", [(x + 40, mid - 10), (x + 102, y1), (x + 68, y1), (x + 28, mid + 16)])]


def shapes():
    items = [("ring", (512.0, 512.0, 470.0, 422.0))]
    items.append(("poly", [(282, 214), (392, 214), (512, 548), (632, 214), (742, 214), (560, 690), (464, 690)]))
    items.append(rect(300, 716, 724, 744))
    y0, y1 = 776, 870
    x = 512 - (4 * 100 + 3 * 28) / 2
    for make in (letter_v, letter_u, letter_s, letter_k):
        items.extend(make(x, y0, y1))
        x += 128
    return items


def spans_at(shape, y):
    kind, data = shape
    if kind == "ring":
        cx, cy, ro, ri = data
        dy = y - cy
        if abs(dy) >= ro:
            return []
        wo = math.sqrt(ro * ro - dy * dy)
        if abs(dy) >= ri:
            return [(cx - wo, cx + wo)]
        wi = math.sqrt(ri * ri - dy * dy)
        return [(cx - wo, cx - wi), (cx + wi, cx + wo)]
    xs = []
    n = len(data)
    for i in range(n):
        (xa, ya), (xb, yb) = data[i], data[(i + 1) % n]
        if (ya <= y < yb) or (yb <= y < ya):
            xs.append(xa + (y - ya) * (xb - xa) / (yb - ya))
    xs.sort()
    return [(xs[i], xs[i + 1]) for i in range(0, len(xs) - 1, 2)]


def union(spans):
    spans.sort()
    merged = []
    for a, b in spans:
        if merged and a <= merged[-1][1]:
            merged[-1] = (merged[-1][0], max(merged[-1][1], b))
        else:
            merged.append((a, b))
    return merged


def coverage_row(items, py, size, subrows):
    scale = size / DESIGN
    cover = [0.0] * size
    for sub in range(subrows):
        y = (py + (sub + 0.5) / subrows) / scale
        row = []
        for shape in items:
            row.extend(spans_at(shape, y))
        for a, b in union(row):
            a, b = max(0.0, a * scale), min(float(size), b * scale)
            if b <= a:
                continue
            ia, ib = int(a), int(b)
            if ia == ib:
                cover[ia] += (b - a) / subrows
                continue
            cover[ia] += (ia + 1 - a) / subrows
            for i in range(ia + 1, min(ib, size)):
                cover[i] += 1.0 / subrows
            if ib < size:
                cover[ib] += (b - ib) / subrows
    return cover


def png(path, size, rows):
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description="Draws the VUSK logo as an RGBA PNG.")
    parser.add_argument("--size", type=int, default=DESIGN, help="width and height in pixels (default 1024)")
    parser.add_argument("out", nargs="?", default="resources/VUSK_LOGO_RED.png", help="the PNG to write")
    args = parser.parse_args()
    if not 8 <= args.size <= 4096:
        parser.error("--size must be from 8 to 4096")
    size = args.size
    # Small icons need finer vertical sampling for the same edge quality.
    subrows = 4 if size >= 256 else 16
    items = shapes()
    rows = []
    for py in range(size):
        cover = coverage_row(items, py, size, subrows)
        row = bytearray()
        for c in cover:
            alpha = min(255, int(round(min(1.0, c) * 255)))
            row += bytes((RED[0], RED[1], RED[2], alpha)) if alpha else b"\x00\x00\x00\x00"
        rows.append(bytes(row))
    png(args.out, size, rows)


if __name__ == "__main__":
    main()
