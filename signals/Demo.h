// The built-in demo: the six open strings of a guitar, two seconds each, the G a little sharp.
#pragma once

#include <memory>

#include "signals/AudioInput.h"

namespace signals {

std::unique_ptr<Decoder> OpenDemo();

}  // namespace signals
