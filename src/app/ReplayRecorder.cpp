#include "app/ReplayRecorder.h"

#include <cerrno>
#include <cstring>

#include "engine/Screen.h"

namespace app {

engine::Result<std::unique_ptr<ReplayRecorder>> ReplayRecorder::Open(const std::string& path) {
    std::unique_ptr<ReplayRecorder> r(new ReplayRecorder());
    r->m_path = path;
    r->m_file = std::fopen(path.c_str(), "w");
    if (!r->m_file) {
        return engine::Error{"cannot write the recording " + path + ": " + std::strerror(errno)};
    }
    return r;
}

ReplayRecorder::~ReplayRecorder() {
    if (m_file) {
        std::fclose(m_file);
    }
}

void ReplayRecorder::Line(const std::string& text) {
    if (!m_file) {
        return;
    }
    std::fputs(text.c_str(), m_file);
    std::fputc('\n', m_file);
    std::fflush(m_file);
}

void ReplayRecorder::Flush() {
    if (m_idleFrames > 0) {
        Line("frames " + std::to_string(m_idleFrames));
        m_idleFrames = 0;
    }
}

void ReplayRecorder::Begin(const std::string& version, uint64_t seed,
                           const std::vector<std::pair<std::string, int32_t>>& save,
                           bool fromSplash) {
    Line("seed " + std::to_string(seed));
    Line("# Recorded in the window by toyfront " + version +
         "; replay it with: toyfront script FILE");
    Line("# The save as the play found it:");
    for (const auto& [key, value] : save) {
        Line("set " + key + " " + std::to_string(value));
    }
    Line(std::string("start ") + (fromSplash ? "splash" : "gameplay"));
}

void ReplayRecorder::Point(const char* command, engine::Vec2 point, engine::Vec2 area) {
    Flush();
    // The headless screen has the window area's shape; positions scale with it.
    const double x = area.x > 0 ? point.x * engine::Screen::DefaultWidth / area.x : point.x;
    const double y = area.y > 0 ? point.y * engine::Screen::DefaultHeight / area.y : point.y;
    char line[96];
    std::snprintf(line, sizeof line, "%s %.9g,%.9g", command, x, y);
    Line(line);
}

void ReplayRecorder::Press(engine::Vec2 point, engine::Vec2 area) {
    Point("press", point, area);
}

void ReplayRecorder::Move(engine::Vec2 point, engine::Vec2 area) {
    Point("move", point, area);
}

void ReplayRecorder::Release() {
    Flush();
    Line("release");
}

void ReplayRecorder::Tap(const std::string& button) {
    Flush();
    Line("tap " + button);
}

void ReplayRecorder::Frame() {
    ++m_idleFrames;
}

engine::Status ReplayRecorder::Finish() {
    if (!m_file) {
        return engine::Status::Success();
    }
    Flush();
    Line("dump");
    const bool failed = std::ferror(m_file) != 0;
    const bool closeFailed = std::fclose(m_file) != 0;
    m_file = nullptr;
    if (failed || closeFailed) {
        return engine::Error{"the recording " + m_path + " could not be written completely"};
    }
    return engine::Status::Success();
}

}  // namespace app
