#pragma once

#include <type_traits>

#include "engine/HandleTable.h"
#include "engine/Object.h"

namespace engine {

// Untyped part of a Ref, so a visitor can redirect any Ref without knowing its type.
class RefBase {
public:
    Handle GetHandle() const { return m_handle; }
    Object* GetObject() const { return HandleTable::Resolve(m_handle); }

protected:
    constexpr RefBase() = default;
    explicit RefBase(Handle h) : m_handle(h) {}
    void Reset(Object* o) { m_handle = o ? o->GetHandle() : Handle{}; }
    friend class RefVisitor;

    Handle m_handle;
};

// A weak handle to a scene object or component: reads as null once its target is destroyed.
template <class T>
class Ref : public RefBase {
public:
    constexpr Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    Ref(T& target) { Reset(&target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : RefBase(other.GetHandle()) {}

    T* Get() const { return static_cast<T*>(GetObject()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return GetObject() != nullptr; }
    bool operator==(std::nullptr_t) const { return GetObject() == nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
};

// A Ref of a base type turned into a Ref of a derived type; null when the target is not one.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.Get()));
}

// Rewrites Refs; Instantiate uses it to point references inside a copied tree at the copies.
class RefVisitor {
public:
    virtual ~RefVisitor() = default;
    virtual Object* Map(Object* target) = 0;

    void operator()(RefBase& ref) {
        Object* target = ref.GetObject();
        if (target) {
            ref.Reset(Map(target));
        }
    }
    template <class Container>
    void All(Container& refs) {
        for (auto& r : refs) {
            (*this)(r);
        }
    }
};

}  // namespace engine
