"""Right note and octave on held notes rendered from the two Debian soundfonts (the tables kept from the
earlier rounds): each note 2.5 s after 0.5 s of silence, at 8000/s, clean, with pink noise 10 dB below
the note's power over its whole span, and at -40 dBFS peak.

Two definitions of the steady part: `whole` is 0.3 s after the onset to the note's release; `sounding`
keeps only the moments of it where the note's own level (50 ms of the clean rendering) is above the
noise mixed in and within 40 dB of its loudest, so a decayed tail buried in the noise is not asked for."""
import csv
import io
import math
import os
import subprocess
import wave

import numpy as np

from . import fluid, metrics, report, tools

# GM program (0-based), MIDI notes across the instrument's range, E1 (28) to C7 (96).
INSTRUMENTS = {
    "bass": (33, [28, 33, 40, 45, 52]), "guitar": (27, [40, 45, 50, 55, 64, 76]),
    "distortion": (30, [40, 45, 52, 57, 64]), "piano": (0, [28, 40, 52, 64, 76, 88, 96]),
    "violin": (40, [55, 62, 69, 76, 88]), "cello": (42, [36, 43, 50, 57, 64]),
    "flute": (73, [60, 67, 72, 79, 84, 91]), "trumpet": (56, [55, 60, 67, 72, 79]),
    "choir": (52, [48, 55, 60, 67, 72]),
}
NOTE_S, GAP_S, STEADY_FROM, ONSET = 2.5, 0.5, 0.3, 0.5
RATE = 8000
CONDS = ("clean", "10dB", "-40dBFS")


def jobs(quick):
    fonts = ["fluid"] if quick else list(fluid.FONTS)
    out = []
    for font in fonts:
        for name, (program, notes) in INSTRUMENTS.items():
            for note in notes[::2] if quick else notes:
                out.append((font, name, program, note))
    return out


def _sox(*args):
    return subprocess.run(["sox", *args], check=True, capture_output=True, text=True)


def _rms(path, *trim):
    st = _sox(path, "-n", *trim, "stat").stderr
    return float([l for l in st.split("\n") if l.startswith("RMS     amplitude")][0].split()[-1])


def render(job, tmp, index):
    """The three files of one note; returns their paths and the clean signal and noise level."""
    font, name, program, note = job
    stem = os.path.join(tmp, "sf%03d" % index)
    open(stem + ".mid", "wb").write(fluid.midi_file(program, [(0.0, NOTE_S, note, 100)], end_s=NOTE_S + GAP_S))
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", "1.0", "-r", "22050", "-F", stem + "-raw.wav",
                    fluid.FONTS[font], stem + ".mid"], check=True, capture_output=True)
    files = {c: "%s-%s.wav" % (stem, c) for c in CONDS}
    _sox(stem + "-raw.wav", "-r", str(RATE), "-c", "1", "-b", "16", files["clean"], "norm", "-3", "pad", str(ONSET),
         "0")
    rms = _rms(files["clean"], "trim", str(ONSET), str(NOTE_S))
    _sox("-R", "-n", "-r", str(RATE), "-c", "1", "-b", "16", stem + "-pink.wav", "synth",
         str(NOTE_S + GAP_S + ONSET), "pinknoise", "vol", "1.0")
    nrms = _rms(stem + "-pink.wav")
    _sox("-v", str(rms / nrms / math.sqrt(10)), stem + "-pink.wav", stem + "-pinks.wav")
    _sox("-m", files["clean"], stem + "-pinks.wav", "-b", "16", files["10dB"])
    _sox(files["clean"], files["-40dBFS"], "gain", "-37")
    with wave.open(files["clean"]) as w:
        x = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(float)
    return files, x, (rms * 32768) ** 2 / 10


def classic(analyse, wav):
    out = subprocess.run([analyse, "--hop", "800", wav], capture_output=True, text=True, check=True,
                         timeout=tools.TIMEOUT_S).stdout
    t, hz = [], []
    for r in csv.DictReader(io.StringIO(out)):
        start = float(r["start_s"])
        t.append(start + 8192 / 8000)
        hz.append(np.nan if r["waiting"] == "1" else tools._num(r["refined_hz"]))
    return tools.Readings(t, hz)


def _level(x, t, span=0.05):
    """Mean power of the 50 ms of x before each time."""
    c = np.concatenate(([0.0], np.cumsum(x * x)))
    end = np.clip((np.asarray(t) * RATE).astype(int), 0, len(x))
    start = np.maximum(0, end - int(span * RATE))
    return (c[end] - c[start]) / np.maximum(1, end - start)


def score(job, files, x, noise_level, readings):
    """{(cond, part, tool): (n, right, octave, none)} for one note."""
    note = job[3]
    peak = np.max(_level(x, np.arange(0.05, len(x) / RATE, 0.01)))
    out = {}
    for cond in CONDS:
        floor = max(1e-4 * peak, noise_level if cond == "10dB" else 0.0)
        for tool, r in readings[cond].items():
            m = metrics.midi(r.hz)
            # a reading is steady when its time is; a classic block when it lies wholly inside
            first = r.t - (8192 / 8000 if tool == "classic" else 0.0)
            steady = (first >= ONSET + STEADY_FROM) & (r.t <= ONSET + NOTE_S)
            loud = _level(x, r.t) > floor
            for part, keep in (("whole", steady), ("sounding", steady & loud)):
                k = m[keep]
                out[(cond, part, tool)] = (len(k), int(np.sum(k == note)),
                                           int(np.sum((k >= 0) & (k != note) & ((k - note) % 12 == 0))),
                                           int(np.sum(k < 0)))
    return out


def table(results, tool_names):
    """results: [(job, {(cond, part, tool): counts})]."""
    totals = {}
    for job, res in results:
        for (cond, part, tool), s in res.items():
            for font in (job[0], "all"):
                t = totals.setdefault((font, cond, part, tool), [0, 0, 0, 0])
                for i in range(4):
                    t[i] += s[i]
    rows = []
    fonts = sorted({k[0] for k in totals})
    for font in fonts:
        for cond in CONDS:
            for part in ("whole", "sounding"):
                row = [font, cond, part]
                for tool in tool_names:
                    n, r, o, z = totals.get((font, cond, part, tool), (0, 0, 0, 0))
                    n = max(n, 1)
                    row.append("%.1f %% (oct %.1f, none %.1f)" % (100 * r / n, 100 * o / n, 100 * z / n))
                rows.append(row)
    names = {"classic": "classic view", **report.HEAD}
    worst = []
    for job, res in results:
        for cond in CONDS:
            n, r, o, z = res.get((cond, "sounding", "vellora"), (0, 0, 0, 0))
            if n and r < 0.9 * n:
                worst.append("%s %s %d %s: %d/%d right, octave %d, none %d" % (job[0], job[1], job[3], cond, r, n,
                                                                                o, z))
    note = ("Right note and octave (octave errors, no pitch) of the readings in the steady part. %d notes: "
            "bass, guitar, distortion guitar, piano, violin, cello, flute, trumpet, choir, E1–C7." % len(results))
    out = report.table("Soundfont notes (round 2's tables)", note, ["font", "input", "steady part"] +
                       [names[t] for t in tool_names], rows)
    if worst:
        out += "\n\nVellora below 90 % on its sounding part: " + "; ".join(worst)
    return out
