"""The tuner's readings of sound, as data.

    import vellora
    rows = vellora.analyse(samples, 44100)               # the classic reading of 8192-sample blocks
    rows = vellora.analyse(samples, 44100, precise=True) # the precise estimator, 100 readings a second
    rows = vellora.analyse_file("take.flac")
    stream = vellora.Stream(48000, precise=True)         # live: push arrays, take the new readings
    new_rows = stream.push(block)

All return the columns vellora-analyse prints, in its order: a pandas DataFrame when pandas can be
imported, otherwise a numpy structured array (frame=False asks for the array, frame=True for the
DataFrame). Where the program prints an empty field (no refined frequency in a waiting block, no pitch
in a precise reading) the column holds NaN, the note is empty and midi is -1 (pandas: <NA>).

The classic columns (one row per block of 8192 samples at 8000/s):
    block          the block's number, from 0
    start_s        the time of its first sample, in seconds
    peak_bin       the centre bin of the strongest five-bin window of its spectrum (bins of 8000/8192 Hz)
    frequency_hz   peak_bin times the bin width; 0 when waiting
    quality        the peak against the bins two places either side: how clear the note is
    semitone       semitones above 27.5 Hz (A0); meaningful when not waiting
    note_index     semitone mod 12, 0 = A; 0 when waiting
    note           "A", "A#", ... "G#", the name of note_index
    waiting        True when the block holds no convincing note (the tuner shows no note)
    neighbour_max  the largest of nb0..nb9
    nb0..nb9       the ten spectrum bins around the note, as the bar meter draws them
    refined_hz     the peak's frequency between bins; NaN when waiting
    cents          refined_hz from the nearest equal-tempered note at a4; NaN when waiting

The precise columns (one reading every hop samples at 8000/s, 100 a second by default):
    time_s         the end of the audio the reading used, in seconds from the first sample
    note           the nearest note with its octave ("E2", "A#4"); empty without a pitch
    midi           its MIDI number (69 is A4); -1 without a pitch
    frequency_hz   the pitch now, in Hz
    cents          frequency_hz from the nearest equal-tempered note at a4
    cents_sigma    one standard deviation of cents
    clarity        0..1: how periodic the sound is
    mean_hz        the note's centre: its mean pitch since the note began
    mean_cents     mean_hz from the nearest equal-tempered note at a4
    mean_sigma     one standard deviation of mean_cents
Every precise column after time_s is NaN (note empty, midi -1) in a reading without a pitch.

Samples are one channel, any real numeric dtype: floats have full scale 1.0, signed integers their
type's full range (int16: 32768), unsigned integers are offset by half their range (as 8-bit WAV is).
Every input is converted to 8000 samples/s, 16-bit, exactly as vellora-analyse converts a file at that
rate and sample format, so the classic rows are the program's to the bit.

Bad input raises: TypeError for arrays that are not of real numbers, ValueError for a bad shape, an
empty array, NaN or infinite samples, settings out of range and a path with a NUL byte, and FileError
(an OSError with errno and filename) for a file that cannot be read to its end, with the program's
message; its .rows holds the rows read before. The computation runs without the GIL, so threads
analyse in parallel.
"""

import errno as _errno
import numbers
import os

import numpy as np

from . import _vellora

__all__ = ["analyse", "analyse_file", "analyse_file_pieces", "csv_header", "Stream", "FileError", "MINIMUM_RATE",
           "MAXIMUM_RATE", "MAXIMUM_HOP"]
__version__ = _vellora.VERSION

MINIMUM_RATE = _vellora.MINIMUM_RATE
MAXIMUM_RATE = _vellora.MAXIMUM_RATE
MAXIMUM_HOP = _vellora.MAXIMUM_HOP


# The errno of each system message the library may end its reason with ("cannot open: Permission denied").
_ERRNO_OF = {os.strerror(code).lower(): code for code in sorted(_errno.errorcode, reverse=True)}


class FileError(OSError):
    """A sound file that could not be read to its end; .rows holds the rows read before the failure.

    str() is vellora-analyse's message ("take.wav: cannot open: No such file or directory"). filename
    is the path; errno and strerror are the system's error when the reason is one (a file that cannot
    be opened or read), None when the file is not sound or is cut short.
    """

    def __init__(self, filename, reason, rows):
        super().__init__(f"{filename}: {reason}")
        self.errno = _ERRNO_OF.get(reason.rpartition(": ")[2].lower())
        self.strerror = os.strerror(self.errno) if self.errno is not None else None
        self.filename = filename
        self.reason = reason
        self.rows = rows

    def __str__(self):
        return f"{self.filename}: {self.reason}"


def _samples(samples, empty_ok=False):
    """One channel as a contiguous int16 or float32 array at 16-bit or 1.0 full scale."""
    a = np.asarray(samples)
    if a.dtype.kind not in "iuf":
        raise TypeError(f"samples must be real numbers, not an array of dtype {a.dtype}")
    if a.ndim != 1:
        raise ValueError(f"samples must be one channel (a 1-D array), not of shape {a.shape}; "
                         "mix the channels first, for example samples.mean(axis=1)")
    if a.size == 0 and not empty_ok:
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

    The columns start with `file`, the path as given, like the program's (the other columns: see the
    module's help). Raises FileError when the file cannot be read to its end, ValueError for a path
    with a NUL byte (as open() does).
    """
    path = os.fsdecode(path)
    hop, a4, threads = _settings(hop, a4, threads)
    columns, error = _vellora.analyse_file(os.fsencode(path), bool(precise), hop, a4, threads)
    table = _table(columns, precise, frame, file=path)
    if error:
        raise FileError(path, error, table)
    return table


def analyse_file_pieces(path, on_piece, piece_rows=4096, precise=False, hop=None, a4=440.0, *, threads=1,
                        frame=None, text=None, name=None):
    """The readings of a sound file in pieces, so that a long file never lives in memory whole.

    on_piece(table) is called with each piece of up to piece_rows rows, in order, as soon as they are
    read (the columns of analyse_file); when it returns False the analysis stops there. An exception it
    raises stops the analysis and is raised here. Raises FileError when the file cannot be read to its
    end, after the pieces read before (its .rows is then empty).

    text="csv" or "json": on_piece(table, lines) also gets the piece's lines as vellora-analyse writes
    them (bytes; CSV without its header, which csv_header gives, or JSON lines), with `name` (default:
    the path) in their file column.
    """
    path = os.fsdecode(path)
    hop, a4, threads = _settings(hop, a4, threads)
    piece_rows = _whole(piece_rows, "piece_rows", 1, 1 << 30)
    if text not in (None, "csv", "json"):
        raise ValueError(f"text must be None, 'csv' or 'json', not {text!r}")

    def hand(columns, *lines):
        return on_piece(_table(columns, precise, frame, file=path), *lines) is not False

    label = os.fsencode(path if name is None else os.fsdecode(name))
    error = _vellora.analyse_file_pieces(os.fsencode(path), bool(precise), hop, a4, threads, piece_rows, hand,
                                         text or "", label)
    if error:
        empty = _vellora.Stream(8000, bool(precise), 0, 440.0).finish()
        raise FileError(path, error, _table(empty, precise, frame, file=path))


def csv_header(precise=False):
    """The first line (with its line feed) of vellora-analyse's CSV: the file column, then the rows'."""
    return _vellora.csv_header(bool(precise))


class Stream:
    """Readings of live sound: push arrays of samples as they come, take the readings each completed.

        stream = vellora.Stream(48000, precise=True)
        for block in blocks:                 # any length, e.g. 10 ms
            for row in stream.push(block).itertuples(): ...
        last = stream.finish()               # the readings of the sound's end

    push(samples) takes one channel of any real dtype (as analyse does; an empty array is allowed) and
    returns the table of the readings that became complete, possibly none; finish() returns the last
    ones, after which push raises ValueError. The readings are those analyse gives for all the samples
    pushed, and the columns are analyse's. How soon each reading comes after its audio is the
    library's streaming rule (vellora.h): at 8000 samples/s as soon as its samples are pushed.
    """

    def __init__(self, rate, precise=False, hop=None, a4=440.0, *, frame=None):
        rate = _whole(rate, "rate", MINIMUM_RATE, MAXIMUM_RATE)
        hop, a4, _ = _settings(hop, a4, 1)
        self.rate = rate
        self.precise = bool(precise)
        self._frame = frame
        self._stream = _vellora.Stream(rate, self.precise, hop, a4)

    def push(self, samples):
        """The readings completed by these samples (a table, possibly empty)."""
        return _table(self._stream.push(_samples(samples, empty_ok=True)), self.precise, self._frame)

    def finish(self):
        """The readings of the end of the sound; push may not be called after it."""
        return _table(self._stream.finish(), self.precise, self._frame)
