/// @file
/// Vellora's analysis as a library: the tuner's classic reading of 8192-sample blocks and the precise
/// pitch estimator, over samples in memory (streamed or whole) or sound files.
///
/// For the classic rows every input is first converted to the tuner's 8000 samples/s, 16-bit mono
/// (rounded to nearest, saturated); the precise rows read it at its own rate (converted down only above
/// 48 kHz), in 16 bits. Both are made the way the vellora-analyse program makes them, so that the rows
/// here and the program's rows of the same sound are the same numbers (the classic rows bit for bit). The columns of
/// both records are the program's columns, in its order.
///
/// Errors: a bad setting (a rate outside kMinimumRate..kMaximumRate, a hop above kMaximumHop, a
/// non-positive or non-finite A4) and samples that are NaN or infinite throw std::invalid_argument;
/// a file that cannot be read to its end is reported by the returned reason, never by an exception.
/// Nothing here keeps state between calls that could change a row (the process keeps the estimator's
/// FFT plans, each thread its spare rate converters: caches only); separate objects may be used from
/// separate threads at once.
#pragma once

#if __cplusplus < 202002L
#error "<vellora/vellora.h> needs C++20 (std::span): compile with -std=c++20, or use <vellora/vellora_c.h>"
#endif

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#if defined(VELLORA_STATIC)
#define VELLORA_API
#else
#define VELLORA_API __attribute__((visibility("default")))
#endif

/// Vellora's analysis from C++: the rows, the streaming classes and the calls over arrays and files.
namespace vellora {

/// The rate the classic rows are analysed at, in samples per second (and the unit of Settings::hop).
inline constexpr int kAnalysisRate = 8000;
/// The length of a classic block, in samples at kAnalysisRate (1.024 s).
inline constexpr uint32_t kBlockSamples = 8192;
/// The lowest input rate accepted, in samples per second.
inline constexpr int kMinimumRate = 1000;
/// The highest input rate accepted, in samples per second.
inline constexpr int kMaximumRate = 1000000;
/// The largest Settings::hop accepted, in samples at kAnalysisRate.
inline constexpr uint32_t kMaximumHop = 1u << 30;

/// The classic mode's default hop: one block every 8192 samples (the live tuner's rate).
inline constexpr uint32_t kClassicHop = 8192;
/// The precise mode's default hop: one reading every 80 samples (100 a second).
inline constexpr uint32_t kPreciseHop = 80;

/// How to analyse: the same settings for streams, arrays and files; the defaults are the tuner's.
struct Settings {
    uint32_t hop = 0;      ///< samples at 8000/s between block starts or readings; 0: the mode's default
    double a4 = 440.0;     ///< reference of the cents columns and the note names
    unsigned threads = 1;  ///< for files and whole arrays (0: DefaultThreads()); the rows do not depend on it
    bool raw = false;      ///< files only: raw signed 16-bit little-endian mono at 8000/s, no header
};

/// The tuner's reading of one block of kBlockSamples samples at 8000/s.
struct ClassicRow {
    uint64_t block = 0;                ///< from 0 in each input
    uint64_t first_sample = 0;         ///< the block's first sample, at 8000/s
    double start_s = 0.0;              ///< first_sample / 8000, in seconds
    int32_t peak_bin = 0;              ///< centre bin of the strongest five-bin window
    float frequency_hz = 0.0f;         ///< peak bin times the bin width; 0 when waiting
    float quality = 0.0f;              ///< peak against the bins two places either side
    int32_t semitone = 0;              ///< semitones above 27.5 Hz; meaningful when not waiting
    int32_t note_index = 0;            ///< semitone mod 12, 0 = A; 0 when waiting
    std::string note;                  ///< "A", "A#", ... "G#" (of note_index)
    bool waiting = true;               ///< no convincing note
    float neighbour_max = 0.0f;        ///< largest of nb
    float nb[10] = {};                 ///< the ten bins around the note
    std::optional<double> refined_hz;  ///< sub-bin peak frequency; absent when waiting
    std::optional<double> cents;       ///< refined_hz from the nearest equal-tempered note at a4
};

/// One reading of the precise estimator. Without a pitch only time_s is meaningful.
struct PreciseRow {
    double time_s = 0.0;        ///< end of the audio the reading used, in seconds from the first sample
    bool pitched = false;       ///< the sound has a pitch here; false: every field but time_s is empty
    std::string note;           ///< the nearest note with its octave: "E2", "A#4"; empty when not pitched
    int midi = 0;               ///< MIDI number of the note: 69 is A4
    double frequency_hz = 0.0;  ///< the pitch now, in Hz
    double cents = 0.0;         ///< from the nearest equal-tempered note at a4
    double cents_sigma = 0.0;   ///< one standard deviation of cents
    double clarity = 0.0;       ///< 0..1: how periodic the sound is
    double mean_hz = 0.0;       ///< the note's centre: its mean pitch since the onset
    double mean_cents = 0.0;    ///< mean_hz from the nearest equal-tempered note at a4
    double mean_sigma = 0.0;    ///< one standard deviation of mean_cents
};

/// Classic rows of a stream of mono samples at `rate`: push samples as they come, take rows as they are
/// complete, and call Finish at the end of the sound. At 8000/s each row is ready as soon as its samples
/// are pushed; at other rates as soon as the converter has made their samples from what was pushed (its
/// look-ahead: 80 ms at 44.1 kHz, 160 ms at 48 kHz, under 0.2 s at every rate), and the rows are those of
/// the same sound as a file, bit for bit. Runs on the calling thread; a moved-from object may only be
/// destroyed or assigned to.
class VELLORA_API ClassicAnalyser {
  public:
    /// A stream of samples at `rate`; throws std::invalid_argument for a bad rate or setting.
    explicit ClassicAnalyser(int rate = kAnalysisRate, const Settings& settings = {});
    ~ClassicAnalyser();                                      ///< Drops the rows not taken.
    ClassicAnalyser(ClassicAnalyser&&) noexcept;             ///< Takes over the stream, its rows included.
    ClassicAnalyser& operator=(ClassicAnalyser&&) noexcept;  ///< Takes over the stream, its rows included.

    /// Adds samples (16-bit: full scale 32768). Throws std::logic_error after Finish and
    /// std::runtime_error when the rate converter fails.
    void Push(std::span<const int16_t> samples);
    /// Adds samples (full scale 1.0). Throws std::invalid_argument for a NaN or infinite sample (none of
    /// the piece is used), otherwise as the 16-bit Push.
    void Push(std::span<const float> samples);
    /// The end of the sound: makes the rows of its last samples. No Push after it; a second call does
    /// nothing.
    void Finish();
    /// The oldest row not yet taken; nothing when every complete row has been taken.
    std::optional<ClassicRow> Next();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Precise readings of a stream, in the same way as ClassicAnalyser: each reading as soon as the audio it
/// needs has been pushed (at rates other than 8000/s, once the converter has made it), the readings of
/// the same sound as a file. Runs on the calling thread; a moved-from object may only be destroyed or
/// assigned to.
class VELLORA_API PitchTracker {
  public:
    /// A stream of samples at `rate`; throws std::invalid_argument for a bad rate or setting.
    explicit PitchTracker(int rate = kAnalysisRate, const Settings& settings = {});
    ~PitchTracker();                                   ///< Drops the readings not taken.
    PitchTracker(PitchTracker&&) noexcept;             ///< Takes over the stream, its readings included.
    PitchTracker& operator=(PitchTracker&&) noexcept;  ///< Takes over the stream, its readings included.

    /// Adds samples (16-bit: full scale 32768). Throws std::logic_error after Finish and
    /// std::runtime_error when the rate converter fails.
    void Push(std::span<const int16_t> samples);
    /// Adds samples (full scale 1.0). Throws std::invalid_argument for a NaN or infinite sample (none of
    /// the piece is used), otherwise as the 16-bit Push.
    void Push(std::span<const float> samples);
    /// The end of the sound: makes the readings of its last samples. No Push after it; a second call
    /// does nothing.
    void Finish();
    /// The oldest reading not yet taken; nothing when every complete reading has been taken.
    std::optional<PreciseRow> Next();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// The classic rows of a whole array of mono samples at `rate` (full scale 1.0), as a file of the same
/// sound would give them.
VELLORA_API std::vector<ClassicRow> AnalyseClassic(std::span<const float> samples, int rate,
                                                   const Settings& settings = {});
/// The classic rows of a whole array of 16-bit mono samples at `rate` (full scale 32768).
VELLORA_API std::vector<ClassicRow> AnalyseClassic(std::span<const int16_t> samples, int rate,
                                                   const Settings& settings = {});
/// The precise readings of a whole array of mono samples at `rate` (full scale 1.0).
VELLORA_API std::vector<PreciseRow> AnalysePrecise(std::span<const float> samples, int rate,
                                                   const Settings& settings = {});
/// The precise readings of a whole array of 16-bit mono samples at `rate` (full scale 32768).
VELLORA_API std::vector<PreciseRow> AnalysePrecise(std::span<const int16_t> samples, int rate,
                                                   const Settings& settings = {});

/// Takes each classic row of a file in order; returning false stops the analysis there.
using ClassicSink = std::function<bool(const ClassicRow&)>;
/// Takes each precise reading of a file in order; returning false stops the analysis there.
using PreciseSink = std::function<bool(const PreciseRow&)>;
/// The classic rows of a sound file, each to `row` as soon as it is known. The file: any format
/// libsndfile reads (channels mixed to their mean), or raw samples (Settings::raw); "-" is standard
/// input. When `row` returns false the analysis stops there (with an empty reason). Returns the empty
/// string when the whole file was read, otherwise the reason it could not be (without the file name;
/// the rows before it were delivered).
VELLORA_API std::string AnalyseFileClassic(const std::string& path, const Settings& settings,
                                           const ClassicSink& row);
/// The precise readings of a sound file, each to `row`, in the same way as the classic rows.
VELLORA_API std::string AnalyseFilePrecise(const std::string& path, const Settings& settings,
                                           const PreciseSink& row);

/// All the classic rows of a file, and the reason it could not be read to its end.
struct ClassicFile {
    std::vector<ClassicRow> rows;  ///< the rows read, in order
    std::string error;             ///< empty when the whole file was read, otherwise why not
};
/// All the precise readings of a file, and the reason it could not be read to its end.
struct PreciseFile {
    std::vector<PreciseRow> rows;  ///< the readings made, in order
    std::string error;             ///< empty when the whole file was read, otherwise why not
};
/// All the classic rows of a sound file (as the AnalyseFileClassic with a sink reads it).
VELLORA_API ClassicFile AnalyseFileClassic(const std::string& path, const Settings& settings = {});
/// All the precise readings of a sound file.
VELLORA_API PreciseFile AnalyseFilePrecise(const std::string& path, const Settings& settings = {});

/// Takes the classic rows of the file at index `file` of the list; false stops that file.
using ClassicRowOf = std::function<bool(size_t file, const ClassicRow&)>;
/// Takes the precise readings of the file at index `file` of the list; false stops that file.
using PreciseRowOf = std::function<bool(size_t file, const PreciseRow&)>;
/// Told that the file at index `file` is done, with its reason (empty when it was read to its end);
/// false: no further file is started nor reported.
using FileDone = std::function<bool(size_t file, const std::string& error)>;
/// Lists of files, several at once: each file on one of `settings.threads` threads (0: DefaultThreads()),
/// with the threads left over shared among the files when there are fewer files than threads. `row` gets
/// each file's rows in order, on the thread that reads the file (rows of different files at the same
/// time: keep what `row` changes separate per file); `done` gets each file's index and its reason (empty
/// when it was read to its end) on the calling thread, in list order, once the file's rows are all
/// delivered. A few more files than threads are in flight at a time, so what `row` keeps per file until
/// `done` stays bounded by them. When `row` returns false its file stops there; when `done` returns false
/// no further file is started nor reported. A bad setting throws std::invalid_argument before any file.
VELLORA_API void AnalyseFilesClassic(const std::vector<std::string>& paths, const Settings& settings,
                                     const ClassicRowOf& row, const FileDone& done);
/// The precise readings of a list of files, several at once, in the same way as AnalyseFilesClassic.
VELLORA_API void AnalyseFilesPrecise(const std::vector<std::string>& paths, const Settings& settings,
                                     const PreciseRowOf& row, const FileDone& done);

/// The threads `threads = 0` stands for: the CPUs this process may run on (its affinity mask), fewer
/// when its control group's CPU quota (cgroup cpu.max, or cpu.cfs_quota_us) allows less, at least 1.
VELLORA_API unsigned DefaultThreads();

/// The tuner's release the library came with ("1.6.0").
VELLORA_API const char* Version();
/// The library's own version, its ABI's ("1.0.0": docs/ABI.md); its major number is the soname's.
VELLORA_API const char* LibraryVersion();
/// The sample-rate converter the library uses, in words.
VELLORA_API const char* ConverterName();

}  // namespace vellora
