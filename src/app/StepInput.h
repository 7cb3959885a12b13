#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "engine/Vec2.h"

namespace app {

// The window's input between logic steps: pointer events (game pixels, y up) and Escape as
// they arrive, handed to the game one a step. Every step then gets what one script command
// gives a headless frame, so a recording replays exactly.
//
// Moves in a row merge into the latest. A release where the pointer is not yet is preceded by
// a move there, in a step of its own: a script's release happens where the pointer is.
class StepInput {
public:
    enum class Kind { Press, Move, Release, Escape };
    struct Action {
        Kind kind = Kind::Move;
        engine::Vec2 point;
    };

    void Push(Kind kind, engine::Vec2 point = {});
    // The input of the next step, or nothing.
    std::optional<Action> Take();

    bool Empty() const { return m_pending.empty(); }
    size_t Size() const { return m_pending.size(); }

private:
    std::deque<Action> m_pending;
    // Where the last press, move or release taken put the pointer.
    std::optional<engine::Vec2> m_pointer;
};

}  // namespace app
