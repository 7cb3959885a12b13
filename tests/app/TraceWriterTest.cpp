/*
 * Follows timed zones from the recorder into a trace file and reads the file back as JSON. The
 * recorder has to be attached before zones open, and the writer is handed ranges of its running
 * count. Closing the writer completes the file, so reading comes last. The profiler test covers
 * the same path through one object that also decides when to record.
 */
#include "app/TraceWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/Profiler.h"
#include "engine/Zone.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Names a file by process id, so test processes running at once do not share it, and removes it on
// leaving the test.
struct TempFile {
    fs::path path;
    explicit TempFile(const std::string& name)
        : path(fs::temp_directory_path() / (name + std::to_string(::getpid()) + ".json")) {}
    ~TempFile() { fs::remove(path); }
    json Read() const {
        std::ifstream in(path);
        return json::parse(in);
    }
};

// The complete ("X") events of a trace, in file order.
json Zones(const json& trace) {
    json out = json::array();
    for (const json& e : trace) {
        if (e.at("ph") == "X") {
            out.push_back(e);
        }
    }
    return out;
}

// What a viewer needs: complete events in start order, children inside their parent, times in
// microseconds on one thread, and names that survive JSON escaping.
TEST(TraceWriterTest, WritesNestedZonesAsCompleteEventsInStartOrder) {
    TempFile file("trace-writer-test-");
    auto writer = app::TraceWriter::Open(file.path.string());
    ASSERT_TRUE(writer.Ok()) << writer.ErrorMessage();
    engine::ZoneRecorder recorder(64);
    recorder.Attach();
    for (int frame = 0; frame < 2; ++frame) {
        // The count before the frame and the count after it bound the zones this frame added, so
        // no zone is written twice.
        const uint64_t from = recorder.Written();
        {
            // The inner scopes end first, so "frame" closes last although it starts first. The
            // file must still list it before its children.
            engine::Zone outer("frame");
            { engine::Zone a("say \"hi\"\\now"); }
            { engine::Zone b("b"); }
        }
        (*writer)->Write(recorder, from, recorder.Written());
    }
    recorder.Detach();
    ASSERT_TRUE((*writer)->Close().Ok());
    // Two frames of three zones each.
    EXPECT_EQ((*writer)->Written(), 6u);

    json zones = Zones(file.Read());
    ASSERT_EQ(zones.size(), 6u);
    const char* order[] = {"frame", "say \"hi\"\\now", "b"};
    for (size_t i = 0; i < zones.size(); ++i) {
        EXPECT_EQ(zones[i]["name"], order[i % 3]);
        EXPECT_EQ(zones[i]["pid"], zones[0]["pid"]);
        EXPECT_EQ(zones[i]["tid"], zones[0]["tid"]);
        EXPECT_GE(zones[i]["dur"].get<double>(), 0.0);
        if (i > 0) {
            EXPECT_GE(zones[i]["ts"].get<double>(), zones[i - 1]["ts"].get<double>());
        }
    }
    // Events 0 and 3 are the two "frame" zones; their children are 1, 2 and 4, 5. The 1e-3 allows
    // for rounding of the printed times.
    for (size_t parent : {0u, 3u}) {
        const double start = zones[parent]["ts"];
        const double end = start + zones[parent]["dur"].get<double>();
        for (size_t child = parent + 1; child < parent + 3; ++child) {
            EXPECT_GE(zones[child]["ts"].get<double>(), start);
            EXPECT_LE(zones[child]["ts"].get<double>() + zones[child]["dur"].get<double>(),
                      end + 1e-3);
        }
    }
}

TEST(TraceWriterTest, CountsWhatTheRingLostBeforeItWasWritten) {
    TempFile file("trace-writer-lost-");
    auto writer = app::TraceWriter::Open(file.path.string());
    ASSERT_TRUE(writer.Ok());
    // A ring of four slots given ten zones keeps 4 and loses 6. Asking for the range from 0 makes
    // the writer meet the overwritten ones.
    engine::ZoneRecorder recorder(4);
    recorder.Attach();
    for (int i = 0; i < 10; ++i) {
        engine::Zone z("z");
    }
    recorder.Detach();
    (*writer)->Write(recorder, 0, recorder.Written());
    ASSERT_TRUE((*writer)->Close().Ok());
    EXPECT_EQ((*writer)->Lost(), 6u);
    EXPECT_EQ(Zones(file.Read()).size(), 4u);
}

TEST(TraceWriterTest, AnUnwritablePathIsAnErrorNamingIt) {
    auto writer = app::TraceWriter::Open("/nonexistent/dir/trace.json");
    ASSERT_FALSE(writer.Ok());
    EXPECT_NE(writer.ErrorMessage().find("/nonexistent/dir/trace.json"), std::string::npos);
}

// The profiler records only while something wants the zones: the overlay, --stats or a trace.
TEST(ProfilerTest, RecordsWhileWantedAndForAsLongAsATraceIsOpen) {
    TempFile file("profiler-test-");
    app::Profiler profiler;
    EXPECT_FALSE(profiler.Recording());
    { engine::Zone z("unseen"); }
    // Ending a frame while not recording must not count a frame.
    profiler.EndFrame();
    EXPECT_EQ(profiler.Frames().FrameCount(), 0u);

    profiler.SetRecording(true);
    { engine::Zone z("seen"); }
    profiler.EndFrame();
    EXPECT_EQ(profiler.Frames().FrameCount(), 1u);
    EXPECT_EQ(profiler.Frames().ZoneIndex("unseen"), -1);

    // The trace is opened before recording is switched off, so the profiler is recording for at
    // least one reason throughout.
    ASSERT_TRUE(profiler.OpenTrace(file.path.string()).Ok());
    profiler.SetRecording(false);  // the overlay closes; the trace goes on
    EXPECT_TRUE(profiler.Recording());
    { engine::Zone z("traced"); }
    profiler.EndFrame();
    ASSERT_TRUE(profiler.Finish().Ok());
    EXPECT_FALSE(profiler.Recording());
    json zones = Zones(file.Read());
    // "seen" ended before the trace was opened and so is not in the file.
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0]["name"], "traced");
}

}  // namespace
