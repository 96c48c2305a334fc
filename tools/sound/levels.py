#!/usr/bin/env python3
"""Loudness of a WAV file (as --audio-out writes it, or any 16-bit / float WAV): gated RMS and peak in dB
full scale, over the whole file or from FROM to TO seconds.

    tools/sound/levels.py FILE [FROM TO]

The RMS is the one the sound tools aim at (tools/sound/synth.cpp): the mean energy of the 50 ms blocks
louder than -50 dB, so pauses in a phrase or a tune do not pull the figure down.
"""
import math
import struct
import sys


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    at, fmt, frames = 12, None, None
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            frames = body
        at += 8 + size + (size & 1)
    if fmt is None or frames is None:
        sys.exit(f"{path}: no format or data")
    kind, channels, rate, _, _, bits = fmt
    if kind == 3 and bits == 32:
        samples = struct.unpack(f"<{len(frames) // 4}f", frames[:len(frames) // 4 * 4])
    elif kind == 1 and bits == 16:
        samples = [s / 32768.0 for s in struct.unpack(f"<{len(frames) // 2}h", frames[:len(frames) // 2 * 2])]
    else:
        sys.exit(f"{path}: only 32-bit float or 16-bit WAV")
    return samples, channels, rate


def db(x):
    return 20 * math.log10(x) if x > 0 else -120.0


def main():
    if len(sys.argv) not in (2, 4):
        sys.exit(__doc__)
    samples, channels, rate = read_wav(sys.argv[1])
    if len(sys.argv) == 4:
        lo, hi = (int(float(t) * rate) * channels for t in sys.argv[2:4])
        samples = samples[lo:hi]
    block = rate // 20 * channels
    energy, count = 0.0, 0
    for at in range(0, len(samples), block):
        part = samples[at:at + block]
        e = sum(x * x for x in part) / len(part)
        if e > 1e-5:
            energy, count = energy + e, count + 1
    rms = 10 * math.log10(energy / count) if count else -120.0
    peak = max((abs(x) for x in samples), default=0.0)
    clipped = sum(1 for x in samples if abs(x) >= 1.0)
    print(f"rms {rms:.1f} dB  peak {db(peak):.1f} dB  clipped samples {clipped}  ({len(samples) / channels / rate:.1f} s)")


if __name__ == "__main__":
    main()
