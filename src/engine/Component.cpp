/*
 * Connects a component to the current world, which runs its routines and keeps its registration.
 * Calls that need the world look it up each time and do nothing when there is none.
 */
#include "engine/Component.h"

#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace engine {

// Only the enabled flag is carried over; owner, running state and registration keep their
// defaults, so a copy starts detached.
Component::Component(const Component& other) : Object(other), m_enabled(other.m_enabled) {}

Component::~Component() {
    if (World* w = World::TryCurrent()) {
        w->Routines().StopAll(*this);
        if (m_registered) {
            w->Unregister(*this);
        }
    }
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) {
        return;
    }
    m_enabled = enabled;
    // Outside a live scene only the flag changes, and no world is told.
    if (m_owner && m_owner->IsLive()) {
        m_owner->GetScene()->GetWorld().RefreshComponent(*this);
    }
}

Transform& Component::GetTransform() const {
    return m_owner->GetTransform();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    World* w = World::TryCurrent();
    if (!w || !m_owner || !m_owner->IsLive() || !m_owner->ActiveInHierarchy()) {
        // Like a routine started on an inactive object: it never runs.
        return {};
    }
    return w->Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (World* w = World::TryCurrent()) {
        w->Routines().Stop(handle);
    }
}

void Component::StopAllRoutines() {
    if (World* w = World::TryCurrent()) {
        w->Routines().StopAll(*this);
    }
}

}  // namespace engine
