#!/usr/bin/env python3
"""Rendered instrument notes through `vellora-analyse --precise`: note and octave, cents and the error
bar's coverage on notes from two soundfonts, detuned exactly (sox speed) and with pink noise.

Each note is rendered once in tune and clean; the median of its steady readings is its own pitch (a
soundfont's samples are not tuned exactly to equal temperament, and some glide or drift). A detuned clean
copy must read that pitch times the detuning; the same copy with noise must read what the clean copy
reads at the same moment, within its error bar. The steady part runs from 0.3 s after the onset to the note's release, and only
while the clean note's own level is above the noise mixed into the copy.

Usage: corpus_test.py VELLORA_ANALYSE"""
import concurrent.futures
import csv
import io
import math
import os
import random
import statistics
import struct
import subprocess
import sys
import tempfile

ANALYSE = sys.argv[1]
FONTS = {"fluid": "/usr/share/sounds/sf2/FluidR3_GM.sf2", "timgm": "/usr/share/sounds/sf2/TimGM6mb.sf2"}
NOTE_S, LEAD_S, STEADY_FROM = 1.5, 0.5, 0.3
# (name, GM program, MIDI notes): E1 to C7 over bass, guitars, piano, bowed strings, winds and a voice.
NOTES = [
    ("bass", 33, [28, 40]), ("guitar", 24, [40, 57]), ("distortion", 30, [45]), ("piano", 0, [33, 60, 84, 96]),
    ("violin", 40, [67]), ("cello", 42, [36]), ("flute", 73, [79]), ("trumpet", 56, [62]), ("choir", 52, [55]),
]
# Two notes at once, struck or started together at the same strength, per family (name, GM program, notes):
# fifths and a third on piano, power chords on guitars, a fifth on bass, bowed strings and winds. The
# distorted guitar plays its octave: distortion turns a fifth's two notes into the full harmonic series of
# the root an octave below the lower one (their sum and difference tones), which is then the pitch heard.
CHORDS = [
    ("piano", 0, [60, 67]), ("piano", 0, [60, 64]), ("piano", 0, [48, 55]),
    ("guitar", 24, [40, 47]), ("guitar", 27, [40, 47]), ("guitar", 27, [45, 52]), ("distortion", 30, [40, 52]),
    ("bass", 33, [36, 43]), ("bass", 33, [28, 35]),
    ("cello", 42, [48, 55]), ("violin", 40, [67, 74]), ("strings", 48, [55, 62]),
    ("flute", 73, [72, 79]), ("trumpet", 56, [60, 67]), ("clarinet", 71, [55, 62]),
]
# (detune in cents, SNR in dB of pink noise): one of these per note, in turn.
COPIES = [(+17.0, 20.0), (-23.0, 10.0), (+41.0, 20.0), (-8.0, 10.0), (+3.5, 30.0)]


def midi_file(program, notes, seconds):
    def vlq(n):
        out = [n & 0x7F]
        while n > 0x7F:
            n >>= 7
            out.insert(0, (n & 0x7F) | 0x80)
        return bytes(out)
    ev = b"\x00\xC0" + bytes([program])
    for n in notes:
        ev += b"\x00\x90" + bytes([n, 100])
    ev += vlq(int(seconds * 960))
    for i, n in enumerate(notes):
        ev += (b"" if i == 0 else b"\x00") + b"\x80" + bytes([n, 0])
    ev += vlq(480) + b"\xFF\x2F\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(ev)) + ev


def run(*args):
    subprocess.run(args, check=True, capture_output=True)


def read_wav(path):
    data = open(path, "rb").read()
    at = data.index(b"data") + 8
    return list(struct.unpack("<%dh" % ((len(data) - at) // 2), data[at:at + (len(data) - at) // 2 * 2]))


def write_wav(path, samples):
    body = struct.pack("<%dh" % len(samples), *samples)
    head = b"RIFF" + struct.pack("<I", 36 + len(body)) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, 8000, 16000, 2, 16)
    open(path, "wb").write(head + b"data" + struct.pack("<I", len(body)) + body)


def pink(n, seed):
    rnd = random.Random(seed)
    b = [0.0] * 7
    out = []
    for _ in range(n):
        w = rnd.gauss(0.0, 1.0)
        b[0] = 0.99886 * b[0] + w * 0.0555179
        b[1] = 0.99332 * b[1] + w * 0.0750759
        b[2] = 0.96900 * b[2] + w * 0.1538520
        b[3] = 0.86650 * b[3] + w * 0.3104856
        b[4] = 0.55000 * b[4] + w * 0.5329522
        b[5] = -0.7616 * b[5] - w * 0.0168980
        out.append(sum(b[:6]) + b[6] + w * 0.5362)
        b[6] = w * 0.115926
    return out


def render(tmp, tag, font, program, notes, ratio):
    """The notes at 8000/s, 16 bits, after LEAD_S of silence, pitched by `ratio` (sox speed)."""
    mid, raw, out = (os.path.join(tmp, tag + ext) for ext in (".mid", ".raw.wav", ".wav"))
    open(mid, "wb").write(midi_file(program, notes, NOTE_S))
    # At half gain: at full gain two notes (and the loudest single ones) clip in the synthesiser's 16-bit
    # output, and clipping adds the notes' difference tones, which a tuner rightly hears.
    run("fluidsynth", "-ni", "-q", "-g", "0.5", "-r", "32000", "-F", raw, FONTS[font], mid)
    if max(max(read_wav(raw)), -min(read_wav(raw))) >= 32767:
        raise RuntimeError("%s clips as rendered" % tag)
    run("sox", raw, "-r", "8000", "-c", "1", "-b", "16", out, "speed", "%.9f" % ratio, "rate", "-v", "8000",
        "trim", "0", str(NOTE_S / ratio + 0.3), "norm", "-6", "pad", str(LEAD_S), "0")
    return out


def readings(wav):
    out = subprocess.run([ANALYSE, "--precise", wav], capture_output=True, text=True, check=True).stdout
    return list(csv.DictReader(io.StringIO(out)))


def level(samples, t, span=0.05):
    """Mean square of the `span` seconds of audio ending at t."""
    end = min(len(samples), int(t * 8000))
    part = samples[max(0, end - int(span * 8000)):end]
    return sum(v * v for v in part) / max(1, len(part))


def sounding_floor(samples):
    """A note has ended for the estimator 40 dB below its loudest 50 ms: readings past that are not asked for."""
    return 1e-4 * max(level(samples, i / 100.0) for i in range(5, len(samples) // 80))


def check_note(tmp, font, name, program, note, copy):
    cents, snr = copy
    tag = "%s_%s_%d" % (font, name, note)
    clean = render(tmp, tag + "_ref", font, program, [note], 1.0)
    ref = read_wav(clean)
    floor = sounding_floor(ref)
    ref_rows = [r for r in readings(clean)
                if LEAD_S + STEADY_FROM <= float(r["time_s"]) <= LEAD_S + NOTE_S and level(ref, float(r["time_s"])) > floor]
    pitched = [float(r["frequency_hz"]) for r in ref_rows if r["midi"] == str(note)]
    if len(pitched) < 0.5 * len(ref_rows):
        return {"tag": tag, "error": "the clean note reads %d of %d times as MIDI %d" % (len(pitched), len(ref_rows), note)}
    own = statistics.median(pitched)
    ratio = 2.0 ** (cents / 1200.0)
    tone_wav = render(tmp, tag + "_tone", font, program, [note], ratio)
    tone = read_wav(tone_wav)
    # The error bar is about the noise: its truth is the reading of the same audio without the noise.
    clean_rows = [r for r in readings(tone_wav) if r["midi"] == str(note)]
    clean_at = {r["time_s"]: float(r["frequency_hz"]) for r in clean_rows}
    # The detuning is tracked: the clean copy's median against the in-tune note's, over the same span.
    detuned = [float(r["frequency_hz"]) for r in clean_rows
               if LEAD_S + STEADY_FROM <= float(r["time_s"]) <= LEAD_S + NOTE_S and level(ref, float(r["time_s"])) > floor]
    detune_error = 1200.0 * math.log2(statistics.median(detuned) / own) - cents if detuned else float("nan")
    noise = pink(len(tone), note * 7 + program)
    end = int((LEAD_S + NOTE_S / ratio) * 8000)
    power = sum(v * v for v in tone[int(LEAD_S * 8000):end]) / max(1, end - int(LEAD_S * 8000))
    scale = math.sqrt(power / (sum(v * v for v in noise) / len(noise)) / 10 ** (snr / 10))
    noise_level = power / 10 ** (snr / 10)
    mixed = [max(-32768, min(32767, round(a + b * scale))) for a, b in zip(tone, noise)]
    wav = os.path.join(tmp, tag + "_mixed.wav")
    write_wav(wav, mixed)
    result = {"tag": tag, "detune_error": detune_error, "steady": 0, "right": 0, "octave": 0, "wrong": 0, "none": 0, "compared": 0, "covered": 0, "errors": []}
    for r in readings(wav):
        t = float(r["time_s"])
        if not (LEAD_S + STEADY_FROM <= t <= LEAD_S + NOTE_S / ratio) or level(tone, t) <= max(noise_level, floor):
            continue
        result["steady"] += 1
        if not r["midi"]:
            result["none"] += 1
            continue
        midi = int(r["midi"])
        if midi != note:
            result["octave" if (midi - note) % 12 == 0 else "wrong"] += 1
            continue
        result["right"] += 1
        if r["time_s"] in clean_at:
            result["compared"] += 1
            err = 1200.0 * math.log2(float(r["frequency_hz"]) / clean_at[r["time_s"]])
            result["errors"].append(err)
            result["covered"] += abs(err) <= 2.0 * float(r["cents_sigma"])
    return result


def check_chord(tmp, font, name, program, notes):
    """Two notes started together at the same strength: one of them or no pitch from the onset on, never
    a note neither of them is (a fifth shares a root an octave below and a partial an octave above the
    upper note, which the attack's short frame can take for a note of its own)."""
    names = "+".join(note_name(n) for n in notes)
    wav = render(tmp, "%s_chord_%d_%s" % (font, program, "_".join(map(str, notes))), font, program, notes, 1.0)
    made_up = [r for r in readings(wav) if r["midi"] and int(r["midi"]) not in notes]
    return {"tag": "%s %s %d %s" % (font, name, program, names), "error": "%d readings name %s, the first at %s s" % (
        len(made_up), made_up[0]["note"], made_up[0]["time_s"])} if made_up else None


def note_name(midi):
    return ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"][midi % 12] + str(midi // 12 - 1)


def main():
    missing = [p for p in [ANALYSE] + list(FONTS.values()) if not os.path.exists(p)]
    if missing:
        print("FAIL missing: %s (scripts/bootstrap installs the soundfonts)" % ", ".join(missing))
        return 1
    failures = []
    totals = {"steady": 0, "right": 0, "octave": 0, "wrong": 0, "none": 0, "compared": 0, "covered": 0}
    with tempfile.TemporaryDirectory() as tmp, concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        jobs = []
        i = 0
        for font in FONTS:
            for name, program, chord in CHORDS:
                jobs.append(pool.submit(check_chord, tmp, font, name, program, chord))
            for name, program, notes in NOTES:
                for note in notes:
                    jobs.append(pool.submit(check_note, tmp, font, name, program, note, COPIES[i % len(COPIES)]))
                    i += 1
        for job in jobs:
            r = job.result()
            if r is None:
                continue
            if "error" in r:
                failures.append("%s: %s" % (r["tag"], r["error"]))
                continue
            for key in totals:
                totals[key] += r[key]
            errs = sorted(abs(e) for e in r["errors"])
            median = errs[len(errs) // 2] if errs else float("nan")
            print("%-24s steady %3d right %3d octave %2d wrong %2d none %3d detune error %+.2f c, noise error median %.2f c, "
                  "covered %d of %d" % (r["tag"], r["steady"], r["right"], r["octave"], r["wrong"], r["none"],
                                        r["detune_error"], median, r["covered"], r["compared"]))
            # A note must be read right in most of its steady part, never mostly in another octave, and
            # track the detuning to within a few cents.
            if r["steady"] and r["right"] < 0.85 * r["steady"]:
                failures.append("%s: right in %d of %d steady readings" % (r["tag"], r["right"], r["steady"]))
            if r["octave"] > 0.05 * max(1, r["steady"]):
                failures.append("%s: %d readings in another octave" % (r["tag"], r["octave"]))
            if not abs(r["detune_error"]) <= 2.0:
                failures.append("%s: the detuning is read %.2f cents off" % (r["tag"], r["detune_error"]))
            if errs and median > 3.0:
                failures.append("%s: the noise moves the readings by %.2f cents (median)" % (r["tag"], median))
    n = max(1, totals["steady"])
    print("all: %d steady readings, right %.1f %%, octave %.1f %%, no pitch %.1f %%, +-2 sigma holds the noiseless reading in %.1f %%" % (
        totals["steady"], 100 * totals["right"] / n, 100 * totals["octave"] / n, 100 * totals["none"] / n,
        100 * totals["covered"] / max(1, totals["compared"])))
    if totals["right"] < 0.97 * n:
        failures.append("right note and octave in %.1f %% of steady readings" % (100 * totals["right"] / n))
    if totals["octave"] > 0.01 * n:
        failures.append("octave errors in %.1f %% of steady readings" % (100 * totals["octave"] / n))
    if totals["covered"] < 0.95 * totals["compared"]:
        failures.append("+-2 sigma holds the noiseless reading in only %.1f %%" % (100 * totals["covered"] / max(1, totals["compared"])))
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
