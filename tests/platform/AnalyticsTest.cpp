/*
 * Drives the analytics sinks through the shared Analytics interface and checks what each one
 * keeps: a recorder in memory, a JSON Lines file, a tee that feeds several sinks, and the
 * process-wide current sink. SendLevelEvents is the common input, and LevelEvents and
 * LevelEventsAsJson are the two forms in which it must come out. The file tests work in a
 * directory of their own and read the file back from disk, partly while the sink is still open.
 * The failure tests count log entries, since a broken sink must report itself once and then stay
 * quiet.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "platform/Analytics.h"
#include "platform/AnalyticsRecorder.h"
#include "platform/JsonLinesAnalytics.h"
#include "platform/TeeAnalytics.h"

namespace platform {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// AnalyticsEvent; in the anonymous namespace below it would not be found. It only shapes failure
// messages.
void PrintTo(const AnalyticsEvent& e, std::ostream* os) {
    *os << "{" << e.kind << ", " << e.code << ", " << ::testing::PrintToString(e.values) << "}";
}
}  // namespace platform

using nlohmann::json;
using platform::Analytics;
using platform::AnalyticsEvent;
using platform::AnalyticsRecorder;
using platform::AnalyticsType;
using platform::JsonLinesAnalytics;
using platform::ProgressionStatus;
using platform::TeeAnalytics;

namespace {

// The events a level's start and end typically produce.
void SendLevelEvents(Analytics& analytics) {
    analytics.ProgressionEvent(ProgressionStatus::Start, "LVL_1");
    analytics.CustomEvent(AnalyticsType::GameData, {"LVL_1", "Start"});
    // An empty value list has to survive as an empty list, in memory and as an empty JSON array.
    analytics.CustomEvent(AnalyticsType::Extras, {});
    analytics.ProgressionEvent(ProgressionStatus::Fail, "LVL_1");
    // A quote, a line break and a backslash all need escaping in JSON. Written raw, the line break
    // would also split the record in two.
    analytics.CustomEvent(AnalyticsType::Extras, {"say \"hi\"", "two\nlines", "back\\slash"});
    analytics.ProgressionEvent(ProgressionStatus::Complete, "LVL_1");
}

// What a recorder must hold after SendLevelEvents, entry for entry, so the two have to be changed
// together with LevelEventsAsJson. The middle number is the enum value: Start, Fail and Complete
// appear here as 0, 2 and 1, and GameData and Extras as 1 and 0.
const std::vector<AnalyticsEvent>& LevelEvents() {
    static const std::vector<AnalyticsEvent> events = {
        {"progression", 0, {"LVL_1"}},
        {"custom", 1, {"LVL_1", "Start"}},
        {"custom", 0, {}},
        {"progression", 2, {"LVL_1"}},
        {"custom", 0, {"say \"hi\"", "two\nlines", "back\\slash"}},
        {"progression", 1, {"LVL_1"}},
    };
    return events;
}

// The same six events as parsed file lines. The comparison is between JSON values, so key order
// and spacing in the file do not matter. The empty list is spelled json::array() because bare
// braces would not produce an array.
const std::vector<json>& LevelEventsAsJson() {
    static const std::vector<json> lines = {
        {{"type", "progression"}, {"status", "start"}, {"level", "LVL_1"}},
        {{"type", "custom"}, {"category", "GameData"}, {"values", {"LVL_1", "Start"}}},
        {{"type", "custom"}, {"category", "Extras"}, {"values", json::array()}},
        {{"type", "progression"}, {"status", "fail"}, {"level", "LVL_1"}},
        {{"type", "custom"},
         {"category", "Extras"},
         {"values", {"say \"hi\"", "two\nlines", "back\\slash"}}},
        {{"type", "progression"}, {"status", "complete"}, {"level", "LVL_1"}},
    };
    return lines;
}

// A fresh directory per test for analytics files.
struct AnalyticsFile : ::testing::Test {
    std::filesystem::path dir;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name keeps tests of one run apart and the process id keeps parallel runs apart.
        // Process ids are reused, so whatever an earlier run left under the same name is removed
        // before the directory is made.
        dir = std::filesystem::path(::testing::TempDir()) /
              ("toyfront_analytics_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Returns the lines without their line breaks, and an empty list when the file cannot be
    // opened. A last line without a line break is returned like the others.
    static std::vector<std::string> ReadLines(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // Every line must be a JSON object on its own.
    static std::vector<json> ReadJson(const std::filesystem::path& path) {
        std::vector<json> parsed;
        for (const std::string& line : ReadLines(path)) {
            // With exceptions turned off, a bad line gives a discarded value instead of throwing.
            // It is reported and still pushed, so indexes in the result keep matching line numbers
            // in the file.
            json value = json::parse(line, nullptr, false);
            EXPECT_FALSE(value.is_discarded()) << "not JSON: " << line;
            parsed.push_back(value);
        }
        return parsed;
    }
};

TEST(AnalyticsRecorder, KeepsEventsInOrder) {
    AnalyticsRecorder recorder;
    SendLevelEvents(recorder);
    EXPECT_EQ(recorder.Events(), LevelEvents());
    recorder.Clear();
    EXPECT_TRUE(recorder.Events().empty());
}

TEST(AnalyticsEvent, JsonLineNamesEveryCategoryAndStatus) {
    struct Case {
        AnalyticsEvent event;
        json expected;
    };
    // The last case casts 9 to the category type and expects the name Unknown, so an odd value
    // still gives a well-formed line. The Fail case shows that an empty level name is written as
    // an empty string and not left out.
    const Case cases[] = {
        {AnalyticsEvent::Custom(AnalyticsType::Extras, {"a"}),
         {{"type", "custom"}, {"category", "Extras"}, {"values", {"a"}}}},
        {AnalyticsEvent::Custom(AnalyticsType::GameData, {"LVL_1", "Start"}),
         {{"type", "custom"}, {"category", "GameData"}, {"values", {"LVL_1", "Start"}}}},
        {AnalyticsEvent::Progression(ProgressionStatus::Start, "LVL_1"),
         {{"type", "progression"}, {"status", "start"}, {"level", "LVL_1"}}},
        {AnalyticsEvent::Progression(ProgressionStatus::Complete, "LVL_2"),
         {{"type", "progression"}, {"status", "complete"}, {"level", "LVL_2"}}},
        {AnalyticsEvent::Progression(ProgressionStatus::Fail, ""),
         {{"type", "progression"}, {"status", "fail"}, {"level", ""}}},
        {AnalyticsEvent::Custom(static_cast<AnalyticsType>(9), {}),
         {{"type", "custom"}, {"category", "Unknown"}, {"values", json::array()}}},
    };
    for (const Case& c : cases) {
        std::string line = c.event.ToJsonLine();
        SCOPED_TRACE(line);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test. It has to look at the text, because the parsed comparison below ignores key
        // order.
        EXPECT_EQ(line.rfind("{\"type\":", 0), 0u) << "type comes first";
        EXPECT_EQ(json::parse(line), c.expected);
    }
}

TEST_F(AnalyticsFile, HoldsExactlyTheEventsInOrderAndFlushesEach) {
    std::filesystem::path path = dir / "events.jsonl";
    JsonLinesAnalytics analytics(path.string());
    ASSERT_TRUE(analytics.IsOpen());

    analytics.ProgressionEvent(ProgressionStatus::Start, "LVL_1");
    // Read while the sink is still open: each event must be on disk already.
    EXPECT_EQ(
        ReadLines(path),
        (std::vector<std::string>{R"({"type":"progression","status":"start","level":"LVL_1"})"}));

    SendLevelEvents(analytics);
    // One Start event was sent before the six level events, and it equals the first of them, so
    // the file must hold seven records: that one, then the full list.
    std::vector<json> expected = {LevelEventsAsJson().front()};
    expected.insert(expected.end(), LevelEventsAsJson().begin(), LevelEventsAsJson().end());
    EXPECT_EQ(ReadJson(path), expected);
}

TEST_F(AnalyticsFile, AppendsToAnEarlierRunAndCreatesMissingDirectories) {
    // SetUp makes only the test's own directory; neither "runs" nor "today" exists, so the sink
    // has to create both.
    std::filesystem::path path = dir / "runs" / "today" / "events.jsonl";
    {
        // The scope closes the first sink before the second opens the same path, as two runs of a
        // program would. Had the second truncated the file, only run 2 would be left.
        JsonLinesAnalytics first(path.string());
        first.CustomEvent(AnalyticsType::GameData, {"run", "1"});
    }
    {
        JsonLinesAnalytics second(path.string());
        second.CustomEvent(AnalyticsType::GameData, {"run", "2"});
    }
    std::vector<json> lines = ReadJson(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["values"], json({"run", "1"}));
    EXPECT_EQ(lines[1]["values"], json({"run", "2"}));
}

TEST_F(AnalyticsFile, UnopenablePathIsLoggedOnceAndEventsAreDropped) {
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before a case uses it as if it were a directory.
    std::ofstream(dir / "plain_file") << "not a directory";
    std::filesystem::create_directories(dir / "a_directory");
    // Three ways for opening to fail: no path at all, a path below a regular file, where no
    // directory can be made, and a path that is itself a directory.
    const std::string cases[] = {
        "",
        (dir / "plain_file" / "events.jsonl").string(),
        (dir / "a_directory").string(),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        // Captures from before the sink is built, because the single error is logged on opening.
        // The twelve events sent afterwards must add nothing to it.
        engine::LogCapture log;
        JsonLinesAnalytics analytics(path);
        EXPECT_FALSE(analytics.IsOpen());
        SendLevelEvents(analytics);
        SendLevelEvents(analytics);

        ASSERT_EQ(log.Entries().size(), 1u) << "one line, not one per event";
        EXPECT_EQ(log.Entries()[0].level, engine::LogLevel::Error);
        // The quotes around the path are part of the check; for the empty path the message must
        // contain a bare pair of them.
        EXPECT_NE(log.Entries()[0].message.find("'" + path + "'"), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "a_directory"));
}

TEST_F(AnalyticsFile, WriteFailureIsLoggedOnce) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "needs a device that refuses writes";
    }
    engine::LogCapture log;
    // On Linux this device opens normally and refuses the data with a "no space left" error, so
    // the failure shows up only when an event is written. The sink must then count as closed, and
    // the remaining events must not log again.
    JsonLinesAnalytics analytics("/dev/full");
    SendLevelEvents(analytics);
    EXPECT_FALSE(analytics.IsOpen());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, engine::LogLevel::Error);
}

TEST_F(AnalyticsFile, BytesThatAreNotUtf8DoNotBreakTheLine) {
    std::filesystem::path path = dir / "events.jsonl";
    JsonLinesAnalytics analytics(path.string());
    // The bytes ff and fe never occur in UTF-8, so each becomes one replacement character, U+FFFD,
    // which is EF BF BD in the expected text. The c3 below starts a two-byte sequence that the
    // string ends too early, and gives one replacement character.
    analytics.CustomEvent(AnalyticsType::Extras, {std::string("bad\xff\xfe"), "ok"});
    analytics.ProgressionEvent(ProgressionStatus::Start, std::string("LVL_\xc3"));
    // A plain event after the damaged ones shows that the sink goes on writing whole lines.
    analytics.CustomEvent(AnalyticsType::Extras, {"after"});

    std::vector<json> lines = ReadJson(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["values"], json({"bad\xEF\xBF\xBD\xEF\xBF\xBD", "ok"}));
    EXPECT_EQ(lines[1]["level"], "LVL_\xEF\xBF\xBD");
    EXPECT_EQ(lines[2]["values"], json({"after"}));
}

TEST_F(AnalyticsFile, TeeRecordsInMemoryAndWritesTheFileAtOnce) {
    std::filesystem::path path = dir / "events.jsonl";
    TeeAnalytics tee;
    // Two recorders first: each moves the values it receives, so the sinks after it would
    // see empty ones if the tee passed the same arguments on.
    AnalyticsRecorder& first = tee.Emplace<AnalyticsRecorder>();
    auto owned = std::make_unique<AnalyticsRecorder>();
    // Add takes ownership, so the raw pointer is taken before the move. It stays usable because
    // the tee keeps the recorder alive to the end of the test.
    AnalyticsRecorder* second = owned.get();
    EXPECT_EQ(tee.Add(std::move(owned)), second);
    JsonLinesAnalytics& file = tee.Emplace<JsonLinesAnalytics>(path.string());
    {
        engine::LogCapture log;
        // A null sink is refused with a warning and not counted, which leaves the three real ones.
        EXPECT_EQ(tee.Add(nullptr), nullptr);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "empty sink"));
    }
    EXPECT_EQ(tee.SinkCount(), 3u);

    SendLevelEvents(tee);
    EXPECT_EQ(first.Events(), LevelEvents());
    EXPECT_EQ(second->Events(), LevelEvents());
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(ReadJson(path), LevelEventsAsJson());
}

TEST(AnalyticsCurrent, BuiltInSinkDropsEventsAndInstalledOneIsUsed) {
    // Relies on no sink being installed when the test starts. The address is kept to recognise the
    // built-in sink later.
    Analytics& builtIn = Analytics::Current();
    SendLevelEvents(builtIn);  // must simply not crash

    AnalyticsRecorder installed;
    {
        AnalyticsRecorder recorder;
        Analytics::SetCurrent(&recorder);
        SendLevelEvents(Analytics::Current());
        EXPECT_EQ(recorder.Events(), LevelEvents());
        Analytics::SetCurrent(nullptr);
        EXPECT_EQ(&Analytics::Current(), &builtIn);
        // Installed again so that the recorder is destroyed while it is current. Its destruction
        // must bring back the built-in sink, or Current() would refer to a dead object.
        Analytics::SetCurrent(&recorder);
    }
    EXPECT_EQ(&Analytics::Current(), &builtIn) << "a destroyed sink must not stay current";

    // The reverse case: destroying a recorder that is not current must leave the installed one in
    // place.
    Analytics::SetCurrent(&installed);
    { AnalyticsRecorder other; }
    EXPECT_EQ(&Analytics::Current(), &installed);
    Analytics::SetCurrent(nullptr);
}

}  // namespace
