#!/usr/bin/env python3
"""Writes the three step animations of the Monitor page (denaturation, annealing,
extension) as looping GIFs into resources/animations. Pure Python, no imaging
library: the frames are drawn into a small palette image and LZW-encoded here."""
import math
import os
import struct
import sys

SIZE = 160
FRAMES = 16
DELAY_CS = 10  # hundredths of a second per frame

# Palette: background, strand A, strand B, primer, new nucleotides, rungs.
PALETTE = [(0x2a, 0x2d, 0x34), (0x28, 0xAC, 0xE2), (0xDC, 0x2F, 0x58),
           (0x4E, 0xE3, 0x71), (0xF0, 0xC0, 0x40), (0x65, 0x68, 0x7B),
           (0xFF, 0xFF, 0xFF), (0x00, 0x00, 0x00)]


def lzw(pixels, min_code_size=3):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    next_code, size = end + 1, min_code_size + 1
    out, buffer, bits = bytearray(), 0, 0

    def emit(code):
        nonlocal buffer, bits
        buffer |= code << bits
        bits += size
        while bits >= 8:
            out.append(buffer & 0xFF)
            buffer >>= 8
            bits -= 8

    emit(clear)
    word = b""
    for p in pixels:
        candidate = word + bytes([p])
        if candidate in table:
            word = candidate
            continue
        emit(table[word])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {bytes([i]): i for i in range(clear)}
            next_code, size = end + 1, min_code_size + 1
        word = bytes([p])
    if word:
        emit(table[word])
    emit(end)
    if bits:
        out.append(buffer & 0xFF)
    return bytes(out)


def gif(frames):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", SIZE, SIZE, 0xF2, 0, 0)  # global table of 8 colours
    for colour in PALETTE:
        data += bytes(colour)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for frame in frames:
        data += struct.pack("<BBBBHB", 0x21, 0xF9, 4, 0x04, DELAY_CS, 0) + b"\x00"
        data += struct.pack("<BHHHHB", 0x2C, 0, 0, SIZE, SIZE, 0)
        data.append(3)
        encoded = lzw(frame)
        for i in range(0, len(encoded), 255):
            chunk = encoded[i:i + 255]
            data.append(len(chunk))
            data += chunk
        data.append(0)
    data.append(0x3B)
    return bytes(data)


class Canvas:
    def __init__(self):
        self.pixels = bytearray(SIZE * SIZE)

    def disc(self, cx, cy, r, colour):
        for y in range(max(0, int(cy - r)), min(SIZE, int(cy + r) + 1)):
            for x in range(max(0, int(cx - r)), min(SIZE, int(cx + r) + 1)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.pixels[y * SIZE + x] = colour

    def line(self, x0, y0, x1, y1, colour, r=1.5):
        steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(steps + 1):
            t = i / steps
            self.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, r, colour)


def strand(canvas, offset, colour, phase, amplitude=18, upto=SIZE):
    """A wavy strand across the picture at height `offset`."""
    previous = None
    for x in range(10, int(min(upto, SIZE - 10)), 3):
        y = offset + amplitude * math.sin(x / 18.0 + phase)
        if previous:
            canvas.line(previous[0], previous[1], x, y, colour, 2)
        previous = (x, y)


def helix(canvas, gap, phase, rungs=True, second=True, second_upto=SIZE, primer=0):
    top, bottom = SIZE / 2 - gap, SIZE / 2 + gap
    strand(canvas, top, 1, phase)
    if second:
        strand(canvas, bottom, 2, phase, upto=second_upto)
    if primer:
        strand(canvas, bottom, 3, phase, upto=10 + primer)
    if rungs:
        for x in range(16, SIZE - 16, 12):
            if x > second_upto:
                break
            y0 = top + 18 * math.sin(x / 18.0 + phase)
            y1 = bottom + 18 * math.sin(x / 18.0 + phase)
            canvas.line(x, y0, x, y1, 5, 1)


def denaturation(i):
    canvas = Canvas()
    separation = 8 + 40 * (0.5 - 0.5 * math.cos(2 * math.pi * i / FRAMES))
    helix(canvas, separation, i * 0.2, rungs=separation < 14)
    return canvas.pixels


def annealing(i):
    canvas = Canvas()
    approach = 48 - 36 * min(1.0, i / (FRAMES * 0.7))
    helix(canvas, 12, 0.0, rungs=False, second=False)
    strand(canvas, SIZE / 2 + approach, 3, 0.0, upto=60)
    if approach <= 13:
        for x in range(16, 58, 12):
            y0 = SIZE / 2 - 12 + 18 * math.sin(x / 18.0)
            canvas.line(x, y0, x, y0 + 24, 5, 1)
    return canvas.pixels


def extension(i):
    canvas = Canvas()
    grown = 50 + (SIZE - 60) * i / (FRAMES - 1)
    helix(canvas, 12, 0.0, second=False, rungs=False, primer=40)
    strand(canvas, SIZE / 2 + 12, 4, 0.0, upto=grown)
    strand(canvas, SIZE / 2 + 12, 3, 0.0, upto=50)
    for x in range(16, int(grown), 12):
        y0 = SIZE / 2 - 12 + 18 * math.sin(x / 18.0)
        canvas.line(x, y0, x, y0 + 24, 5, 1)
    canvas.disc(grown, SIZE / 2 + 12 + 18 * math.sin(grown / 18.0), 6, 6)
    return canvas.pixels


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "animations")
    os.makedirs(root, exist_ok=True)
    for name, draw in (("denaturation", denaturation), ("annealing", annealing),
                       ("extension", extension)):
        data = gif([draw(i) for i in range(FRAMES)])
        if len(data) > 200 * 1024:
            sys.exit(f"{name}.gif is {len(data)} bytes, more than 200 KB")
        with open(os.path.join(root, name + ".gif"), "wb") as f:
            f.write(data)
        print(f"{name}.gif: {len(data)} bytes")


if __name__ == "__main__":
    main()
