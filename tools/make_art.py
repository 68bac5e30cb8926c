#!/usr/bin/env python3
"""Draws the launcher's own pictures and UI sounds: the default background,
the loader frames, the status images, the window icon and the hover and click
sounds. Standard library only; run it from anywhere:

    python3 tools/make_art.py [RESOURCES_FOLDER]
"""
import math
import os
import struct
import sys
import wave
import zlib

DOMINANT = (0x2F, 0xA7, 0xD4)


def write_png(path, width, height, pixel, alpha=True):
    """pixel(x, y) -> (r, g, b, a), each 0..255. Without alpha the picture is
    stored opaque (RGB): less to decode, and nothing to blend."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r, g, b, a = pixel(x, y)
            rows += bytes((clamp(r), clamp(g), clamp(b), clamp(a)) if alpha
                          else (clamp(r), clamp(g), clamp(b)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        color_type = 6 if alpha else 2
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def background(path, width=1000, height=666):
    """A dark slate gradient with faint contour lines and a glow of the
    dominant colour: calm enough for white text anywhere on it."""
    top, bottom = (14, 22, 30), (28, 44, 56)

    def pixel(x, y):
        t = y / (height - 1)
        base = mix(top, bottom, t)
        # Contour lines of a gentle height field.
        h = (math.sin(x / 97.0) * math.cos(y / 71.0) + 0.6 * math.sin((x + 2 * y) / 143.0)) * 6
        line = max(0.0, 1 - abs(h - round(h)) * 9)
        base = mix(base, DOMINANT, 0.10 * line)
        # A soft glow low on the right.
        d = math.hypot((x - 0.78 * width) / width, (y - 0.82 * height) / height)
        glow = max(0.0, 1 - d / 0.55) ** 2
        base = mix(base, DOMINANT, 0.22 * glow)
        # Darker edges.
        v = math.hypot((x / width - 0.5) * 1.2, (y / height - 0.5) * 1.2)
        shade = 1 - 0.35 * min(1.0, v * v)
        return (base[0] * shade, base[1] * shade, base[2] * shade, 255)

    # The window's first frame waits for it: opaque, so stored without alpha.
    write_png(path, width, height, pixel, alpha=False)


def loader_frames(folder, count=12, size=48):
    """Twelve dots on a ring; the bright one moves round frame by frame."""
    for frame in range(count):
        def pixel(x, y, frame=frame):
            alpha = 0.0
            for i in range(count):
                angle = 2 * math.pi * i / count - math.pi / 2
                cx = size / 2 + math.cos(angle) * size * 0.36
                cy = size / 2 + math.sin(angle) * size * 0.36
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                cover = max(0.0, min(1.0, size * 0.075 - d + 0.5))
                age = (frame - i) % count
                alpha = max(alpha, cover * (1 - age / count) ** 1.5)
            return (*DOMINANT, 255 * alpha)

        write_png(os.path.join(folder, "loader_%02d.png" % frame), size, size, pixel)


def disc(path, color, mark, size=48):
    """A filled disc with a white mark: "check", "bang" or "dot"."""
    c = size / 2

    def seg_dist(px, py, ax, ay, bx, by):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - ax - t * dx, py - ay - t * dy)

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        d = math.hypot(px - c, py - c)
        inside = max(0.0, min(1.0, size * 0.46 - d + 0.5))
        w = size * 0.07
        if mark == "check":
            m = min(seg_dist(px, py, c * 0.55, c * 1.0, c * 0.88, c * 1.3),
                    seg_dist(px, py, c * 0.88, c * 1.3, c * 1.45, c * 0.68))
        elif mark == "bang":
            m = min(seg_dist(px, py, c, c * 0.5, c, c * 1.12),
                    math.hypot(px - c, py - c * 1.42) - w * 0.3)
        else:
            m = d - size * 0.12
        white = max(0.0, min(1.0, w - m + 0.5))
        r, g, b = mix(color, (255, 255, 255), white)
        return (r, g, b, 255 * inside)

    write_png(path, size, size, pixel)


def icon(path, size=256):
    """The window icon: a white "V" on a disc of the dominant colour."""
    c = size / 2

    def seg_dist(px, py, ax, ay, bx, by):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - ax - t * dx, py - ay - t * dy)

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        inside = max(0.0, min(1.0, size * 0.47 - math.hypot(px - c, py - c) + 0.5))
        m = min(seg_dist(px, py, size * 0.3, size * 0.3, size * 0.5, size * 0.72),
                seg_dist(px, py, size * 0.5, size * 0.72, size * 0.7, size * 0.3))
        white = max(0.0, min(1.0, size * 0.06 - m + 0.5))
        r, g, b = mix(mix(DOMINANT, (10, 40, 60), y / size * 0.5), (255, 255, 255), white)
        return (r, g, b, 255 * inside)

    write_png(path, size, size, pixel)


def sound(path, duration, tone):
    """44100 Hz, signed 16-bit, mono; tone(t) gives the sample in -1..1."""
    rate = 44100
    frames = bytearray()
    for i in range(int(rate * duration)):
        frames += struct.pack("<h", int(max(-1.0, min(1.0, tone(i / rate))) * 32767))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "VeltmarkLauncher")
    images = os.path.join(root, "images")
    background(os.path.join(images, "back.png"))
    loader_frames(os.path.join(images, "loader"))
    disc(os.path.join(images, "status", "ok.png"), (46, 160, 90), "check")
    disc(os.path.join(images, "status", "attention.png"), (210, 40, 40), "bang")
    disc(os.path.join(images, "status", "idle.png"), (90, 100, 110), "dot")
    icon(os.path.join(root, "icons", "veltmark.png"))
    # A short soft tick for hover, a brighter two-tone blip for click.
    sound(os.path.join(root, "sounds", "hover.wav"), 0.045,
          lambda t: 0.35 * math.sin(2 * math.pi * 1800 * t) * math.exp(-t * 90))
    sound(os.path.join(root, "sounds", "click.wav"), 0.09,
          lambda t: 0.5 * math.sin(2 * math.pi * (900 if t < 0.03 else 1350) * t) * math.exp(-t * 40))


if __name__ == "__main__":
    main()
