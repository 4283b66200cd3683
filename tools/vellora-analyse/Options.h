// Command line of vellora-analyse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/tuning/Tuning.h"

namespace analyse {

struct Options {
    std::vector<std::string> files;  // "-" is standard input
    std::string filesFrom;           // --files-from: a list of names ("-": standard input)
    uint32_t hop = 8192;             // samples at 8000/s between block starts (--precise: readings)
    bool hopGiven = false;
    bool precise = false;  // the precise estimator's readings instead of the blocks
    bool strum = false;    // --strum: every string of --instrument at once (StrumRows.h)
    int capo = 0;          // --capo N: with --strum, every string N semitones up
    bool raw = false;      // raw signed 16-bit little-endian mono at 8000/s
    bool json = false;     // one JSON object per line instead of CSV
    double a4 = 440.0;     // reference of the cents column
    // --instrument, --temperament, --temperament-root, --keyboard-map, --transpose (with --precise):
    // the rows read against this tuning and carry the string and target_hz columns.
    std::optional<tuning::Tuning> tuning;
    // --config-dir: the settings folder whose own tunings ([tuning.NAME]) --instrument and
    // --list-instruments also know; only those, nothing else of the file.
    std::string configDir;
    std::vector<tuning::Instrument> userTunings;
    bool listInstruments = false;
    bool listTemperaments = false;
    unsigned threads = 0;  // 0: one per core
    bool demo = false;     // the built-in demo signal instead of files
    std::string plot;      // --plot: a PNG of the precise readings of the one input
    bool help = false;
    bool version = false;
};

struct ParseResult {
    Options options;
    std::string error;    // empty when the command line is good
    std::string warning;  // a settings file that could not be used: one line for stderr
};

ParseResult ParseArguments(const std::vector<std::string>& args);

// The text of --help.
std::string HelpText();

}  // namespace analyse
