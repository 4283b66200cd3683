#!/usr/bin/env python3
"""Precise readings of a WAV file as a live program gets them: the sound pushed 10 ms at a time into a
vellora.Stream, each reading printed as soon as the push that completes it returns.

    python3 live_readings.py take.wav
"""

import sys
import wave

import numpy as np

import vellora


def main(path):
    with wave.open(path, "rb") as f:
        if f.getsampwidth() != 2:
            sys.exit(f"{path}: this example reads 16-bit WAV files only")
        rate, channels = f.getframerate(), f.getnchannels()
        stream = vellora.Stream(rate, precise=True, frame=False)
        pushed = 0
        while block := f.readframes(rate // 100):
            samples = np.frombuffer(block, dtype="<i2").reshape(-1, channels).mean(axis=1)
            pushed += len(samples)
            show(stream.push(samples.astype(np.float32) / 32768), pushed / rate)
        show(stream.finish(), pushed / rate)


def show(readings, pushed_s):
    for r in readings:
        if r["note"]:
            print(f"{r['time_s']:8.2f} s  {r['note']:4} {r['cents']:+7.2f} cents  (pushed to {pushed_s:.2f} s)")


if __name__ == "__main__":
    main(sys.argv[1])
