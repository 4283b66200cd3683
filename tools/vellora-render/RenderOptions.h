// The command line of vellora-render.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/settings/StartSettings.h"

namespace vellora::render {

struct RenderOptions {
    std::string input = "demo";
    bool precise = false;                   // --view precise
    bool strum = false;                     // --view strum
    bool viewGiven = false;                 // --view was given; else the remembered view is shown
    settings::OptionValues settingOptions;  // --a4, --instrument, ... in their order
    std::string configDir;                  // --config-dir; empty: $VELLORA_CONFIG_DIR and the XDG rules
    bool listInstruments = false;
    bool listTemperaments = false;
    std::optional<double> durationSeconds;
    std::string framesDir;
    std::string outputWav;
    std::string readingsCsv;
    std::string eventsFile;
    bool loop = false;  // play the input again and again instead of once
    bool realtime = false;
    int screenWidth = 240;
    int screenHeight = 320;
    bool noInputDevice = false;
    std::optional<unsigned> outputDevices;
    unsigned failAlloc = 0;  // 0: no allocation fails
    bool help = false;
    bool version = false;
};

// False with `error` set for an unknown option, a missing or bad value.
bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options, std::string& error);

// The text of --help.
std::string RenderUsage();

}  // namespace vellora::render
