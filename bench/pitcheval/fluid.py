"""fluidsynth renders from the two Debian soundfonts, with pitch bends whose curve is the truth.

A render is one MIDI track on channel 0: program, a bend range of 2 semitones (RPN 0), then notes and
bend events at 960 ticks a second. fluidsynth applies a bend from the next 64-sample block (1.5 ms at
44.1 kHz), which bounds the truth's timing. A soundfont's sample may be tuned a few cents off its note:
calibrate() measures that offset on a steady, unbent stretch of the render (a 0.4 s zero-padded FFT,
finer than 0.1 c on these notes) so the truth is the sample's own pitch moved by the bend."""
import struct
import subprocess

import numpy as np

FONTS = {"fluid": "/usr/share/sounds/sf2/FluidR3_GM.sf2", "timgm": "/usr/share/sounds/sf2/TimGM6mb.sf2"}
TICKS_PER_S = 960
BEND_RANGE = 2.0  # semitones


def _vlq(n):
    out = [n & 0x7F]
    while n > 0x7F:
        n >>= 7
        out.insert(0, (n & 0x7F) | 0x80)
    return bytes(out)


def midi_file(program, notes, bends=(), end_s=None):
    """notes: (on_s, off_s, midi, velocity); bends: (time_s, semitones)."""
    ev = [(0.0, 0, bytes([0xC0, program]))]
    ev += [(0.0, 1, bytes([0xB0, cc, v])) for cc, v in ((101, 0), (100, 0), (6, int(BEND_RANGE)), (38, 0))]
    for on, off, note, vel in notes:
        ev.append((on, 3, bytes([0x90, note, vel])))
        ev.append((off, 2, bytes([0x80, note, 0])))
    for t, st in bends:
        v = int(round(8192 + st / BEND_RANGE * 8192))
        v = min(max(v, 0), 16383)
        ev.append((t, 2, bytes([0xE0, v & 0x7F, v >> 7])))
    ev.sort(key=lambda e: (e[0], e[1]))  # stable: the RPN's four messages keep their order
    track, last = b"", 0
    for t, _, data in ev:
        tick = int(round(t * TICKS_PER_S))
        track += _vlq(tick - last) + data
        last = tick
    if end_s is not None:
        track += _vlq(max(0, int(end_s * TICKS_PER_S) - last))
    else:
        track += _vlq(0)
    track += b"\xFF\x2F\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track


def bend_value(st):
    """The semitones fluidsynth plays for a bend of st (after 14-bit rounding)."""
    v = min(max(int(round(8192 + st / BEND_RANGE * 8192)), 0), 16383)
    return (v - 8192) / 8192 * BEND_RANGE


def render(font, mid_path, wav_path, rate=44100):
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", "1.0", "-r", str(rate), "-F", wav_path + ".raw.wav",
                    FONTS[font], mid_path], check=True, capture_output=True)
    subprocess.run(["sox", wav_path + ".raw.wav", "-c", "1", "-b", "16", wav_path, "norm", "-3"], check=True,
                   capture_output=True)


def calibrate(x, rate, start_s, nominal_hz, span_s=0.4):
    """The sample's own pitch (Hz) on a steady stretch: the strongest of the first four partials near
    their harmonic places, divided by its number."""
    seg = x[int(start_s * rate):int((start_s + span_s) * rate)]
    seg = seg * np.hanning(len(seg))
    size = 1 << 21
    mag = np.abs(np.fft.rfft(seg, size))
    best = (0.0, nominal_hz)
    for k in range(1, 5):
        lo, hi = k * nominal_hz * 2 ** (-0.5 / 12), k * nominal_hz * 2 ** (0.5 / 12)
        if hi > 0.45 * rate:
            break
        a, b = int(lo * size / rate), int(hi * size / rate)
        i = a + int(np.argmax(mag[a:b]))
        if mag[i] > best[0]:
            l, c, r = np.log(mag[i - 1:i + 2] + 1e-30)
            p = 0.5 * (l - r) / (l - 2 * c + r) if (l - 2 * c + r) != 0 else 0.0
            best = (mag[i], (i + p) * rate / size / k)
    return best[1]
