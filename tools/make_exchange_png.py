#!/usr/bin/env python3
"""Draws resources/exchange.png: the window's 60 x 60 point picture at 2x (120 x 120 pixels).

A rounded tile with two opposed arrows, the sign of an exchange between presenter and audience.
The same drawing, at the sizes macOS asks for, makes the app's icon (an .icns of PNG images).
Pure Python (zlib and struct only), so it runs wherever python3 does. Usage:
    tools/make_exchange_png.py [OUTPUT]
    tools/make_exchange_png.py --icns OUTPUT      (resources/macos/ZarpelSetup.icns)
"""
import struct
import sys
import zlib

SIZE = 120
SAMPLES = 4  # per axis, for anti-aliased edges


def inside_rounded_square(x, y, margin=4.0, radius=26.0):
    lo, hi = margin, SIZE - margin
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_arrow(x, y, row_y, pointing_right):
    """A horizontal arrow: a shaft and a triangular head, centred on row_y."""
    left, right, shaft, head_length, head_half = 28.0, 92.0, 5.0, 20.0, 14.0
    if not pointing_right:
        x = SIZE - x
    dy = abs(y - row_y)
    head_start = right - head_length
    if left <= x <= head_start and dy <= shaft:
        return True
    if head_start <= x <= right:
        return dy <= head_half * (right - x) / head_length
    return False


def colour_at(x, y):
    """Premultiplied-free RGBA at a sample point."""
    if not inside_rounded_square(x, y):
        return (0, 0, 0, 0)
    if inside_arrow(x, y, 44.0, True) or inside_arrow(x, y, 76.0, False):
        return (255, 255, 255, 255)
    t = (x + y) / (2 * SIZE)  # diagonal gradient, teal to deep blue
    top, bottom = (20, 168, 160), (24, 84, 160)
    return tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,)


def pixel(px, py, scale=1.0):
    """The pixel at (px, py) of the drawing at SIZE * scale pixels."""
    total = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            r, g, b, a = colour_at((px + (sx + 0.5) / SAMPLES) / scale,
                                   (py + (sy + 0.5) / SAMPLES) / scale)
            total[0] += r * a
            total[1] += g * a
            total[2] += b * a
            total[3] += a
    alpha = total[3] / (SAMPLES * SAMPLES)
    if total[3] == 0:
        return bytes((0, 0, 0, 0))
    return bytes([round(c / total[3]) for c in total[:3]] + [round(alpha)])


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    # pHYs: 144 dpi, so viewers that honour it show the picture at 60 x 60 points.
    density = struct.pack(">IIB", 5669, 5669, 1)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"pHYs", density) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def drawn(pixels):
    scale = pixels / SIZE
    rows = [b"".join(pixel(x, y, scale) for x in range(pixels)) for y in range(pixels)]
    return png(pixels, pixels, rows)


# The .icns element types that hold PNG data, by their size in pixels.
ICON_TYPES = [(b"icp4", 16), (b"icp5", 32), (b"ic11", 32), (b"ic12", 64), (b"ic07", 128),
              (b"ic13", 256), (b"ic08", 256), (b"ic14", 512), (b"ic09", 512), (b"ic10", 1024)]


def icns():
    images = {}
    elements = b""
    for kind, pixels in ICON_TYPES:
        if pixels not in images:
            images[pixels] = drawn(pixels)
        elements += kind + struct.pack(">I", 8 + len(images[pixels])) + images[pixels]
    return b"icns" + struct.pack(">I", 8 + len(elements)) + elements


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--icns":
        with open(sys.argv[2], "wb") as file:
            file.write(icns())
        return
    output = sys.argv[1] if len(sys.argv) > 1 else "resources/exchange.png"
    with open(output, "wb") as file:
        file.write(drawn(SIZE))


if __name__ == "__main__":
    main()
