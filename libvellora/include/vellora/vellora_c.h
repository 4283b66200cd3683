/* Vellora's analysis from C (C99), or from any language that calls C: the same library, rows and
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

typedef enum vellora_status {
    VELLORA_OK = 0,
    VELLORA_INVALID_ARGUMENT = 1, /* a bad setting, sample (NaN, infinite) or null pointer */
    VELLORA_INVALID_STATE = 2,    /* samples pushed after finish */
    VELLORA_FILE_ERROR = 3,       /* a file that could not be read to its end (its rows are kept) */
    VELLORA_NO_MEMORY = 4,
    VELLORA_FAILED = 5 /* anything else (the sample rate converter failed) */
} vellora_status;

/* What vellora::Settings holds. Fill with vellora_default_settings(), then change what you need. */
typedef struct vellora_settings {
    size_t size;      /* sizeof(vellora_settings) as the caller was built: set by vellora_default_settings */
    uint32_t hop;     /* samples at 8000/s between blocks or readings; 0: the mode's default */
    double a4;        /* reference of the cents and the note names, Hz */
    unsigned threads; /* for files and whole arrays; 0: vellora_default_threads() */
    int raw;          /* files only: raw signed 16-bit little-endian mono at 8000/s */
} vellora_settings;

/* The tuner's reading of one block of 8192 samples at 8000/s (vellora::ClassicRow). */
typedef struct vellora_classic_row {
    uint64_t block;
    uint64_t first_sample;
    double start_s;
    int32_t peak_bin;
    float frequency_hz;
    float quality;
    int32_t semitone;
    int32_t note_index;
    char note[4]; /* "A", "A#", ... "G#" */
    int waiting;
    float neighbour_max;
    float nb[10];
    int refined; /* refined_hz and cents are meaningful (not waiting) */
    double refined_hz;
    double cents;
} vellora_classic_row;

/* One reading of the precise estimator (vellora::PreciseRow); without a pitch only time_s holds. */
typedef struct vellora_precise_row {
    double time_s;
    int pitched;
    char note[8]; /* "E2", "A#4"; empty when not pitched */
    int midi;
    double frequency_hz;
    double cents;
    double cents_sigma;
    double clarity;
    double mean_hz;
    double mean_cents;
    double mean_sigma;
} vellora_precise_row;

VELLORA_C_API vellora_settings vellora_default_settings(void);
/* The message of the calling thread's last failure ("" when there was none). */
VELLORA_C_API const char* vellora_last_error(void);
/* The tuner's release ("1.6.0"), the library's own version (its ABI: "1.0.0", see docs/ABI.md). */
VELLORA_C_API const char* vellora_version(void);
VELLORA_C_API const char* vellora_library_version(void);
VELLORA_C_API unsigned vellora_default_threads(void);

/* Streams: push mono samples at `rate` as they come, take each row as soon as it is ready (NULL when
 * none is), finish at the end of the sound. float samples have full scale 1.0, int16 32768. */
typedef struct vellora_classic_stream vellora_classic_stream;
typedef struct vellora_precise_stream vellora_precise_stream;

VELLORA_C_API vellora_status vellora_classic_stream_new(int rate, const vellora_settings* settings,
                                                        vellora_classic_stream** stream);
VELLORA_C_API vellora_status vellora_classic_stream_push_float(vellora_classic_stream* stream,
                                                               const float* samples, size_t count);
VELLORA_C_API vellora_status vellora_classic_stream_push_int16(vellora_classic_stream* stream,
                                                               const int16_t* samples, size_t count);
VELLORA_C_API vellora_status vellora_classic_stream_finish(vellora_classic_stream* stream);
VELLORA_C_API const vellora_classic_row* vellora_classic_stream_next(vellora_classic_stream* stream);
VELLORA_C_API void vellora_classic_stream_free(vellora_classic_stream* stream);

VELLORA_C_API vellora_status vellora_precise_stream_new(int rate, const vellora_settings* settings,
                                                        vellora_precise_stream** stream);
VELLORA_C_API vellora_status vellora_precise_stream_push_float(vellora_precise_stream* stream,
                                                               const float* samples, size_t count);
VELLORA_C_API vellora_status vellora_precise_stream_push_int16(vellora_precise_stream* stream,
                                                               const int16_t* samples, size_t count);
VELLORA_C_API vellora_status vellora_precise_stream_finish(vellora_precise_stream* stream);
VELLORA_C_API const vellora_precise_row* vellora_precise_stream_next(vellora_precise_stream* stream);
VELLORA_C_API void vellora_precise_stream_free(vellora_precise_stream* stream);

/* Tables: all the rows of a whole array or a file. A file that could not be read to its end gives
 * VELLORA_FILE_ERROR with its table still made (the rows before the failure). */
typedef struct vellora_classic_table vellora_classic_table;
typedef struct vellora_precise_table vellora_precise_table;

VELLORA_C_API vellora_status vellora_analyse_classic_float(const float* samples, size_t count, int rate,
                                                           const vellora_settings* settings,
                                                           vellora_classic_table** table);
VELLORA_C_API vellora_status vellora_analyse_precise_float(const float* samples, size_t count, int rate,
                                                           const vellora_settings* settings,
                                                           vellora_precise_table** table);
VELLORA_C_API vellora_status vellora_analyse_file_classic(const char* path, const vellora_settings* settings,
                                                          vellora_classic_table** table);
VELLORA_C_API vellora_status vellora_analyse_file_precise(const char* path, const vellora_settings* settings,
                                                          vellora_precise_table** table);

VELLORA_C_API size_t vellora_classic_table_rows(const vellora_classic_table* table);
VELLORA_C_API const vellora_classic_row* vellora_classic_table_row(const vellora_classic_table* table,
                                                                   size_t index);
VELLORA_C_API void vellora_classic_table_free(vellora_classic_table* table);
VELLORA_C_API size_t vellora_precise_table_rows(const vellora_precise_table* table);
VELLORA_C_API const vellora_precise_row* vellora_precise_table_row(const vellora_precise_table* table,
                                                                   size_t index);
VELLORA_C_API void vellora_precise_table_free(vellora_precise_table* table);

#ifdef __cplusplus
}
#endif

#endif
