// Runs vellora-analyse in-process on files written to a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/vellora-analyse/Analyse.h"

// Gives the tool's tests a folder of their own, ways to put sounds and raw bytes in it, and a call
// that runs the tool and collects its status and output. SetUp makes the folder before each test
// and TearDown deletes it with all it holds. The writers return the full path of the file they
// made, ready to pass to Run. Lines and Fields then cut the output into pieces for comparison.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

class ToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the folder's real name
        // over the X's.
        char pattern[] = "/tmp/vellora-analyse-test-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Only joins the name to the folder; nothing is created, so it also serves for files meant to
    // be missing.
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Takes over the file: it is closed here, and the caller must not use it again.
    static std::string ReadAll(std::FILE* f) {
        std::string text;
        // The tool left the position at the end of what it wrote, and reading has to start from
        // the beginning.
        std::rewind(f);
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            text.append(buf, n);
        }
        std::fclose(f);
        return text;
    }

    static ToolRun Run(const std::vector<std::string>& args) {
        // Temporary files stand in for the standard streams; they have no name to clean up and
        // vanish when ReadAll closes them.
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ToolRun r;
        // The arguments start with the first real one; there is no program name in front.
        r.status = analyse::RunAnalyse(args, out, err);
        r.out = ReadAll(out);
        r.err = ReadAll(err);
        return r;
    }

    // Writes interleaved samples (full scale 1.0) as a 16-bit PCM WAV.
    std::string WriteWav(const std::string& name, int rate, int channels,
                         const std::vector<float>& samples) const {
        const std::string path = Path(name);
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
        // libsndfile counts frames here, not samples: 88200 values in two channels are 44100
        // frames.
        sf_writef_float(f, samples.data(), sf_count_t(samples.size() / size_t(channels)));
        sf_close(f);
        return path;
    }

    // The bytes of a tone written in a libsndfile format (SF_FORMAT_...), for cutting up.
    std::string SoundBytes(int format, double seconds) const {
        // Each call writes over the same file, which is harmless as the bytes are returned and not
        // the path.
        const std::string path = Path("whole.sound");
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
        const std::vector<float> tone = Tone(440, 44100, seconds);
        sf_writef_float(f, tone.data(), sf_count_t(tone.size()));
        // Closing completes the header and the data on disk, so it must come before the file is
        // read back.
        sf_close(f);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Writes 16-bit samples exactly.
    std::string WriteWav16(const std::string& name, int rate, const std::vector<int16_t>& samples) const {
        const std::string path = Path(name);
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
        // Samples given as shorts reach a 16-bit file without the scaling that floats go through.
        sf_write_short(f, samples.data(), sf_count_t(samples.size()));
        sf_close(f);
        return path;
    }

    std::string WriteBytes(const std::string& name, const std::string& bytes) const {
        const std::string path = Path(name);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The channels all carry the same samples, interleaved: half a second at 44100 Hz in stereo is
    // 22050 frames and 44100 values.
    static std::vector<float> Tone(double hz, int rate, double seconds, int channels = 1,
                                   double amplitude = 0.3) {
        std::vector<float> v;
        const size_t frames = size_t(seconds * rate);
        for (size_t i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c) {
                v.push_back(float(amplitude * std::sin(2.0 * M_PI * hz * double(i) / rate)));
            }
        }
        return v;
    }

    // A final newline adds no empty line, but blank lines inside the text are kept. Text without a
    // final newline still gives its last line.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    static std::vector<std::string> Fields(const std::string& line) {
        std::vector<std::string> f;
        size_t start = 0;
        for (;;) {
            const size_t comma = line.find(',', start);
            // Without a further comma the length runs past the end and substr stops at the line's
            // end. "a,b," gives three fields, the last empty, and quotes are not understood.
            f.push_back(line.substr(start, comma - start));
            if (comma == std::string::npos) {
                return f;
            }
            start = comma + 1;
        }
    }

    std::filesystem::path dir_;
};
