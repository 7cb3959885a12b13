#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Result.h"
#include "engine/Vec2.h"

namespace app {

// Writes a play in the window as a script that `toyfront script FILE` replays headless to the
// same state: the seed, the save as it was, the first scene, then frame by frame the input
// each frame got (one press, move, release or tap at most; a frame with none counts towards
// `frames N`), and a final `dump`.
//
// Pointer positions are game pixels of the window's area, y up, written scaled to the
// headless screen, which has the same shape. Lines are flushed as they are written, so the
// recording of a run that crashes still replays up to its last input.
class ReplayRecorder {
public:
    static engine::Result<std::unique_ptr<ReplayRecorder>> Open(const std::string& path);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // The header: before the first frame.
    void Begin(const std::string& version, uint64_t seed,
               const std::vector<std::pair<std::string, int32_t>>& save, bool fromSplash);

    // Each is one frame: the input goes in and the frame steps.
    void Press(engine::Vec2 point, engine::Vec2 area);
    void Move(engine::Vec2 point, engine::Vec2 area);
    void Release();
    void Tap(const std::string& button);
    // A frame without input.
    void Frame();

    // The frames still owed, then `dump`; closes the file. The error is for the user.
    engine::Status Finish();

    const std::string& Path() const { return m_path; }

private:
    ReplayRecorder() = default;
    void Flush();
    void Line(const std::string& text);
    void Point(const char* command, engine::Vec2 point, engine::Vec2 area);

    std::FILE* m_file = nullptr;
    std::string m_path;
    int64_t m_idleFrames = 0;
};

}  // namespace app
