// One run of vellora-render: the headless device set up from the options, the tuner run on it, and the
// frames, tone and readings written out.
#pragma once

#include <string>

#include "RenderOptions.h"

namespace vellora::render {

// Runs the tuner as `options` ask. Returns its exit code, or 1 with `error` set when the options name
// something that cannot be used (an unreadable input or events file, a folder that cannot be made).
int RunRender(const RenderOptions& options, std::string& error);

}  // namespace vellora::render
