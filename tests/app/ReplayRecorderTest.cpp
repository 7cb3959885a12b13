#include "app/ReplayRecorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/ScriptParser.h"
#include "engine/Screen.h"

namespace {

namespace fs = std::filesystem;
using app::ReplayRecorder;
using Kind = app::ScriptCommand::Kind;

struct TempFile {
    fs::path path = fs::temp_directory_path() /
                    ("replay-recorder-test-" + std::to_string(::getpid()) + ".script");
    ~TempFile() { fs::remove(path); }
    std::string Read() const {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// The recording is a script the parser takes: the seed first, the save, the first scene, one
// command a frame with frames without input counted together, and the dump at the end.
TEST(ReplayRecorderTest, WritesAScriptOfTheFrames) {
    TempFile file;
    auto opened = ReplayRecorder::Open(file.path.string());
    ASSERT_TRUE(opened.Ok()) << opened.ErrorMessage();
    ReplayRecorder& r = **opened;
    r.Begin("1.2.3", 42, {{"Coins", 500}, {"Tutorial", 1}}, true);
    r.Frame();
    r.Frame();
    r.Frame();
    // A window area of 540 x 960 is half the headless screen each way.
    const engine::Vec2 area{540, 960};
    r.Press({100.5f, 900.25f}, area);
    r.Frame();
    r.Move({270, 480}, area);
    r.Release();
    r.Tap("Canvas/Panel/Close");
    r.Frame();
    r.Frame();
    ASSERT_TRUE(r.Finish().Ok());

    const std::string text = file.Read();
    EXPECT_EQ(text.substr(0, text.find('\n')), "seed 42");
    auto script = app::ScriptParser::Parse(text);
    ASSERT_TRUE(script.Ok()) << script.ErrorMessage() << "\n" << text;
    struct Want {
        Kind kind;
        std::string arg;
        long long count;
    };
    const Want want[] = {
        {Kind::Seed, "", 42},       {Kind::Set, "Coins", 500},
        {Kind::Set, "Tutorial", 1}, {Kind::Start, "splash", 0},
        {Kind::Frames, "", 3},      {Kind::Press, "201,1800.5", 0},
        {Kind::Frames, "", 1},      {Kind::Move, "540,960", 0},
        {Kind::Release, "", 0},     {Kind::Tap, "Canvas/Panel/Close", 0},
        {Kind::Frames, "", 2},      {Kind::Dump, "", 0},
    };
    ASSERT_EQ(script->size(), std::size(want)) << text;
    for (size_t i = 0; i < std::size(want); ++i) {
        const app::ScriptCommand& c = (*script)[i];
        SCOPED_TRACE(text);
        EXPECT_EQ(c.kind, want[i].kind) << "command " << i;
        if (!want[i].arg.empty()) {
            ASSERT_FALSE(c.args.empty()) << "command " << i;
            EXPECT_EQ(c.args[0], want[i].arg) << "command " << i;
        }
        if (want[i].count != 0) {
            EXPECT_EQ(c.count, want[i].count) << "command " << i;
        }
    }
}

// Positions scale per axis to the headless screen and keep every digit a float has, so that
// the replay presses the exact point the window's game saw, scaled.
TEST(ReplayRecorderTest, PointsScaleToTheHeadlessScreenExactly) {
    TempFile file;
    auto opened = ReplayRecorder::Open(file.path.string());
    ASSERT_TRUE(opened.Ok());
    const float x = 123.456789f;
    const float y = 0.1f;
    (*opened)->Press({x, y},
                     {engine::Screen::DefaultWidth / 4.0f, engine::Screen::DefaultHeight / 4.0f});
    ASSERT_TRUE((*opened)->Finish().Ok());
    auto script = app::ScriptParser::Parse(file.Read());
    ASSERT_TRUE(script.Ok());
    const std::string& point = (*script)[0].args[0];
    const size_t comma = point.find(',');
    EXPECT_EQ(std::stof(point.substr(0, comma)), x * 4);
    EXPECT_EQ(std::stof(point.substr(comma + 1)), y * 4);
}

TEST(ReplayRecorderTest, AnUnwritablePathIsAnErrorNamingIt) {
    auto opened = ReplayRecorder::Open("/nonexistent/dir/play.script");
    ASSERT_FALSE(opened.Ok());
    EXPECT_NE(opened.ErrorMessage().find("/nonexistent/dir/play.script"), std::string::npos);
}

}  // namespace
