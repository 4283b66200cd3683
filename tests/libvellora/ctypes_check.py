#!/usr/bin/python3
"""The C interface through ctypes, as a Python user without the module would call it: a file and a
stream of the same sound give the readings vellora-analyse prints, and errors come with their codes and
messages. Usage: ctypes_check.py LIBVELLORA_SO VELLORA_ANALYSE"""

import csv
import ctypes as C
import io
import math
import os
import subprocess
import sys
import tempfile
import wave

lib = C.CDLL(sys.argv[1])
program = sys.argv[2]


class Settings(C.Structure):
    _fields_ = [("size", C.c_size_t), ("hop", C.c_uint32), ("a4", C.c_double), ("threads", C.c_uint),
                ("raw", C.c_int)]


class PreciseRow(C.Structure):
    _fields_ = [("time_s", C.c_double), ("pitched", C.c_int), ("note", C.c_char * 8), ("midi", C.c_int),
                ("frequency_hz", C.c_double), ("cents", C.c_double), ("cents_sigma", C.c_double),
                ("clarity", C.c_double), ("mean_hz", C.c_double), ("mean_cents", C.c_double),
                ("mean_sigma", C.c_double)]


class ClassicRow(C.Structure):
    _fields_ = [("block", C.c_uint64), ("first_sample", C.c_uint64), ("start_s", C.c_double),
                ("peak_bin", C.c_int32), ("frequency_hz", C.c_float), ("quality", C.c_float),
                ("semitone", C.c_int32), ("note_index", C.c_int32), ("note", C.c_char * 4), ("waiting", C.c_int),
                ("neighbour_max", C.c_float), ("nb", C.c_float * 10), ("refined", C.c_int),
                ("refined_hz", C.c_double), ("cents", C.c_double)]


lib.vellora_default_settings.restype = Settings
lib.vellora_classic_stream_new.argtypes = [C.c_int, C.POINTER(Settings), C.POINTER(C.c_void_p)]
lib.vellora_classic_stream_push_float.argtypes = [C.c_void_p, C.POINTER(C.c_float), C.c_size_t]
lib.vellora_classic_stream_finish.argtypes = [C.c_void_p]
lib.vellora_classic_stream_next.argtypes = [C.c_void_p]
lib.vellora_classic_stream_next.restype = C.POINTER(ClassicRow)
lib.vellora_classic_stream_free.argtypes = [C.c_void_p]
lib.vellora_last_error.restype = C.c_char_p
lib.vellora_library_version.restype = C.c_char_p
lib.vellora_precise_stream_new.argtypes = [C.c_int, C.POINTER(Settings), C.POINTER(C.c_void_p)]
lib.vellora_precise_stream_push_int16.argtypes = [C.c_void_p, C.POINTER(C.c_int16), C.c_size_t]
lib.vellora_precise_stream_finish.argtypes = [C.c_void_p]
lib.vellora_precise_stream_next.argtypes = [C.c_void_p]
lib.vellora_precise_stream_next.restype = C.POINTER(PreciseRow)
lib.vellora_precise_stream_free.argtypes = [C.c_void_p]
lib.vellora_analyse_file_precise.argtypes = [C.c_char_p, C.POINTER(Settings), C.POINTER(C.c_void_p)]
lib.vellora_precise_table_rows.argtypes = [C.c_void_p]
lib.vellora_precise_table_rows.restype = C.c_size_t
lib.vellora_precise_table_row.argtypes = [C.c_void_p, C.c_size_t]
lib.vellora_precise_table_row.restype = C.POINTER(PreciseRow)
lib.vellora_precise_table_free.argtypes = [C.c_void_p]


def unsigned_zero(text):
    return text[1:] if text.startswith("-") and not any(c in "123456789" for c in text) else text


def fields(r):
    """A row as the program's CSV fields after the file column."""
    out = ["%.6f" % r.time_s]
    if not r.pitched:
        return out + [""] * 9
    return out + [r.note.decode(), str(r.midi), "%.4f" % r.frequency_hz] + [
        unsigned_zero("%.3f" % v) for v in (r.cents, r.cents_sigma, r.clarity)] + [
        "%.4f" % r.mean_hz] + [unsigned_zero("%.3f" % v) for v in (r.mean_cents, r.mean_sigma)]


def classic_fields(r):
    """The program's classic CSV fields after the file column, but start_s."""
    g = lambda v: "%.9g" % v  # noqa: E731
    return ([str(r.block), str(r.peak_bin), g(r.frequency_hz), g(r.quality), str(r.semitone), str(r.note_index),
             r.note.decode(), str(r.waiting), g(r.neighbour_max)] + [g(v) for v in r.nb] +
            ([g(r.refined_hz), g(r.cents)] if r.refined else ["", ""]))


def classic_check(path, samples, rate):
    """The classic stream of the file's samples in 10 ms pushes, against the program's rows."""
    done = subprocess.run([program, "--hop", "2000", path], capture_output=True, text=True, check=True)
    expected = [r[1:2] + r[3:] for r in list(csv.reader(io.StringIO(done.stdout)))[1:]]
    settings = lib.vellora_default_settings()
    settings.hop = 2000
    stream = C.c_void_p()
    assert lib.vellora_classic_stream_new(rate, C.byref(settings), C.byref(stream)) == 0
    got = []
    for at in range(0, len(samples), 441):
        piece = (C.c_float * len(samples[at:at + 441]))(*[v / 32768 for v in samples[at:at + 441]])
        assert lib.vellora_classic_stream_push_float(stream, piece, len(piece)) == 0
        while r := lib.vellora_classic_stream_next(stream):
            got.append(classic_fields(r.contents))
    assert lib.vellora_classic_stream_finish(stream) == 0
    while r := lib.vellora_classic_stream_next(stream):
        got.append(classic_fields(r.contents))
    lib.vellora_classic_stream_free(stream)
    return [] if got == expected and got else [f"classic stream: {len(got)} rows, the program's {len(expected)}"]


def main():
    rate = 44100
    samples = [int(round(9000 * math.sin(2 * math.pi * 196.5 * i / rate) * (i > rate // 5)))
               for i in range(2 * rate)]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "g3.wav")
        with wave.open(path, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(rate)
            w.writeframes(b"".join(s.to_bytes(2, "little", signed=True) for s in samples))
        done = subprocess.run([program, "--precise", "--threads", "1", path], capture_output=True, text=True,
                              check=True)
        expected = [r[1:] for r in list(csv.reader(io.StringIO(done.stdout)))[1:]]

        settings = lib.vellora_default_settings()
        table = C.c_void_p()
        status = lib.vellora_analyse_file_precise(path.encode(), C.byref(settings), C.byref(table))
        rows = [fields(lib.vellora_precise_table_row(table, i).contents)
                for i in range(lib.vellora_precise_table_rows(table))]
        lib.vellora_precise_table_free(table)
        if status != 0 or rows != expected:
            failures.append(f"file: status {status}, {len(rows)} rows, the program's {len(expected)}")

        stream = C.c_void_p()
        assert lib.vellora_precise_stream_new(rate, None, C.byref(stream)) == 0
        streamed = []
        array = (C.c_int16 * len(samples))(*samples)
        for at in range(0, len(samples), 441):  # 10 ms pushes
            n = min(441, len(samples) - at)
            assert lib.vellora_precise_stream_push_int16(stream, C.cast(C.byref(array, 2 * at), C.POINTER(C.c_int16)), n) == 0
            while r := lib.vellora_precise_stream_next(stream):
                streamed.append(fields(r.contents))
        assert lib.vellora_precise_stream_finish(stream) == 0
        while r := lib.vellora_precise_stream_next(stream):
            streamed.append(fields(r.contents))
        if streamed != expected:
            failures.append(f"stream: {len(streamed)} rows differ from the program's {len(expected)}")
        status = lib.vellora_precise_stream_push_int16(stream, array, 1)
        if status != 2 or b"after Finish" not in lib.vellora_last_error():
            failures.append(f"a push after finish: {status} {lib.vellora_last_error()}")
        lib.vellora_precise_stream_free(stream)

        failures += classic_check(path, samples, rate)

        bad = C.c_void_p()
        status = lib.vellora_precise_stream_new(999, None, C.byref(bad))
        if status != 1 or b"sample rate 999 Hz" not in lib.vellora_last_error() or bad.value is not None:
            failures.append(f"rate 999: {status} {lib.vellora_last_error()}")
        missing = os.path.join(tmp, "nowhere.wav").encode()
        status = lib.vellora_analyse_file_precise(missing, None, C.byref(table))
        if status != 3 or missing + b": cannot open" not in lib.vellora_last_error():
            failures.append(f"missing file: {status} {lib.vellora_last_error()}")
        lib.vellora_precise_table_free(table)
        zeroed = Settings()
        status = lib.vellora_analyse_file_precise(path.encode(), C.byref(zeroed), C.byref(table))
        if status != 1 or b"vellora_default_settings" not in lib.vellora_last_error():
            failures.append(f"settings without their size: {status} {lib.vellora_last_error()}")
    for f in failures:
        print("ctypes_check:", f, file=sys.stderr)
    if not failures:
        print(f"ctypes_check: {len(expected)} readings (file and stream) and the classic stream's rows as the "
              f"program's (library "
              f"{lib.vellora_library_version().decode()})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
