/*
 * Copies the internal readings field by field into the public row records, working out the start
 * time and the note name for the classic row.
 */
#include "Rows.h"

#include <algorithm>

namespace analyse {

vellora::ClassicRow ToClassicRow(const BlockRow& row) {
    const TunerReading& r = row.reading;
    vellora::ClassicRow c;
    c.block = row.block;
    c.first_sample = row.firstSample;
    c.start_s = double(row.firstSample) / double(AnalysisRate);
    c.peak_bin = row.peakBin;
    c.frequency_hz = r.Frequency;
    c.quality = r.Quality;
    c.semitone = r.Semitone;
    c.note_index = r.NoteIndex;
    // Two characters per note in NoteNames; a natural note's second one is a blank.
    const char* name = NoteNames + size_t{2} * static_cast<size_t>((r.NoteIndex % 12 + 12) % 12);
    // The double modulo above keeps the name inside the table for a negative index too: -1 gives
    // 11, the last note.
    c.note.assign(name, name[1] == ' ' ? 1 : 2);
    c.waiting = r.Waiting;
    c.neighbour_max = r.NeighbourMax;
    std::copy(std::begin(r.NeighbourBins), std::end(r.NeighbourBins), std::begin(c.nb));
    c.refined_hz = row.refinedHz;
    c.cents = row.cents;
    return c;
}

// The values are matched by position, so this order must follow the fields of PreciseRow.
vellora::PreciseRow ToPreciseRow(const pitch::PitchReading& reading) {
    return {reading.time_s,       reading.pitched,    reading.note,        reading.midi,
            reading.frequency_hz, reading.cents,      reading.cents_sigma, reading.clarity,
            reading.mean_hz,      reading.mean_cents, reading.mean_sigma};
}

}  // namespace analyse
