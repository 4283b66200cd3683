"""Markdown tables: one row per group of cases and rate, one column per tool side by side."""
from collections import defaultdict

import numpy as np

from . import metrics

TOOLS = ("vellora", "yin", "praat", "swipe")
HEAD = {"vellora": "Vellora precise", "yin": "aubio yin", "praat": "Praat ac", "swipe": "SPTK SWIPE′"}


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
        row = [group, _rate(rate)]
        for tool in tools:
            per_delay = [[] for _ in delays]
            for i in idx:
                if tool in readings[i]:
                    for k, e in enumerate(metrics.moving_errors(cases[i], readings[i][tool], delays)):
                        per_delay[k].append(e)
            pooled = [np.concatenate(p) if p else np.array([]) for p in per_delay]
            if not pooled[0].size:
                row.append("–")
                continue
            med = [np.median(p) for p in pooled]
            k = int(np.argmin(med))
            within = 100 * np.mean(pooled[k] <= metrics.TOLERANCE_C)
            row.append("%s c / %.0f %% (%+.0f ms)" % (_c(med[k]), within, 1000 * delays[k]))
        rows.append(row)
    return table(title, note, ["material", "rate"] + [HEAD[t] for t in tools], rows)


def _c(v):
    return "∞" if not np.isfinite(v) else ("%.1f" % v if v < 100 else "%.0f" % v)


def vibrato(cases, readings):
    tools = _tools(readings)
    rows = []
    for (group, rate), idx in _groups(cases, "vibrato"):
        row = [group, _rate(rate)]
        mean_col = "no column"
        for tool in tools:
            res = [metrics.vibrato(cases[i], readings[i][tool]) for i in idx if tool in readings[i]]
            d = np.array([x["depth"] for x in res])
            c = np.array([x["centre"] for x in res])
            if not np.isfinite(d).any():
                row.append("no reading")
            else:
                row.append("%.2f (%.2f–%.2f); centre %.1f c" % (np.nanmedian(d), np.nanmin(d), np.nanmax(d),
                                                             np.nanmax(np.abs(c))))
            if tool == "vellora":
                m = np.array([x["mean_end"] for x in res])
                if np.isfinite(m).any():
                    mean_col = "%.2f c (worst %.2f c)" % (np.nanmedian(np.abs(m)), np.nanmax(np.abs(m)))
                elif readings[idx[0]]["vellora"].mean_hz is not None:
                    mean_col = "empty"
        rows.append(row + [mean_col])
    head = ["material", "rate"] + [HEAD[t] for t in tools] + ["Vellora mean_hz − centre at the end"]
    return table("Vibrato 5.5 Hz ±30 c (centre 7 c sharp)",
                 "Depth of the readings / the true depth: median (range over the notes); centre: the worst "
                 "error of the fitted centre. Readings from 0.5 s after the onset (soundfonts: after the "
                 "vibrato's first 0.5 s); readings more than 150 c off are left out of the fit.", head, rows)


def changes(cases, readings):
    tools = _tools(readings)
    rows = []
    for (group, rate), idx in _groups(cases, "changes"):
        row = [group, _rate(rate)]
        for tool in tools:
            lat = np.array([x for i in idx if tool in readings[i] for x in metrics.changes(cases[i], readings[i][tool])])
            if not lat.size:
                row.append("–")
                continue
            never = int(np.sum(~np.isfinite(lat)))
            row.append("%s / %s ms; %.0f %% ≤ 40 ms%s" % (_ms(np.median(lat)), _ms(np.max(lat[np.isfinite(lat)]) if never < len(lat) else np.inf),
                                                      100 * np.mean(lat <= 0.040), "; %d never" % never if never else ""))
        rows.append(row)
    return table("Note changes: shown within 25 c and staying",
                 "Median / worst time from the change to the first reading from which every reading up to "
                 "the new note's end is within 25 c of it (each tool's own time stamps), the share of changes "
                 "shown within 40 ms, and changes never settled. Notes of 0.6 s; intervals of 1 to 12 "
                 "semitones.", ["material", "rate"] + [HEAD[t] for t in tools], rows)


def _ms(v):
    return "∞" if not np.isfinite(v) else "%.0f" % (1000 * v)


def passages(cases, readings):
    tools = _tools(readings)
    rows = []
    for (group, rate), idx in _groups(cases, "passages"):
        row = [group, _rate(rate)]
        for tool in tools:
            per = [metrics.passage(cases[i], readings[i][tool], metrics.DELAYS) for i in idx if tool in readings[i]]
            best = None
            for k in range(len(metrics.DELAYS)):
                shares = np.concatenate([p[k][2] for p in per])
                key = np.mean(shares)
                if best is None or key > best[0]:
                    best = (key, k, shares)
            _, k, shares = best
            shown = sum(p[k][0] for p in per)
            n = sum(p[k][1] for p in per)
            wrong = sum(p[k][3] for p in per)
            row.append("%d/%d; %.0f %% (%.0f %% ≥ 80); %d not played" % (shown, n, 100 * np.mean(shares),
                                                                       100 * np.mean(shares >= 0.8), wrong))
        rows.append(row)
    return table("Passages of 125 ms notes",
                 "Notes shown / notes; the mean share of each note's readings on the sounding note after its "
                 "first 40 ms (the share of notes at 80 % or more); runs of readings showing a note not "
                 "played (not sounding then or within 0.2 s before). Best delay ≤ 25 ms per tool and row.",
                 ["material", "rate"] + [HEAD[t] for t in tools], rows)


def counts(cases, readings, name, title, note, kind):
    tools = _tools(readings)
    rows = []
    for (group, rate), idx in _groups(cases, name):
        row = [group, _rate(rate)]
        for tool in tools:
            tot = defaultdict(int)
            for i in idx:
                if tool in readings[i]:
                    for k, v in metrics.note_counts(cases[i], readings[i][tool]).items():
                        tot[k] += v
            n = max(tot["n"], 1)
            if kind == "outside":
                row.append("%.1f %% wrong (%.0f %% none)" % (100 * (tot["octave"] + tot["other"]) / n,
                                                            100 * tot["none"] / n))
            else:
                cell = "%.1f %% (oct %.1f, none %.1f)" % (100 * tot["right"] / n, 100 * tot["octave"] / n,
                                                          100 * tot["none"] / n)
                if kind == "noise":
                    cell += "; noise alone %.0f %%" % (100 * tot["lead_pitch"] / max(tot["lead_n"], 1))
                row.append(cell)
        rows.append(row)
    return table(title, note, ["material", "rate"] + [HEAD[t] for t in tools], rows)
