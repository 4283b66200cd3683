"""Bad arrays, settings and files: each raises with a message that names the problem."""

import errno
import os

import numpy as np
import pytest

import vellora
from conftest import program_rows, run_program
from sounds import to_int16, tone, write_wav

GOOD = to_int16(tone(8000, 2.0, 440.0))
NAN = tone(8000, 2.0, 440.0)
NAN[5000] = np.nan
INF = tone(8000, 2.0, 440.0).astype(np.float32)
INF[12] = np.inf

# name, samples, arguments, exception, words the message holds
ARRAYS = [
    ("empty", np.zeros(0, np.int16), {}, ValueError, "empty"),
    ("empty-list", [], {}, ValueError, "empty"),
    ("two-dimensional", np.zeros((4000, 2), np.int16), {}, ValueError, "shape (4000, 2)"),
    ("scalar", np.float32(0.5), {}, ValueError, "1-D"),
    ("nan", NAN, {}, ValueError, "sample 5000 is NaN"),
    ("infinite", INF, {}, ValueError, "sample 12 is infinite"),
    ("float64-beyond-float32", np.full(9000, 1e300), {}, ValueError, "infinite"),
    ("object", np.array([0.1, "x"] * 5000, dtype=object), {}, TypeError, "dtype object"),
    ("text", np.array(["a"] * 9000), {}, TypeError, "dtype <U1"),
    ("complex", np.zeros(9000, np.complex64), {}, TypeError, "complex64"),
    ("bool", np.zeros(9000, bool), {}, TypeError, "bool"),
    ("rate-too-low", GOOD, {"rate": 999}, ValueError, "rate must be a whole number from 1000 to 1000000"),
    ("rate-too-high", GOOD, {"rate": 1_000_001}, ValueError, "1000 to 1000000, not 1000001"),
    ("rate-fraction", GOOD, {"rate": 44100.5}, ValueError, "whole number"),
    ("rate-nan", GOOD, {"rate": float("nan")}, ValueError, "whole number"),
    ("rate-text", GOOD, {"rate": "8000"}, TypeError, "rate must be a number"),
    ("hop-zero", GOOD, {"hop": 0}, ValueError, "hop must be a whole number from 1 to 1073741824"),
    ("hop-huge", GOOD, {"hop": 2**31}, ValueError, "hop"),
    ("a4-zero", GOOD, {"a4": 0.0}, ValueError, "A4 must be a positive frequency"),
    ("a4-nan", GOOD, {"a4": float("nan")}, ValueError, "A4 must be a positive frequency"),
    ("threads-negative", GOOD, {"threads": -1}, ValueError, "threads"),
]


@pytest.mark.parametrize("precise", [False, True])
@pytest.mark.parametrize("case", ARRAYS, ids=lambda c: c[0])
def test_bad_arrays_and_settings_raise(case, precise):
    _, samples, arguments, exception, words = case
    arguments = {"rate": 8000, **arguments}
    with pytest.raises(exception) as raised:
        vellora.analyse(samples, precise=precise, **arguments)
    assert words in str(raised.value)


def truncated(tmp_path):
    path = write_wav(tmp_path / "cut.wav", to_int16(tone(44100, 3.0, 220.0)), 44100)
    with open(path, "r+b") as f:
        f.truncate(os.path.getsize(path) // 2)
    return path


def not_sound(tmp_path):
    path = tmp_path / "notes.wav"
    path.write_text("these are not samples\n" * 100)
    return str(path)


def empty(tmp_path):
    path = tmp_path / "empty.flac"
    path.write_bytes(b"")
    return str(path)


def header_only(tmp_path):
    return write_wav(tmp_path / "header.wav", np.zeros(0, np.int16), 8000)


# name, the file, rows the program gives before the failure
FILES = [
    ("missing", lambda d: str(d / "missing.wav"), False),
    ("directory", lambda d: str(d), False),
    ("truncated", truncated, True),
    ("not-sound", not_sound, False),
    ("empty", empty, False),
    ("header-only", header_only, False),
]


@pytest.mark.parametrize("precise", [False, True])
@pytest.mark.parametrize("case", FILES, ids=lambda c: c[0])
def test_bad_files_raise_the_programs_message(tmp_path, program, case, precise):
    _, make, has_rows = case
    path = make(tmp_path)
    out, err, status = run_program(program, *(["--precise"] if precise else []), path)
    assert status == 2
    with pytest.raises(vellora.FileError) as raised:
        vellora.analyse_file(path, precise=precise, frame=False)
    assert "vellora-analyse: " + str(raised.value) == err.strip()
    assert isinstance(raised.value, OSError)
    assert len(raised.value.rows) == len(program_rows(out))
    assert (len(raised.value.rows) > 0) == has_rows


def test_a_bad_setting_for_a_file_raises_before_opening_it(tmp_path):
    with pytest.raises(ValueError, match="hop"):
        vellora.analyse_file(tmp_path / "missing.wav", hop=0)


def unreadable_below_a_file(tmp_path):
    return write_wav(tmp_path / "take.wav", GOOD, 8000) + "/inner.wav"


# name, the path, its errno (None: the file opens but is not sound)
ERRNOS = [
    ("missing", lambda d: str(d / "missing.wav"), errno.ENOENT),
    ("directory", lambda d: str(d), errno.EISDIR),
    ("below-a-file", unreadable_below_a_file, errno.ENOTDIR),
    ("not-sound", not_sound, None),
    ("truncated", truncated, None),
]


@pytest.mark.parametrize("case", ERRNOS, ids=lambda c: c[0])
def test_file_errors_carry_errno_and_filename(tmp_path, case):
    _, make, code = case
    path = make(tmp_path)
    with pytest.raises(vellora.FileError) as raised:
        vellora.analyse_file(path, frame=False)
    assert raised.value.filename == path
    assert raised.value.errno == code
    assert raised.value.strerror == (os.strerror(code) if code else None)
    assert str(raised.value).startswith(path + ": ")


@pytest.mark.parametrize("call", ["analyse_file", "analyse_file_pieces"])
def test_a_nul_byte_in_a_path_is_refused_as_open_refuses_it(tmp_path, call):
    # Cut at the NUL, the path names another file that exists: it must not be analysed instead.
    real = write_wav(tmp_path / "take.wav", GOOD, 8000)
    with pytest.raises(ValueError) as python_says:
        open(real + "\0.flac", "rb")
    for path in (real + "\0.flac", os.fsencode(real) + b"\0.flac"):
        with pytest.raises(ValueError) as raised:
            if call == "analyse_file":
                vellora.analyse_file(path, frame=False)
            else:
                vellora.analyse_file_pieces(path, lambda piece: None)
        assert str(raised.value) == str(python_says.value) == "embedded null byte"
