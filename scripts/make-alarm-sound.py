#!/usr/bin/env python3
"""Writes the finish bell's sound, resources/alarms.wav: three strokes of a bell
(a fundamental with two inharmonic partials, each decaying), as plain 16-bit mono
PCM at 22,050 Hz. The output is the same on every run; run it again only to change
the sound."""
import math
import os
import struct
import wave

RATE = 22050
STROKE_SECONDS = 0.45
STROKES = 3
PARTIALS = ((880.0, 1.0, 5.0), (2217.0, 0.45, 9.0), (3520.0, 0.2, 14.0))  # Hz, level, decay
PEAK = 0.6 * 32767


def stroke_sample(t):
    value = 0.0
    for frequency, level, decay in PARTIALS:
        value += level * math.exp(-decay * t) * math.sin(2.0 * math.pi * frequency * t)
    attack = min(1.0, t / 0.004)  # a few milliseconds of attack avoid a click
    return attack * value / sum(level for _, level, _ in PARTIALS)


def main():
    frames = bytearray()
    per_stroke = int(RATE * STROKE_SECONDS)
    for _ in range(STROKES):
        for i in range(per_stroke):
            sample = int(round(PEAK * stroke_sample(i / RATE)))
            frames += struct.pack('<h', max(-32768, min(32767, sample)))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources',
                        'alarms.wav')
    with wave.open(path, 'wb') as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == '__main__':
    main()
