#include "analysis/pitch/RealFft.h"

#include <fftw3.h>

#include <map>
#include <mutex>
#include <new>

namespace pitch {
namespace {
// FFTW's planner is not thread-safe; executing a plan, also on other arrays of the same alignment, is.
std::mutex& PlannerMutex() {
    static std::mutex mutex;
    return mutex;
}

struct SizePlans {
    fftw_plan forward = nullptr;
    fftw_plan inverse = nullptr;
};

// One pair of plans per size for the whole process, made on the first transform of that size: planning
// hashed FFTW's problem again on every tracker and took a third of a short call's time. Executed on
// each transform's own (equally aligned) buffers, they compute exactly what plans of its own would.
SizePlans PlansFor(size_t size, double* real, fftw_complex* bins) {
    // Never destroyed: a transform may still run while the program's statics go (a thread's tracker).
    static auto* const plans = new std::map<size_t, SizePlans>;
    SizePlans& p = (*plans)[size];
    if (p.forward == nullptr) {
        const int n = static_cast<int>(size);
        // ESTIMATE: planning is quick and the same on every run; MEASURE would time the machine.
        p.forward = fftw_plan_dft_r2c_1d(n, real, bins, FFTW_ESTIMATE);
        p.inverse = fftw_plan_dft_c2r_1d(n, bins, real, FFTW_ESTIMATE);
    }
    return p;
}
}  // namespace

struct RealFft::Plans {
    double* real = nullptr;
    fftw_complex* bins = nullptr;
    fftw_plan forward = nullptr;  // shared by every transform of the size
    fftw_plan inverse = nullptr;
};

RealFft::RealFft(size_t size) : size_(size), plans_(std::make_unique<Plans>()) {
    const std::lock_guard lock(PlannerMutex());
    plans_->real = fftw_alloc_real(size);
    plans_->bins = fftw_alloc_complex(size / 2 + 1);
    if (plans_->real == nullptr || plans_->bins == nullptr) {
        fftw_free(plans_->real);
        fftw_free(plans_->bins);
        throw std::bad_alloc();
    }
    const SizePlans shared = PlansFor(size, plans_->real, plans_->bins);
    plans_->forward = shared.forward;
    plans_->inverse = shared.inverse;
    for (size_t i = 0; i < size; ++i) {
        plans_->real[i] = 0.0;
    }
}

RealFft::~RealFft() {
    fftw_free(plans_->real);
    fftw_free(plans_->bins);
}

std::span<double> RealFft::Input() {
    return {plans_->real, size_};
}

std::span<std::complex<double>> RealFft::Spectrum() {
    // fftw_complex is layout-compatible with std::complex<double>, as FFTW documents.
    return {reinterpret_cast<std::complex<double>*>(plans_->bins), size_ / 2 + 1};
}

void RealFft::Forward() {
    fftw_execute_dft_r2c(plans_->forward, plans_->real, plans_->bins);
}

void RealFft::Inverse() {
    fftw_execute_dft_c2r(plans_->inverse, plans_->bins, plans_->real);
}

}  // namespace pitch
