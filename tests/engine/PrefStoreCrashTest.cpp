#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/Log.h"
#include "engine/PrefStore.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr int kKeysPerFrame = 10;

const std::array<std::string, kKeysPerFrame>& FrameKeys() {
    static const std::array<std::string, kKeysPerFrame> keys = [] {
        std::array<std::string, kKeysPerFrame> k;
        for (int i = 0; i < kKeysPerFrame; ++i) {
            k[i] = "k" + std::to_string(i);
        }
        return k;
    }();
    return keys;
}

// Runs in the child until killed: every frame sets k<i> to frame * 10 + i and commits, picking
// up after the last frame an earlier child saved. Writes a byte to readyFd once its first
// frame is committed.
[[noreturn]] void RunWriter(const std::string& path, int readyFd) {
    PrefStore store;
    if (!store.Open(path).Ok()) {
        ::_exit(2);
    }
    bool signalled = false;
    for (int32_t frame = store.GetInt("k0", -kKeysPerFrame) / kKeysPerFrame + 1;; ++frame) {
        for (int i = 0; i < kKeysPerFrame; ++i) {
            store.SetInt(FrameKeys()[i], frame * kKeysPerFrame + i);
        }
        store.Commit();
        if (!signalled) {
            const char ready = 1;
            if (::write(readyFd, &ready, 1) != 1) {
                ::_exit(3);
            }
            signalled = true;
        }
    }
}

bool ReportsTrouble(const LogCapture& log) {
    for (const LogEntry& e : log.Entries()) {
        if (e.level != LogLevel::Info) {
            return true;
        }
    }
    return false;
}

TEST(PrefStoreCrashTest, KilledWriterLeavesOnlyWholeCommittedFrames) {
    static std::atomic<int> counter{0};
    const fs::path dir = fs::temp_directory_path() /
                         ("toyfront-prefs-crash-" + std::to_string(::getpid()) + "-" +
                          std::to_string(counter++) + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);

    constexpr int kRounds = 300;
    // Every so often the writer starts on a new file, so that kills also land while the
    // store is being created.
    constexpr int kRoundsPerFile = 10;
    std::mt19937 rng(0x70f);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    std::uniform_int_distribution<int> oneIn4(0, 3);

    std::string path;
    int32_t lastFrame = -1;
    int roundsWithProgress = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round % kRoundsPerFile == 0) {
            path = (dir / ("store" + std::to_string(round / kRoundsPerFile)) / "prefs.db").string();
            lastFrame = -1;
        }

        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            RunWriter(path, ready[1]);
        }
        ::close(ready[1]);
        // Kills on a new file, and some others, are timed from the fork, to land while the
        // child starts, opens or creates the store. The rest are timed from its first
        // committed frame, so that a slow start (under the sanitizers, on a busy machine) does
        // not leave them all before any frame; those rounds must show progress.
        const bool fromFork = round % kRoundsPerFile == 0 || oneIn4(rng) == 0;
        if (!fromFork) {
            char byte = 0;
            ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the writer could not commit a frame";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::close(ready[0]);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

        LogCapture log;
        PrefStore store;
        ASSERT_TRUE(store.Open(path).Ok());
        EXPECT_FALSE(ReportsTrouble(log));
        EXPECT_TRUE(store.DamagedCopyPath().empty());

        const auto all = store.All();
        if (all.empty()) {
            EXPECT_EQ(lastFrame, -1) << "a committed frame was lost";
            EXPECT_TRUE(fromFork) << "the frame committed before the kill is missing";
            continue;
        }
        ASSERT_EQ(all.size(), static_cast<size_t>(kKeysPerFrame));
        const int32_t frame = store.GetInt("k0") / kKeysPerFrame;
        for (int i = 0; i < kKeysPerFrame; ++i) {
            const int32_t value = store.GetInt(FrameKeys()[i], -1);
            EXPECT_EQ(value % kKeysPerFrame, i) << FrameKeys()[i] << " = " << value;
            EXPECT_EQ(value / kKeysPerFrame, frame) << FrameKeys()[i] << " from another frame";
        }
        EXPECT_GE(frame, lastFrame) << "a committed frame was lost";
        if (!fromFork) {
            EXPECT_GT(frame, lastFrame) << "the frame committed before the kill is missing";
        }
        roundsWithProgress += frame > lastFrame ? 1 : 0;
        lastFrame = frame;
    }
    // Most rounds are timed from a committed frame, so most must have moved on.
    EXPECT_GT(roundsWithProgress, kRounds / 2);

    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace engine
