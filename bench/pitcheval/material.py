"""The test material: specs (plain dicts, built in worker processes) and build(), which writes a spec's
files at 44.1 kHz and 8 kHz and returns one case per file with its truth.

A case: table, group (a row of the table), name, rate, wav, truth (grid_t, grid_hz: the sounding pitch,
nan in silence) and what its table scores: notes [(on_s, off_s, midi)], span (start_s, end_s) of the
scored readings, target midi, vibrato (centre_hz, depth_c, rate_hz)."""
import os
import subprocess
import wave
import zlib

import numpy as np

from . import fluid, synth

RATES = (44100, 8000)
LEAD = 0.3  # silence before every note


def hz(midi):
    return 440.0 * 2 ** ((midi - 69) / 12)


def _seq(notes, step, lead=LEAD, glide=0.01):
    """Knots of a legato sequence: each note for step seconds, a glide of `glide` s centred on each
    change (no gap, no new onset)."""
    pts = [(0.0, None), (lead, None), (lead, hz(notes[0]))]
    for i in range(1, len(notes)):
        tc = lead + i * step
        pts += [(tc - glide / 2, hz(notes[i - 1])), (tc + glide / 2, hz(notes[i]))]
    end = lead + len(notes) * step
    pts += [(end, hz(notes[-1])), (end, None), (end + 0.3, None)]
    return pts, [(lead + i * step, lead + (i + 1) * step, m) for i, m in enumerate(notes)]


def specs(quick):
    """Every spec of a run; --quick keeps a subset of each table."""
    sustained = ["string", "voice"] if quick else ["string", "voice", "flute", "reed"]
    fonts = ["fluid"] if quick else list(fluid.FONTS)
    out = []
    glides = [(57, 64, 0.4), (64, 57, 0.4), (40, 45, 0.4), (69, 81, 0.4), (79, 72, 0.2)]
    for t in sustained:
        for a, b, d in glides[:2] if quick else glides:
            out.append(dict(kind="glide", timbre=t, a=a, b=b, dur=d))
        for m in (57, 74):
            out.append(dict(kind="bend", timbre=t, midi=m))
        for m in ((57, 69) if quick else (43, 57, 64, 69, 74)):
            out.append(dict(kind="vibrato", timbre=t, midi=m))
        out.append(dict(kind="legato", timbre=t, base=0))
        if not quick:
            out.append(dict(kind="legato", timbre=t, base=-24))
        for p in (["scale", "trill"] if quick else ["scale", "trill", "trill1"]):
            out.append(dict(kind="passage", source="legato", timbre=t, passage=p))
    out.append(dict(kind="passage", source="legato", timbre="string", passage="bass"))
    out.append(dict(kind="passage", source="legato", timbre="string", passage="bass_a"))
    for p in ["scale", "trill", "bass"] if quick else ["scale", "trill", "trill1", "bass", "bass_a"]:
        out.append(dict(kind="passage", source="plucked", passage=p))
    out.append(dict(kind="plucked_changes", base=0))
    out.append(dict(kind="plucked_changes", base=-24))
    # Programs whose samples hold their pitch within about 2 c (flutes and saxophones waver by 5 to
    # 15 c on their own, which would be scored as the tools' error).
    winds = [(56, "trumpet"), (57, "trombone")] if quick else [(56, "trumpet"), (71, "clarinet"), (57, "trombone"),
                                                             (22, "harmonica")]
    melodic = [(0, "piano"), (73, "flute")] if quick else [(0, "piano"), (24, "nylon guitar"), (73, "flute"),
                                                          (40, "violin"), (56, "trumpet"), (71, "clarinet")]
    basses = [(33, "finger bass")] if quick else [(32, "acoustic bass"), (33, "finger bass"), (0, "piano")]
    for font in fonts:
        for prog, name in winds:
            out.append(dict(kind="fbend", font=font, program=prog, instrument=name, midi=69))
            out.append(dict(kind="fvibrato", font=font, program=prog, instrument=name, midi=69))
            out.append(dict(kind="fsteps", font=font, program=prog, instrument=name, midi=67))
            for p in ("trill", "chromatic"):
                out.append(dict(kind="flegato", font=font, program=prog, instrument=name, midi=67, passage=p))
        for prog, name in melodic:
            for p in ("scale", "trill"):
                out.append(dict(kind="fpassage", font=font, program=prog, instrument=name, passage=p))
        for prog, name in basses:
            for p in ("bass", "bass_a"):
                out.append(dict(kind="fpassage", font=font, program=prog, instrument=name, passage=p))
    low = range(21, 29)
    for m in (low if not quick else (21, 23, 26, 28)):
        for v in ("grand", "upright", "bass guitar"):
            out.append(dict(kind="range_string", midi=m, variant=v))
    for m in range(29, 103, 5 if not quick else 15):
        out.append(dict(kind="range_string", midi=m, variant="mid"))
    for m in range(103, 109):
        for t in ("flute", "sine"):
            out.append(dict(kind="range_top", midi=m, timbre=t))
    for m in (84, 89, 96, 99, 102, 105, 108) if not quick else (84, 96, 108):
        out.append(dict(kind="onset_high", midi=m))
    for f, t in ((16.0, "sine"), (16.35, "string"), (6000.0, "sine"), (6000.0, "flute"), (5500.0, "sine")):
        out.append(dict(kind="outside", freq=f, timbre=t))
    for snr in (20, 10, 5, 0):
        for m in ((45, 69, 81) if quick else (45, 57, 69, 81, 88)):
            out.append(dict(kind="noise", midi=m, timbre="sine", snr=snr))
        out.append(dict(kind="noise", midi=28, timbre="sine", snr=snr))
        out.append(dict(kind="noise", midi=28, timbre="string", snr=snr))
    for level in (-40, -60):
        for m in (45, 69) if quick else (28, 45, 57, 69, 81):
            out.append(dict(kind="quiet", midi=m, level=level))
    for colour in ("white", "pink"):
        out.append(dict(kind="noise_alone", colour=colour))
    return out


PASSAGES = {
    "scale": [60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62, 60],
    "trill": [69, 71] * 12,
    "trill1": [64, 65] * 12,
    "bass": [28, 31, 33, 35, 36, 35, 33, 31, 40, 38, 36, 35, 33, 31, 28, 33],
    "bass_a": [33, 36, 38, 40, 45, 43, 40, 38, 33, 45, 33, 45, 36, 38, 40, 33],
}
STEP = 0.125
CHANGES = [57, 58, 56, 61, 54, 62, 50, 57]


def _case(spec, table, group, rate, wav, grid, **extra):
    c = dict(table=table, group=group, name=_name(spec), rate=rate, wav=wav, grid_t=grid[0], grid_hz=grid[1])
    c.update(extra)
    return c


def _name(spec):
    return "-".join(str(spec[k]) for k in sorted(spec) if k != "kind").replace(" ", "_") + "-" + spec["kind"]


def build(spec, tmp, index):
    """Writes the material's files into tmp and returns its cases."""
    fn = globals()["_build_" + spec["kind"]]
    return fn(spec, os.path.join(tmp, "%04d" % index))


def _sustained_cases(spec, stem, pts, table, group, **extra):
    duration = pts[-1][0]
    grid = synth.curve(pts, duration)
    cases = []
    for rate in RATES:
        wav = "%s-%d.wav" % (stem, rate)
        x = synth.sustained(grid[0], grid[1], rate, spec["timbre"], seed=zlib.crc32(stem.encode()) % 1000)
        synth.write_wav(wav, x, rate)
        cases.append(_case(spec, table, group, rate, wav, grid, **extra))
    return cases


def _build_glide(spec, stem):
    a, b, d = hz(spec["a"]), hz(spec["b"]), spec["dur"]
    t0 = LEAD + 0.5
    pts = [(0, None), (LEAD, None), (LEAD, a), (t0, a), (t0 + d, b), (t0 + d + 0.5, b), (t0 + d + 0.5, None),
           (t0 + d + 0.8, None)]
    return _sustained_cases(spec, stem, pts, "moving", "glide (synth)")


def _bend_knots(f, start, shape):
    """Bend knots: (duration, semitones at its end) steps from `start`."""
    pts, t = [(start, f)], start
    for dur, st in shape:
        t += dur
        pts.append((t, f * 2 ** (st / 12)))
    return pts


BEND_SHAPE = [(0.15, 2), (0.3, 2), (0.15, 0), (0.3, 0), (0.15, -2), (0.3, -2), (0.15, 0), (0.3, 0)]


def _build_bend(spec, stem):
    f = hz(spec["midi"])
    pts = [(0, None), (LEAD, None), (LEAD, f)] + _bend_knots(f, LEAD + 0.5, BEND_SHAPE)
    end = pts[-1][0]
    pts += [(end, None), (end + 0.3, None)]
    return _sustained_cases(spec, stem, pts, "moving", "bend ±2 (synth)")


def _vibrato_pts(f, start, end, depth=30.0, rate=5.5):
    t = np.arange(start, end, 0.002)
    return [(float(x), f * 2 ** (depth * np.sin(2 * np.pi * rate * (x - start)) / 1200)) for x in t]


def _build_vibrato(spec, stem):
    f = hz(spec["midi"]) * 2 ** (7 / 1200)  # a centre 7 c sharp of the note
    pts = [(0, None), (LEAD, None)] + _vibrato_pts(f, LEAD, LEAD + 3.0)
    pts += [(pts[-1][0], None), (pts[-1][0] + 0.3, None)]
    return _sustained_cases(spec, stem, pts, "vibrato", "vibrato (synth)", span=(LEAD + 0.5, LEAD + 2.9),
                            vibrato=(f, 30.0, 5.5))


def _build_legato(spec, stem):
    notes = [m + spec["base"] for m in CHANGES]
    pts, seq = _seq(notes, 0.6)
    group = "legato (synth%s)" % (", low" if spec["base"] else "")
    return _sustained_cases(spec, stem, pts, "changes", group, notes=seq)


def _build_passage(spec, stem):
    notes = PASSAGES[spec["passage"]]
    pts, seq = _seq(notes, STEP, glide=0.005)
    kind = "bass line" if spec["passage"].startswith("bass") else spec["passage"].rstrip("1")
    if spec["source"] == "legato":
        return _sustained_cases(spec, stem, pts, "passages", "%s, legato (synth)" % kind, notes=seq)
    return _plucked(spec, stem, notes, STEP, "passages", "%s, plucked (string model)" % kind)


def _plucked(spec, stem, notes, step, table, group):
    bass = notes[0] < 48
    b, weak = (2e-4, 0.3) if bass else (1.2e-4, 0.8)
    seq = [(LEAD + i * step, LEAD + (i + 1) * step, m) for i, m in enumerate(notes)]
    end = LEAD + len(notes) * step + 0.3
    grid_t = np.arange(0.0, end + synth.GRID_S / 2, synth.GRID_S)
    grid_hz = np.full(grid_t.shape, np.nan)
    for on, off, m in seq:
        grid_hz[(grid_t >= on) & (grid_t < off)] = hz(m)
    cases = []
    for rate in RATES:
        x = np.zeros(int(round(end * rate)))
        for i, (on, off, m) in enumerate(seq):
            last = i == len(seq) - 1
            y = synth.stiff_string(hz(m), (end - on), rate, b=b, weak_fundamental=weak, strike=0.2,
                                   decay_s=1.5, seed=i, damp_at=None if last else step)
            at = int(round(on * rate))
            x[at:at + len(y)] += y[:len(x) - at]
        wav = "%s-%d.wav" % (stem, rate)
        synth.write_wav(wav, x, rate)
        cases.append(_case(spec, table, group, rate, wav, (grid_t, grid_hz), notes=seq))
    return cases


def _build_plucked_changes(spec, stem):
    notes = [m + spec["base"] for m in CHANGES]
    group = "plucked (string model%s)" % (", low" if spec["base"] else "")
    return _plucked(spec, stem, notes, 0.6, "changes", group)


def _fluid_cases(spec, stem, mid, table, group, truth_fn, **extra):
    """Renders mid at 44.1 kHz, makes the 8 kHz copy with sox, and builds the truth from the render."""
    path = stem + ".mid"
    open(path, "wb").write(mid)
    wav = stem + "-44100.wav"
    fluid.render(spec["font"], path, wav)
    with wave.open(wav) as w:
        x = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(float)
    grid, more = truth_fn(x, 44100)
    extra.update(more)
    wav8 = stem + "-8000.wav"
    subprocess.run(["sox", wav, "-r", "8000", wav8], check=True, capture_output=True)
    return [_case(spec, table, group, rate, w, grid, **extra) for rate, w in ((44100, wav), (8000, wav8))]


def _fgroup(kind, spec):
    return "%s (%s)" % (kind, spec["font"])


def _build_fbend(spec, stem):
    m, start = spec["midi"], LEAD + 0.6
    knots, t = [(start, 0.0)], start
    for dur, st in BEND_SHAPE:
        t += dur
        knots.append((t, float(st)))
    end = knots[-1][0]
    bends = [(t, float(np.interp(t, [k[0] for k in knots], [k[1] for k in knots])))
             for t in np.arange(start, end + 1e-9, 0.002)]
    bends = [(t, fluid.bend_value(st)) for t, st in bends]
    mid = fluid.midi_file(spec["program"], [(LEAD, end, m, 100)], bends, end_s=end + 0.5)

    def truth(x, rate):
        f = fluid.calibrate(x, rate, LEAD + 0.15, hz(m))
        pts = [(0, None), (LEAD, None), (LEAD, f), (start, f)] + [(t, f * 2 ** (st / 12)) for t, st in bends]
        pts += [(end, None), (end + 0.5, None)]
        return synth.curve(pts, end + 0.5), dict(tuning_c=1200 * np.log2(f / hz(m)))
    return _fluid_cases(spec, stem, mid, "moving", _fgroup("bend ±2", spec), truth)


def _build_fvibrato(spec, stem):
    m, start, end = spec["midi"], LEAD + 0.6, LEAD + 3.0
    bends = [(t, fluid.bend_value(0.3 * np.sin(2 * np.pi * 5.5 * (t - start))))
             for t in np.arange(start, end, 0.002)]
    mid = fluid.midi_file(spec["program"], [(LEAD, end, m, 100)], bends, end_s=end + 0.5)

    def truth(x, rate):
        f = fluid.calibrate(x, rate, LEAD + 0.15, hz(m))
        pts = [(0, None), (LEAD, None), (LEAD, f)] + [(t, f * 2 ** (st / 12)) for t, st in bends]
        pts += [(end, None), (end + 0.5, None)]
        return synth.curve(pts, end + 0.5), dict(vibrato=(f, 30.0, 5.5), span=(start + 0.5, end - 0.1))
    return _fluid_cases(spec, stem, mid, "vibrato", _fgroup("vibrato", spec), truth)


def _build_fsteps(spec, stem):
    m, step = spec["midi"], 0.6
    steps = [0, 1, -1, 2, -2, 0, 2, 0]
    end = LEAD + len(steps) * step
    bends = [(LEAD + i * step, fluid.bend_value(s)) for i, s in enumerate(steps) if i]
    mid = fluid.midi_file(spec["program"], [(LEAD, end, m, 100)], bends, end_s=end + 0.5)

    def truth(x, rate):
        f = fluid.calibrate(x, rate, LEAD + 0.15, hz(m))
        notes = [(LEAD + i * step, LEAD + (i + 1) * step, m + s) for i, s in enumerate(steps)]
        pts = [(0, None), (LEAD, None)]
        for on, off, n in notes:
            pts += [(on, f * 2 ** ((n - m) / 12)), (off, f * 2 ** ((n - m) / 12))]
        pts += [(end, None), (end + 0.5, None)]
        return synth.curve(pts, end + 0.5), dict(notes=notes)
    return _fluid_cases(spec, stem, mid, "changes", _fgroup("legato bend steps", spec), truth)


BEND_PASSAGES = {"trill": [0, 2] * 12, "chromatic": [-2, -1, 0, 1, 2, 1, 0, -1, -2, -1, 0, 1, 2, 1, 0]}


def _build_flegato(spec, stem):
    """A 125 ms passage played legato on one held note by bend steps (no new onset), after 0.6 s
    unbent (where the sample's own pitch is measured; that lead is not scored)."""
    m, steps = spec["midi"], BEND_PASSAGES[spec["passage"]]
    start = LEAD + 0.6
    end = start + len(steps) * STEP
    bends = [(start + i * STEP, fluid.bend_value(s)) for i, s in enumerate(steps)]
    mid = fluid.midi_file(spec["program"], [(LEAD, end, m, 100)], bends, end_s=end + 0.5)

    def truth(x, rate):
        f = fluid.calibrate(x, rate, LEAD + 0.15, hz(m))
        notes = [(start + i * STEP, start + (i + 1) * STEP, m + s) for i, s in enumerate(steps)]
        pts = [(0, None), (LEAD, None), (LEAD, f), (start, f)]
        for on, off, n in notes:
            pts += [(on, f * 2 ** ((n - m) / 12)), (off, f * 2 ** ((n - m) / 12))]
        pts += [(end, None), (end + 0.5, None)]
        return synth.curve(pts, end + 0.5), dict(notes=notes)
    group = "%s, legato bend steps (%s)" % (spec["passage"], spec["font"])
    return _fluid_cases(spec, stem, mid, "passages", group, truth)


def _build_fpassage(spec, stem):
    notes = PASSAGES[spec["passage"]]
    seq = [(LEAD + i * STEP, LEAD + (i + 1) * STEP, n) for i, n in enumerate(notes)]
    end = seq[-1][1]
    mid = fluid.midi_file(spec["program"], [(a, b, n, 100) for a, b, n in seq], end_s=end + 0.6)
    kind = "bass line" if spec["passage"].startswith("bass") else spec["passage"]

    def truth(x, rate):
        pts = [(0, None)]
        for a, b, n in seq:
            pts += [(a, None), (a, hz(n)), (b, hz(n)), (b, None)]
        pts += [(end + 0.6, None)]
        return synth.curve(pts, end + 0.6), dict(notes=seq)
    return _fluid_cases(spec, stem, mid, "passages", "%s (%s)" % (kind, spec["font"]), truth)


STRING_VARIANTS = {  # B, weak fundamental, striking point, decay of partial 1
    "grand": (4e-4, 0.05, 1 / 8.5, 6.0),
    "upright": (1.5e-4, 0.1, 1 / 7.5, 4.0),
    "bass guitar": (6e-5, 0.4, 0.2, 3.0),
}


def _single(spec, stem, table, group, target, make, dur=1.5, snr=None, peak=None):
    """One note from LEAD to LEAD + dur, scored from LEAD + 0.15 s to its end (0.3 s in noise); its
    peak at -3 dBFS (-1 with noise) unless given."""
    cases = []
    end = LEAD + dur + 0.3
    f_true = make(None, None)
    grid = synth.curve([(0, None), (LEAD, None), (LEAD, f_true), (LEAD + dur, f_true), (LEAD + dur, None),
                        (end, None)], end)
    for rate in RATES:
        if f_true * 1.0 >= 0.45 * rate and table != "outside":
            continue
        n = int(round(end * rate))
        x = np.zeros(n)
        y = make(rate, dur)
        at = int(LEAD * rate)
        x[at:at + len(y)] = y[:n - at]
        level = -3.0 if peak is None else peak
        if snr is not None:
            p = np.mean(y ** 2)
            x = x + synth.white_noise(n, rate, p / 10 ** (snr / 10), seed=int(f_true * 10) + snr)
            level = -1.0 if peak is None else peak
        wav = "%s-%d.wav" % (stem, rate)
        synth.write_wav(wav, x, rate, level)
        cases.append(_case(spec, table, group, rate, wav, grid, target=target,
                           span=(LEAD + (0.3 if snr is not None else 0.15), LEAD + dur)))
    return cases


def _build_range_string(spec, stem):
    m, v = spec["midi"], spec["variant"]
    if v == "mid":
        b, weak, strike, decay = piano_b(m), 1.0, 1 / 8.5, 3.0
        group = "F1–F#7 (string model, every 5th note)"
    else:
        b, weak, strike, decay = STRING_VARIANTS[v]
        group = "A0–E1 (string model: %s)" % v

    def make(rate, dur):
        if rate is None:
            return hz(m)
        return synth.stiff_string(hz(m), dur, rate, b=b, weak_fundamental=weak, strike=strike, decay_s=decay,
                                  seed=m)
    return _single(spec, stem, "range", group, m, make)


def _tone(f, timbre, rate, dur):
    grid = synth.curve([(0, f), (dur, f)], dur)
    return synth.sustained(grid[0], grid[1], rate, timbre, seed=int(f))


def _build_range_top(spec, stem):
    m, t = spec["midi"], spec["timbre"]
    return _single(spec, stem, "range", "G7–C8 (%s)" % t, m,
                   lambda rate, dur: hz(m) if rate is None else _tone(hz(m), t, rate, dur))


def piano_b(m):
    """A piano's inharmonicity: wound strings up to C3, then rising a hundredfold to C8."""
    return 1.5e-4 * 10 ** (2 * max(m - 48, 0) / 60)


def _build_onset_high(spec, stem):
    """A struck high string; the truth is its first partial, f0 sqrt(1 + B)."""
    m = spec["midi"]
    b, decay = piano_b(m), 3.0 * 2 ** (-(m - 60) / 24)
    f1 = hz(m) * np.sqrt(1 + b)

    def make(rate, dur):
        if rate is None:
            return f1
        return synth.stiff_string(hz(m), dur, rate, b=b, weak_fundamental=1.0, strike=1 / 8.5, decay_s=decay, seed=m)
    cases = _single(spec, stem, "onsets", "C6–C8 (piano string model)", m, make, dur=1.0)
    for c in cases:
        c["span"] = (LEAD, LEAD + 0.6)
    return cases


def _build_outside(spec, stem):
    f, t = spec["freq"], spec["timbre"]
    target = int(round(69 + 12 * np.log2(f / 440)))

    def make(rate, dur):
        if rate is None:
            return f
        if t == "string":
            return synth.stiff_string(f, dur, rate, b=1e-4, weak_fundamental=0.1, strike=1 / 8.5, decay_s=6.0)
        return _tone(f, t, rate, dur)
    label = "%g Hz (%s)" % (f, t)
    cases = [c for c in _single(spec, stem, "outside", label, target, make) if f < 0.45 * c["rate"]]
    return cases


def _build_quiet(spec, stem):
    """A sine at a low peak level with its own 16-bit rounding as the only noise, and a quiet floor
    (white noise 60 dB under the sine's peak) so that the input is not digital silence."""
    m, level = spec["midi"], spec["level"]

    def make(rate, dur):
        if rate is None:
            return hz(m)
        return _tone(hz(m), "sine", rate, dur)
    return _single(spec, stem, "noise", "sines E1–A5 at %d dBFS" % level, m, make, snr=57, peak=level)


def _build_noise_alone(spec, stem):
    """Loud noise and no note: every reading with a pitch is wrong."""
    colour = spec["colour"]

    def make(rate, dur):
        if rate is None:
            return 440.0  # only places the scored span; the file holds no tone
        x = synth.white_noise(int(dur * rate), rate, 1.0, seed=7)
        if colour == "pink":  # 1/f power: the white spectrum scaled by 1/sqrt(f)
            spec_ = np.fft.rfft(x)
            f = np.fft.rfftfreq(len(x), 1 / rate)
            spec_[1:] /= np.sqrt(f[1:])
            spec_[0] = 0
            x = np.fft.irfft(spec_, len(x))
        return x
    cases = _single(spec, stem, "outside", "%s noise alone at -10 dBFS peak" % colour, -100, make, peak=-10.0)
    for c in cases:
        c["grid_hz"] = np.full_like(c["grid_hz"], np.nan)
    return cases


def _build_noise(spec, stem):
    m, t, snr = spec["midi"], spec["timbre"], spec["snr"]
    group = "%s %s dB" % ("E1 " + t if m == 28 else "sines A2–E6", snr)

    def make(rate, dur):
        if rate is None:
            return hz(m)
        if t == "string":
            return synth.stiff_string(hz(m), dur, rate, b=1.5e-4, weak_fundamental=0.3, strike=0.2, decay_s=4.0)
        return _tone(hz(m), t, rate, dur)
    return _single(spec, stem, "noise", group, m, make, snr=snr)
