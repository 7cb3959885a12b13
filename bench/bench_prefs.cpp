/*
 * Times three uses of the preference store: a frame that sets the values it already holds, a frame
 * that changes each of its keys, and the lookup of one key. The two write cases work on a file and
 * time the sets together with the commit that ends each frame; the lookup case uses a store on
 * which Open was not called. After its loop, each write case checks a counter of the store and
 * reports an error if the store did not behave as the case assumes.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>

#include "engine/PrefStore.h"

namespace {

namespace fs = std::filesystem;

// A file-backed store in its own temp directory, removed afterwards.
class BenchStore {
public:
    BenchStore() {
        // The process id and a random number keep runs side by side out of each other's directory.
        m_dir = fs::temp_directory_path() / ("toyfront-prefs-bench-" + std::to_string(::getpid()) +
                                             "-" + std::to_string(std::random_device{}()));
        if (!store.Open((m_dir / "prefs.db").string()).Ok()) {
            m_failed = true;
        }
    }
    ~BenchStore() {
        // The store lets go of its file before the directory is removed; the error_code overload
        // keeps a failed removal from throwing out of the destructor.
        store.Close();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    BenchStore(const BenchStore&) = delete;
    BenchStore& operator=(const BenchStore&) = delete;

    bool Failed() const { return m_failed; }

    engine::PrefStore store;

private:
    fs::path m_dir;
    bool m_failed = false;
};

template <size_t N>
std::array<std::string, N> Keys() {
    std::array<std::string, N> keys;
    for (size_t i = 0; i < N; ++i) {
        keys[i] = "settings.option." + std::to_string(i);
    }
    return keys;
}

// The common frame: the game re-applies its settings and nothing actually changes.
void BM_FrameOf20UnchangedWrites(benchmark::State& state) {
    BenchStore b;
    if (b.Failed()) {
        state.SkipWithError("cannot open the store");
        return;
    }
    const auto keys = Keys<20>();
    // These are the values the timed loop sets again, so this first commit is the one write that
    // the check after the loop allows for.
    for (size_t i = 0; i < keys.size(); ++i) {
        b.store.SetInt(keys[i], static_cast<int32_t>(i));
    }
    b.store.Commit();
    for (auto _ : state) {
        for (size_t i = 0; i < keys.size(); ++i) {
            b.store.SetInt(keys[i], static_cast<int32_t>(i));
        }
        b.store.Commit();
    }
    if (b.store.CommitCount() != 1) {
        state.SkipWithError("an unchanged frame wrote to the file");
    }
}
BENCHMARK(BM_FrameOf20UnchangedWrites);

void BM_FrameOf5ChangedWrites(benchmark::State& state) {
    BenchStore b;
    if (b.Failed()) {
        state.SkipWithError("cannot open the store");
        return;
    }
    const auto keys = Keys<5>();
    int32_t frame = 0;
    for (auto _ : state) {
        ++frame;
        for (const std::string& key : keys) {
            b.store.SetInt(key, frame);
        }
        b.store.Commit();
    }
    // A value still pending after the last commit means it did not reach the file.
    if (b.store.PendingCount() != 0) {
        state.SkipWithError("commits failed");
    }
}
BENCHMARK(BM_FrameOf5ChangedWrites);

void BM_GetIntExistingKey(benchmark::State& state) {
    engine::PrefStore store;
    const auto keys = Keys<64>();
    for (size_t i = 0; i < keys.size(); ++i) {
        store.SetInt(keys[i], static_cast<int32_t>(i));
    }
    store.Commit();
    const std::string_view key = keys[37];
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetInt(key));
    }
}
BENCHMARK(BM_GetIntExistingKey);

}  // namespace
