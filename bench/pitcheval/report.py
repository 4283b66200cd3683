"""Markdown tables: one row per group of cases and rate, one column per tool side by side."""
from collections import defaultdict

import numpy as np

from . import metrics

TOOLS = ("vellora", "yin", "praat", "swipe", "oracle")
HEAD = {"vellora": "Vellora precise", "yin": "aubio yin", "praat": "Praat ac", "swipe": "SPTK SWIPE′",
        "oracle": "truth 10 ms late"}


def table(title, note, header, rows):
    lines = ["", "### " + title, ""]
    if note:
        lines += [note, ""]
    lines.append("| " + " | ".join(header) + " |")
    lines.append("|" + "---|" * len(header))
    lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return "\n".join(lines)


def _groups(cases, name):
    g = defaultdict(list)
    for i, c in enumerate(cases):
        if c["table"] == name:
            g[(c["group"], c["rate"])].append(i)
    return sorted(g.items(), key=lambda kv: (kv[0][0], -kv[0][1]))


def _rate(r):
    return "44.1k" if r == 44100 else "8k"


def _tools(readings):
    return [t for t in TOOLS if any(t in rd for rd in readings.values())]


def moving(cases, readings, delays, title, note):
    tools = _tools(readings)
    rows = []
    for (group, rate), idx in _groups(cases, "moving"):
        rows.append([group, _rate(rate)] + [moving_cell(cases, readings, idx, tool, delays) for tool in tools])
    return table(title, note, ["material", "rate"] + [HEAD[t] for t in tools], rows)


def moving_cell(cases, readings, idx, tool, delays):
    per_delay = [[] for _ in delays]
    for i in idx:
        if tool in readings[i]:
            for k, e in enumerate(metrics.moving_errors(cases[i], readings[i][tool], delays)):
                per_delay[k].append(e)
    pooled = [np.concatenate(p) if p else np.array([]) for p in per_delay]
    if not pooled[0].size:
        return "–"
    med = [np.median(p) for p in pooled]
    k = int(np.argmin(med))
    within = 100 * np.mean(pooled[k] <= metrics.TOLERANCE_C)
    return "%s c / %.0f %% (%+.0f ms)" % (_c(med[k]), within, 1000 * delays[k])


def _c(v):
    return "∞" if not np.isfinite(v) else ("%.1f" % v if v < 100 else "%.0f" % v)


def vibrato(cases, readings):
    tools = _tools(readings)
    rows = []
    for (group, rate), idx in _groups(cases, "vibrato"):
        rows.append([group, _rate(rate)] + [vibrato_cell(cases, readings, idx, tool) for tool in tools] +
                    [mean_cell(cases, readings, idx)])
    head = ["material", "rate"] + [HEAD[t] for t in tools] + ["Vellora mean_hz − centre at the end"]
    return table("Vibrato 5.5 Hz ±30 c (centre 7 c sharp)",
                 "Depth of the readings / the true depth: median (range over the notes); centre: the worst "
                 "error of the fitted centre. Readings from 0.5 s after the onset (soundfonts: after the "
                 "vibrato's first 0.5 s); readings more than 150 c off are left out of the fit. Some "
                 "soundfont samples waver by themselves (with every tool TimGM6mb's trumpet reads 0.1 to 0.15 "
                 "less depth than the others, its clarinet 0.1 more): the synthesis rows are exact.",
                 head, rows)


def vibrato_cell(cases, readings, idx, tool):
    res = [metrics.vibrato(cases[i], readings[i][tool]) for i in idx if tool in readings[i]]
    d = np.array([x["depth"] for x in res])
    c = np.array([x["centre"] for x in res])
    if not np.isfinite(d).any():
        return "no reading"
    return "%.2f (%.2f–%.2f); centre %.1f c" % (np.nanmedian(d), np.nanmin(d), np.nanmax(d), np.nanmax(np.abs(c)))


def mean_cell(cases, readings, idx):
    if "vellora" not in readings[idx[0]]:
        return "–"
    if readings[idx[0]]["vellora"].mean_hz is None:
        return "no column"
    m = np.array([metrics.vibrato(cases[i], readings[i]["vellora"])["mean_end"] for i in idx])
    if not np.isfinite(m).any():
        return "empty"
    return "%.2f c (worst %.2f c)" % (np.nanmedian(np.abs(m)), np.nanmax(np.abs(m)))


def changes(cases, readings):
    tools = _tools(readings)
    rows = []
    for (group, rate), idx in _groups(cases, "changes"):
        rows.append([group, _rate(rate)] + [changes_cell(cases, readings, idx, tool) for tool in tools])
    return table("Note changes: shown within 25 c and staying",
                 "Median / worst time from the change to the first reading from which every reading up to "
                 "the new note's end is within 25 c of it (each tool's own time stamps), the share of changes "
                 "shown within 40 ms, and changes never settled. Notes of 0.6 s; intervals of 1 to 12 "
                 "semitones.", ["material", "rate"] + [HEAD[t] for t in tools], rows)


def changes_cell(cases, readings, idx, tool):
    lat = np.array([x for i in idx if tool in readings[i] for x in metrics.changes(cases[i], readings[i][tool])])
    if not lat.size:
        return "–"
    never = int(np.sum(~np.isfinite(lat)))
    worst = np.max(lat[np.isfinite(lat)]) if never < len(lat) else np.inf
    return "%s / %s ms; %.0f %% ≤ 40 ms%s" % (_ms(np.median(lat)), _ms(worst), 100 * np.mean(lat <= 0.040),
                                              "; %d never" % never if never else "")


def _ms(v):
    return "∞" if not np.isfinite(v) else "%.0f" % (1000 * v)


def passages(cases, readings):
    tools = _tools(readings)
    rows = []
    for (group, rate), idx in _groups(cases, "passages"):
        rows.append([group, _rate(rate)] + [passage_cell(cases, readings, idx, tool) for tool in tools])
    return table("Passages of 125 ms notes",
                 "Notes shown / notes; the mean share of each note's readings on the sounding note after its "
                 "first 40 ms (the share of notes at 80 % or more); runs of readings showing a note not "
                 "played (not sounding then or within 0.2 s before). Best delay ≤ 25 ms per tool and row.",
                 ["material", "rate"] + [HEAD[t] for t in tools], rows)


_PASSAGES = {}


def _passage(case, r):
    key = (id(case), id(r))
    if key not in _PASSAGES:
        _PASSAGES[key] = metrics.passage(case, r, metrics.DELAYS)
    return _PASSAGES[key]


def passage_cell(cases, readings, idx, tool):
    """Per case its own best delay would flatter a tool: one delay for the whole row."""
    per = [_passage(cases[i], readings[i][tool]) for i in idx if tool in readings[i]]
    if not per:
        return "–"
    best = None
    for k in range(len(metrics.DELAYS)):  # the best share; of equal ones, the fewest notes not played
        shares = np.concatenate([p[k][2] for p in per])
        key = (round(float(np.mean(shares)), 6), -sum(p[k][3] for p in per))
        if best is None or key > best[0]:
            best = (key, k, shares)
    _, k, shares = best
    shown = sum(p[k][0] for p in per)
    n = sum(p[k][1] for p in per)
    wrong = sum(p[k][3] for p in per)
    return "%d/%d; %.0f %% (%.0f %% ≥ 80); %d not played" % (shown, n, 100 * np.mean(shares),
                                                           100 * np.mean(shares >= 0.8), wrong)


def counts(cases, readings, name, title, note, kind):
    tools = _tools(readings)
    rows = []
    for (group, rate), idx in _groups(cases, name):
        rows.append([group, _rate(rate)] + [counts_cell(cases, readings, idx, tool, kind) for tool in tools])
    return table(title, note, ["material", "rate"] + [HEAD[t] for t in tools], rows)


def counts_cell(cases, readings, idx, tool, kind):
    tot = defaultdict(int)
    for i in idx:
        if tool in readings[i]:
            for k, v in metrics.note_counts(cases[i], readings[i][tool]).items():
                tot[k] += v
    n = max(tot["n"], 1)
    if kind == "outside":
        return "%.1f %% wrong (%.0f %% none)" % (100 * (tot["octave"] + tot["other"]) / n, 100 * tot["none"] / n)
    cell = "%.1f %% (oct %.1f, none %.1f)" % (100 * tot["right"] / n, 100 * tot["octave"] / n, 100 * tot["none"] / n)
    if kind == "noise":
        cell += "; noise alone %.0f %%" % (100 * tot["lead_pitch"] / max(tot["lead_n"], 1))
    return cell


# The round's targets, each pooled over its material, per rate: (label, table, group filter, cell kind).
TARGETS = [
    ("glide A3→E4 in 0.4 s: median error / within 25 c (≤ 5 c, ≥ 98 %)", "moving",
     lambda c: c["name"].startswith("57-64-0.4-"), "moving"),
    ("glides (5 glides, 4 timbres) (≤ 5 c, ≥ 98 %)", "moving", lambda c: c["group"].startswith("glide"), "moving"),
    ("bends ±2, synthesis and soundfonts (≤ 5 c, ≥ 98 %)", "moving", lambda c: c["group"].startswith("bend"),
     "moving"),
    ("vibrato, synthesis: depth ratio (0.9–1.1)", "vibrato", lambda c: "synth" in c["group"], "vibrato"),
    ("vibrato, soundfont bends: depth ratio (0.9–1.1)", "vibrato", lambda c: "synth" not in c["group"], "vibrato"),
    ("vibrato: mean_hz − centre at the end (within 1 c)", "vibrato", lambda c: True, "mean"),
    ("legato change shown (≤ 40 ms)", "changes", lambda c: c["group"].startswith("legato"), "changes"),
    ("plucked change shown (≤ 40 ms)", "changes", lambda c: c["group"].startswith("plucked"), "changes"),
    ("125 ms passages, legato synthesis (all shown, ≥ 80 %, 0 not played)", "passages",
     lambda c: "legato" in c["group"], "passage"),
    ("125 ms passages, plucked string model", "passages", lambda c: "plucked" in c["group"], "passage"),
    ("125 ms passages, soundfont instruments", "passages",
     lambda c: c["group"].endswith(("(fluid)", "(timgm)")) and "bend steps" not in c["group"], "passage"),
    ("125 ms passages, legato on a held soundfont note (bend steps)", "passages",
     lambda c: "bend steps" in c["group"], "passage"),
    ("A0–E1 strings (≥ 95 %)", "range", lambda c: c["group"].startswith("A0"), "range"),
    ("G7–C8 flutes and sines (≥ 95 %)", "range", lambda c: c["group"].startswith("G7"), "range"),
    ("high notes: within 2 c of the first partial 100 ms after the onset", "onsets", lambda c: True, "onset"),
    ("out of range 16 Hz–6 kHz (never a wrong note)", "outside", lambda c: "noise" not in c["group"], "outside"),
    ("sines at 0 dB whole-band SNR (≥ 95 %)", "noise", lambda c: c["group"] == "sines A2–E6 0 dB", "noise"),
    ("E1 at 10 dB, sine and string (≥ 95 %)", "noise",
     lambda c: c["group"].startswith("E1") and " 10 dB" in c["group"], "noise"),
    ("quiet sines at −40 and −60 dBFS (read)", "noise", lambda c: "dBFS" in c["group"], "noise"),
    ("loud white and pink noise alone (reads nothing)", "outside", lambda c: "noise alone" in c["group"],
     "outside"),
]


def targets(cases, readings):
    tools = _tools(readings)
    rows = []
    for label, name, keep, kind in TARGETS:
        for rate in (44100, 8000):
            idx = [i for i, c in enumerate(cases) if c["table"] == name and c["rate"] == rate and keep(c)]
            if not idx:
                continue
            if kind == "mean":
                cells = [mean_cell(cases, readings, idx) if t == "vellora" else "–" for t in tools]
            elif kind == "moving":
                cells = [moving_cell(cases, readings, idx, t, metrics.DELAYS) for t in tools]
            elif kind == "vibrato":
                cells = [vibrato_cell(cases, readings, idx, t) for t in tools]
            elif kind == "changes":
                cells = [changes_cell(cases, readings, idx, t) for t in tools]
            elif kind == "passage":
                cells = [passage_cell(cases, readings, idx, t) for t in tools]
            elif kind == "onset":
                cells = [onset_cell(cases, readings, idx, t) for t in tools]
            else:
                cells = [counts_cell(cases, readings, idx, t, kind) for t in tools]
            rows.append([label, _rate(rate)] + cells)
    return table("The round's targets, pooled", "Each target's material pooled (the tables below break it "
                 "down); the target in brackets.", ["target", "rate"] + [HEAD[t] for t in tools], rows)


def _case_figure(case, r):
    kind = case["table"]
    if kind == "moving":
        per = metrics.moving_errors(case, r, metrics.DELAYS)
        med = [np.median(e) if e.size else np.inf for e in per]
        k = int(np.argmin(med))
        return "%s c / %.0f %%" % (_c(med[k]), 100 * np.mean(per[k] <= metrics.TOLERANCE_C))
    if kind == "vibrato":
        v = metrics.vibrato(case, r)
        return "depth %.2f, centre %+.1f c" % (v["depth"], v["centre"])
    if kind == "changes":
        lat = np.array(metrics.changes(case, r))
        return " ".join(_ms(x) for x in lat) + " ms"
    if kind == "onsets":
        o = metrics.onset(case, r)
        return "%s c at 100 ms; %.0f %% ≤ 2 c" % (_c(o["first"]), 100 * np.mean(o["within"]))
    if kind == "passages":
        best = max(_passage(case, r), key=lambda p: (round(float(np.mean(p[2])), 6), -p[3]))
        return "%d/%d; %.0f %%; %d" % (best[0], best[1], 100 * np.mean(best[2]), best[3])
    n = metrics.note_counts(case, r)
    if kind == "outside":
        return "%.0f %% wrong" % (100 * (n["octave"] + n["other"]) / max(n["n"], 1))
    return "%.0f %% (oct %.0f, none %.0f)" % tuple(100 * n[k] / max(n["n"], 1) for k in ("right", "octave", "none"))


def per_case(cases, readings):
    """One row per file, for finding the cases behind a table's figure."""
    tools = _tools(readings)
    rows = [[c["table"], c["name"], _rate(c["rate"])] +
            [_case_figure(c, readings[i][t]) if t in readings[i] else "–" for t in tools]
            for i, c in enumerate(cases)]
    return table("Every file", "moving: median error / within 25 c at the file's best delay; changes: the "
                 "latency of each change; passages: shown/notes, share on the note, not played.",
                 ["table", "file", "rate"] + [HEAD[t] for t in tools], rows)


def onset_cell(cases, readings, idx, tool):
    res = [metrics.onset(cases[i], readings[i][tool]) for i in idx if tool in readings[i]]
    if not res:
        return "–"
    first = np.array([x["first"] for x in res])
    within = np.concatenate([x["within"] for x in res])
    return "%s c at 100 ms (worst %s c); %.0f %% ≤ 2 c" % (_c(np.median(first)), _c(np.max(first)),
                                                          100 * np.mean(within))


def onsets(cases, readings):
    tools = _tools(readings)
    rows = [[group, _rate(rate)] + [onset_cell(cases, readings, idx, t) for t in tools]
            for (group, rate), idx in _groups(cases, "onsets")]
    return table("High notes from their onset",
                 "Struck strings C6, F6, C7, D#7, F#7, A7, C8 (B 3e-3 to 1.5e-2, partial 1 decaying in 0.75 "
                 "to 1.5 s) against their first partial: the median (worst) error of the first reading from "
                 "100 ms after the onset, and the share of readings within 2 c from 100 to 600 ms.",
                 ["material", "rate"] + [HEAD[t] for t in tools], rows)
