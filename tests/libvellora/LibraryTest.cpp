// The public library: its streaming, whole-array and file entry points give the same rows as each
// other and as vellora-analyse, whatever the chunks, the threads or the rate; bad settings, samples and
// files get a clear reason.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Analyse.h"
#include "PreciseRows.h"
#include "Readings.h"
#include "tests/support/TempDir.h"
#include "vellora/vellora.h"

namespace {

// A bowed note: five partials of 196 Hz with a 5 Hz vibrato of 20 cents, a little noise, 3 s.
std::vector<int16_t> Note(int rate) {
    // Three seconds at whatever rate is asked for, so 24000 samples at 8000 Hz and 132300 at 44100
    // Hz.
    std::vector<int16_t> s(size_t(3 * rate));
    // A fixed seed makes the noise the same on every run and for every call at one rate, so rows
    // from separate calls can be compared.
    uint32_t lcg = 7;
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / rate;
        // The phase is summed step by step because the frequency changes with each sample;
        // multiplying the current frequency by t would bend the pitch far more than intended. The
        // exponent swings by 0.2/12 octave, so the note moves between about 193.7 and 198.3 Hz.
        phase += 2.0 * M_PI * 196.0 * std::pow(2.0, 0.2 / 12.0 * std::sin(2.0 * M_PI * 5.0 * t)) / rate;
        double v = 0.0;
        for (int k = 1; k <= 5; ++k) {
            // Partial k has amplitude 1/k. The five add up to at most 2.283, so 6000 times the sum
            // stays under 13700 and the cast to 16 bits below can't overflow, even with the noise
            // added.
            v += std::sin(k * phase) / k;
        }
        // Unsigned arithmetic wraps, as the generator needs. Its top eight bits give 0 to 255,
        // which less 128 is noise from -128 to 127.
        lcg = lcg * 1664525u + 1013904223u;
        s[i] = int16_t(std::lround(6000.0 * v + double(int32_t(lcg >> 24) - 128)));
    }
    return s;
}

// Rows are compared as the CSV text the program prints, so two sets count as equal when every
// printed digit is. The file name is passed to the row writer, so both sides of a comparison must
// be given the same one.
std::string Text(const std::vector<vellora::ClassicRow>& rows, const std::string& file) {
    std::string t;
    for (const auto& r : rows) {
        analyse::AppendCsvRow(t, file, r);
    }
    return t;
}

std::string Text(const std::vector<vellora::PreciseRow>& rows, const std::string& file) {
    std::string t;
    for (const auto& r : rows) {
        analyse::AppendPreciseCsvRow(t, file, r);
    }
    return t;
}

// Rows are drained after every push and once more after Finish, which releases what the tracker
// still held back. The last chunk may be short: 24000 samples in chunks of 8192 go in as 8192,
// 8192 and 7616. The tracker is taken by value, since a finished one accepts no more sound.
template <class Tracker, class Row>
std::vector<Row> Streamed(Tracker tracker, const std::vector<int16_t>& sound, size_t chunk) {
    std::vector<Row> rows;
    for (size_t at = 0; at < sound.size(); at += chunk) {
        tracker.Push(std::span<const int16_t>(sound).subspan(at, std::min(chunk, sound.size() - at)));
        while (auto r = tracker.Next()) {
            rows.push_back(*r);
        }
    }
    tracker.Finish();
    while (auto r = tracker.Next()) {
        rows.push_back(*r);
    }
    return rows;
}

// What vellora-analyse prints for the file, without its header.
std::string ProgramRows(const std::vector<std::string>& args) {
    // Temporary files stand in for stdout and stderr, so the program runs inside the test process
    // and its messages stay out of the test's output.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(analyse::RunAnalyse(args, out, err), 0);
    // The stream still stands at its end after the run, so ftell gives the length of the output.
    // It has to be taken before the rewind.
    std::string text(size_t(std::ftell(out)), '\0');
    std::rewind(out);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), out), text.size());
    std::fclose(out);
    std::fclose(err);
    // Cuts through the first newline, which drops the header line. Without any newline, npos + 1
    // wraps to 0 and the whole text is returned.
    return text.substr(text.find('\n') + 1);
}

class Library : public TempDir {
  protected:
    // Mono 16-bit PCM stores the samples unchanged, so a file and the array it came from hold the
    // same sound. The file must be closed before its path is used, because sf_close completes it.
    std::string WriteWav(const std::string& name, int rate, const std::vector<int16_t>& samples) {
        std::string path = (dir / name).string();
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
        sf_write_short(f, samples.data(), sf_count_t(samples.size()));
        sf_close(f);
        return path;
    }
};

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The chunk is counted in samples at the case's own rate.
struct Case {
    const char* name;
    int rate;
    size_t chunk;
};

// Joins the temporary directory of the fixture with the parameters, since the tests need a WAV
// file as well as a rate and a chunk size.
class EveryWay : public Library, public testing::WithParamInterface<Case> {};

TEST_P(EveryWay, ClassicRowsAreTheSame) {
    const auto [name, rate, chunk] = GetParam();
    const std::vector<int16_t> sound = Note(rate);
    const std::string wav = WriteWav("note.wav", rate, sound);
    const vellora::Settings s{.hop = 2048};
    const std::string file = Text(vellora::AnalyseFileClassic(wav, s).rows, wav);
    // Without this check, a library that returned no rows at all would pass each comparison below,
    // empty text against empty text.
    ASSERT_FALSE(file.empty());
    // The path given to the program is also the name used for the library's rows, as it is printed
    // in them.
    EXPECT_EQ(file, ProgramRows({"--hop", "2048", "--threads", "3", wav})) << "the program";
    EXPECT_EQ(Text(vellora::AnalyseClassic(sound, rate, s), wav), file) << "a whole array";
    EXPECT_EQ(Text(vellora::AnalyseClassic(sound, rate, {.hop = 2048, .threads = 4}), wav), file)
        << "4 threads";
    // Dividing by 32768, a power of two, is exact for 16-bit values in a float, so the scaled
    // samples carry the same sound and no rounding can excuse a different row.
    std::vector<float> scaled(sound.begin(), sound.end());
    for (float& v : scaled) {
        v /= 32768.0f;
    }
    EXPECT_EQ(Text(vellora::AnalyseClassic(scaled, rate, s), wav), file) << "floats";
    const auto streamed = Streamed<vellora::ClassicAnalyser, vellora::ClassicRow>(
        vellora::ClassicAnalyser(rate, s), sound, chunk);
    EXPECT_EQ(Text(streamed, wav), file) << "streamed in chunks of " << chunk;
}

TEST_P(EveryWay, PreciseRowsAreTheSame) {
    const auto [name, rate, chunk] = GetParam();
    const std::vector<int16_t> sound = Note(rate);
    const std::string wav = WriteWav("note.wav", rate, sound);
    // The file's rows are the reference here too; the program, the whole array and the stream are
    // each held against them, with different thread counts on the way.
    const std::string file = Text(vellora::AnalyseFilePrecise(wav).rows, wav);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file, ProgramRows({"--precise", "--threads", "2", wav})) << "the program";
    EXPECT_EQ(Text(vellora::AnalysePrecise(sound, rate, {.threads = 3}), wav), file) << "a whole array";
    const auto streamed =
        Streamed<vellora::PitchTracker, vellora::PreciseRow>(vellora::PitchTracker(rate), sound, chunk);
    EXPECT_EQ(Text(streamed, wav), file) << "streamed in chunks of " << chunk;
}

// Chunks run from a single sample to most of the sound: 100000 of the 132300 samples at 44100 Hz,
// which leaves a second push of 32300. 8000 Hz is the tuner's own rate, the others need
// conversion.
INSTANTIATE_TEST_SUITE_P(Rates, EveryWay,
                         testing::Values(Case{"tuner_rate_one_sample", 8000, 1},
                                         Case{"tuner_rate_blocks", 8000, 8192},
                                         Case{"cd_odd_chunks", 44100, 777},
                                         Case{"cd_big_chunks", 44100, 100000}, Case{"dat", 48000, 4096},
                                         Case{"low", 11025, 333}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LibrarySettings, BadSettingsAndSamplesAreRefusedByName) {
    // The bad values sit at index 2 and index 1, and the messages are expected to name those
    // numbers, so samples are counted from zero.
    const std::vector<float> nan = {0.0f, 0.1f, std::nanf(""), 0.0f};
    const std::vector<float> inf = {0.0f, INFINITY};
    const struct {
        const char* name;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"rate too low", [] { vellora::ClassicAnalyser(999); }, "sample rate 999 Hz"},
        {"rate too high", [] { vellora::PitchTracker(1000001); }, "sample rate 1000001 Hz"},
        {"hop too long", [] { vellora::ClassicAnalyser(8000, {.hop = vellora::kMaximumHop + 1}); }, "hop"},
        {"A4 zero", [] { vellora::PitchTracker(8000, {.a4 = 0.0}); }, "A4"},
        {"A4 NaN", [] { vellora::AnalyseClassic(std::span<const int16_t>(), 8000, {.a4 = NAN}); }, "A4"},
        {"NaN sample", [&] { vellora::AnalyseClassic(nan, 44100); }, "sample 2 is NaN"},
        {"infinite sample", [&] { vellora::PitchTracker(8000).Push(inf); }, "sample 1 is infinite"},
        {"file with a bad rate setting", [] { vellora::AnalyseFilePrecise("x.wav", {.a4 = -440}); }, "A4"},
    };
    // Settings are refused by an exception even from the file call, though trouble with a file
    // itself comes back in its error text. Only part of each message is matched, so the rest of
    // the wording may change.
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(LibrarySettings, PushAfterFinishIsAMistake) {
    vellora::ClassicAnalyser a;
    a.Finish();
    // Ten zeros are valid samples, so the refusal can only be due to the earlier Finish.
    const std::vector<int16_t> some(10);
    EXPECT_THROW(a.Push(some), std::logic_error);
}

// At the tuner's own rate nothing waits for a segment: each row is there once its samples are.
TEST(LibraryStreams, AtTheTunersRateRowsComeAtOnce) {
    const std::vector<int16_t> sound = Note(8000);
    vellora::ClassicAnalyser classic(8000, {.hop = 4000});
    vellora::PitchTracker precise(8000);
    const std::span<const int16_t> all(sound);
    // Blocks are 8192 samples long and start every 4000, so 12192 samples complete exactly those
    // at 0 and 4000; the next would need 16192. Finish is never called, so the rows counted here
    // come from the push alone.
    classic.Push(all.first(8192 + 4000));
    precise.Push(all.first(8000));
    int rows = 0;
    while (classic.Next()) {
        ++rows;
    }
    EXPECT_EQ(rows, 2) << "blocks at 0 and 4000";
    int readings = 0;
    while (precise.Next()) {
        ++readings;
    }
    EXPECT_EQ(readings, 100) << "one a hop of 80 samples";
}

// At any other rate the rows come as the sound is pushed too, behind it by no more than the converter's
// look-ahead (under 0.2 s at every rate) and a hop: pushes of 10 ms, readings after each.
TEST(LibraryStreams, AtAnyRateRowsComeWithThePushes) {
    for (const int rate : {16000, 22050, 44100, 48000, 96000}) {
        const std::vector<int16_t> sound = Note(rate);
        const std::span<const int16_t> all(sound);
        vellora::PitchTracker precise(rate);
        vellora::ClassicAnalyser classic(rate, {.hop = 2000});
        // Integer division rounds down, so at 22050 Hz a push is 220 samples, a little under 10
        // ms. The lag is therefore worked out from the samples really pushed.
        const size_t push = size_t(rate) / 100;
        double worstPrecise = 0.0;
        double worstClassic = 0.0;
        double lastReading = 0.0;
        double lastBlockEnd = 0.0;
        for (size_t at = 0; at + push <= sound.size(); at += push) {
            precise.Push(all.subspan(at, push));
            classic.Push(all.subspan(at, push));
            while (auto r = precise.Next()) {
                lastReading = r->time_s;
            }
            while (auto r = classic.Next()) {
                // A classic row carries the start of its block, but it can't exist before the
                // block's end, 8192 / 8000 = 1.024 s later. The lag is measured from that end.
                lastBlockEnd = r->start_s + 8192.0 / 8000.0;
            }
            const double pushed = double(at + push) / rate;
            // Start-up is left out. The first block ends at 1.024 s and may come up to 0.2 s late,
            // so before about 1.23 s the last block end is still 0 and the lag would look far too
            // large.
            if (pushed > 1.5) {
                worstPrecise = std::max(worstPrecise, pushed - lastReading);
                worstClassic = std::max(worstClassic, pushed - lastBlockEnd);
            }
        }
        // Each limit is the converter's look-ahead plus one hop: 80 samples at 8000 Hz are 0.01 s,
        // and the classic hop of 2000 is 0.25 s.
        EXPECT_LT(worstPrecise, 0.2 + 0.01) << rate << " Hz: precise readings behind the pushed sound";
        EXPECT_LT(worstClassic, 0.2 + 0.25) << rate << " Hz: classic blocks (a hop of 0.25 s) behind it";
    }
}

TEST(LibrarySettings, EmptyAndShortInputGiveNoRows) {
    EXPECT_TRUE(vellora::AnalyseClassic(std::span<const int16_t>(), 44100).empty());
    // One sample short of a block gives nothing and a full block gives one row, even for silence.
    // The precise limit is tested the same way, with 79 samples against a hop of 80.
    EXPECT_TRUE(vellora::AnalyseClassic(std::vector<int16_t>(8191), 8000).empty());
    EXPECT_EQ(vellora::AnalyseClassic(std::vector<int16_t>(8192), 8000).size(), 1u);
    EXPECT_TRUE(vellora::AnalysePrecise(std::vector<int16_t>(79), 8000).empty());
}

TEST_F(Library, BadFilesGiveTheirReason) {
    const std::vector<int16_t> sound = Note(44100);
    const std::string whole = WriteWav("whole.wav", 44100, sound);
    std::string bytes;
    {
        // Binary mode matters both here and in the writer below, since the cut file must match the
        // start of the whole one byte for byte.
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto write = [this](const std::string& name, const std::string& content) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    };
    const struct {
        const char* name;
        std::string path;
        const char* reason;
        bool rows;  // some rows came before the failure
    } cases[] = {
        {"missing", (dir / "nowhere.wav").string(), "cannot open: No such file or directory", false},
        {"empty", write("empty.wav", ""), "empty", false},
        {"not sound", write("text.wav", std::string(3000, 'x')), "not a readable sound file", false},
        {"truncated", write("cut.wav", bytes.substr(0, bytes.size() * 2 / 3)), "truncated", true},
        {"directory", dir.string(), "is a directory", false},
    };
    // About two of the three seconds survive the cut while the header still announces all of them.
    // That is longer than a block of 1.024 s, so rows come out before the end is found missing,
    // and they must be kept beside the error.
    for (const auto& c : cases) {
        const vellora::ClassicFile f = vellora::AnalyseFileClassic(c.path, {.hop = 4096});
        EXPECT_NE(f.error.find(c.reason), std::string::npos) << c.name << ": '" << f.error << "'";
        EXPECT_EQ(!f.rows.empty(), c.rows) << c.name;
        EXPECT_NE(vellora::AnalyseFilePrecise(c.path).error.find(c.reason), std::string::npos) << c.name;
    }
}

TEST_F(Library, ASinkThatSaysStopEndsTheFile) {
    const std::string wav = WriteWav("note.wav", 44100, Note(44100));
    int classic = 0;
    int precise = 0;
    // The sink returns true for the first row and false for the second. A count of exactly 2 shows
    // that nothing is delivered after the stop, and the empty error that stopping isn't a failure.
    EXPECT_EQ(vellora::AnalyseFileClassic(wav, {.hop = 1024},
                                          [&](const vellora::ClassicRow&) { return ++classic < 2; }),
              "");
    EXPECT_EQ(classic, 2);
    EXPECT_EQ(vellora::AnalyseFilePrecise(wav, {}, [&](const vellora::PreciseRow&) { return ++precise < 5; }),
              "");
    EXPECT_EQ(precise, 5);
}

// A list of files, several at once: each file's rows are those of the file alone, each reported once
// and in list order after its rows, a bad file with its reason; `done` saying stop starts no more.
TEST_F(Library, FileListsGiveEachFilesRowsInListOrder) {
    std::vector<std::string> paths;
    for (int i = 0; i < 7; ++i) {
        const int rate = i % 2 == 0 ? 44100 : 16000;
        std::vector<int16_t> sound = Note(rate);
        // Files 0, 3 and 6 last 3 s and the others 1 s, so with four threads a short file can be
        // finished while an earlier long one is still running.
        sound.resize(size_t(rate) * (i % 3 == 0 ? 3 : 1));  // later short files are done before long ones
        paths.push_back(WriteWav("n" + std::to_string(i) + ".wav", rate, sound));
    }
    // The missing file goes in at index 3 and shifts the later ones by one, so eight paths are
    // reported and errors[3] belongs to it.
    paths.insert(paths.begin() + 3, (dir / "nowhere.wav").string());
    for (const bool precise : {false, true}) {
        const vellora::Settings s{.hop = 2000, .threads = 4};
        // Sized before the call, so each callback can write to the slot of its file by index.
        std::vector<std::string> texts(paths.size());
        std::vector<size_t> order;
        std::vector<std::string> errors(paths.size());
        const vellora::FileDone done = [&](size_t i, const std::string& error) {
            order.push_back(i);
            errors[i] = error;
            return true;
        };
        if (precise) {
            vellora::AnalyseFilesPrecise(
                paths, s,
                [&](size_t i, const vellora::PreciseRow& r) {
                    analyse::AppendPreciseCsvRow(texts[i], paths[i], r);
                    return true;
                },
                done);
        } else {
            vellora::AnalyseFilesClassic(
                paths, s,
                [&](size_t i, const vellora::ClassicRow& r) {
                    analyse::AppendCsvRow(texts[i], paths[i], r);
                    return true;
                },
                done);
        }
        ASSERT_EQ(order.size(), paths.size()) << precise;
        for (size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(order[i], i) << precise;
            // The hop must match that of the list call, or the rows would differ for that reason
            // alone. The thread count may differ.
            const vellora::Settings one{.hop = 2000};
            const std::string alone = precise
                                          ? Text(vellora::AnalyseFilePrecise(paths[i], one).rows, paths[i])
                                          : Text(vellora::AnalyseFileClassic(paths[i], one).rows, paths[i]);
            // For the missing file both sides are empty; its error is checked after the loop.
            EXPECT_EQ(texts[i], alone) << precise << " file " << i;
        }
        EXPECT_NE(errors[3].find("cannot open"), std::string::npos) << errors[3];
    }
    size_t reported = 0;
    // The second report returns false, so of the eight files only two may be reported.
    vellora::AnalyseFilesClassic(
        paths, {.threads = 3}, [](size_t, const vellora::ClassicRow&) { return true; },
        [&](size_t, const std::string&) { return ++reported < 2; });
    EXPECT_EQ(reported, 2u) << "no file reported after done said stop";
    // Bad settings fail the call as a whole instead of becoming an error of each file.
    EXPECT_THROW(vellora::AnalyseFilesPrecise(paths, {.a4 = -1}, {}, {}), std::invalid_argument);
}

// What calls share (the estimator's FFT plans, a thread's spare rate converters) changes no row: calls
// on several threads at once and calls after others at other rates give the rows of a first call.
TEST(LibraryCalls, SharedPlansAndSpareConvertersChangeNoRow) {
    const std::vector<int16_t> cd = Note(44100);
    const std::vector<int16_t> low = Note(11025);
    const std::string first = Text(vellora::AnalysePrecise(cd, 44100), "x");
    const std::string classic = Text(vellora::AnalyseClassic(cd, 44100, {.hop = 1000}), "x");
    std::vector<std::string> got(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t) {
        // The index t is captured by value because the loop goes on changing it. Each thread
        // writes only its own element of a vector that is no longer resized, so no lock is needed.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3; ++i) {
                // A call at 11025 Hz comes before every one at 44100 Hz, so whatever the thread
                // keeps from one rate is there when the next is analysed. Only the text of the
                // last of the three rounds is kept.
                vellora::AnalysePrecise(low, 11025);
                got[t] = Text(vellora::AnalysePrecise(cd, 44100), "x");
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const std::string& g : got) {
        // Comparing inside EXPECT_TRUE keeps a failure to one line, where EXPECT_EQ would print
        // both whole tables.
        EXPECT_TRUE(g == first) << "rows changed on another thread or after another rate";
    }
    // Does the same for classic rows on the main thread: another rate first, then the sound whose
    // rows were taken at the start.
    vellora::AnalyseClassic(low, 11025, {.hop = 1000});
    EXPECT_TRUE(Text(vellora::AnalyseClassic(cd, 44100, {.hop = 1000}), "x") == classic);
}

TEST(LibraryNames, VersionAndConverter) {
    EXPECT_STREQ(vellora::Version(), VELLORA_VERSION_TEXT);
    EXPECT_NE(std::string(vellora::ConverterName()).find("libsoxr"), std::string::npos);
}

}  // namespace
