#include "engine/HandleTable.h"

namespace engine {

HandleTable& HandleTable::Get() {
    static HandleTable table;
    return table;
}

Handle HandleTable::Allocate(Object* object) {
    HandleTable& t = Get();
    uint32_t index;
    if (!t.m_free.empty()) {
        index = t.m_free.back();
        t.m_free.pop_back();
    } else {
        index = static_cast<uint32_t>(t.m_slots.size());
        t.m_slots.push_back(Slot{});
    }
    t.m_slots[index].object = object;
    ++t.m_live;
    return {index, t.m_slots[index].generation};
}

void HandleTable::Release(Handle handle) {
    HandleTable& t = Get();
    if (handle.index == 0 || handle.index >= t.m_slots.size()) {
        return;
    }
    Slot& s = t.m_slots[handle.index];
    if (s.generation != handle.generation) {
        return;
    }
    s.object = nullptr;
    ++s.generation;
    t.m_free.push_back(handle.index);
    --t.m_live;
}

size_t HandleTable::LiveCount() {
    return Get().m_live;
}

}  // namespace engine
