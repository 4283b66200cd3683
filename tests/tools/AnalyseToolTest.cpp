/*
 * Runs the sound file analyser on small generated inputs and checks its exit status, its rows and
 * its error lines. A typical test writes a file into the fixture's folder, hands its path to Run,
 * then cuts the output up with Lines and Fields to look at single columns. Other tests compare
 * whole outputs: against rows built directly from AnalyseBlock, or between runs that differ in
 * options or thread count. Status 0 means success, 1 a usage error and 2 an input or output that
 * failed. The tests that change the environment or standard input undo it straight after the run,
 * before their next check.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Readings.h"
#include "Rows.h"
#include "ToolFixture.h"
#include "analysis/NoteDetection.h"

namespace {

// Columns is the number of fields in a classic row; Refined is the zero-based index of the refined
// frequency, the field before the final cents.
constexpr size_t Columns = 23;
constexpr size_t Refined = 21;

// Rows of a WAV at 8000/s are exactly the tuner's readings of its samples.
TEST_F(ToolTest, RowsAreTheReadingsOfTheBlocks) {
    std::vector<int16_t> sound;
    for (float v : Tone(440, 8000, 3.5)) {  // three blocks and a partial one
        // The samples are rounded here, and the same integers go into the WAV and into
        // AnalyseBlock below, so both sides work from identical input.
        sound.push_back(int16_t(std::nearbyint(v * 32768.0f)));
    }
    const std::string wav = WriteWav16("a440.wav", 8000, sound);
    const ToolRun r = Run({wav});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4u) << "header and three rows";
    EXPECT_EQ(lines[0] + "\n", analyse::CsvHeader());

    std::vector<double> hann(FrameSamples);
    BuildHannTable(hann.data(), FrameSamples);
    std::vector<ComplexValue> spectrum(FrameSamples);
    for (uint64_t b = 0; b < 3; ++b) {
        // The expected text comes from the analysis functions themselves. AnalyseBlock sees only
        // the samples, so the block's number and first sample are filled in here before the row is
        // formatted; comparing whole lines then covers every column.
        analyse::BlockRow row =
            analyse::AnalyseBlock(sound.data() + b * FrameSamples, hann.data(), spectrum.data(), 440.0);
        row.block = b;
        row.firstSample = b * FrameSamples;
        std::string expected;
        analyse::AppendCsvRow(expected, wav, analyse::ToClassicRow(row));
        EXPECT_EQ(lines[1 + b] + "\n", expected);
        const auto f = Fields(lines[1 + b]);
        ASSERT_EQ(f.size(), Columns);
        // A bin is 8000/8192 Hz wide, so 440 Hz falls at 450.56 and the nearest bin is 451.
        EXPECT_EQ(f[3], "451");
        EXPECT_EQ(f[8], "A");
        EXPECT_EQ(f[9], "0");
    }
    // The second block starts 8192 samples in, and 8192/8000 is 1.024 s.
    EXPECT_EQ(Fields(lines[2])[2], "1.024");
}

TEST_F(ToolTest, HopSetsTheBlockStarts) {
    const std::string wav = WriteWav("a.wav", 8000, 1, Tone(440, 8000, 3.2));  // 25600 samples
    // A block needs all its 8192 samples. With hop 4096 the fifth starts at 16384 and ends at
    // 24576, inside the 25600; a sixth would end at 28672 and gets no row. Hop 10000 skips samples
    // between blocks and leaves room for two.
    const struct {
        std::string hop;
        std::vector<std::string> starts;
    } cases[] = {
        {"4096", {"0", "0.512", "1.024", "1.536", "2.048"}},
        {"10000", {"0", "1.25"}},
        {"8192", {"0", "1.024", "2.048"}},
    };
    for (const auto& c : cases) {
        const ToolRun r = Run({"--hop", c.hop, wav});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto lines = Lines(r.out);
        ASSERT_EQ(lines.size(), c.starts.size() + 1) << "hop " << c.hop;
        for (size_t i = 0; i < c.starts.size(); ++i) {
            EXPECT_EQ(Fields(lines[i + 1])[1], std::to_string(i)) << "hop " << c.hop;
            EXPECT_EQ(Fields(lines[i + 1])[2], c.starts[i]) << "hop " << c.hop;
        }
    }
}

// Keeps the front of the file with its header, so a halved WAV still announces its full length and
// the shortfall can be noticed.
std::string Half(const std::string& bytes) {
    return bytes.substr(0, bytes.size() / 2);
}

// Each bad file gets one line naming it and the reason; the good file after it is still analysed.
TEST_F(ToolTest, BadFilesAreReportedAndTheRestAnalysed) {
    const std::string good = WriteWav("good.wav", 8000, 1, Tone(440, 8000, 1.1));
    const std::string full = WriteWav("full.wav", 44100, 1, Tone(440, 44100, 3.0));
    std::string bytes;
    {
        std::ifstream in(full, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Half of a three-second file holds about 1.5 s, enough for one block of 1.024 s before the
    // data runs out; hence one row ahead of each truncation error. The other cases fail before a
    // block can be read.
    const struct {
        std::string name;
        std::string path;
        std::string reason;
        size_t rows;  // rows before the failure
    } cases[] = {
        {"missing", Path("nowhere.wav"), "No such file or directory", 0},
        {"empty", WriteBytes("empty.wav", ""), "empty", 0},
        {"truncated", WriteBytes("cut.wav", bytes.substr(0, bytes.size() / 2)), "truncated", 1},
        {"truncated AIFF", WriteBytes("cut.aiff", Half(SoundBytes(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 3.0))),
         "truncated", 1},
        {"truncated FLAC", WriteBytes("cut.flac", Half(SoundBytes(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 3.0))),
         "truncated", 1},
        {"corrupt", WriteBytes("noise.wav", std::string(5000, '\x5a')), "not a readable sound file", 0},
        {"header only", WriteBytes("header.wav", bytes.substr(0, 40)), "not a readable sound file", 0},
        {"directory", dir_.string(), "is a directory", 0},
    };
    for (const auto& c : cases) {
        // The bad file goes first, so the good row at the end shows that the run went on, while
        // status 2 shows that the failure was remembered.
        const ToolRun r = Run({c.path, good});
        EXPECT_EQ(r.status, 2) << c.name;
        const auto errors = Lines(r.err);
        ASSERT_EQ(errors.size(), 1u) << c.name << ": " << r.err;
        EXPECT_NE(errors[0].find(c.path + ": "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        const auto lines = Lines(r.out);
        // For a truncated file that makes three lines. The good file lasts 1.1 s and gives exactly
        // one row.
        ASSERT_EQ(lines.size(), 1 + c.rows + 1) << c.name << ": header, rows of the bad file, one good row";
        EXPECT_EQ(Fields(lines.back())[0], good) << c.name;
    }
}

// Several files at once: the same bytes on standard output and standard error as one file after the
// other, a file that ends early reported after its rows and before the next file's, whatever the threads.
TEST_F(ToolTest, ManyFilesAtOnceWriteWhatOneAtATimeWrites) {
    const std::string whole = WriteWav("whole.wav", 44100, 1, Tone(330, 44100, 3.0));
    std::string bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream list(Path("list"));
    for (int i = 0; i < 9; ++i) {
        // Long and short files mixed, so that later files are done before earlier ones.
        const double seconds = i % 3 == 0 ? 4.0 : 1.2;
        list << WriteWav("f" + std::to_string(i) + ".wav", i % 2 == 0 ? 44100 : 8000, 1,
                         Tone(110.0 * (i + 1), i % 2 == 0 ? 44100 : 8000, seconds))
             << "\n";
        // The two failing inputs sit in the middle of the list, so their errors and the cut file's
        // row have to be held in order between files that succeed.
        if (i == 4) {
            list << WriteBytes("cut.wav", bytes.substr(0, bytes.size() / 2)) << "\n"
                 << Path("nowhere.wav") << "\n";
        }
    }
    // Closing flushes the list, which the runs below read by its path.
    list.close();
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, {"--precise"}, {"--precise", "--json", "--instrument", "guitar"}}) {
        std::vector<std::string> args = mode;
        // The option goes last so that its value is the final argument, which the loop over thread
        // counts replaces through args.back().
        args.insert(args.end(), {"--files-from", Path("list"), "--threads"});
        args.push_back("1");
        const ToolRun one = Run(args);
        EXPECT_EQ(one.status, 2);
        // One line for the cut file and one for the missing file.
        EXPECT_EQ(Lines(one.err).size(), 2u) << one.err;
        for (const char* threads : {"4", "16"}) {
            args.back() = threads;
            const ToolRun many = Run(args);
            EXPECT_EQ(many.status, 2);
            EXPECT_EQ(many.err, one.err) << threads << " threads";
            // Compared as a bool, so a mismatch prints this short message instead of both complete
            // outputs.
            EXPECT_TRUE(many.out == one.out) << threads << " threads: the rows differ";
        }
    }
}

TEST_F(ToolTest, RawInput) {
    std::string bytes;
    for (float v : Tone(440, 8000, 2.1)) {
        // Going through uint16_t makes the shift below yield the plain high byte for negative
        // samples too. Bytes are written low first: -2 is 0xFFFE and becomes FE FF.
        const auto s = uint16_t(int16_t(std::nearbyint(v * 32768.0f)));
        bytes += char(s & 0xFF);
        bytes += char(s >> 8);
    }
    const std::string even = WriteBytes("a.raw", bytes);
    const ToolRun ok = Run({"--raw", even});
    EXPECT_EQ(ok.status, 0) << ok.err;
    // 2.1 s are 16800 samples: two blocks of 8192, a remainder without a row, and the header line.
    ASSERT_EQ(Lines(ok.out).size(), 3u);
    EXPECT_EQ(Fields(Lines(ok.out)[1])[3], "451");

    // One extra byte is half a sample. It turns the status into 2 but must not cost the two rows
    // already complete.
    const std::string odd = WriteBytes("odd.raw", bytes + "x");
    const ToolRun cut = Run({"--raw", odd});
    EXPECT_EQ(cut.status, 2);
    EXPECT_NE(cut.err.find("odd.raw: truncated"), std::string::npos) << cut.err;
    EXPECT_EQ(Lines(cut.out).size(), 3u) << "the complete blocks are still read";
}

// An MP3's frame count is an estimate: a stream that decodes to less is read without a truncation error,
// while a cut WAV (above) still gets one.
TEST_F(ToolTest, Mp3EndingBeforeItsEstimateIsNoError) {
    // MP3 support depends on how libsndfile was built, so the format is probed first and the test
    // skipped, not failed, where it cannot be written.
    SF_INFO probe{0, 44100, 1, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0, 0};
    if (sf_format_check(&probe) == 0) {
        GTEST_SKIP() << "this libsndfile writes no MP3";
    }
    const std::string whole = SoundBytes(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 3.0);
    const struct {
        std::string name;
        std::string bytes;
        size_t rows;
    } cases[] = {{"whole", whole, 2}, {"cut", Half(whole), 1}};
    for (const auto& c : cases) {
        const std::string path = WriteBytes(c.name + ".mp3", c.bytes);
        const ToolRun r = Run({path});
        // Three seconds hold two full blocks and the cut stream one. Both must end with status 0
        // and nothing on standard error, however far the decoded length falls short.
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.name;
        ASSERT_EQ(Lines(r.out).size(), 1 + c.rows) << c.name;
        EXPECT_EQ(Fields(Lines(r.out)[1])[8], "A") << c.name;
    }
}

TEST_F(ToolTest, UsageErrors) {
    const std::string wav = WriteWav("a.wav", 8000, 1, Tone(440, 8000, 0.5));
    // Each message is only a part of the expected error text, so a case can name just the option
    // at fault or quote the whole reason.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "no input files"},
        {{"--frobnicate", wav}, "unknown option '--frobnicate'"},
        {{"--hop", "0", wav}, "--hop"},
        {{"--hop", "12x", wav}, "--hop"},
        {{"--hop=-5", wav}, "--hop"},
        {{wav, "--hop"}, "--hop needs a value"},
        {{"--a4", "-440", wav}, "--a4"},
        {{"--a4", "nan", wav}, "--a4"},
        {{"--threads", "0", wav}, "--threads"},
        {{"--demo", wav}, "--demo takes no input files"},
        {{"--precise", "--a4", "0", wav}, "--a4"},
        {{"--precise", "--a4", "480.1", wav}, "--a4: A4 must lie between 400 and 480 Hz"},
        {{"--precise", "--a4", "440.05", wav}, "--a4"},
        {{"--precise", "--instrument", "banjo", wav}, "the instruments are: chromatic, guitar, drop-d"},
        {{"--precise", "--temperament", "kirnberger", wav}, "the temperaments are: equal, pythagorean"},
        {{"--precise", "--transpose", "A", wav}, "--transpose"},
        {{"--instrument", "guitar", wav}, "--instrument needs --precise"},
        {{"--list", wav}, "option '--list' is ambiguous (--list-instruments, --list-temperaments)"},
        {{"--json=yes", wav}, "option --json takes no value"},
    };
    for (const auto& c : cases) {
        const ToolRun r = Run(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        // Not even the CSV header may appear: the arguments are judged before anything is written.
        EXPECT_TRUE(r.out.empty()) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // "--pre" and "--thr" are each the start of a single option, unlike "--list" above, which fits
    // two and is refused.
    EXPECT_EQ(Run({"--pre", "--thr=2", "--", wav}).out, Run({"--precise", "--threads", "2", wav}).out)
        << "abbreviations, '=' and --";
    EXPECT_EQ(Run({"--help"}).status, 0);
    EXPECT_NE(Run({"--help"}).out.find("libsoxr"), std::string::npos);
    EXPECT_EQ(Run({"--version"}).out, std::string("vellora-analyse ") + VELLORA_VERSION_TEXT + "\n");
}

// Under a tuning the precise rows read the written note against the nearest string and carry two more
// columns; a listing answers without inputs.
TEST_F(ToolTest, PreciseRowsUnderATuningCarryTheStringAndItsTarget) {
    const std::string wav = WriteWav("a2.wav", 8000, 1, Tone(111.0, 8000, 1.0));
    const ToolRun r = Run({"--precise", "--instrument", "guitar", "--transpose", "Bb", wav});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    // Precise rows come much closer together than the classic 1.024 s blocks: one second of sound
    // gives more than fifty.
    ASSERT_GT(lines.size(), 50u);
    EXPECT_EQ(lines[0],
              "file,time_s,note,midi,frequency_hz,cents,cents_sigma,clarity,mean_hz,mean_cents,mean_sigma,"
              "string,target_hz");
    const auto last = Fields(lines.back());
    ASSERT_EQ(last.size(), 13u) << lines.back();
    EXPECT_EQ(last[2], "B2") << "a B-flat instrument's part shows the sounding A2 as B2";
    // Strings are numbered from the highest, so the guitar's A is the fifth. Its name is the
    // written one, while the target stays the sounding 110 Hz.
    EXPECT_EQ(last[11], "5 B2");
    EXPECT_EQ(last[12], "110.0000");
    // 111 Hz against 110 Hz is about 15.67 cents; transposing changes the note's name but not this
    // distance.
    EXPECT_NEAR(std::stod(last[5]), 1200.0 * std::log2(111.0 / 110.0), 0.05);
    EXPECT_NEAR(std::stod(last[9]), 1200.0 * std::log2(111.0 / 110.0), 0.05) << "mean_cents: the same target";
    const ToolRun list = Run({"--list-instruments"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("drop-d       Guitar, drop D: D2 A2 D3 G3 B3 E4\n"), std::string::npos)
        << list.out;
}

// The musician's own tunings come from the settings folder (--config-dir, else the environment
// variable), and nothing else of the file: its A4 and instrument do not change the rows. A file that
// cannot be used is one line on stderr, and the built-in tunings still work.
TEST_F(ToolTest, UserTuningsComeFromTheSettingsFolderAndNothingElse) {
    const std::string wav = WriteWav("a2.wav", 8000, 1, Tone(111.0, 8000, 1.0));
    const std::string dir = Path("config");
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the first run reads it.
    std::ofstream(dir + "/settings.ini")
        << "[tuner]\na4 = 442.0\ninstrument = open-d\n[tuning.open-d]\nstrings = D2 A2 D3 F#3 A3 D4\n";
    const ToolRun own = Run({"--precise", "--config-dir", dir, "--instrument", "open-d", wav});
    ASSERT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(own.err, "");
    const auto last = Fields(Lines(own.out).back());
    ASSERT_EQ(last.size(), 13u);
    EXPECT_EQ(last[11], "5 A2");
    // Had the file's A4 been used, the target would read 110.5, a quarter of 442.
    EXPECT_EQ(last[12], "110.0000") << "A4 stays 440 Hz: the file's 442 is the tuner's";
    const ToolRun list = Run({"--list-instruments", "--config-dir=" + dir});
    EXPECT_NE(list.out.find("open-d       User tuning open-d: D2 A2 D3 F#3 A3 D4\n"), std::string::npos);

    // Without --instrument the rows keep their eleven columns although the file names open-d, and
    // the whole output equals that of a run without the folder.
    const ToolRun plain = Run({"--precise", "--config-dir", dir, wav});
    EXPECT_EQ(Lines(plain.out)[0],
              "file,time_s,note,midi,frequency_hz,cents,cents_sigma,clarity,mean_hz,mean_cents,mean_sigma")
        << "the file's instrument is not the analyser's";
    EXPECT_EQ(plain.out, Run({"--precise", wav}).out);

    // The variable belongs to the whole process, so it is removed directly after the one run that
    // needs it, before the comparison.
    setenv("VELLORA_CONFIG_DIR", dir.c_str(), 1);
    const ToolRun byVariable = Run({"--precise", "--instrument", "open-d", wav});
    unsetenv("VELLORA_CONFIG_DIR");
    EXPECT_EQ(byVariable.out, own.out);

    // Opening the file again empties it. The unknown key stands on its fourth line, which is the
    // line number the message must give.
    std::ofstream(dir + "/settings.ini") << "[tuning.open-d]\nstrings = D2 A2\n[tuner]\nbogus = 1\n";
    const ToolRun broken = Run({"--precise", "--config-dir", dir, "--instrument", "guitar", wav});
    // Unusable settings only cost the user's own tunings: a built-in instrument still gives rows
    // and status 0, whereas asking for open-d below is a usage error.
    EXPECT_EQ(broken.status, 0);
    EXPECT_EQ(broken.err,
              "vellora-analyse: " + dir +
                  "/settings.ini:4: unknown setting 'bogus' in [tuner]; only the built-in tunings "
                  "are known\n");
    EXPECT_EQ(Fields(Lines(broken.out).back())[11], "5 A2");
    const ToolRun gone = Run({"--precise", "--config-dir", dir, "--instrument", "open-d", wav});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("unknown instrument 'open-d'"), std::string::npos) << gone.err;
    EXPECT_EQ(Run({"--precise", "--config-dir=", wav}).err,
              "vellora-analyse: --config-dir needs the name of a folder\nTry 'vellora-analyse --help'.\n");
}

TEST_F(ToolTest, JsonRowsAndWaitingRows) {
    // 1.024 s at 8000 Hz is exactly one block, so the padding with zeros forms the second block
    // alone.
    std::vector<float> sound = Tone(440, 8000, 1.024);
    sound.resize(2 * 8192, 0.0f);  // the second block is silent
    const std::string wav = WriteWav("a.wav", 8000, 1, sound);
    const ToolRun r = Run({"--json", "--a4", "442", wav});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    // rfind with position 0 can match only at the start of the string, which makes this a test of
    // the line's prefix.
    EXPECT_EQ(lines[0].rfind("{\"file\":\"" + wav + "\",\"block\":0,\"start_s\":0,\"peak_bin\":451,", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find("\"note\":\"A\",\"waiting\":0"), std::string::npos);
    // 440 Hz against A = 442: about -7.85 cents.
    EXPECT_NE(lines[0].find("\"cents\":-7.8"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"waiting\":1"), std::string::npos);
    // JSON has no notation for NaN, so a waiting row carries null where there is no frequency to
    // report.
    EXPECT_NE(lines[1].find("\"refined_hz\":null,\"cents\":null}"), std::string::npos) << lines[1];
}

// File names are bytes; in JSON each byte outside well-formed UTF-8 becomes U+FFFD and the rest stays.
TEST(JsonNames, InvalidUtf8BecomesReplacementCharacters) {
    const struct {
        const char* name;
        std::string file;
        std::string expected;
    } cases[] = {
        {"valid two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8",
         "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8"},
        {"Latin-1 bytes", "caf\xe9 \xff", "caf\\ufffd \\ufffd"},
        {"stray continuation", "a\x80z", "a\\ufffdz"},
        {"overlong slash", "\xc0\xaf", "\\ufffd\\ufffd"},
        {"surrogate", "\xed\xa0\x80", "\\ufffd\\ufffd\\ufffd"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},
        {"cut at the end", "x\xe2\x82", "x\\ufffd\\ufffd"},
        {"controls and quotes", "a\"b\\c\td\x7f", "a\\\"b\\\\c\\u0009d\\u007f"},
    };
    for (const auto& c : cases) {
        std::string line;
        // The row's own values do not matter here, so a default one serves; only the start of the
        // line with the name is compared.
        analyse::AppendJsonRow(line, c.file, vellora::ClassicRow{});
        EXPECT_EQ(line.rfind("{\"file\":\"" + c.expected + "\",", 0), 0u) << c.name << ": " << line;
    }
}

// A real file with such a name gives lines that a JSON parser reads back.
TEST_F(ToolTest, JsonLinesParseWhateverTheFileName) {
    const std::string wav = WriteWav("bad \xff\xfe name.wav", 8000, 1, Tone(440, 8000, 2.1));
    if (std::system("python3 -c '' 2>/dev/null") != 0) {
        GTEST_SKIP() << "no python3 to parse the lines";
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--json", wav}, std::vector<std::string>{"--json", "--precise", wav}}) {
        const ToolRun r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_FALSE(r.out.empty()) << args[1];
        const std::string lines = WriteBytes("rows.json", r.out);
        // Python allows no "for" after a semicolon, hence the real newline in the script. Decoding
        // is strict, so a stray byte, invalid JSON or a name that is not an absolute path makes
        // Python exit with a failure.
        const std::string check =
            "python3 -c 'import json,sys\nfor l in open(sys.argv[1], \"rb\"): "
            "assert json.loads(l.decode(\"utf-8\"))[\"file\"].startswith(\"/\")' " +
            lines;
        EXPECT_EQ(std::system(check.c_str()), 0) << r.out;
    }
}

// Rows that cannot be written fail the run with one line naming the stream and the reason, whether the
// loss shows in a write or only in the final flush.
TEST_F(ToolTest, LostOutputIsReported) {
    const std::string wav = WriteWav("a.wav", 8000, 1, Tone(440, 8000, 3.0));
    const struct {
        std::vector<std::string> args;
        bool buffered;
    } cases[] = {
        {{wav}, true},
        {{"--json", wav}, true},
        {{"--json", wav, wav}, false},
        {{"--help"}, true},
    };
    for (const auto& c : cases) {
        // /dev/full opens normally and refuses each write with "No space left on device".
        std::FILE* full = std::fopen("/dev/full", "w");
        if (full == nullptr) {
            GTEST_SKIP() << "no /dev/full to write to";
        }
        if (!c.buffered) {
            // Without a buffer the first write fails at once; the buffered cases hold their short
            // output back until the flush. setvbuf has to come before any other use of the stream.
            std::setvbuf(full, nullptr, _IONBF, 0);
        }
        std::FILE* err = std::tmpfile();
        // RunAnalyse is called directly because the test needs to supply the output stream itself.
        const int status = analyse::RunAnalyse(c.args, full, err);
        std::fclose(full);
        EXPECT_EQ(status, 2) << c.args[0];
        EXPECT_EQ(ReadAll(err), "vellora-analyse: standard output: No space left on device\n") << c.args[0];
    }
}

TEST_F(ToolTest, ConvertedFilesReadTheirPitch) {
    // Stereo at 44.1 kHz, ten seconds so that the conversion runs in several segments.
    const std::string wav = WriteWav("stereo.wav", 44100, 2, Tone(329.63, 44100, 10.0, 2));
    for (const std::string threads : {"1", "4"}) {
        const ToolRun r = Run({"--threads", threads, wav});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto lines = Lines(r.out);
        // Ten seconds hold nine full blocks of 1.024 s, plus the header.
        ASSERT_EQ(lines.size(), 10u);
        for (size_t i = 1; i < lines.size(); ++i) {
            const auto f = Fields(lines[i]);
            EXPECT_EQ(f[8], "E") << lines[i];
            const double hz = std::stod(f[Refined]);
            // A tenth of a cent is about 0.02 Hz here, far finer than the bin width of nearly 1
            // Hz, so only the refined frequency can meet it.
            EXPECT_LT(std::fabs(1200.0 * std::log2(hz / 329.63)), 0.1) << lines[i];
        }
        // Static, so the single-threaded output outlives its pass of the loop; "1" comes first in
        // the list and fills it before "4" compares.
        static std::string first;
        if (threads == "1") {
            first = r.out;
        } else {
            EXPECT_EQ(r.out, first) << "the output does not depend on the thread count";
        }
    }
}

TEST_F(ToolTest, DemoReadsSixStrings) {
    const ToolRun r = Run({"--demo"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 13u);
    const char* notes[] = {"E", "A", "D", "G", "B", "E"};
    for (size_t i = 1; i < lines.size(); ++i) {
        // Each string fills two rows: rows 1 and 2 map to the low E, rows 11 and 12 to the high
        // one.
        EXPECT_EQ(Fields(lines[i])[8], notes[(i - 1) / 2]) << lines[i];
    }
}

}  // namespace

namespace {

TEST_F(ToolTest, StandardInput) {
    const std::string wav = WriteWav("a.wav", 44100, 1, Tone(440, 44100, 2.5));
    // The duplicate keeps the original standard input open while descriptor 0 points at the WAV.
    const int saved = dup(0);
    const int fd = open(wav.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    dup2(fd, 0);
    close(fd);
    const ToolRun r = Run({"-"});
    // Restored before the first ASSERT after the run, since a failing ASSERT returns from the test
    // at once and would leave later tests reading the WAV.
    dup2(saved, 0);
    close(saved);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Fields(lines[1])[0], "-");
    EXPECT_EQ(Fields(lines[1])[8], "A");
}

}  // namespace
