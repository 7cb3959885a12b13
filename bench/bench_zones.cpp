#include <benchmark/benchmark.h>

#include "engine/Zone.h"
#include "engine/ZoneRecorder.h"

// What a zone marker costs: a begin and an end, with a recorder attached (profiling on) and
// without (the normal game). Goal: at most 20 ns recording, nothing measurable without.
namespace {

void ZoneRecording(benchmark::State& state) {
    engine::ZoneRecorder recorder(1 << 14);
    recorder.Attach();
    for (auto _ : state) {
        engine::Zone zone("bench");
        benchmark::ClobberMemory();
    }
    recorder.Detach();
    state.counters["records"] = static_cast<double>(recorder.Written());
}
BENCHMARK(ZoneRecording);

// Zones inside a zone: the depth bookkeeping of a frame's nesting.
void ZoneNestedRecording(benchmark::State& state) {
    engine::ZoneRecorder recorder(1 << 14);
    recorder.Attach();
    engine::Zone frame("frame");
    for (auto _ : state) {
        engine::Zone outer("outer");
        engine::Zone inner("inner");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(ZoneNestedRecording);

void ZoneDisabled(benchmark::State& state) {
    for (auto _ : state) {
        engine::Zone zone("bench");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ZoneDisabled);

// One timestamp: a zone takes two, which is the floor of what recording can cost here.
void TimestampRead(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::ZoneRecorder::Now());
    }
}
BENCHMARK(TimestampRead);

// The loop alone, to subtract.
void EmptyLoop(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::ClobberMemory();
    }
}
BENCHMARK(EmptyLoop);

}  // namespace
