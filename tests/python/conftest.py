"""Shared pieces of the module's tests: the program to compare with and the rows as its CSV text."""

import csv
import io
import os
import subprocess

import numpy as np
import pytest


@pytest.fixture(scope="session")
def program():
    """vellora-analyse of the same build."""
    return os.environ.get("VELLORA_ANALYSE", "vellora-analyse")


def run_program(program, *args):
    """(stdout, stderr, exit status) of vellora-analyse."""
    done = subprocess.run([program, "--threads", "2", *args], capture_output=True, check=False)
    text = lambda b: b.decode("utf-8", "surrogateescape")  # noqa: E731 - file names are bytes
    return text(done.stdout), text(done.stderr), done.returncode


def seconds_text(sample):
    """The program's start_s: the exact decimal of sample / 8000, without trailing zeros."""
    text = f"{sample // 8000}.{sample % 8000 * 125:06d}".rstrip("0")
    return text.rstrip(".")


def classic_csv_fields(row):
    """A module row as the program's CSV fields after the file column."""
    g = lambda v: "%.9g" % v  # noqa: E731
    fields = [str(row["block"]), seconds_text(round(row["start_s"] * 8000)), str(row["peak_bin"]),
              g(row["frequency_hz"]), g(row["quality"]), str(row["semitone"]), str(row["note_index"]),
              row["note"], "1" if row["waiting"] else "0", g(row["neighbour_max"])]
    fields += [g(row[f"nb{j}"]) for j in range(10)]
    fields += ["" if np.isnan(row[c]) else g(row[c]) for c in ("refined_hz", "cents")]
    return fields


def unsigned_zero(text):
    """The program writes a value that rounds to zero without a minus sign."""
    return text[1:] if text.startswith("-") and not any(c in "123456789" for c in text) else text


MEAN_COLUMNS = ("mean_hz", "mean_cents", "mean_sigma")


def module_has_means():
    """Whether the module's precise rows carry the note's centre (the program's rows always do)."""
    import vellora
    return all(c in vellora.analyse(np.zeros(800, np.int16), 8000, precise=True, frame=False).dtype.names
               for c in MEAN_COLUMNS)


def precise_csv_fields(row):
    means = all(c in row.dtype.names for c in MEAN_COLUMNS)
    fields = ["%.6f" % row["time_s"]]
    if row["note"] == "":
        return fields + [""] * (9 if means else 6)
    fields += [row["note"], str(row["midi"]), "%.4f" % row["frequency_hz"],
               unsigned_zero("%.3f" % row["cents"]), "%.3f" % row["cents_sigma"], "%.3f" % row["clarity"]]
    if means:
        fields += ["%.4f" % row["mean_hz"], unsigned_zero("%.3f" % row["mean_cents"]),
                   unsigned_zero("%.3f" % row["mean_sigma"])]
    return fields


def program_rows(stdout):
    """The program's CSV rows without the header and the file column (and without the note's centre
    while the module does not carry it)."""
    table = list(csv.reader(io.StringIO(stdout)))
    if not table:
        return []
    drop = set() if module_has_means() else {i for i, c in enumerate(table[0]) if c in MEAN_COLUMNS}
    return [[v for i, v in enumerate(r) if i not in drop][1:] for r in table[1:]]


def module_rows(table, precise):
    fields = precise_csv_fields if precise else classic_csv_fields
    return [fields(r) for r in table]
