#include "engine/ui/UiInput.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/UiRaycaster.h"

namespace engine {

namespace {

using HandlerHook = void (IPointerHandler::*)(const PointerEvent&);

bool IsRunningHandler(const Component& c) {
    return c.IsActiveAndEnabled() && dynamic_cast<const IPointerHandler*>(&c) != nullptr;
}

bool HasRunningHandler(const SceneObject& object) {
    for (const auto& c : object.Components()) {
        if (IsRunningHandler(*c)) {
            return true;
        }
    }
    return false;
}

// The object a pointer over `hit` is aimed at: the hit or its nearest ancestor with a handler.
SceneObject* HandlerTarget(SceneObject* hit) {
    for (SceneObject* o = hit; o; o = o->Parent()) {
        if (HasRunningHandler(*o)) {
            return o;
        }
    }
    return nullptr;
}

void Deliver(SceneObject* target, HandlerHook hook, const PointerEvent& event) {
    if (!target) {
        return;
    }
    // Handlers may add, remove or switch off components, so each is looked up again by Ref.
    std::vector<Ref<Component>> handlers;
    for (const auto& c : target->Components()) {
        if (IsRunningHandler(*c)) {
            handlers.emplace_back(c.get());
        }
    }
    for (const Ref<Component>& ref : handlers) {
        Component* c = ref.Get();
        if (c && c->IsActiveAndEnabled()) {
            (dynamic_cast<IPointerHandler*>(c)->*hook)(event);
        }
    }
}

}  // namespace

void UiInput::QueuePress(Vec2 screenPos) {
    m_queue.push_back({Kind::Press, screenPos});
}
void UiInput::QueueMove(Vec2 screenPos) {
    m_queue.push_back({Kind::Move, screenPos});
}
void UiInput::QueueRelease(Vec2 screenPos) {
    m_queue.push_back({Kind::Release, screenPos});
}

void UiInput::OnInput(World& world) {
    m_downThisFrame = false;
    m_upThisFrame = false;
    m_deltaBase = m_position;
    // Events queued by handlers while these run belong to the next frame. The two lists
    // trade places and keep their room, so a pointer frame allocates nothing once warm.
    std::vector<Queued>& events = m_running;
    events.clear();
    events.swap(m_queue);
    if (!events.empty()) {
        // A scene loaded at the end of the last frame starts before a press can reach it.
        world.StartPending();
    }
    for (const Queued& e : events) {
        switch (e.kind) {
            case Kind::Press:
                ApplyPress(world, e.position);
                break;
            case Kind::Move:
                ApplyMove(e.position);
                break;
            case Kind::Release:
                ApplyRelease(world, e.position, true);
                break;
        }
    }
    // The UI may have changed under a still pointer, so hover is looked up again, at the
    // next question.
    m_currentTarget = nullptr;
    m_hoverWorld = m_hasPosition ? &world : nullptr;
    events.clear();
}

SceneObject* UiInput::CurrentTarget() const {
    if (m_hoverWorld) {
        m_currentTarget = UiRaycaster::Raycast(*m_hoverWorld, m_position);
        m_hoverWorld = nullptr;
    }
    return m_currentTarget.Get();
}

void UiInput::MoveTo(Vec2 p) {
    if (!m_hasPosition) {
        // The first position ever seen is no movement.
        m_hasPosition = true;
        m_deltaBase = p;
    }
    m_position = p;
}

void UiInput::ApplyPress(World& world, Vec2 p) {
    if (m_held) {
        Log::Warning("Pointer pressed while already down; the earlier press ends without a click");
        ApplyRelease(world, p, false);
    }
    MoveTo(p);
    // A finger lands anywhere: where it was last is not a movement.
    m_deltaBase = p;
    m_held = true;
    m_downThisFrame = true;
    m_pressPosition = p;
    SceneObject* hit = UiRaycaster::Raycast(world, p);
    m_currentTarget = hit;
    m_pressStartedOverUi = hit != nullptr;
    SceneObject* target = HandlerTarget(hit);
    m_pressed = target;
    Deliver(target, &IPointerHandler::OnPointerDown, {p, {}, p});
}

void UiInput::ApplyMove(Vec2 p) {
    Vec2 delta = m_hasPosition ? p - m_position : Vec2{};
    MoveTo(p);
    if (m_held) {
        Deliver(m_pressed.Get(), &IPointerHandler::OnPointerMove, {p, delta, m_pressPosition});
    }
}

void UiInput::ApplyRelease(World& world, Vec2 p, bool mayClick) {
    if (!m_held) {
        Log::Warning("Pointer released while not pressed; ignored");
        MoveTo(p);
        return;
    }
    Vec2 delta = m_hasPosition ? p - m_position : Vec2{};
    MoveTo(p);
    m_held = false;
    m_upThisFrame = true;
    SceneObject* hit = UiRaycaster::Raycast(world, p);
    m_currentTarget = hit;
    // Decided before the up runs: what was under the pointer at the release. Refs, because an
    // up handler may tear the scene down.
    Ref<SceneObject> releasedOver = HandlerTarget(hit);
    Ref<SceneObject> pressed = m_pressed;
    m_pressed = nullptr;
    PointerEvent event{p, delta, m_pressPosition};
    Deliver(pressed.Get(), &IPointerHandler::OnPointerUp, event);
    if (mayClick && pressed && pressed == releasedOver) {
        Deliver(pressed.Get(), &IPointerHandler::OnPointerClick, event);
    }
}

}  // namespace engine
