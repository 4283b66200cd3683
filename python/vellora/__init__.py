"""The tuner's readings of sound, as data.

    import vellora
    rows = vellora.analyse(samples, 44100)               # the classic reading of 8192-sample blocks
    rows = vellora.analyse(samples, 44100, precise=True) # the precise estimator, 100 readings a second
    rows = vellora.analyse_file("take.flac")

Both return the columns vellora-analyse prints, in its order: a pandas DataFrame when pandas can be
imported, otherwise a numpy structured array (frame=False asks for the array, frame=True for the
DataFrame). Where the program prints an empty field (no refined frequency in a waiting block, no pitch
in a precise reading) the column holds NaN, the note is empty and midi is -1 (pandas: <NA>).

Samples are one channel, any real numeric dtype: floats have full scale 1.0, signed integers their
type's full range (int16: 32768), unsigned integers are offset by half their range (as 8-bit WAV is).
Every input is converted to 8000 samples/s, 16-bit, exactly as vellora-analyse converts a file at that
rate and sample format, so the classic rows are the program's to the bit.

Bad input raises: TypeError for arrays that are not of real numbers, ValueError for a bad shape, an
empty array, NaN or infinite samples and settings out of range, and FileError (an OSError) for a file
that cannot be read to its end, with the program's message; its .rows holds the rows read before.
The computation runs without the GIL, so threads analyse in parallel.
"""

import numbers
import os

import numpy as np

from . import _vellora

__all__ = ["analyse", "analyse_file", "FileError", "MINIMUM_RATE", "MAXIMUM_RATE", "MAXIMUM_HOP"]
__version__ = _vellora.VERSION

MINIMUM_RATE = _vellora.MINIMUM_RATE
MAXIMUM_RATE = _vellora.MAXIMUM_RATE
MAXIMUM_HOP = _vellora.MAXIMUM_HOP


class FileError(OSError):
    """A sound file that could not be read to its end; .rows holds the rows read before the failure."""

    def __init__(self, message, rows):
        super().__init__(message)
        self.rows = rows


def _samples(samples):
    """One channel as a contiguous int16 or float32 array at 16-bit or 1.0 full scale."""
    a = np.asarray(samples)
    if a.dtype.kind not in "iuf":
        raise TypeError(f"samples must be real numbers, not an array of dtype {a.dtype}")
    if a.ndim != 1:
        raise ValueError(f"samples must be one channel (a 1-D array), not of shape {a.shape}; "
                         "mix the channels first, for example samples.mean(axis=1)")
    if a.size == 0:
        raise ValueError("samples: the array is empty")
    if a.dtype == np.int16:
        return np.ascontiguousarray(a)
    if a.dtype.kind == "f":
        with np.errstate(over="ignore"):  # beyond float32 becomes infinite, which the analysis names
            return np.ascontiguousarray(a, dtype=np.float32)
    bits = a.dtype.itemsize * 8
    if a.dtype.kind == "u":  # offset binary to two's complement, exactly
        a = (a ^ a.dtype.type(1 << (bits - 1))).view(f"i{a.dtype.itemsize}")
    # Rounded to float first, then scaled by a power of two, which is exact.
    return np.ascontiguousarray(a, dtype=np.float32) * np.float32(2.0 ** -(bits - 1))


def _whole(value, name, low, high):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}")
    if not float(value).is_integer() or not low <= value <= high:
        raise ValueError(f"{name} must be a whole number from {low} to {high}, not {value!r}")
    return int(value)


def _settings(hop, a4, threads):
    hop = 0 if hop is None else _whole(hop, "hop", 1, MAXIMUM_HOP)
    threads = _whole(threads, "threads", 0, 256)
    if isinstance(a4, bool) or not isinstance(a4, numbers.Real):
        raise TypeError(f"a4 must be a number, not {type(a4).__name__}")
    return hop, float(a4), threads


def _pandas(frame):
    if frame is False:
        return None
    try:
        import pandas
    except ImportError:
        if frame:
            raise
        return None
    return pandas


def _table(columns, precise, frame, file=None):
    notes = columns["note"].astype("U4" if precise else "U2")
    columns["note"] = notes
    pandas = _pandas(frame)
    names = (["file"] if file is not None else []) + list(columns)
    if pandas is not None:
        data = {"file": [file] * len(notes)} if file is not None else {}
        data.update(columns)
        table = pandas.DataFrame(data, columns=names)
        table["note"] = table["note"].astype(object)
        if precise:
            table["midi"] = pandas.array(np.where(columns["midi"] < 0, None, columns["midi"]), dtype="Int16")
        return table
    if file is not None:
        columns = {"file": np.full(len(notes), file, dtype=f"U{max(1, len(file))}"), **columns}
    table = np.empty(len(notes), dtype=[(name, column.dtype) for name, column in columns.items()])
    for name, column in columns.items():
        table[name] = column
    return table


def analyse(samples, rate, precise=False, hop=None, a4=440.0, *, threads=1, frame=None):
    """The readings of one channel of samples at `rate` samples per second.

    precise: the precise estimator's readings instead of the classic blocks. hop: samples at 8000/s
    between blocks (default 8192) or readings (default 80). a4: the reference of cents and note names.
    threads: threads for this call (0: one per core); the rows do not depend on it.
    """
    data = _samples(samples)
    rate = _whole(rate, "rate", MINIMUM_RATE, MAXIMUM_RATE)
    hop, a4, threads = _settings(hop, a4, threads)
    return _table(_vellora.analyse(data, rate, bool(precise), hop, a4, threads), precise, frame)


def analyse_file(path, precise=False, hop=None, a4=440.0, *, threads=1, frame=None):
    """The readings of a sound file (any format libsndfile reads; channels mixed to their mean).

    The columns start with `file`, the path as given, like the program's. Raises FileError when the
    file cannot be read to its end.
    """
    path = os.fsdecode(path)
    hop, a4, threads = _settings(hop, a4, threads)
    columns, error = _vellora.analyse_file(os.fsencode(path), bool(precise), hop, a4, threads)
    table = _table(columns, precise, frame, file=path)
    if error:
        raise FileError(f"{path}: {error}", table)
    return table
