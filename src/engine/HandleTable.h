#pragma once

#include <cstddef>
#include <vector>

#include "engine/Handle.h"

namespace engine {

class Object;

// Maps handles to live objects. A released slot gets a new generation, so every handle that
// was handed out for it reads as null from then on.
class HandleTable {
public:
    static Handle Allocate(Object* object);
    static void Release(Handle handle);
    static Object* Resolve(Handle handle) {
        HandleTable& t = Get();
        if (handle.index == 0 || handle.index >= t.m_slots.size()) {
            return nullptr;
        }
        const Slot& s = t.m_slots[handle.index];
        return s.generation == handle.generation ? s.object : nullptr;
    }
    static size_t LiveCount();

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static HandleTable& Get();

    std::vector<Slot> m_slots{Slot{}};
    std::vector<uint32_t> m_free;
    size_t m_live = 0;
};

}  // namespace engine
