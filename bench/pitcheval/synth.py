"""Signals with exact pitch curves: harmonic timbres driven by a frequency curve (the phase is its
integral, sample by sample), a stiff-string model (inharmonic partials f_k = k f0 sqrt(1 + B k^2), each
with its own decay, a weak fundamental where asked) and white noise at a whole-band SNR.

A curve is a pair (times, hz) on a 1 ms grid; the same curve is the truth the readings are scored on.
Every signal is made at the rate of its file (44.1 kHz and 8 kHz), never resampled."""
import wave

import numpy as np

GRID_S = 0.001  # the truth's grid; linear in log-frequency between points (<0.01 c on a 0.4 s glide)

# Harmonic amplitudes of the sustained timbres (partial 1 first).
TIMBRES = {
    "sine": [1.0],
    "string": [1.0 / k for k in range(1, 21)],  # bowed: a sawtooth-like 1/k spectrum
    "reed": [1.0 / k if k % 2 else 0.08 / k for k in range(1, 16)],  # clarinet: odd partials
    "flute": [1.0, 0.35, 0.12, 0.05, 0.02],
    "voice": None,  # harmonics under three formants of an open vowel
}
FORMANTS = ((700.0, 110.0, 1.0), (1220.0, 120.0, 0.5), (2600.0, 160.0, 0.25))


def curve(points, duration):
    """A pitch curve from (time_s, hz) knots, linear in log-frequency between knots; nan where hz is None
    (silence)."""
    t = np.arange(0.0, duration + GRID_S / 2, GRID_S)
    hz = np.full(t.shape, np.nan)
    for (t0, f0), (t1, f1) in zip(points, points[1:]):
        if f0 is None or f1 is None:
            continue
        m = (t >= t0) & (t <= t1)
        frac = (t[m] - t0) / max(t1 - t0, 1e-12)
        hz[m] = f0 * (f1 / f0) ** frac
    return t, hz


def at(times, grid_t, grid_hz):
    """The curve at arbitrary times (nan outside it or in silence)."""
    lg = np.log2(grid_hz)
    pos = (np.asarray(times) - grid_t[0]) / GRID_S
    i = np.clip(np.floor(pos).astype(int), 0, len(grid_t) - 2)
    w = np.clip(pos - i, 0.0, 1.0)
    v = lg[i] * (1 - w) + lg[i + 1] * w
    v[(pos < 0) | (pos > len(grid_t) - 1)] = np.nan
    return 2.0 ** v


def _formant_gain(f):
    g = np.zeros_like(f)
    for fc, bw, a in FORMANTS:
        g += a / np.sqrt(1.0 + ((f - fc) / bw) ** 2)
    return g


def sustained(grid_t, grid_hz, rate, timbre, seed=0, attack=0.02, release=0.03):
    """A sustained tone (bowed, blown, sung) following the curve; silent where the curve is nan. Each
    note between silences gets an attack and a release; a legato change keeps the phase and level."""
    n = int(round(grid_t[-1] * rate))
    ts = np.arange(n) / rate
    f = at(ts, grid_t, grid_hz)
    on = ~np.isnan(f)
    f = np.where(on, f, 0.0)
    phase = 2 * np.pi * np.cumsum(f) / rate
    rng = np.random.default_rng(seed)
    top = min(0.45 * rate, 9000.0)
    amps = TIMBRES[timbre] if timbre != "voice" else [1.0 / k for k in range(1, 41)]
    x = np.zeros(n)
    for k, a in enumerate(amps, start=1):
        fk = k * f
        gain = a * np.clip((top - fk) / (0.05 * top), 0.0, 1.0)  # fades partials out before Nyquist
        if timbre == "voice":
            gain = gain * _formant_gain(fk) * k
        if not gain.any():
            continue
        x += gain * np.sin(k * phase + rng.uniform(0, 2 * np.pi))
    if timbre == "flute":  # breath: white noise 30 dB under the tone
        x += 10 ** (-30 / 20) * np.sqrt(np.mean(x[on] ** 2) if on.any() else 0.0) * rng.standard_normal(n) * on
    return x * _gate(on, rate, attack, release)


def _gate(on, rate, attack, release):
    """Attack and release ramps at each edge of the sounding spans."""
    env = on.astype(float)
    edges = np.flatnonzero(np.diff(np.concatenate(([0], on.astype(int), [0]))))
    for start, stop in zip(edges[::2], edges[1::2]):
        a = min(int(attack * rate), (stop - start) // 2)
        r = min(int(release * rate), (stop - start) // 2)
        env[start:start + a] = np.linspace(0, 1, a, endpoint=False)
        env[stop - r:stop] = np.linspace(1, 0, r)
    return env


def stiff_string(f0, duration, rate, b=3e-4, weak_fundamental=0.1, strike=1 / 7.3, decay_s=4.0, seed=0,
                 damp_at=None):
    """A struck or plucked stiff string: partial k at k f0 sqrt(1 + b k^2), amplitude from the striking
    point, partial 1 scaled by weak_fundamental, partial k decaying with time constant
    decay_s / (1 + 0.015 k^2) after a 2 ms attack; damp_at (s) ends it with a 20 ms decay."""
    n = int(round(duration * rate))
    ts = np.arange(n) / rate
    rng = np.random.default_rng(seed)
    x = np.zeros(n)
    top = min(0.45 * rate, 10000.0)
    for k in range(1, 80):
        fk = k * f0 * np.sqrt(1 + b * k * k)
        if fk > top:
            break
        a = abs(np.sin(np.pi * k * strike)) / k ** 0.8 * (weak_fundamental if k == 1 else 1.0)
        tau = decay_s / (1 + 0.015 * k * k)
        x += a * np.exp(-ts / tau) * np.sin(2 * np.pi * fk * ts + rng.uniform(0, 2 * np.pi))
    env = np.minimum(ts / 0.002, 1.0)
    if damp_at is not None:
        env = env * np.where(ts < damp_at, 1.0, np.exp(-(ts - damp_at) / 0.02))
    return x * env


def white_noise(n, rate, power, seed):
    return np.sqrt(power) * np.random.default_rng(seed).standard_normal(n)


def write_wav(path, x, rate, peak_dbfs=-3.0):
    """16-bit mono with the peak at peak_dbfs (None: as given, clipped to full scale)."""
    if peak_dbfs is not None:
        m = np.max(np.abs(x))
        x = x * (10 ** (peak_dbfs / 20) / m) if m > 0 else x
    pcm = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())
