#include "analysis/pitch/RealFft.h"

#include <fftw3.h>

#include <mutex>
#include <new>

namespace pitch {
namespace {
// FFTW's planner is not thread-safe; executing a plan is.
std::mutex& PlannerMutex() {
    static std::mutex mutex;
    return mutex;
}
}  // namespace

struct RealFft::Plans {
    double* real = nullptr;
    fftw_complex* bins = nullptr;
    fftw_plan forward = nullptr;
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
    const int n = static_cast<int>(size);
    // ESTIMATE: planning is quick and the same on every run; MEASURE would time the machine.
    plans_->forward = fftw_plan_dft_r2c_1d(n, plans_->real, plans_->bins, FFTW_ESTIMATE);
    plans_->inverse = fftw_plan_dft_c2r_1d(n, plans_->bins, plans_->real, FFTW_ESTIMATE);
    for (size_t i = 0; i < size; ++i) {
        plans_->real[i] = 0.0;
    }
}

RealFft::~RealFft() {
    const std::lock_guard lock(PlannerMutex());
    fftw_destroy_plan(plans_->forward);
    fftw_destroy_plan(plans_->inverse);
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
    fftw_execute(plans_->forward);
}

void RealFft::Inverse() {
    fftw_execute(plans_->inverse);
}

}  // namespace pitch
