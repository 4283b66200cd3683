// The precise rows of vellora-analyse under a tuning: the note, midi and cents change, and the string
// and target columns follow.
#include <gtest/gtest.h>

#include <string>

#include "TunedRows.h"

namespace analyse {
namespace {

// Checks how TuneReading turns a plain precise reading into one read against a tuning, and how the
// result is written. Reading() makes a row whose note, midi and cents are fixed whatever the
// frequency, so they come out right only if they are rewritten. Tuned() gives the tuning,
// TuneReading changes the row in place and returns the string and target columns, and the two
// Append functions write both together.
vellora::PreciseRow Reading(double hz) {
    vellora::PreciseRow r;
    r.time_s = 0.5;
    // A frequency of zero makes the row without a pitch, whose fields must stay empty under a
    // tuning too, string and target included.
    r.pitched = hz > 0.0;
    r.frequency_hz = hz;
    r.midi = 40;
    r.note = "E2";
    r.cents = -8.0;
    r.cents_sigma = 0.25;
    r.clarity = 0.9;
    r.mean_hz = hz * 1.0025;  // 4.3 cents above the reading
    r.mean_cents = 99.0;      // against the equal-tempered note: rewritten against the target
    r.mean_sigma = 0.125;
    return r;
}

// Only the instrument and transposition are replaced; the rest stays as DefaultTuning() gives it.
tuning::Tuning Tuned(const char* instrument, const char* transposition) {
    tuning::Tuning t = tuning::DefaultTuning();
    t.instrument = tuning::ParseInstrument(instrument, {}).value.value();
    t.transposition = tuning::ParseTransposition(transposition).value.value();
    return t;
}

TEST(TunedRows, AddTheStringAndTargetAndRewriteNoteAndCents) {
    // 82.0 Hz against the low E's 82.4069 is 1200 x log2(82.0 / 82.4069) = -8.569 cents, and the
    // mean, 4.323 cents higher, gives -4.247. In B flat the note is the written C4, midi 60, while
    // the target stays the sounding 233.0819 Hz; chromatic has no strings, so that column is
    // empty. 233.08185 Hz is some 0.0002 cents flat and must print as 0.000 without a minus sign.
    const struct {
        const char* name;
        double hz;
        const char* instrument;
        const char* transposition;
        const char* csv;
        const char* json;
    } cases[] = {
        {"GuitarLowE", 82.0, "guitar", "C",
         "a.wav,0.500000,E2,40,82.0000,-8.569,0.250,0.900,82.2050,-4.247,0.125,6 E2,82.4069\n",
         "{\"file\":\"a.wav\",\"time_s\":0.500000,\"note\":\"E2\",\"midi\":40,\"frequency_hz\":82.0000,"
         "\"cents\":-8.569,\"cents_sigma\":0.250,\"clarity\":0.900,\"mean_hz\":82.2050,\"mean_cents\":-4.247,"
         "\"mean_sigma\":0.125,\"string\":\"6 "
         "E2\",\"target_hz\":82.4069}\n"},
        {"ClarinetWritten", 233.0819, "chromatic", "Bb",
         "a.wav,0.500000,C4,60,233.0819,0.000,0.250,0.900,233.6646,4.323,0.125,,233.0819\n",
         "{\"file\":\"a.wav\",\"time_s\":0.500000,\"note\":\"C4\",\"midi\":60,\"frequency_hz\":233.0819,"
         "\"cents\":0.000,\"cents_sigma\":0.250,\"clarity\":0.900,\"mean_hz\":233.6646,\"mean_cents\":4.323,"
         "\"mean_sigma\":0.125,\"string\":null,\"target_hz\":233.0819}\n"},
        {"HairFlatReadsZeroUnsigned", 233.08185, "chromatic", "Bb",
         "a.wav,0.500000,C4,60,233.0819,0.000,0.250,0.900,233.6646,4.322,0.125,,233.0819\n",
         "{\"file\":\"a.wav\",\"time_s\":0.500000,\"note\":\"C4\",\"midi\":60,\"frequency_hz\":233.0819,"
         "\"cents\":0.000,\"cents_sigma\":0.250,\"clarity\":0.900,\"mean_hz\":233.6646,\"mean_cents\":4.322,"
         "\"mean_sigma\":0.125,\"string\":null,\"target_hz\":233.0819}\n"},
        {"NoPitch", 0.0, "guitar", "C", "a.wav,0.500000,,,,,,,,,,,\n",
         "{\"file\":\"a.wav\",\"time_s\":0.500000,\"note\":null,\"midi\":null,\"frequency_hz\":null,"
         "\"cents\":null,\"cents_sigma\":null,\"clarity\":null,\"mean_hz\":null,"
         "\"mean_cents\":null,\"mean_sigma\":null,\"string\":null,\"target_hz\":null}\n"},
    };
    for (const auto& c : cases) {
        vellora::PreciseRow r = Reading(c.hz);
        // Must come before the rows are written: it rewrites r, and the text is made from r and
        // the returned columns together.
        const TunedColumns columns = TuneReading(r, Tuned(c.instrument, c.transposition));
        std::string csv, json;
        AppendTunedCsvRow(csv, "a.wav", r, columns);
        AppendTunedJsonRow(json, "a.wav", r, columns);
        EXPECT_EQ(csv, c.csv) << c.name;
        EXPECT_EQ(json, c.json) << c.name;
    }
    EXPECT_EQ(
        TunedCsvHeader(),
        "file,time_s,note,midi,frequency_hz,cents,cents_sigma,clarity,mean_hz,mean_cents,mean_sigma,string,"
        "target_hz\n");
}

}  // namespace
}  // namespace analyse
