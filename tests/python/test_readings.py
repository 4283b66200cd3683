"""The module's readings against vellora-analyse's on the same sound, and across input types."""

import os
import sys
import threading

import numpy as np
import pytest

import vellora
from conftest import module_rows, program_rows, run_program
from sounds import to_int16, tone, write_wav

# name, rate, seconds, note (Hz), vibrato (cents), noise, channels
SOUNDS = [
    ("guitar-e2-8k", 8000, 6.0, 82.41, 0.0, 0.0, 1),
    ("cello-c3-22k", 22050, 5.0, 130.81, 12.0, 0.002, 1),
    ("violin-a4-44k", 44100, 4.0, 440.0, 25.0, 0.001, 1),
    ("flute-d6-48k", 48000, 3.0, 1174.66, 8.0, 0.01, 1),
    ("bass-b0-96k-stereo", 96000, 3.0, 30.87, 0.0, 0.0, 2),
    ("noise-only-11k", 11025, 3.0, 220.0, 0.0, 0.3, 1),
]
# mode settings: precise, hop, a4
MODES = [(False, None, 440.0), (False, 1000, 442.0), (True, None, 440.0), (True, 333, 415.0)]


def sound(rate, seconds, hz, vibrato, noise, channels):
    x = to_int16(tone(rate, seconds, hz, vibrato_cents=vibrato, noise=noise))
    if channels == 2:
        return np.stack([x, to_int16(tone(rate, seconds, hz * 1.5, noise=noise, seed=2))], axis=1)
    return x


@pytest.mark.parametrize("mode", MODES, ids=lambda m: f"precise={m[0]},hop={m[1]},a4={m[2]}")
@pytest.mark.parametrize("case", SOUNDS, ids=lambda c: c[0])
def test_rows_equal_the_programs(tmp_path, program, case, mode):
    name, rate, seconds, hz, vibrato, noise, channels = case
    precise, hop, a4 = mode
    samples = sound(rate, seconds, hz, vibrato, noise, channels)
    path = write_wav(tmp_path / f"{name}.wav", samples, rate)
    args = (["--precise"] if precise else []) + (["--hop", str(hop)] if hop else []) + ["--a4", str(a4), path]
    out, err, status = run_program(program, *args)
    assert status == 0, err
    expected = program_rows(out)
    assert expected, "the sound gives rows"
    from_file = vellora.analyse_file(path, precise=precise, hop=hop, a4=a4, frame=False)
    assert module_rows(from_file, precise) == expected
    assert set(from_file["file"]) == {path}
    if channels == 1:
        from_array = vellora.analyse(samples, rate, precise=precise, hop=hop, a4=a4, frame=False)
        assert module_rows(from_array, precise) == expected


def same_signal_in_types():
    """One 16-bit signal written in every dtype the module takes, each scaled to represent it exactly."""
    x = to_int16(tone(44100, 3.0, 196.0, vibrato_cents=10.0, noise=0.003))
    wide = x.astype(np.int64)
    return x, [
        ("float32", (x / 32768.0).astype(np.float32)),
        ("float64", x / 32768.0),
        ("int32", (wide << 16).astype(np.int32)),
        ("int64", wide << 48),
        ("uint16", (wide + 32768).astype(np.uint16)),
        ("uint32", ((wide << 16) + 2**31).astype(np.uint32)),
        ("list-of-floats", (x / 32768.0).tolist()),
        ("strided", np.repeat(x, 2)[::2]),
        ("reversed-twice", x[::-1][::-1]),
    ]


@pytest.mark.parametrize("precise", [False, True])
def test_every_numeric_type_gives_the_int16_rows(precise):
    x, variants = same_signal_in_types()
    expected = vellora.analyse(x, 44100, precise=precise, frame=False)
    for name, samples in variants:
        got = vellora.analyse(samples, 44100, precise=precise, frame=False)
        assert module_rows(got, precise) == module_rows(expected, precise), name


def test_eight_bit_samples_are_offset_and_scaled():
    x = tone(8000, 3.0, 330.0)
    unsigned = np.round(x * 127 + 128).astype(np.uint8)
    signed = (unsigned.astype(np.int16) - 128).astype(np.int8)
    as16 = signed.astype(np.int16) * 256
    for samples in (unsigned, signed):
        assert module_rows(vellora.analyse(samples, 8000, frame=False), False) == module_rows(
            vellora.analyse(as16.astype(np.int16), 8000, frame=False), False)


@pytest.mark.parametrize("precise", [False, True])
def test_frame_and_array_hold_the_same_columns(precise):
    x = tone(16000, 2.5, 261.63, noise=0.05)
    array = vellora.analyse(x, 16000, precise=precise, frame=False)
    frame = vellora.analyse(x, 16000, precise=precise, frame=True)
    assert list(frame.columns) == list(array.dtype.names)
    assert len(frame) == len(array)
    for name in array.dtype.names:
        if name == "midi":
            assert frame["midi"].fillna(-1).astype(int).tolist() == array["midi"].tolist()
        elif array.dtype[name].kind == "f":
            np.testing.assert_array_equal(frame[name].to_numpy(), array[name])
        else:
            assert frame[name].tolist() == array[name].tolist(), name
    if precise:
        silent = array["note"] == ""
        assert np.isnan(array["cents"][silent]).all() and (array["midi"][silent] == -1).all()


def test_threads_do_not_change_the_rows():
    x = tone(44100, 20.0, 146.83, vibrato_cents=20.0, noise=0.01)
    one = vellora.analyse(x, 44100, frame=False)
    many = vellora.analyse(x, 44100, threads=4, frame=False)
    assert module_rows(one, False) == module_rows(many, False)


def test_the_gil_is_released_while_computing():
    # With a long switch interval the GIL changes hands only when a thread lets it go, so the main
    # thread wakes while the worker is still inside the call only when the call lets it go.
    x = np.ascontiguousarray(tone(44100, 30.0, 110.0), dtype=np.float32)
    entered, done = threading.Event(), threading.Event()

    def work():
        entered.set()
        vellora._vellora.analyse(x, 44100, True, 0, 440.0, 1)
        done.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(30.0)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        entered.wait()
        inside = not done.is_set()
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    assert inside


@pytest.mark.parametrize("precise", [False, True])
def test_any_file_name_opens_and_stands_in_the_file_column(tmp_path, program, precise):
    name = os.fsdecode(b'not utf-8 \xff\xe2\x82, "quoted" \x01.wav')
    path = write_wav(tmp_path / name, to_int16(tone(22050, 2.0, 329.63)), 22050)
    out, err, status = run_program(program, *(["--precise"] if precise else []), os.fsencode(path))
    assert status == 0, err
    rows = vellora.analyse_file(path, precise=precise, frame=False)
    assert module_rows(rows, precise) == program_rows(out)
    assert set(rows["file"]) == {path}


def test_without_pandas_the_table_is_a_structured_array(monkeypatch):
    x = to_int16(tone(8000, 2.0, 440.0))
    assert not isinstance(vellora.analyse(x, 8000), np.ndarray)  # pandas is there in these tests
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas now raises ImportError
    table = vellora.analyse(x, 8000)
    assert isinstance(table, np.ndarray) and table.dtype.names[0] == "block"
    with pytest.raises(ImportError):
        vellora.analyse(x, 8000, frame=True)
