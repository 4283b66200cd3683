// The streaming analysers: an engine on the caller's thread, its rows queued until taken.
#include <deque>
#include <stdexcept>
#include <type_traits>

#include "Checks.h"
#include "PreciseRate.h"
#include "Rows.h"
#include "vellora/vellora.h"

namespace vellora {
namespace {

// Pushes samples in the engine's scale; a converter failure (it has no other) is an exception here.
template <class T>
void PushTo(analyse::Engine& engine, std::span<const T> samples, uint64_t& pushed, bool finished) {
    if (finished) {
        throw std::logic_error("samples pushed after Finish");
    }
    if constexpr (std::is_same_v<T, float>) {
        // Only floats can hold NaN or infinity. The check comes before the engine and the count
        // are touched, so an exception from it leaves the stream as it was.
        analyse::CheckFinite(samples, pushed);
    }
    std::vector<float> scaled;
    analyse::ScaleToEngine(samples, scaled);
    pushed += samples.size();
    if (!engine.Push(scaled.data(), scaled.size())) {
        throw std::runtime_error(engine.Error());
    }
}

// The flag is set before the engine finishes, so a failure is thrown once: a second call does
// nothing, and later pushes are refused.
void FinishEngine(analyse::Engine& engine, bool& finished) {
    if (!finished) {
        finished = true;
        if (!engine.Finish()) {
            throw std::runtime_error(engine.Error());
        }
    }
}

// An empty result means that no row is ready now, not that the stream is over; a later push or
// Finish may add more.
template <class Row>
std::optional<Row> PopFront(std::deque<Row>& rows) {
    if (rows.empty()) {
        return std::nullopt;
    }
    Row r = std::move(rows.front());
    rows.pop_front();
    return r;
}

}  // namespace

// The engine's callback keeps this pointer, so an Impl must stay at one address; moving the
// analyser moves only impl_. With no pool the callback runs inside Push and Finish on the caller's
// thread, so rows needs no lock there. It is declared before the engine that fills it.
struct ClassicAnalyser::Impl {
    Impl(int rate, const Settings& settings)
        : engine(analyse::CheckedSettings(rate, settings, false),
                 {[this](std::vector<analyse::BlockRow>&& batch) {
                      for (const analyse::BlockRow& r : batch) {
                          rows.push_back(analyse::ToClassicRow(r));
                      }
                  },
                  {}},
                 nullptr) {}
    std::deque<ClassicRow> rows;
    analyse::Engine engine;
    uint64_t pushed = 0;
    bool finished = false;
};

ClassicAnalyser::ClassicAnalyser(int rate, const Settings& settings)
    : impl_(std::make_unique<Impl>(rate, settings)) {}
// Defined here because deleting an Impl needs its complete type. After a move the source has no
// Impl and can only be assigned to or destroyed.
ClassicAnalyser::~ClassicAnalyser() = default;
ClassicAnalyser::ClassicAnalyser(ClassicAnalyser&&) noexcept = default;
ClassicAnalyser& ClassicAnalyser::operator=(ClassicAnalyser&&) noexcept = default;

void ClassicAnalyser::Push(std::span<const int16_t> samples) {
    PushTo(impl_->engine, samples, impl_->pushed, impl_->finished);
}
void ClassicAnalyser::Push(std::span<const float> samples) {
    PushTo(impl_->engine, samples, impl_->pushed, impl_->finished);
}
void ClassicAnalyser::Finish() {
    FinishEngine(impl_->engine, impl_->finished);
}
std::optional<ClassicRow> ClassicAnalyser::Next() {
    return PopFront(impl_->rows);
}

// Uses the engine's converted samples instead of its block rows. Each piece goes to tracker, and
// the readings that are ready are moved to rows at once. tracker is declared before engine, as the
// engine's callback uses it.
struct PitchTracker::Impl {
    Impl(int rate, const Settings& settings)
        : tracker(analyse::PreciseTrackerConfig(analyse::CheckedSettings(rate, settings, true))),
          engine(analyse::CheckedSettings(rate, settings, true),
                 {{},
                  [this](const std::vector<int16_t>& samples) {
                      tracker.Push(samples);
                      while (auto r = tracker.Next()) {
                          rows.push_back(analyse::ToPreciseRow(*r));
                      }
                  }},
                 nullptr) {}
    std::deque<PreciseRow> rows;
    pitch::PitchTracker tracker;
    analyse::Engine engine;
    uint64_t pushed = 0;
    bool finished = false;
};

PitchTracker::PitchTracker(int rate, const Settings& settings)
    : impl_(std::make_unique<Impl>(rate, settings)) {}
PitchTracker::~PitchTracker() = default;
PitchTracker::PitchTracker(PitchTracker&&) noexcept = default;
PitchTracker& PitchTracker::operator=(PitchTracker&&) noexcept = default;

void PitchTracker::Push(std::span<const int16_t> samples) {
    PushTo(impl_->engine, samples, impl_->pushed, impl_->finished);
}
void PitchTracker::Push(std::span<const float> samples) {
    PushTo(impl_->engine, samples, impl_->pushed, impl_->finished);
}
void PitchTracker::Finish() {
    FinishEngine(impl_->engine, impl_->finished);
}
std::optional<PreciseRow> PitchTracker::Next() {
    return PopFront(impl_->rows);
}

}  // namespace vellora
