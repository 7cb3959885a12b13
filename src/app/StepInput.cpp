/*
 * Queues input events and gives out at most one per Take, merging moves on the way in and adding a
 * move before a release on the way out.
 */
#include "app/StepInput.h"

namespace app {

void StepInput::Push(Kind kind, engine::Vec2 point) {
    if (kind == Kind::Move && !m_pending.empty() && m_pending.back().kind == Kind::Move) {
        m_pending.back().point = point;
        return;
    }
    m_pending.push_back({kind, point});
}

std::optional<StepInput::Action> StepInput::Take() {
    if (m_pending.empty()) {
        return std::nullopt;
    }
    Action a = m_pending.front();
    // After a press at (10, 10), a release at (30, 10) comes out as a move there, then the
    // release.
    if (a.kind == Kind::Release &&
        (!m_pointer || m_pointer->x != a.point.x || m_pointer->y != a.point.y)) {
        // The release stays first in line for the next step.
        m_pointer = a.point;
        return Action{Kind::Move, a.point};
    }
    m_pending.pop_front();
    if (a.kind != Kind::Escape) {
        m_pointer = a.point;
    }
    return a;
}

}  // namespace app
