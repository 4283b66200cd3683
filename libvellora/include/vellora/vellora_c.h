/** @file
 * Vellora's analysis from C (C99), or from any language that calls C: the same library, rows and
 * errors as <vellora/vellora.h>, behind opaque handles.
 *
 * Every function that can fail returns a vellora_status; on failure, vellora_last_error() gives the
 * message (in English, naming the problem) until the calling thread's next call into the library.
 * Rows are the library's: a pointer returned stays valid until the next call on the same handle (a
 * stream) or until the rows are freed (a table). Handles may be used from one thread at a time each;
 * separate handles from separate threads at once. Besides each thread's message, the library keeps only
 * caches that change no row (see <vellora/vellora.h>).
 *
 * The structs below only grow at their ends (see docs/ABI.md): vellora_settings carries its own size,
 * and rows are only ever read through the pointers the library gives.
 */
#ifndef VELLORA_VELLORA_C_H
#define VELLORA_VELLORA_C_H

#include <stddef.h>
#include <stdint.h>

#if defined(VELLORA_STATIC)
#define VELLORA_C_API
#else
#define VELLORA_C_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** What a call that can fail returns; on failure vellora_last_error() names the problem. */
typedef enum vellora_status {
    VELLORA_OK = 0,               /**< done */
    VELLORA_INVALID_ARGUMENT = 1, /**< a bad setting, sample (NaN, infinite) or null pointer */
    VELLORA_INVALID_STATE = 2,    /**< samples pushed after finish */
    VELLORA_FILE_ERROR = 3,       /**< a file that could not be read to its end (its rows are kept) */
    VELLORA_NO_MEMORY = 4,        /**< out of memory; nothing was made */
    VELLORA_FAILED = 5            /**< anything else (the sample rate converter failed) */
} vellora_status;

/** What vellora::Settings holds. Fill with vellora_default_settings(), then change what you need; a
 * NULL settings pointer stands for the defaults. */
typedef struct vellora_settings {
    size_t size;  /**< sizeof(vellora_settings) as the caller was built: set by vellora_default_settings */
    uint32_t hop; /**< samples at 8000/s between blocks or readings; 0: the mode's default */
    double a4;    /**< reference of the cents and the note names, Hz */
    unsigned threads; /**< for files and whole arrays; 0: vellora_default_threads() */
    int raw;          /**< files only: raw signed 16-bit little-endian mono at 8000/s */
} vellora_settings;

/** The tuner's reading of one block of 8192 samples at 8000/s (vellora::ClassicRow). */
typedef struct vellora_classic_row {
    uint64_t block;        /**< from 0 in each input */
    uint64_t first_sample; /**< the block's first sample, at 8000/s */
    double start_s;        /**< first_sample / 8000 */
    int32_t peak_bin;      /**< centre bin of the strongest five-bin window */
    float frequency_hz;    /**< peak bin times the bin width; 0 when waiting */
    float quality;         /**< peak against the bins two places either side */
    int32_t semitone;      /**< semitones above 27.5 Hz; meaningful when not waiting */
    int32_t note_index;    /**< semitone mod 12, 0 = A; 0 when waiting */
    char note[4];          /**< "A", "A#", ... "G#" (of note_index) */
    int waiting;           /**< non-zero: no convincing note */
    float neighbour_max;   /**< largest of nb */
    float nb[10];          /**< the ten bins around the note */
    int refined;           /**< refined_hz and cents are meaningful (not waiting) */
    double refined_hz;     /**< sub-bin peak frequency; 0 when not refined */
    double cents;          /**< refined_hz from the nearest equal-tempered note at a4; 0 when not refined */
} vellora_classic_row;

/** One reading of the precise estimator (vellora::PreciseRow); without a pitch only time_s holds. */
typedef struct vellora_precise_row {
    double time_s;       /**< end of the audio the reading used, from the first sample */
    int pitched;         /**< non-zero: the sound has a pitch here; zero: every field but time_s is empty */
    char note[8];        /**< "E2", "A#4"; empty when not pitched */
    int midi;            /**< MIDI number of the note: 69 is A4 */
    double frequency_hz; /**< the pitch now, in Hz */
    double cents;        /**< from the nearest equal-tempered note at a4 */
    double cents_sigma;  /**< one standard deviation of cents */
    double clarity;      /**< 0..1: how periodic the sound is */
    double mean_hz;      /**< the note's centre: its mean pitch since the onset */
    double mean_cents;   /**< mean_hz from the nearest equal-tempered note at a4 */
    double mean_sigma;   /**< one standard deviation of mean_cents */
} vellora_precise_row;

/** The default settings (hop 0, A4 440 Hz, one thread, not raw), with size set. */
VELLORA_C_API vellora_settings vellora_default_settings(void);
/** The message of the calling thread's last failure ("" when there was none). */
VELLORA_C_API const char* vellora_last_error(void);
/** The tuner's release the library came with ("1.6.0"). */
VELLORA_C_API const char* vellora_version(void);
/** The library's own version, its ABI's ("1.0.0", see docs/ABI.md); its major number is the soname's. */
VELLORA_C_API const char* vellora_library_version(void);
/** The threads that threads = 0 stands for: the CPUs this process may use (affinity, cgroup quota). */
VELLORA_C_API unsigned vellora_default_threads(void);

/** @name Streams
 * Push mono samples at `rate` as they come, take each row as soon as it is ready (NULL when none is),
 * finish at the end of the sound. float samples have full scale 1.0, int16 32768. A row returned by
 * _next stays valid until the next call on the same stream.
 * @{ */
/** A stream of classic rows (vellora::ClassicAnalyser). */
typedef struct vellora_classic_stream vellora_classic_stream;
/** A stream of precise readings (vellora::PitchTracker). */
typedef struct vellora_precise_stream vellora_precise_stream;

/** Makes a classic stream of samples at `rate` into *stream (NULL settings: the defaults);
 * VELLORA_INVALID_ARGUMENT for a bad rate or setting, and *stream is then NULL. */
VELLORA_C_API vellora_status vellora_classic_stream_new(int rate, const vellora_settings* settings,
                                                        vellora_classic_stream** stream);
/** Pushes `count` samples of full scale 1.0; VELLORA_INVALID_ARGUMENT for a NaN or infinite sample (none
 * of them is used), VELLORA_INVALID_STATE after finish. */
VELLORA_C_API vellora_status vellora_classic_stream_push_float(vellora_classic_stream* stream,
                                                               const float* samples, size_t count);
/** Pushes `count` 16-bit samples; VELLORA_INVALID_STATE after finish. */
VELLORA_C_API vellora_status vellora_classic_stream_push_int16(vellora_classic_stream* stream,
                                                               const int16_t* samples, size_t count);
/** The end of the sound: makes the rows of its last samples. No push after it. */
VELLORA_C_API vellora_status vellora_classic_stream_finish(vellora_classic_stream* stream);
/** The oldest row not yet taken, or NULL when every complete row has been taken. */
VELLORA_C_API const vellora_classic_row* vellora_classic_stream_next(vellora_classic_stream* stream);
/** Frees the stream and the rows not taken; NULL is allowed. */
VELLORA_C_API void vellora_classic_stream_free(vellora_classic_stream* stream);

/** Makes a precise stream of samples at `rate` into *stream, as vellora_classic_stream_new() does. */
VELLORA_C_API vellora_status vellora_precise_stream_new(int rate, const vellora_settings* settings,
                                                        vellora_precise_stream** stream);
/** Pushes `count` samples of full scale 1.0, as vellora_classic_stream_push_float() does. */
VELLORA_C_API vellora_status vellora_precise_stream_push_float(vellora_precise_stream* stream,
                                                               const float* samples, size_t count);
/** Pushes `count` 16-bit samples; VELLORA_INVALID_STATE after finish. */
VELLORA_C_API vellora_status vellora_precise_stream_push_int16(vellora_precise_stream* stream,
                                                               const int16_t* samples, size_t count);
/** The end of the sound: makes the readings of its last samples. No push after it. */
VELLORA_C_API vellora_status vellora_precise_stream_finish(vellora_precise_stream* stream);
/** The oldest reading not yet taken, or NULL when every complete reading has been taken. */
VELLORA_C_API const vellora_precise_row* vellora_precise_stream_next(vellora_precise_stream* stream);
/** Frees the stream and the readings not taken; NULL is allowed. */
VELLORA_C_API void vellora_precise_stream_free(vellora_precise_stream* stream);
/** @} */

/** @name Tables
 * All the rows of a whole array or a file. A file that could not be read to its end gives
 * VELLORA_FILE_ERROR with its table still made (the rows before the failure); free it all the same.
 * Rows stay valid until their table is freed.
 * @{ */
/** All the classic rows of an array or a file. */
typedef struct vellora_classic_table vellora_classic_table;
/** All the precise readings of an array or a file. */
typedef struct vellora_precise_table vellora_precise_table;

/** The classic rows of `count` mono samples at `rate` (full scale 1.0) into *table. */
VELLORA_C_API vellora_status vellora_analyse_classic_float(const float* samples, size_t count, int rate,
                                                           const vellora_settings* settings,
                                                           vellora_classic_table** table);
/** The precise readings of `count` mono samples at `rate` (full scale 1.0) into *table. */
VELLORA_C_API vellora_status vellora_analyse_precise_float(const float* samples, size_t count, int rate,
                                                           const vellora_settings* settings,
                                                           vellora_precise_table** table);
/** The classic rows of a sound file (any format libsndfile reads, or raw; "-" is standard input) into
 * *table; VELLORA_FILE_ERROR, with the path and the reason in vellora_last_error(), when it could not be
 * read to its end. */
VELLORA_C_API vellora_status vellora_analyse_file_classic(const char* path, const vellora_settings* settings,
                                                          vellora_classic_table** table);
/** The precise readings of a sound file into *table, as vellora_analyse_file_classic() reads it. */
VELLORA_C_API vellora_status vellora_analyse_file_precise(const char* path, const vellora_settings* settings,
                                                          vellora_precise_table** table);

/** The number of rows in the table (0 for NULL). */
VELLORA_C_API size_t vellora_classic_table_rows(const vellora_classic_table* table);
/** The row at `index`, or NULL when there is none. */
VELLORA_C_API const vellora_classic_row* vellora_classic_table_row(const vellora_classic_table* table,
                                                                   size_t index);
/** Frees the table and its rows; NULL is allowed. */
VELLORA_C_API void vellora_classic_table_free(vellora_classic_table* table);
/** The number of readings in the table (0 for NULL). */
VELLORA_C_API size_t vellora_precise_table_rows(const vellora_precise_table* table);
/** The reading at `index`, or NULL when there is none. */
VELLORA_C_API const vellora_precise_row* vellora_precise_table_row(const vellora_precise_table* table,
                                                                   size_t index);
/** Frees the table and its readings; NULL is allowed. */
VELLORA_C_API void vellora_precise_table_free(vellora_precise_table* table);
/** @} */

#ifdef __cplusplus
}
#endif

#endif
