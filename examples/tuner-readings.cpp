// A small program over the installed library: the notes in a sound file, and the pitch of a tone made
// here, through the streaming tracker.
//   tuner-readings FILE
#include <vellora/vellora.h>

#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tuner-readings FILE\n");
        return 1;
    }
    // Every classic row of the file, as the tuner would read it.
    const vellora::ClassicFile file = vellora::AnalyseFileClassic(argv[1]);
    if (!file.error.empty()) {
        std::fprintf(stderr, "tuner-readings: %s: %s\n", argv[1], file.error.c_str());
        return 2;
    }
    for (const vellora::ClassicRow& row : file.rows) {
        if (!row.waiting) {
            std::printf("%.3f s  %-2s  %+.1f cents\n", row.start_s, row.note.c_str(), *row.cents);
        }
    }

    // One second of A4 a little sharp (443 Hz) at 44.1 kHz, pushed in pieces as a microphone would.
    vellora::PitchTracker tracker(44100);
    std::vector<float> piece(441);
    double last = 0.0;
    auto take = [&tracker, &last] {
        while (auto reading = tracker.Next()) {
            if (reading->pitched) {
                last = reading->cents;
            }
        }
    };
    for (int p = 0; p < 100; ++p) {
        for (size_t i = 0; i < piece.size(); ++i) {
            piece[i] = float(0.5 * std::sin(2.0 * M_PI * 443.0 * double(p * 441 + int(i)) / 44100.0));
        }
        tracker.Push(piece);
        take();
    }
    tracker.Finish();  // the last readings, within the converter's look-ahead of the end
    take();
    std::printf("streamed tone: %+.1f cents (library %s, %s)\n", last, vellora::Version(),
                vellora::ConverterName());
    return 0;
}
