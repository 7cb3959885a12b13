#pragma once

#include "engine/Ref.h"
#include "engine/WorldContext.h"

namespace engine {

// A Ref with one value per world: a component that is the one of its kind in its world
// declares `static inline WorldRef<Foo> Instance;` and sets it from its OnCreate; every reader
// then sees the current world's component, and null in a world that has none.
template <class T>
class WorldRef {
public:
    constexpr WorldRef() = default;
    WorldRef(const WorldRef&) = delete;
    WorldRef& operator=(const WorldRef&) = delete;

    // The current world's Ref itself.
    Ref<T>& Value() const { return WorldContext::Current().Slot<Ref<T>>(m_key.Get()); }

    T* Get() const {
        const Ref<T>* r = WorldContext::Current().Find<Ref<T>>(m_key.Get());
        return r ? r->Get() : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    operator Ref<T>() const { return Ref<T>(Get()); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* other) const { return Get() == other; }

    WorldRef& operator=(T* target) {
        Value() = target;
        return *this;
    }
    WorldRef& operator=(const Ref<T>& target) {
        Value() = target;
        return *this;
    }
    WorldRef& operator=(std::nullptr_t) {
        Value() = nullptr;
        return *this;
    }

private:
    WorldContext::LazyKey m_key;
};

}  // namespace engine
