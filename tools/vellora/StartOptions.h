// The command line of vellora: the settings' options, --config-dir, the listings, --help and --version.
// Unknown options and other words are kept to be named on stderr and ignored, so that a launcher's
// stray argument does not stop the tuner.
#pragma once

#include <string>
#include <vector>

#include "app/settings/StartSettings.h"

namespace vellora {

struct StartOptions {
    settings::OptionValues settings;  // in their order, checked over the settings file's
    std::string configDir;
    bool listInstruments = false;
    bool listTemperaments = false;
    const char* answer = nullptr;      // "--help" or "--version", whichever came first
    std::vector<std::string> ignored;  // unknown options and other words, in their order
};

// The message of the first wrong use (an ambiguous option, a missing or bad value), else "".
std::string ParseStartOptions(const std::vector<std::string>& args, StartOptions& options);

}  // namespace vellora
