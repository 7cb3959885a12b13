#include "engine/LogHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"

namespace {

using engine::LogHistory;

std::vector<std::string> Kept() {
    std::vector<std::string> out;
    LogHistory::ForEach([&out](engine::LogLevel level, const char* text, size_t length) {
        out.push_back(std::string(engine::Log::LevelName(level)) + " " + std::string(text, length));
    });
    return out;
}

// Whatever the log writes, captured or not, the latest lines are kept for a crash report.
TEST(LogHistoryTest, KeepsTheLatestLinesOldestFirst) {
    LogHistory::Clear();
    engine::LogCapture quiet;  // keeps the test's output clean; the history sees lines anyway
    for (size_t i = 0; i < LogHistory::Lines + 5; ++i) {
        engine::Log::Warning("line " + std::to_string(i));
    }
    std::vector<std::string> kept = Kept();
    ASSERT_EQ(kept.size(), LogHistory::Lines);
    EXPECT_EQ(kept.front(), "warning line 5");
    EXPECT_EQ(kept.back(), "warning line " + std::to_string(LogHistory::Lines + 4));
}

TEST(LogHistoryTest, LongLinesAreCutNotSpilled) {
    LogHistory::Clear();
    engine::LogCapture quiet;
    engine::Log::Error(std::string(LogHistory::LineBytes * 3, 'x'));
    engine::Log::Info("after");
    std::vector<std::string> kept = Kept();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], "error " + std::string(LogHistory::LineBytes, 'x'));
    EXPECT_EQ(kept[1], "info after");
}

}  // namespace
