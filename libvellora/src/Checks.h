// The library's checks of its callers' settings and samples, and the shared pieces of its entry points.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Engine.h"
#include "ThreadPool.h"
#include "vellora/vellora.h"

namespace analyse {

// The engine's settings for input at `rate`; throws std::invalid_argument naming a bad one.
EngineSettings CheckedSettings(int rate, const vellora::Settings& settings, bool precise);

// Throws std::invalid_argument naming the first sample that is NaN or infinite.
void CheckFinite(std::span<const float> samples, uint64_t offset);

// 16-bit full scale for the engine: float samples times 32768 (exact for every 16-bit value).
void ScaleToEngine(std::span<const float> samples, std::vector<float>& out);
void ScaleToEngine(std::span<const int16_t> samples, std::vector<float>& out);

// A pool for `threads` (0: UsableCpus()), or none for one thread.
std::unique_ptr<ThreadPool> PoolFor(unsigned threads);

}  // namespace analyse
