/* The same small program in C99 over the installed library's C interface: the notes in a sound file,
 * and the pitch of a tone made here, through the streaming estimator.
 *   tuner-readings-c FILE
 * Build: cc -std=c99 tuner-readings.c $(pkg-config --cflags --libs vellora) -lm */
#include <math.h>
#include <stdio.h>
#include <vellora/vellora_c.h>

static double last_cents = 0.0;

static void take(vellora_precise_stream* stream) {
    const vellora_precise_row* r;
    while ((r = vellora_precise_stream_next(stream)) != NULL) {
        if (r->pitched) {
            last_cents = r->cents;
        }
    }
}

int main(int argc, char** argv) {
    vellora_classic_table* table = NULL;
    vellora_precise_stream* stream = NULL;
    float piece[441];
    size_t i;
    int p;
    if (argc != 2) {
        fprintf(stderr, "usage: tuner-readings-c FILE\n");
        return 1;
    }
    /* Every classic row of the file, as the tuner would read it. */
    if (vellora_analyse_file_classic(argv[1], NULL, &table) != VELLORA_OK) {
        fprintf(stderr, "tuner-readings-c: %s\n", vellora_last_error());
        vellora_classic_table_free(table);
        return 2;
    }
    for (i = 0; i < vellora_classic_table_rows(table); ++i) {
        const vellora_classic_row* row = vellora_classic_table_row(table, i);
        if (!row->waiting) {
            printf("%.3f s  %-2s  %+.1f cents\n", row->start_s, row->note, row->cents);
        }
    }
    vellora_classic_table_free(table);

    /* One second of A4 a little sharp (443 Hz) at 44.1 kHz, pushed in pieces as a microphone would. */
    if (vellora_precise_stream_new(44100, NULL, &stream) != VELLORA_OK) {
        fprintf(stderr, "tuner-readings-c: %s\n", vellora_last_error());
        return 2;
    }
    for (p = 0; p < 100; ++p) {
        for (i = 0; i < 441; ++i) {
            piece[i] = (float)(0.5 * sin(2.0 * 3.14159265358979323846 * 443.0 * (double)(p * 441 + (int)i) / 44100.0));
        }
        if (vellora_precise_stream_push_float(stream, piece, 441) != VELLORA_OK) {
            fprintf(stderr, "tuner-readings-c: %s\n", vellora_last_error());
            vellora_precise_stream_free(stream);
            return 2;
        }
        take(stream);
    }
    vellora_precise_stream_finish(stream);
    take(stream);
    vellora_precise_stream_free(stream);
    printf("streamed tone: %+.1f cents (library %s, ABI %s)\n", last_cents, vellora_version(),
           vellora_library_version());
    return 0;
}
