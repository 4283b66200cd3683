"""The readings of one file as vellora-analyse writes them (CSV or JSON lines), and its summary line;
whole, or piece by piece as the rows come (ReadingsText, Tally)."""

import math

import numpy as np

CLASSIC_HEADER = ("file,block,start_s,peak_bin,frequency_hz,quality,semitone,note_index,note,waiting,"
                  "neighbour_max," + ",".join(f"nb{j}" for j in range(10)) + ",refined_hz,cents")
PRECISE_HEADER = "file,time_s,note,midi,frequency_hz,cents,cents_sigma,clarity,mean_hz,mean_cents,mean_sigma"
NOTE_NAMES = ["A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"]


def _csv_text(text):
    if any(c in text for c in ',"\n\r'):
        return '"' + text.replace('"', '""') + '"'
    return text


def _json_text(text):
    """A JSON string as the program writes one: each byte of the name that is not UTF-8 (a lone
    surrogate in Python's file names) becomes \\ufffd, control characters \\u00XX."""
    out = []
    for c in text:
        if 0xDC80 <= ord(c) <= 0xDCFF:
            out.append("\\ufffd")
        elif c in '"\\':
            out.append("\\" + c)
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append("\\u%04x" % ord(c))
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


def _seconds(sample):
    """The exact decimal of sample / 8000 without trailing zeros, as the program prints start_s."""
    return f"{sample // 8000}.{sample % 8000 * 125:06d}".rstrip("0").rstrip(".")


def _g(value, json_lines):
    if json_lines and not math.isfinite(value):
        return "null"
    return "%.9g" % value


def _classic_fields(row, json_lines):
    """(name, text) of each column after file, in the program's order and number formats."""
    f = [("block", str(row["block"])), ("start_s", _seconds(round(row["start_s"] * 8000))),
         ("peak_bin", str(row["peak_bin"])), ("frequency_hz", _g(row["frequency_hz"], json_lines)),
         ("quality", _g(row["quality"], json_lines)), ("semitone", str(row["semitone"])),
         ("note_index", str(row["note_index"])),
         ("note", f'"{row["note"]}"' if json_lines else row["note"]),
         ("waiting", "1" if row["waiting"] else "0"), ("neighbour_max", _g(row["neighbour_max"], json_lines))]
    f += [(f"nb{j}", _g(row[f"nb{j}"], json_lines)) for j in range(10)]
    for name in ("refined_hz", "cents"):
        missing = math.isnan(row[name])
        f.append((name, ("null" if json_lines else "") if missing else _g(row[name], json_lines)))
    return f


def _fixed(format, value):
    """The program's fixed-point number: a value that rounds to zero has no minus sign."""
    text = format % value
    return text[1:] if text.startswith("-") and not any(c in "123456789" for c in text) else text


def _precise_fields(row, json_lines):
    f = [("time_s", "%.6f" % row["time_s"])]
    names = ["note", "midi", "frequency_hz", "cents", "cents_sigma", "clarity", "mean_hz", "mean_cents",
             "mean_sigma"]
    if row["note"] == "":
        return f + [(n, "null" if json_lines else "") for n in names]
    note = f'"{row["note"]}"' if json_lines else row["note"]
    values = [note, str(row["midi"]), "%.4f" % row["frequency_hz"], _fixed("%.3f", row["cents"]),
              "%.3f" % row["cents_sigma"], "%.3f" % row["clarity"], "%.4f" % row["mean_hz"],
              _fixed("%.3f", row["mean_cents"]), _fixed("%.3f", row["mean_sigma"])]
    return f + list(zip(names, values))


def readings_text(rows, file, precise, json_lines):
    """The program's output for one file: CSV with its header, or one JSON object a line."""
    fields = _precise_fields if precise else _classic_fields
    lines = [] if json_lines else [PRECISE_HEADER if precise else CLASSIC_HEADER]
    name = _json_text(file) if json_lines else _csv_text(file)
    for row in rows:
        f = fields(row, json_lines)
        if json_lines:
            lines.append('{"file":' + name + "".join(f',"{k}":{v}' for k, v in f) + "}")
        else:
            lines.append(name + "," + ",".join(v for _, v in f))
    return "\n".join(lines) + "\n" if lines else ""


def summary(rows, precise, in_tune_cents, min_readings):
    """Notes heard (held for at least min_readings readings, in order of first hearing), the median of
    the cents of pitched readings and the share of them within in_tune_cents of the note."""
    if precise:
        pitched = rows[rows["note"] != ""]
        notes = pitched["note"]
    else:
        pitched = rows[~rows["waiting"]]
        midi = pitched["semitone"] + 21
        notes = np.array([NOTE_NAMES[s % 12] + str(m // 12 - 1) for s, m in zip(pitched["semitone"], midi)])
    cents = pitched["cents"]
    heard, counts = [], {}
    for n in notes:
        counts[n] = counts.get(n, 0) + 1
        if counts[n] == min_readings:
            heard.append(n)
    return {
        "readings": int(len(rows)),
        "pitched": int(len(pitched)),
        "notes": " ".join(heard),
        "median_cents": float(np.median(cents)) if len(cents) else math.nan,
        "in_tune_share": float(np.mean(np.abs(cents) <= in_tune_cents)) if len(cents) else math.nan,
    }


class ReadingsText:
    """The program's output for one file made piece by piece: the CSV header before the first piece
    (or alone, for a file without rows), then each piece's lines."""

    def __init__(self, file, precise, json_lines):
        self.file, self.precise, self.json_lines = file, precise, json_lines
        self.started = False

    def piece(self, rows):
        text = readings_text(rows, self.file, self.precise, self.json_lines)
        if self.started and not self.json_lines:
            text = text.partition("\n")[2]  # the header once
        self.started = True
        return text

    def end(self):
        """What is left to write once the rows are over: the header of a file without rows."""
        if self.started or self.json_lines:
            return ""
        self.started = True
        return (PRECISE_HEADER if self.precise else CLASSIC_HEADER) + "\n"


class Tally:
    """summary() of a file's rows added piece by piece. It keeps the counts and, for the median, the
    cents of the pitched readings (8 bytes each), not the rows."""

    def __init__(self, precise, in_tune_cents, min_readings):
        self.precise, self.in_tune, self.min_readings = precise, in_tune_cents, min_readings
        self.readings, self.heard, self.counts, self.cents = 0, [], {}, []

    def add(self, rows):
        if self.precise:
            pitched = rows[rows["note"] != ""]
            notes = pitched["note"]
        else:
            pitched = rows[~rows["waiting"]]
            notes = [NOTE_NAMES[s % 12] + str((s + 21) // 12 - 1) for s in pitched["semitone"]]
        self.readings += len(rows)
        for n in notes:
            self.counts[n] = self.counts.get(n, 0) + 1
            if self.counts[n] == self.min_readings:
                self.heard.append(n)
        self.cents.append(np.array(pitched["cents"], dtype=np.float64, copy=True))  # not a view of the rows

    def line(self):
        cents = np.concatenate(self.cents) if self.cents else np.zeros(0)
        return {
            "readings": int(self.readings),
            "pitched": int(len(cents)),
            "notes": " ".join(self.heard),
            "median_cents": float(np.median(cents)) if len(cents) else math.nan,
            "in_tune_share": float(np.mean(np.abs(cents) <= self.in_tune)) if len(cents) else math.nan,
        }
