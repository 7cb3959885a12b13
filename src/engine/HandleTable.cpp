#include "engine/HandleTable.h"

#include <vector>

namespace engine {

namespace {
// Set once this thread's storage is gone.
constinit thread_local bool t_storageGone = false;
}  // namespace

// The memory behind t_slots. Made on a thread's first allocation and freed when the thread
// ends; a release after that (an object outliving its thread's storage) is ignored.
class HandleTable::Storage {
public:
    ~Storage() {
        t_slots = {};
        t_storageGone = true;
    }
    static Storage* Get() {
        if (t_storageGone) {
            return nullptr;
        }
        thread_local Storage storage;
        return &storage;
    }
    static Storage* IfMade() { return t_slots.data ? Get() : nullptr; }

    Handle Allocate(Object* object) {
        uint32_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            index = static_cast<uint32_t>(m_slots.size());
            m_slots.push_back(Slot{});
            t_slots = {m_slots.data(), m_slots.size()};
        }
        m_slots[index].object = object;
        ++m_live;
        return {index, m_slots[index].generation};
    }

    void Release(Handle handle) {
        if (handle.index == 0 || handle.index >= m_slots.size()) {
            return;
        }
        Slot& s = m_slots[handle.index];
        if (s.generation != handle.generation) {
            return;
        }
        s.object = nullptr;
        ++s.generation;
        m_free.push_back(handle.index);
        --m_live;
    }

    size_t Live() const { return m_live; }

private:
    // Slot 0 is the null handle.
    std::vector<Slot> m_slots{Slot{}};
    std::vector<uint32_t> m_free;
    size_t m_live = 0;
};

Handle HandleTable::Allocate(Object* object) {
    Storage* s = Storage::Get();
    return s ? s->Allocate(object) : Handle{};
}

void HandleTable::Release(Handle handle) {
    if (Storage* s = Storage::IfMade()) {
        s->Release(handle);
    }
}

size_t HandleTable::LiveCount() {
    Storage* s = Storage::IfMade();
    return s ? s->Live() : 0;
}

}  // namespace engine
