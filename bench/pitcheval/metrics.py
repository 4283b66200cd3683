"""Scores of one tool's readings on one case. A reading at time t is compared with the truth at t - d;
the functions that depend on d return one result per delay so that the best delay of a whole group can
be chosen (a tool's latency is a constant of the tool, not of the file)."""
import numpy as np

from . import synth

TOLERANCE_C = 25.0
DELAYS = np.arange(0.0, 0.0255, 0.001)  # 0 to 25 ms: the target's allowance
FREE_DELAYS = np.arange(-0.060, 0.1205, 0.002)  # for the peers' own conventions (window centres)


def cents(a, b):
    with np.errstate(invalid="ignore", divide="ignore"):
        return 1200.0 * np.log2(a / b)


def midi(hz):
    with np.errstate(invalid="ignore", divide="ignore"):
        m = np.round(69 + 12 * np.log2(hz / 440.0))
    return np.where(np.isfinite(m), m, -1).astype(int)


def truth(case, t):
    return synth.at(t, case["grid_t"], case["grid_hz"])


def moving_errors(case, r, delays):
    """|error| in cents of the readings taken while the true pitch moves (inf: no pitch), per delay."""
    out = []
    for d in delays:
        tt = r.t - d
        f = truth(case, tt)
        slope = np.abs(cents(truth(case, tt + 0.0005), truth(case, tt - 0.0005)))
        moving = np.isfinite(f) & (slope > 0.05)  # > 0.05 c per ms
        err = np.abs(cents(r.hz[moving], f[moving]))
        out.append(np.where(np.isfinite(err), err, np.inf))
    return out


def vibrato(case, r):
    """Depth of the readings / true depth (a sinusoid at the known rate fitted by least squares), the
    centre's error, the share of readings used, and the error of Vellora's mean_hz at the span's end."""
    centre, depth, rate = case["vibrato"]
    a, b = case["span"]
    m = (r.t >= a) & (r.t <= b)
    c = cents(r.hz[m], centre)
    ok = np.isfinite(c) & (np.abs(c) < 150)
    res = dict(used=ok.mean() if m.any() else 0.0, depth=np.nan, centre=np.nan, mean_end=np.nan)
    if ok.sum() > 10:
        t = r.t[m][ok]
        a_mat = np.stack([np.ones_like(t), np.sin(2 * np.pi * rate * t), np.cos(2 * np.pi * rate * t)], 1)
        coef = np.linalg.lstsq(a_mat, c[ok], rcond=None)[0]
        res["depth"] = np.hypot(coef[1], coef[2]) / depth
        res["centre"] = coef[0]
    if r.mean_hz is not None:
        mc = cents(r.mean_hz[m], centre)
        mc = mc[np.isfinite(mc)]
        if len(mc):
            res["mean_end"] = mc[-1]
    return res


def changes(case, r):
    """Per note change: the time from the change to the first reading from which every reading up to
    the end of the new note (20 ms before it) is within 25 c of it; inf when it never settles."""
    out = []
    for on, off, _ in case["notes"][1:]:
        target = truth(case, np.array([0.5 * (on + off)]))[0]
        m = (r.t >= on - 0.05) & (r.t <= off - 0.02)
        t, err = r.t[m], np.abs(cents(r.hz[m], target))
        bad = np.flatnonzero(~(err <= TOLERANCE_C))
        if len(t) == 0 or (len(bad) and bad[-1] == len(t) - 1):
            out.append(np.inf)
        else:
            out.append(t[bad[-1] + 1 if len(bad) else 0] - on)
    return out


def _runs(m):
    """(first index, last index, value) of the runs of equal values, no-pitch (-1) left out."""
    edges = np.flatnonzero(np.diff(m)) + 1
    starts = np.concatenate(([0], edges))
    ends = np.concatenate((edges, [len(m)])) - 1
    return [(s, e, m[s]) for s, e in zip(starts, ends) if m[s] >= 0]


def passage(case, r, delays):
    """Per delay: notes shown, their number, each note's share of readings on it after its first 40 ms,
    and the runs of readings that show a note not played then (not sounding within 0.2 s before, nor
    within 5 ms of the reading's time)."""
    notes = case["notes"]
    mr = midi(r.hz)
    runs = _runs(mr) if len(mr) else []
    out = []
    for d in delays:
        tt = r.t - d
        shown, share = 0, []
        for on, off, n in notes:
            inside = (tt >= on) & (tt < off)
            shown += bool(np.any(mr[inside] == n))
            late = (tt >= on + 0.04) & (tt < off)
            share.append(np.mean(mr[late] == n) if late.any() else 0.0)
        # a reading taken while a legato change passes a note in between shows what sounded
        near = np.stack([midi(truth(case, tt + k)) for k in (-0.005, 0.0, 0.005)])
        wrong = 0
        for s, e, v in runs:
            a, b = tt[s], tt[e]
            played = {n for i, (on, off, n) in enumerate(notes)
                      if on <= b and (off >= a - 0.2 or i == len(notes) - 1)}
            wrong += v not in played and not np.any(near[:, s:e + 1] == v)
        out.append((shown, len(notes), share, wrong))
    return out


def note_counts(case, r):
    """Readings in the case's span: right note and octave, octave off, another note, no pitch; and the
    share of readings with a pitch in the lead (noise or silence alone)."""
    a, b = case["span"]
    m = midi(r.hz[(r.t >= a) & (r.t <= b)])
    target = case["target"]
    right = int(np.sum(m == target))
    octave = int(np.sum((m >= 0) & (m != target) & ((m - target) % 12 == 0)))
    none = int(np.sum(m < 0))
    lead = (r.t >= 0.05) & (r.t <= a - 0.3 - 0.05)
    return dict(n=len(m), right=right, octave=octave, other=len(m) - right - octave - none, none=none,
                lead_n=int(lead.sum()), lead_pitch=int(np.sum(np.isfinite(r.hz[lead]))))


def onset(case, r):
    """Readings in the first 0.6 s after the onset against the truth (the first partial): the error
    of the first reading from 100 ms on, and the share within 2 c from 100 ms on (no pitch: outside)."""
    on = case["span"][0]
    m = (r.t >= on + 0.1) & (r.t <= case["span"][1])
    err = np.abs(cents(r.hz[m], truth(case, r.t[m])))
    err = np.where(np.isfinite(err), err, np.inf)
    return dict(first=err[0] if len(err) else np.inf, within=list(err <= 2.0))
