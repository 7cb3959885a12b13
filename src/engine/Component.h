#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "engine/Fields.h"
#include "engine/Object.h"
#include "engine/RoutineFramePool.h"
#include "engine/RoutineHandle.h"

namespace engine {

class SceneObject;
class Transform;
class Collider;
class Routine;
struct Contact;

// Base of every behaviour attached to a scene object.
//
// Hooks run only for components whose object lives in a scene (never in a template):
// - OnCreate: once, when the object is first active in the hierarchy (even if the component
//   itself is disabled). When a tree enters the scene, every component of the tree gets
//   OnCreate before any gets OnEnable, parents before children.
// - OnEnable: each time the component starts running (enabled and object active in hierarchy).
// - OnStart: once, at the first frame the component runs, before its first OnUpdate. A
//   component added during a frame's updates starts on the next frame.
// - OnUpdate / OnLateUpdate: every frame while running; OnFixedUpdate every fixed step.
// - OnContactEnter/Stay/Exit, OnTriggerEnter/Exit: after each physics step, while running.
// - OnDisable: each time it stops running (disabled, deactivated, destroyed, scene unloaded).
// - OnDestroy: once, when the object or component is actually destroyed (end of frame), after
//   OnDisable; only if OnCreate ran.
// - OnQuit: when the application quits, before objects are torn down.
// Deactivating the object or destroying the component stops its routines; disabling the
// component alone does not.
class Component : public Object {
public:
    // The per-frame hooks, as bits of FrameHooks().
    enum FrameHook : uint8_t {
        FixedUpdateHook = 1 << 0,
        UpdateHook = 1 << 1,
        LateUpdateHook = 1 << 2,
    };
    static constexpr int FrameHookCount = 3;
    // The physics event hooks, as bits of EventHooks().
    enum EventHook : uint8_t {
        ContactEnterHook = 1 << 0,
        ContactStayHook = 1 << 1,
        ContactExitHook = 1 << 2,
        TriggerEnterHook = 1 << 3,
        TriggerExitHook = 1 << 4,
    };
    static constexpr uint8_t AllEventHooks = 0x1f;

    Component() = default;
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    // Components come and go with every instantiated object; the thread's block pool keeps
    // that off the heap.
    static void* operator new(std::size_t size) { return RoutineFramePool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept {
        RoutineFramePool::Release(block, size);
    }

    // A copy of this component with all its fields (Refs still pointing at the originals).
    virtual std::unique_ptr<Component> Clone() const = 0;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Running: enabled, its object active in the hierarchy, and live in a scene.
    bool IsRunning() const { return m_running; }
    bool IsActiveAndEnabled() const { return m_running; }

    SceneObject& GetSceneObject() const { return *m_owner; }
    SceneObject* Owner() const { return m_owner; }
    Transform& GetTransform() const;

    // Timed routines owned by this component.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnFixedUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnContactEnter(const Contact&) {}
    virtual void OnContactStay(const Contact&) {}
    virtual void OnContactExit(const Contact&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnQuit() {}

    // The per-frame hooks this class overrides: the world calls only those, so a component
    // without any costs a frame nothing. Cloneable works it out; a class written by hand
    // gets every hook called.
    virtual uint8_t FrameHooks() const { return FixedUpdateHook | UpdateHook | LateUpdateHook; }
    // The same for the physics events: a contact is handed only to the components that hear
    // it. Until the component is registered, every one counts as heard.
    virtual uint8_t EventHooks() const { return AllEventHooks; }
    bool Hears(EventHook hook) const { return (m_eventHooks & hook) != 0; }
    // Whether this component is of the class that `tag` names (detail::ClassTag) or of one
    // derived from it, for the classes Cloneable declares: a lookup by type then needs no
    // dynamic_cast, which walks the class tree of every component it passes.
    virtual bool IsA(const void* /*tag*/) const { return false; }

private:
    friend class SceneObject;
    friend class World;

    SceneObject* m_owner = nullptr;
    bool m_enabled = true;
    bool m_running = false;
    bool m_created = false;
    bool m_started = false;
    bool m_destroyPending = false;
    bool m_registered = false;
    uint8_t m_hooks = 0;                   // FrameHooks() as registered
    uint8_t m_eventHooks = AllEventHooks;  // EventHooks() as registered
    size_t m_registryIndex = 0;
    std::array<uint32_t, FrameHookCount> m_hookIndex{};
};

namespace detail {

// One object per component class declared with Cloneable: its address names the class.
template <class T>
inline constexpr char ClassTag = 0;

// Whether T itself is declared with Cloneable (a class derived from one by hand is not: it
// inherits its base's tag, and lookups of it go by dynamic_cast).
template <class T>
concept Tagged = std::is_same_v<typename T::TaggedClass, T>;

// A table a class only inherits from its base is the base's, and the base visits it.
template <class Derived, class Base>
constexpr bool HasOwnFields() {
    if constexpr (!Described<Derived>) {
        return false;
    } else if constexpr (!Described<Base>) {
        return true;
    } else {
        return !std::is_same_v<decltype(Derived::Fields()), decltype(Base::Fields())>;
    }
}

// Whether T (or a class between it and Component) overrides the hook: if not, the member
// pointer still names Component's own. A hook T hides from view counts as overridden.
template <class T>
constexpr uint8_t FrameHooksOf() {
    using Hook = void (Component::*)();
    uint8_t bits = 0;
    if constexpr (!requires { &T::OnFixedUpdate; }) {
        bits |= Component::FixedUpdateHook;
    } else if constexpr (!std::is_same_v<decltype(&T::OnFixedUpdate), Hook>) {
        bits |= Component::FixedUpdateHook;
    }
    if constexpr (!requires { &T::OnUpdate; }) {
        bits |= Component::UpdateHook;
    } else if constexpr (!std::is_same_v<decltype(&T::OnUpdate), Hook>) {
        bits |= Component::UpdateHook;
    }
    if constexpr (!requires { &T::OnLateUpdate; }) {
        bits |= Component::LateUpdateHook;
    } else if constexpr (!std::is_same_v<decltype(&T::OnLateUpdate), Hook>) {
        bits |= Component::LateUpdateHook;
    }
    return bits;
}

// The same for the physics event hooks.
template <class T>
constexpr uint8_t EventHooksOf() {
    using ContactHook = void (Component::*)(const Contact&);
    using TriggerHook = void (Component::*)(Collider&);
    uint8_t bits = 0;
    if constexpr (!requires { &T::OnContactEnter; }) {
        bits |= Component::ContactEnterHook;
    } else if constexpr (!std::is_same_v<decltype(&T::OnContactEnter), ContactHook>) {
        bits |= Component::ContactEnterHook;
    }
    if constexpr (!requires { &T::OnContactStay; }) {
        bits |= Component::ContactStayHook;
    } else if constexpr (!std::is_same_v<decltype(&T::OnContactStay), ContactHook>) {
        bits |= Component::ContactStayHook;
    }
    if constexpr (!requires { &T::OnContactExit; }) {
        bits |= Component::ContactExitHook;
    } else if constexpr (!std::is_same_v<decltype(&T::OnContactExit), ContactHook>) {
        bits |= Component::ContactExitHook;
    }
    if constexpr (!requires { &T::OnTriggerEnter; }) {
        bits |= Component::TriggerEnterHook;
    } else if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), TriggerHook>) {
        bits |= Component::TriggerEnterHook;
    }
    if constexpr (!requires { &T::OnTriggerExit; }) {
        bits |= Component::TriggerExitHook;
    } else if constexpr (!std::is_same_v<decltype(&T::OnTriggerExit), TriggerHook>) {
        bits |= Component::TriggerExitHook;
    }
    return bits;
}

}  // namespace detail

// Implements Clone for a component class: `class Foo : public Cloneable<Foo> { ... };`
// or `class Bar : public Cloneable<Bar, Foo>` to derive from another component. A class with
// a field table (see Fields.h) gets its reference redirection from the table.
template <class Derived, class Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    using TaggedClass = Derived;
    bool IsA(const void* tag) const override {
        return tag == &detail::ClassTag<Derived> || Base::IsA(tag);
    }
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    uint8_t FrameHooks() const override { return detail::FrameHooksOf<Derived>(); }
    uint8_t EventHooks() const override { return detail::EventHooksOf<Derived>(); }
    void VisitRefs(RefVisitor& v) override {
        Base::VisitRefs(v);
        if constexpr (detail::HasOwnFields<Derived, Base>()) {
            VisitFieldRefs(static_cast<Derived&>(*this), v);
        }
    }
};

}  // namespace engine
