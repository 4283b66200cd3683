/*
 * Computes the twiddle factors of a stage by recurrence and keeps them per sign and size.
 * TwiddlesOf tries an atomic slot first and builds a Table under the mutex only if it is empty, so
 * later calls take no lock. RecurrenceFactors only fills the caller's arrays and touches no shared
 * state.
 */
#include "analysis/fft/FftTwiddles.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "analysis/fft/FftSteps.h"

namespace fftstages {
namespace {

struct Table {
    explicit Table(uint32_t half, int32_t sign) : values(new float[6 * size_t(half)]) {
        float* wr = values.get();
        float* wi = wr + half;
        float* sum = wi + half;
        RecurrenceFactors(half, sign, wr, wi, sum);
        float* wr8 = sum + half;
        float* wi8 = wr8 + half;
        float* sum8 = wi8 + half;
        for (uint32_t g = 0; g < half; ++g) {
            // The high bits keep the run of eight, the low three pick the lane: g = 10 reads group
            // 8 + 4 = 12. With half below 8 this would index past half.
            const uint32_t from = (g & ~7u) + EightLaneOrder[g & 7u];
            wr8[g] = wr[from];
            wi8[g] = wi[from];
            sum8[g] = sum[from];
        }
        twiddles = {wr, wi, sum, wr8, wi8, sum8};
    }
    std::unique_ptr<float[]> values;
    StageTwiddles twiddles{};
};

constexpr int Slots = 17;  // half = 2^0 ... 2^16
std::atomic<const Table*> tables[2][Slots];
std::mutex making;

int Log2(uint32_t half) {
    int k = 0;
    while ((1u << k) < half) {
        ++k;
    }
    return k;
}

}  // namespace

void RecurrenceFactors(uint32_t half, int32_t sign, float* wr, float* wi, float* sum) {
    const fftsteps::Rotation rot = fftsteps::StageRotation(sign, 2 * half);
    float w = 1.0f;
    float v = 0.0f;
    for (uint32_t g = 0; g < half; ++g) {
        wr[g] = w;
        wi[g] = v;
        sum[g] = v + w;
        fftsteps::AdvanceTwiddle(w, v, rot);
    }
}

StageTwiddles TwiddlesOf(uint32_t half, int32_t sign) {
    std::atomic<const Table*>& slot = tables[sign > 0 ? 0 : 1][Log2(half)];
    const Table* table = slot.load(std::memory_order_acquire);
    if (table == nullptr) {
        std::lock_guard<std::mutex> lock(making);
        // Another thread may have filled the slot during the wait for the lock.
        table = slot.load(std::memory_order_relaxed);
        if (table == nullptr) {
            // Kept until the process ends, reachable from the slot.
            table = new Table(half, sign);
            // Release pairs with the acquire load above: whoever sees the pointer also sees the
            // filled arrays.
            slot.store(table, std::memory_order_release);
        }
    }
    return table->twiddles;
}

}  // namespace fftstages
