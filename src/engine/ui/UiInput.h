#pragma once

#include <vector>

#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "engine/Subsystem.h"
#include "engine/Vec2.h"
#include "engine/ui/IPointerHandler.h"

namespace engine {

// Turns the host's raw pointer events (mouse or one finger) into the polled pointer state that
// Input reports and into pointer events for the UI under the pointer.
//
// The host queues events as they arrive; at frame step 2 they are applied in order. A press
// goes to the topmost UI target's object, or its nearest ancestor with a handler (a Button is
// one); moves while pressed and the release go to that same object, and a release over it
// clicks it.
class UiInput : public Subsystem {
public:
    // Screen pixels, y up from the bottom-left (hosts with y down flip it).
    void QueuePress(Vec2 screenPos);
    void QueueMove(Vec2 screenPos);
    void QueueRelease(Vec2 screenPos);

    void OnInput(World& world) override;

    // Whether the pointer's last position is over any UI target (a drag there is not the game's).
    bool IsPointerOverUi() const { return CurrentTarget() != nullptr; }
    // Whether the latest press began over a UI target; unlike IsPointerOverUi it stays true
    // when a drag started on the UI moves off it.
    bool PressStartedOverUi() const { return m_pressStartedOverUi; }
    // The topmost UI target under the pointer's last position, or null.
    SceneObject* CurrentTarget() const;
    // The object that got the down of the press in progress, or null.
    SceneObject* PressedObject() const { return m_pressed.Get(); }

    // The polled state, as Input reports it for this frame.
    bool PointerDown() const { return m_downThisFrame; }
    bool PointerHeld() const { return m_held; }
    bool PointerUp() const { return m_upThisFrame; }
    Vec2 PointerPosition() const { return m_position; }
    Vec2 PointerDelta() const { return m_position - m_deltaBase; }

private:
    enum class Kind { Press, Move, Release };
    struct Queued {
        Kind kind;
        Vec2 position;
    };

    void ApplyPress(World& world, Vec2 p);
    void ApplyMove(Vec2 p);
    void ApplyRelease(World& world, Vec2 p, bool mayClick);
    void MoveTo(Vec2 p);

    std::vector<Queued> m_queue;
    std::vector<Queued> m_running;  // the frame's events while they are applied

    bool m_downThisFrame = false;
    bool m_upThisFrame = false;
    bool m_held = false;
    bool m_hasPosition = false;
    Vec2 m_position;
    // PointerDelta is measured from here: last frame's position, or this frame's press.
    Vec2 m_deltaBase;
    Vec2 m_pressPosition;

    bool m_pressStartedOverUi = false;
    Ref<SceneObject> m_pressed;
    // The hover target of a still pointer is looked up when asked for, not every frame: the
    // walk over the UI is the dearest part of a frame, and most frames nobody asks.
    mutable Ref<SceneObject> m_currentTarget;
    mutable World* m_hoverWorld = nullptr;
};

}  // namespace engine
