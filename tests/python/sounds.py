"""Test sounds: notes with harmonics, vibrato and noise, as 16-bit samples and WAV files."""

import wave

import numpy as np


def tone(rate, seconds, hz, harmonics=(1.0, 0.5, 0.25), vibrato_cents=0.0, noise=0.0, seed=1):
    """A plucked-string-like note: decaying harmonics, optional vibrato and noise, full scale < 1."""
    t = np.arange(int(rate * seconds)) / rate
    bend = 2.0 ** (vibrato_cents / 1200.0 * np.sin(2 * np.pi * 5.5 * t))
    phase = 2 * np.pi * np.cumsum(hz * bend) / rate
    x = sum(a * np.sin((k + 1) * phase) for k, a in enumerate(harmonics))
    x = x * np.exp(-t / 2.5) / sum(harmonics) * 0.8
    x = x + noise * np.random.default_rng(seed).standard_normal(len(t))
    return np.clip(x, -1.0, 1.0)


def to_int16(x):
    return np.round(np.asarray(x) * 32767.0).astype(np.int16)


def write_wav(path, samples, rate):
    """16-bit PCM; samples is int16 of shape (n,) or (n, channels)."""
    samples = np.asarray(samples, dtype="<i2")
    channels = 1 if samples.ndim == 1 else samples.shape[1]
    with wave.open(str(path), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(samples.tobytes())
    return str(path)
