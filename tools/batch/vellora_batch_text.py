"""The summary line of one file's readings, added up piece by piece (Tally). The readings' own text is
the library's (vellora.analyse_file_pieces with text=), the same as vellora-analyse's."""

import math

import numpy as np

NOTE_NAMES = ["A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"]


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
