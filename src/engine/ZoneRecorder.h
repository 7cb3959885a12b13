#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

namespace engine {

// Named spans of time ("zones") on one thread, kept in a ring buffer for the profiling views:
// the debug overlay, the --stats report and the --trace file. A thread records only while a
// recorder is attached to it; without one a zone costs a thread-local load and a branch.
// Recording allocates nothing: the ring and the stack of open zones are sized up front.
//
// Zones are opened and closed through engine::Zone. A recorder is read on the thread it
// records, between zones (a host reads it at the end of a frame).
class ZoneRecorder {
public:
    // A closed zone; times are ticks of Now().
    struct Record {
        const char* name = nullptr;  // static storage: zone names are string literals
        uint64_t begin = 0;
        uint64_t end = 0;
        uint32_t depth = 0;  // 0 for a zone opened with no other open
    };
    // Zones nested deeper are not recorded (their ends still pair up).
    static constexpr uint32_t MaxDepth = 32;

    // capacity: records kept, rounded up to a power of two.
    explicit ZoneRecorder(size_t capacity = size_t{1} << 14);
    // Detaches from the thread it is attached to; destroy a recorder outside any open zone.
    ~ZoneRecorder();
    ZoneRecorder(const ZoneRecorder&) = delete;
    ZoneRecorder& operator=(const ZoneRecorder&) = delete;

    // Zones of the calling thread go to this recorder from now on, instead of to any other.
    void Attach();
    void Detach();
    bool Attached() const { return t_current == this; }
    static ZoneRecorder* Current() { return t_current; }

    void Begin(const char* name) noexcept {
        if (m_depth < MaxDepth) {
            m_open[m_depth] = {name, Now()};
        }
        ++m_depth;
    }
    void End() noexcept {
        if (m_depth == 0) {
            return;  // an end without its begin: the recorder was attached inside a zone
        }
        --m_depth;
        if (m_depth < MaxDepth) {
            const uint64_t end = Now();
            m_ring[m_written & m_mask] = {m_open[m_depth].name, m_open[m_depth].begin, end,
                                          m_depth};
            ++m_written;
        }
    }
    // Zones open now.
    uint32_t Depth() const { return m_depth; }

    // Records are numbered from 0 in the order they closed (inner zones before the zone around
    // them). The ring keeps the latest Capacity() of them: numbers [Oldest(), Written()).
    uint64_t Written() const { return m_written; }
    uint64_t Oldest() const { return m_written > Capacity() ? m_written - Capacity() : 0; }
    size_t Capacity() const { return static_cast<size_t>(m_mask + 1); }
    const Record& At(uint64_t number) const { return m_ring[number & m_mask]; }

    // A timestamp in ticks: the processor's time-stamp counter where there is one (a few
    // nanoseconds to read), else the steady clock in nanoseconds.
    static uint64_t Now() noexcept;
    // Tick length, measured against the steady clock since construction.
    double NanosecondsPerTick() const;
    double Milliseconds(uint64_t ticks) const { return ticks * NanosecondsPerTick() * 1e-6; }
    // Microseconds from the recorder's construction to `tick`, for trace timestamps.
    double MicrosecondsSinceStart(uint64_t tick) const;

private:
    struct Open {
        const char* name;
        uint64_t begin;
    };

    static constinit inline thread_local ZoneRecorder* t_current = nullptr;

    std::unique_ptr<Record[]> m_ring;
    uint64_t m_mask = 0;
    uint64_t m_written = 0;
    Open m_open[MaxDepth] = {};
    uint32_t m_depth = 0;
    uint64_t m_startTicks = 0;
    int64_t m_startNanoseconds = 0;
    // The tick calibration of x86 time stamps; other machines count nanoseconds.
    [[maybe_unused]] mutable double m_nanosecondsPerTick = 0;
    [[maybe_unused]] mutable int64_t m_calibratedAt = 0;
};

}  // namespace engine

#if defined(__x86_64__) || defined(__i386__)
inline uint64_t engine::ZoneRecorder::Now() noexcept {
    return __rdtsc();
}
#else
inline uint64_t engine::ZoneRecorder::Now() noexcept {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
#endif
