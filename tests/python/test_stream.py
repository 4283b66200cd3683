"""The streaming class and the file in pieces: the same rows as the whole call, delivered as they come."""

import numpy as np
import pytest

import vellora
from conftest import module_rows
from sounds import to_int16, tone, write_wav

# rate, seconds of sound, samples per push
STREAMS = [(8000, 6.0, 80), (8000, 3.0, 4097), (16000, 3.0, 160), (22050, 3.0, 1000), (44100, 3.0, 441),
           (48000, 3.0, 480), (96000, 2.0, 96000)]


@pytest.mark.parametrize("precise", [False, True])
@pytest.mark.parametrize("case", STREAMS, ids=lambda c: f"{c[0]}Hz-push{c[2]}")
def test_pushed_pieces_give_the_rows_of_the_whole_array(case, precise):
    rate, seconds, push = case
    x = to_int16(tone(rate, seconds, 196.0, vibrato_cents=15.0, noise=0.002))
    stream = vellora.Stream(rate, precise=precise, frame=False)
    pieces = [stream.push(x[i:i + push]) for i in range(0, len(x), push)] + [stream.finish()]
    expected = vellora.analyse(x, rate, precise=precise, frame=False)
    assert module_rows(np.concatenate(pieces), precise) == module_rows(expected, precise)
    assert pieces[0].dtype == expected.dtype


def arrival_lags(rate, push, precise):
    """For each reading: seconds of audio pushed beyond the reading's end when it came out."""
    x = to_int16(tone(rate, 4.0, 330.0))
    stream = vellora.Stream(rate, precise=precise, frame=False)
    lags = []
    for i in range(0, len(x), push):
        rows = stream.push(x[i:i + push])
        ends = rows["time_s"] if precise else rows["start_s"] + 8192 / 8000
        lags += list(min(i + push, len(x)) / rate - ends)
    return np.array(lags), len(stream.finish())


@pytest.mark.parametrize("precise", [False, True])
@pytest.mark.parametrize("rate", [8000, 16000, 22050, 44100, 48000, 96000])
def test_each_reading_comes_as_soon_as_its_audio_is_pushed(rate, precise):
    # The library's rule (vellora.h): at 8000/s with the push that completes the reading, at other rates
    # once the converter's look-ahead (under 0.2 s) has been pushed too.
    push = rate // 100  # 10 ms
    lags, after_finish = arrival_lags(rate, push, precise)
    hop = (80 if precise else 8192) / 8000
    look_ahead = 0.0 if rate == 8000 else 0.2
    assert len(lags) > 0 and after_finish <= look_ahead / hop + 1
    assert (lags >= -1e-9).all()  # never before its audio
    assert lags.max() <= look_ahead + hop + push / rate + 1e-9


def test_pushing_other_types_empty_arrays_and_after_finish():
    x = tone(8000, 2.0, 440.0)
    stream = vellora.Stream(8000, precise=True, frame=False)
    assert len(stream.push(np.zeros(0, np.float64))) == 0
    rows = [stream.push(x[:8000].astype(np.float64)), stream.push(to_int16(x[8000:]))]
    assert sum(len(r) for r in rows) + len(stream.finish()) == len(vellora.analyse(x, 8000, precise=True))
    with pytest.raises(ValueError, match="after finish"):
        stream.push(x)
    assert len(stream.finish()) == 0


@pytest.mark.parametrize("samples, arguments, exception, words", [
    (np.zeros((10, 2), np.int16), {}, ValueError, "shape (10, 2)"),
    (np.array([0.0, np.nan]), {}, ValueError, "NaN"),
    (np.array(["a"]), {}, TypeError, "dtype <U1"),
    (np.zeros(10), {"rate": 999}, ValueError, "rate"),
    (np.zeros(10), {"a4": -1.0}, ValueError, "A4"),
    (np.zeros(10), {"hop": 0}, ValueError, "hop"),
])
def test_bad_streams_and_pushes_raise(samples, arguments, exception, words):
    with pytest.raises(exception) as raised:
        stream = vellora.Stream(**{"rate": 8000, **arguments})
        stream.push(samples)
    assert words in str(raised.value)


@pytest.mark.parametrize("precise", [False, True])
def test_a_file_in_pieces_gives_the_rows_of_the_whole_file(tmp_path, precise):
    path = write_wav(tmp_path / "take.wav", to_int16(tone(44100, 12.0, 110.0, noise=0.003)), 44100)
    pieces = []
    vellora.analyse_file_pieces(path, pieces.append, piece_rows=7, precise=precise, frame=False)
    whole = vellora.analyse_file(path, precise=precise, frame=False)
    assert max(len(p) for p in pieces) == 7 and all(len(p) for p in pieces)
    assert module_rows(np.concatenate(pieces), precise) == module_rows(whole, precise)
    assert {f for p in pieces for f in p["file"]} == {path}


def test_a_file_in_pieces_stops_when_asked_and_passes_exceptions_on(tmp_path):
    path = write_wav(tmp_path / "take.wav", to_int16(tone(8000, 30.0, 110.0)), 8000)
    seen = []
    vellora.analyse_file_pieces(path, lambda p: seen.append(len(p)) or len(seen) < 2, piece_rows=100,
                                precise=True, frame=False)
    assert seen == [100, 100]

    def fail(piece):
        raise KeyError("stop here")

    with pytest.raises(KeyError, match="stop here"):
        vellora.analyse_file_pieces(path, fail, precise=True)


def test_a_cut_file_in_pieces_raises_after_the_rows_read(tmp_path):
    path = write_wav(tmp_path / "cut.wav", to_int16(tone(44100, 6.0, 220.0)), 44100)
    with open(path, "r+b") as f:
        f.truncate(f.seek(0, 2) // 2)
    pieces = []
    with pytest.raises(vellora.FileError) as raised:
        vellora.analyse_file_pieces(path, pieces.append, precise=True, frame=False)
    before = vellora.FileError
    with pytest.raises(before) as whole:
        vellora.analyse_file(path, precise=True, frame=False)
    assert str(raised.value) == str(whole.value)
    assert sum(len(p) for p in pieces) == len(whole.value.rows) > 0
    assert len(raised.value.rows) == 0


def test_the_installed_example_prints_each_reading_as_its_audio_is_pushed(tmp_path):
    import subprocess
    import sys
    from pathlib import Path

    example = Path(__file__).parents[2] / "python" / "examples" / "live_readings.py"
    path = write_wav(tmp_path / "a4.wav", to_int16(tone(48000, 2.0, 440.0)), 48000)
    done = subprocess.run([sys.executable, str(example), path], capture_output=True, text=True, check=True)
    lines = done.stdout.splitlines()
    assert len(lines) > 100 and all(" A4 " in line for line in lines)
    lags = [float(line.split("pushed to ")[1].split(" s")[0]) - float(line.split(" s ")[0]) for line in lines]
    assert max(lags) <= 0.2 + 0.01 + 0.01 + 0.005  # look-ahead, one hop, one push, the print's rounding


@pytest.mark.parametrize("precise", [False, True])
@pytest.mark.parametrize("text", ["csv", "json"])
def test_a_file_in_pieces_comes_with_the_programs_lines(tmp_path, program, precise, text):
    import os
    import subprocess

    name = os.fsdecode(b'not utf-8 \xff, "quoted".wav')
    path = write_wav(tmp_path / name, to_int16(tone(22050, 8.0, 146.83, vibrato_cents=20.0)), 22050)
    args = [program, *(["--precise"] if precise else []), *(["--json"] if text == "json" else [])]
    expected = subprocess.run([*args, os.fsencode(path)], capture_output=True, check=True).stdout
    got, counts = [vellora.csv_header(precise).encode()] if text == "csv" else [], []
    vellora.analyse_file_pieces(path, lambda rows, lines: got.append(lines) or counts.append(len(rows)),
                                piece_rows=5, precise=precise, frame=False, text=text)
    assert b"".join(got) == expected
    assert sum(counts) == expected.count(b"\n") - (text == "csv")
    # Another name in the file column, as the batch writes the path as given.
    named = []
    vellora.analyse_file_pieces(path, lambda rows, lines: named.append(lines), precise=precise, text=text,
                                name="take.wav")
    lines = b"".join(named).splitlines()
    assert len(lines) == sum(counts)
    assert all(line.startswith(b"take.wav," if text == "csv" else b'{"file":"take.wav",') for line in lines)


def test_a_file_in_pieces_refuses_another_text(tmp_path):
    path = write_wav(tmp_path / "a.wav", to_int16(tone(8000, 1.0, 440.0)), 8000)
    with pytest.raises(ValueError, match="text must be None, 'csv' or 'json'"):
        vellora.analyse_file_pieces(path, print, text="xml")
