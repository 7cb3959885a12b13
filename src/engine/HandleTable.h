#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/Handle.h"

namespace engine {

class Object;

// Maps handles to live objects. A released slot gets a new generation, so every handle that
// was handed out for it reads as null from then on. Each thread has a table of its own: the
// objects (and templates) a thread makes are resolved on that thread, with no lock.
class HandleTable {
public:
    static Handle Allocate(Object* object);
    static void Release(Handle handle);
    static Object* Resolve(Handle handle) {
        const Slots& t = t_slots;
        if (handle.index == 0 || handle.index >= t.size) {
            return nullptr;
        }
        const Slot& s = t.data[handle.index];
        return s.generation == handle.generation ? s.object : nullptr;
    }
    // Live handles of this thread's table.
    static size_t LiveCount();

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    // This thread's slots as Resolve reads them: plain data, so reading it is one load from
    // thread-local storage. The table that owns the memory updates it.
    struct Slots {
        Slot* data;
        size_t size;
    };
    class Storage;

    static inline thread_local constinit Slots t_slots{};
};

}  // namespace engine
