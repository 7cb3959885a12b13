#include "engine/ZoneRecorder.h"

#include <algorithm>
#include <chrono>

namespace engine {

namespace {
int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

size_t PowerOfTwoAtLeast(size_t n) {
    size_t p = 1;
    while (p < n) {
        p <<= 1;
    }
    return p;
}

// Below this the tick length is too uncertain for durations of a frame.
[[maybe_unused]] constexpr int64_t MinCalibrationNanoseconds = 2'000'000;
// The measured length is refined as the baseline grows, but not on every conversion.
[[maybe_unused]] constexpr int64_t RecalibrateNanoseconds = 250'000'000;
}  // namespace

ZoneRecorder::ZoneRecorder(size_t capacity) {
    const size_t size = PowerOfTwoAtLeast(std::max<size_t>(capacity, 2));
    m_ring = std::make_unique<Record[]>(size);
    m_mask = size - 1;
    m_startTicks = Now();
    m_startNanoseconds = SteadyNanoseconds();
}

ZoneRecorder::~ZoneRecorder() {
    Detach();
}

void ZoneRecorder::Attach() {
    t_current = this;
}

void ZoneRecorder::Detach() {
    if (t_current == this) {
        t_current = nullptr;
    }
}

double ZoneRecorder::NanosecondsPerTick() const {
#if defined(__x86_64__) || defined(__i386__)
    int64_t ns = SteadyNanoseconds() - m_startNanoseconds;
    if (m_nanosecondsPerTick > 0 && ns - m_calibratedAt < RecalibrateNanoseconds) {
        return m_nanosecondsPerTick;
    }
    // A recorder read right after it was made waits for a usable baseline, once.
    while (ns < MinCalibrationNanoseconds) {
        ns = SteadyNanoseconds() - m_startNanoseconds;
    }
    const uint64_t ticks = Now() - m_startTicks;
    m_nanosecondsPerTick = ticks == 0 ? 1.0 : static_cast<double>(ns) / static_cast<double>(ticks);
    m_calibratedAt = ns;
    return m_nanosecondsPerTick;
#else
    return 1.0;
#endif
}

double ZoneRecorder::MicrosecondsSinceStart(uint64_t tick) const {
    const double ticks = tick >= m_startTicks ? static_cast<double>(tick - m_startTicks)
                                              : -static_cast<double>(m_startTicks - tick);
    return ticks * NanosecondsPerTick() * 1e-3;
}

}  // namespace engine
