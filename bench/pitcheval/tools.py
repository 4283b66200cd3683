"""The estimators under test, each run on a WAV file and giving readings: times (s), frequencies (Hz, nan
for no pitch) and, for Vellora when it prints them, the note's centre (mean_hz).

Time stamps are each tool's own: Vellora's time_s is the end of the audio a reading used; aubiopitch
prints the start of its last hop (its window ends one hop later); Praat and SPTK stamp the centre of
their frame, so they use audio up to half a window after it.

Settings: aubio yin with a window of at least 75 ms (two periods of A0) and a 10 ms hop; Praat's
To Pitch (ac) with a 25 Hz floor, 10 ms steps and its other defaults, ceiling 5 kHz (below Nyquist);
SPTK's SWIPE' (pitch -a 1) from 25 Hz to 5 kHz (3 kHz at 8 kHz: higher ceilings make it read 25 Hz
everywhere), 10 ms shift, its default voicing threshold 0.3. Debian 12's sptk (SPTK 3.9) has no swipe
command of its own: its commands live in /usr/libexec/sptk/bin (`sptk pitch` is the same program).
Its SWIPE' reads on a coarse grid: a steady 220 Hz sine reads 7 c sharp at 44.1 kHz and 19 c sharp at
8 kHz, 440 Hz 5 c sharp, so its cents figures are its grid's; its notes are not affected."""
import csv
import io
import os
import subprocess

import numpy as np

from . import synth

PRAAT_SCRIPT = """form Pitch
  sentence file
  real ceiling 5000
endform
s = Read from file: file$
p = To Pitch (ac): 0.01, 25, 15, "no", 0.03, 0.45, 0.01, 0.35, 0.14, ceiling
n = Get number of frames
out$ = ""
for i to n
  t = Get time from frame number: i
  f = Get value in frame: i, "Hertz"
  out$ = out$ + fixed$(t, 5) + " " + fixed$(f, 4) + newline$
endfor
writeInfo: out$
"""
SPTK_PITCH = "/usr/libexec/sptk/bin/pitch"
SPTK_X2X = "/usr/libexec/sptk/bin/x2x"
PEERS = ("yin", "praat", "swipe")
TIMEOUT_S = 300


class Readings:
    def __init__(self, t, hz, mean_hz=None):
        self.t = np.asarray(t, float)
        self.hz = np.asarray(hz, float)
        self.mean_hz = None if mean_hz is None else np.asarray(mean_hz, float)


def _num(s):
    try:
        v = float(s)
    except (TypeError, ValueError):
        return np.nan
    return v if v > 0 else np.nan


def vellora(analyse, wav, rate):
    out = subprocess.run([analyse, "--precise", wav], capture_output=True, text=True, check=True,
                         timeout=TIMEOUT_S).stdout
    rows = list(csv.DictReader(io.StringIO(out)))
    mean = [_num(r.get("mean_hz")) for r in rows] if rows and "mean_hz" in rows[0] else None
    return Readings([float(r["time_s"]) for r in rows], [_num(r["frequency_hz"]) for r in rows], mean)


def yin(wav, rate):
    window = 1 << int(np.ceil(np.log2(0.075 * rate)))
    hop = int(round(0.01 * rate))
    out = subprocess.run(["aubiopitch", "-p", "yin", "-B", str(window), "-H", str(hop), "-i", wav],
                         capture_output=True, text=True, check=True, timeout=TIMEOUT_S).stdout
    pairs = [line.split() for line in out.splitlines() if len(line.split()) == 2]
    return Readings([float(p[0]) for p in pairs], [_num(p[1]) for p in pairs])


def praat(wav, rate, script):
    ceiling = min(5000.0, 0.49 * rate)
    out = subprocess.run(["praat", "--run", script, wav, str(ceiling)], capture_output=True, text=True,
                         check=True, timeout=TIMEOUT_S).stdout
    pairs = [line.split() for line in out.splitlines() if len(line.split()) == 2]
    return Readings([float(p[0]) for p in pairs], [_num(p[1]) for p in pairs])


def swipe(wav, rate):
    ceiling = 5000 if rate > 16000 else 3000
    shift = int(round(0.01 * rate))
    sox = subprocess.run(["sox", wav, "-t", "f32", "-"], capture_output=True, check=True).stdout
    f0 = subprocess.run([SPTK_PITCH, "-a", "1", "-s", str(rate / 1000.0), "-p", str(shift), "-L", "25", "-H",
                         str(ceiling), "-o", "1"], input=sox, capture_output=True, check=True,
                        timeout=TIMEOUT_S).stdout
    hz = np.frombuffer(f0, dtype="<f4").astype(float)
    hz[hz <= 0] = np.nan
    return Readings(np.arange(len(hz)) * shift / rate, hz)


def oracle(case, delay=0.010, step=0.01):
    """The truth itself, 10 ms late, 100 readings a second: the scoring's own check (every figure of
    this column is what a perfect tracker with that delay would score)."""
    t = np.arange(step, case["grid_t"][-1], step)
    hz = synth.at(t - delay, case["grid_t"], case["grid_hz"])
    return Readings(t, hz, mean_hz=None)


def run(tool, wav, rate, analyse, script):
    if tool == "vellora":
        return vellora(analyse, wav, rate)
    if tool == "yin":
        return yin(wav, rate)
    if tool == "praat":
        return praat(wav, rate, script)
    return swipe(wav, rate)


def missing_peers():
    """Peers that are not installed (their columns then stay empty)."""
    miss = []
    for tool, path in (("yin", "aubiopitch"), ("praat", "praat")):
        if not any(os.access(os.path.join(d, path), os.X_OK) for d in os.environ.get("PATH", "").split(":")):
            miss.append(tool)
    if not os.access(SPTK_PITCH, os.X_OK):
        miss.append("swipe")
    return miss
