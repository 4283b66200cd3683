// The rows' text from the column tables: each table's CSV header, CSV fields and JSON keys agree, and
// the precise row carries the note's centre, empty without a pitch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PreciseRows.h"
#include "Readings.h"
#include "TunedRows.h"
#include "vellora/columns.h"

namespace {

// Checks the text that the Append functions write for classic, precise and tuned rows. One test
// builds a row of each table in both forms, cuts the CSV with Split and the JSON with Keys, and
// compares both with the names in that table's header. The other two compare exact text: whole
// precise rows with and without a pitch, and the end of a tuned row whose string name needs
// quoting. Pitched and Unpitched supply the precise rows. Split knows nothing of CSV quotes, so
// the rows passed through it must hold no comma inside a field.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == ',') {
            fields.emplace_back();
        } else if (c != '\n') {
            fields.back() += c;
        }
    }
    // Starting from one empty field keeps empty columns countable: "a,,b" gives three fields and a
    // trailing comma adds an empty last one.
    return fields;
}

// The keys of a one-line JSON object of plain values, in order.
std::vector<std::string> Keys(const std::string& json) {
    std::vector<std::string> keys;
    // The first key follows a brace and the later ones a comma, both two characters with the
    // quote, so at + 2 is the key's first letter. In {"file":"f"} at is 0 and end is 6, which
    // gives the four letters from 2. A string value holding a comma followed by a quote would be
    // taken for a key.
    for (size_t at = json.find("{\""); at != std::string::npos; at = json.find(",\"", at + 1)) {
        const size_t end = json.find("\":", at + 2);
        keys.push_back(json.substr(at + 2, end - at - 2));
    }
    return keys;
}

vellora::PreciseRow Pitched() {
    vellora::PreciseRow r;
    r.time_s = 1.25;
    r.pitched = true;
    r.note = "A3";
    r.midi = 57;
    r.frequency_hz = 220.5;
    r.cents = 3.93;
    r.cents_sigma = 0.42;
    r.clarity = 0.95;
    r.mean_hz = 220.25;
    r.mean_cents = -0.0004;  // rounds to zero: no sign
    r.mean_sigma = 0.031;
    return r;
}

vellora::PreciseRow Unpitched() {
    vellora::PreciseRow r;
    r.time_s = 0.01;
    r.mean_hz = 5.0;  // whatever the fields hold, they are empty without a pitch
    return r;
}

TEST(RowText, EveryTableGivesTheSameColumnsInCsvAndJson) {
    vellora::ClassicRow waiting;
    vellora::ClassicRow note;
    // Both forms of the classic row are tried, the default one as waiting and this one as a
    // reading, since each must fill the same columns.
    note.waiting = false;
    note.refined_hz = 440.0;
    note.cents = 0.5;
    // The name holds a space but no comma, because Split would cut a quoted field in two.
    const analyse::TunedColumns tuned{"6 E2", 82.4069};
    // The Append functions add to a string they are given, so each text comes from a lambda that
    // is called on the spot.
    const struct {
        const char* name;
        std::string header, csv, json;
    } cases[] = {
        {"classic waiting", analyse::CsvHeader(),
         [&] {
             std::string t;
             analyse::AppendCsvRow(t, "f", waiting);
             return t;
         }(),
         [&] {
             std::string t;
             analyse::AppendJsonRow(t, "f", waiting);
             return t;
         }()},
        {"classic note", analyse::CsvHeader(),
         [&] {
             std::string t;
             analyse::AppendCsvRow(t, "f", note);
             return t;
         }(),
         [&] {
             std::string t;
             analyse::AppendJsonRow(t, "f", note);
             return t;
         }()},
        {"precise", analyse::PreciseCsvHeader(),
         [&] {
             std::string t;
             analyse::AppendPreciseCsvRow(t, "f", Pitched());
             return t;
         }(),
         [&] {
             std::string t;
             analyse::AppendPreciseJsonRow(t, "f", Pitched());
             return t;
         }()},
        {"precise no pitch", analyse::PreciseCsvHeader(),
         [&] {
             std::string t;
             // A default row stands for no pitch here; its columns must still be present, as empty
             // fields in CSV and as keys in JSON.
             analyse::AppendPreciseCsvRow(t, "f", {});
             return t;
         }(),
         [&] {
             std::string t;
             analyse::AppendPreciseJsonRow(t, "f", {});
             return t;
         }()},
        {"tuned", analyse::TunedCsvHeader(),
         [&] {
             std::string t;
             analyse::AppendTunedCsvRow(t, "f", Pitched(), tuned);
             return t;
         }(),
         [&] {
             std::string t;
             analyse::AppendTunedJsonRow(t, "f", Pitched(), tuned);
             return t;
         }()},
    };
    for (const auto& c : cases) {
        // Split drops the header's newline, so the last name can equal the last JSON key.
        const std::vector<std::string> names = Split(c.header);
        // Only the number of fields is compared, which catches a row that leaves out the commas of
        // its empty columns.
        EXPECT_EQ(Split(c.csv).size(), names.size()) << c.name << ": " << c.csv;
        // Vector equality checks the order of the keys as well as their names.
        EXPECT_EQ(Keys(c.json), names) << c.name << ": " << c.json;
        EXPECT_EQ(c.csv.back(), '\n') << c.name;
        EXPECT_EQ(c.json.substr(c.json.size() - 2), "}\n") << c.name;
    }
}

TEST(RowText, PreciseRowsCarryTheNotesCentreAfterClarity) {
    // The header is spelled out because the test above compares the tables only with each other
    // and would accept a column renamed in all of them.
    EXPECT_EQ(analyse::PreciseCsvHeader(),
              "file,time_s,note,midi,frequency_hz,cents,cents_sigma,clarity,mean_hz,mean_cents,mean_sigma\n");
    // The expected texts fix the decimals: six for the time, four for frequencies, three for
    // cents, sigmas and clarity. Without a pitch the file and time stay, and the nine columns
    // after them are empty in CSV and null in JSON.
    const struct {
        const char* name;
        vellora::PreciseRow row;
        const char* csv;
        const char* json;
    } cases[] = {
        {"pitched", Pitched(), "a.wav,1.250000,A3,57,220.5000,3.930,0.420,0.950,220.2500,0.000,0.031\n",
         "{\"file\":\"a.wav\",\"time_s\":1.250000,\"note\":\"A3\",\"midi\":57,\"frequency_hz\":220.5000,"
         "\"cents\":3.930,\"cents_sigma\":0.420,\"clarity\":0.950,\"mean_hz\":220.2500,\"mean_cents\":0.000,"
         "\"mean_sigma\":0.031}\n"},
        {"no pitch", Unpitched(), "a.wav,0.010000,,,,,,,,,\n",
         "{\"file\":\"a.wav\",\"time_s\":0.010000,\"note\":null,\"midi\":null,\"frequency_hz\":null,"
         "\"cents\":null,\"cents_sigma\":null,\"clarity\":null,\"mean_hz\":null,\"mean_cents\":null,"
         "\"mean_sigma\":null}\n"},
    };
    for (const auto& c : cases) {
        // Fresh strings for each case, since the rows are appended to what is there.
        std::string csv, json;
        analyse::AppendPreciseCsvRow(csv, "a.wav", c.row);
        analyse::AppendPreciseJsonRow(json, "a.wav", c.row);
        EXPECT_EQ(csv, c.csv) << c.name;
        EXPECT_EQ(json, c.json) << c.name;
    }
}

// A tuning's string name is text like any other: quoted in CSV when it holds a comma, escaped in JSON.
TEST(RowText, TunedStringNamesAreQuotedAndEscaped) {
    // The name holds both a comma and quotes: CSV wraps the field in quotes and doubles the inner
    // ones, while JSON puts a backslash before them.
    const analyse::TunedColumns columns{"1 \"high\", e", 329.6276};
    std::string csv, json;
    analyse::AppendTunedCsvRow(csv, "a.wav", Pitched(), columns);
    analyse::AppendTunedJsonRow(json, "a.wav", Pitched(), columns);
    // The comma that opens the expected ending shows that the quoted field starts right there.
    EXPECT_TRUE(csv.ends_with(",\"1 \"\"high\"\", e\",329.6276\n")) << csv;
    EXPECT_TRUE(json.ends_with(",\"string\":\"1 \\\"high\\\", e\",\"target_hz\":329.6276}\n")) << json;
}

}  // namespace
