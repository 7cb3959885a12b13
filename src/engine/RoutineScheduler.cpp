#include "engine/RoutineScheduler.h"

#include <algorithm>

#include "engine/Component.h"
#include "engine/HandleTable.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace engine {

namespace {

// A deadline counts as reached this close to it, so that sixty 1/60 s frames make a second
// despite rounding.
constexpr double DeadlineSlack = 1e-6;

// Handle ids carry the task slot (plus one, so that no id is 0) and the slot's generation.
uint64_t MakeId(uint32_t index, uint32_t generation) {
    return (static_cast<uint64_t>(generation) << 32) | (static_cast<uint64_t>(index) + 1);
}

bool SplitId(uint64_t id, uint32_t& index, uint32_t& generation) {
    const uint64_t low = id & 0xffffffffu;
    if (low == 0) {
        return false;
    }
    index = static_cast<uint32_t>(low - 1);
    generation = static_cast<uint32_t>(id >> 32);
    return true;
}

template <class Entry>
bool Before(const Entry& a, const Entry& b) {
    return a.deadline < b.deadline || (a.deadline == b.deadline && a.seq < b.seq);
}

}  // namespace

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

// ---- Starting and stopping ----

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    Routine::CoroutineHandle coroutine = routine.Release();
    if (!coroutine) {
        Log::Warning("An empty routine was started; nothing runs");
        return {};
    }
    if (coroutine.done()) {
        coroutine.destroy();
        Log::Warning("A routine that had already finished was started; nothing runs");
        return {};
    }
    const Handle ownerHandle = owner.GetHandle();
    DropOrphans(ownerHandle);

    uint32_t index;
    if (!m_freeTasks.empty()) {
        index = m_freeTasks.back();
        m_freeTasks.pop_back();
    } else {
        index = static_cast<uint32_t>(m_tasks.size());
        m_tasks.emplace_back();
        // Never more free slots than slots, and a routine waits in one list at a time: the
        // free list and the waiting lists grow only when the slots do, not when a frame
        // happens to wake or queue more routines than any before.
        const std::size_t room = m_tasks.capacity();
        for (auto* list : {&m_gameHeap, &m_realHeap}) {
            list->reserve(room);
        }
        for (auto* list : {&m_nextFrame, &m_conditions, &m_due, &m_frameNow, &m_conditionsNow,
                           &m_frameKept, &m_conditionsKept}) {
            list->reserve(room);
        }
        m_freeTasks.reserve(room);
    }
    Task& t = m_tasks[index];
    t.root = coroutine;
    t.leaf = coroutine;
    t.owner = &owner;
    t.ownerHandle = ownerHandle;
    t.inUse = true;
    coroutine.promise().m_scheduler = this;
    coroutine.promise().m_task = index;
    ++m_live;
    Link(index);

    const RoutineHandle handle{MakeId(index, t.generation)};
    Run(index);
    return handle;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    uint32_t index = 0;
    uint32_t generation = 0;
    if (!SplitId(handle.id, index, generation) || index >= m_tasks.size()) {
        return;
    }
    const Task& t = m_tasks[index];
    if (t.inUse && t.generation == generation) {
        StopTask(index);
    }
}

void RoutineScheduler::StopAll(Component& owner) {
    const Handle h = owner.GetHandle();
    // StopTask unlinks the head, so this walks the whole list, including any routine a
    // destroyed frame started for the same owner.
    while (h.index < m_owners.size()) {
        const OwnerTasks& list = m_owners[h.index];
        if (list.generation != h.generation || list.head == NoTask) {
            return;
        }
        StopTask(list.head);
    }
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    uint32_t index = 0;
    uint32_t generation = 0;
    if (!SplitId(handle.id, index, generation) || index >= m_tasks.size()) {
        return false;
    }
    const Task& t = m_tasks[index];
    return t.inUse && t.generation == generation && !t.stopRequested;
}

void RoutineScheduler::Clear() {
    // Destructors in the destroyed frames may start routines of their own; a few rounds
    // catch those.
    for (int round = 0; round < 4 && m_live > 0; ++round) {
        for (uint32_t i = 0; i < m_tasks.size(); ++i) {
            if (m_tasks[i].inUse) {
                StopTask(i);
            }
        }
    }
    if (!m_ticking) {
        m_nextFrame.clear();
        m_conditions.clear();
    }
}

void RoutineScheduler::StopTask(uint32_t index) {
    Task& t = m_tasks[index];
    if (t.stopRequested) {
        return;
    }
    Unlink(index);
    if (t.running) {
        // Its frame is executing: Run destroys it once it suspends.
        t.stopRequested = true;
        return;
    }
    Free(index);
}

void RoutineScheduler::Free(uint32_t index) {
    Task& t = m_tasks[index];
    if (t.heapPos != NoTask) {
        HeapRemove(t.kind == Routine::WaitKind::RealTime ? m_realHeap : m_gameHeap, t.heapPos);
    }
    Unlink(index);
    std::coroutine_handle<> root = t.root;
    const uint32_t generation = t.generation + 1;
    t = Task{};
    t.generation = generation == 0 ? 1 : generation;
    m_freeTasks.push_back(index);
    --m_live;
    // Last: the frame's destructors may start or stop routines, which now sees this slot free.
    root.destroy();
}

// ---- Owners ----

void RoutineScheduler::Link(uint32_t index) {
    Task& t = m_tasks[index];
    const uint32_t slot = t.ownerHandle.index;
    if (slot >= m_owners.size()) {
        m_owners.resize(slot + 1);
    }
    OwnerTasks& list = m_owners[slot];
    list.generation = t.ownerHandle.generation;
    t.prevOfOwner = list.tail;
    t.nextOfOwner = NoTask;
    if (list.tail != NoTask) {
        m_tasks[list.tail].nextOfOwner = index;
    } else {
        list.head = index;
    }
    list.tail = index;
    t.linked = true;
}

void RoutineScheduler::Unlink(uint32_t index) {
    Task& t = m_tasks[index];
    if (!t.linked) {
        return;
    }
    OwnerTasks& list = m_owners[t.ownerHandle.index];
    if (t.prevOfOwner != NoTask) {
        m_tasks[t.prevOfOwner].nextOfOwner = t.nextOfOwner;
    } else {
        list.head = t.nextOfOwner;
    }
    if (t.nextOfOwner != NoTask) {
        m_tasks[t.nextOfOwner].prevOfOwner = t.prevOfOwner;
    } else {
        list.tail = t.prevOfOwner;
    }
    t.prevOfOwner = NoTask;
    t.nextOfOwner = NoTask;
    t.linked = false;
}

void RoutineScheduler::DropOrphans(Handle owner) {
    // Routines still listed under an earlier object of this handle slot: that owner died
    // without its routines being stopped.
    while (owner.index < m_owners.size()) {
        const OwnerTasks& list = m_owners[owner.index];
        if (list.head == NoTask || list.generation == owner.generation) {
            return;
        }
        Log::Warning("A routine outlived its owner and was dropped");
        StopTask(list.head);
    }
}

std::string RoutineScheduler::DescribeOwner(uint32_t index) const {
    const Task& t = m_tasks[index];
    if (HandleTable::Resolve(t.ownerHandle) != t.owner || !t.owner->Owner()) {
        return "a destroyed component";
    }
    return "'" + t.owner->Owner()->Name() + "'";
}

// ---- Running ----

const Clock& RoutineScheduler::CurrentClock() const {
    if (m_tickClock) {
        return *m_tickClock;
    }
    if (World* w = World::TryCurrent()) {
        return w->GetClock();
    }
    static const Clock idle;
    return idle;
}

void RoutineScheduler::OnWait(uint32_t index, std::coroutine_handle<> leaf, Routine::WaitKind kind,
                              float seconds, Routine::ConditionAwaiter* condition) {
    Task& t = m_tasks[index];
    t.leaf = leaf;
    t.kind = kind;
    t.seconds = seconds;
    t.condition = condition;
    t.waitReported = true;
}

void RoutineScheduler::Run(uint32_t index) {
    std::coroutine_handle<> leaf;
    {
        Task& t = m_tasks[index];
        t.running = true;
        t.waitReported = false;
        t.condition = nullptr;
        leaf = t.leaf;
    }
    leaf.resume();
    // The routine may have started others, so the task table may have moved.
    Task& t = m_tasks[index];
    t.running = false;
    if (t.stopRequested || t.root.done()) {
        Free(index);
        return;
    }
    if (!t.waitReported) {
        Log::Error("A routine suspended without saying what it waits for; dropped");
        Free(index);
        return;
    }
    Enqueue(index);
}

void RoutineScheduler::Enqueue(uint32_t index) {
    const Clock& clock = CurrentClock();
    Task& t = m_tasks[index];
    t.waitSeq = ++m_seq;
    t.waitFrame = clock.FrameCount();
    const QueueEntry entry{index, t.waitSeq};
    switch (t.kind) {
        case Routine::WaitKind::GameTime:
        case Routine::WaitKind::RealTime:
            // Written so that zero, negative and NaN all fall through to a one-frame wait.
            if (t.seconds > 0) {
                const bool real = t.kind == Routine::WaitKind::RealTime;
                const double now = real ? clock.UnscaledTime() : clock.Time();
                HeapPush(real ? m_realHeap : m_gameHeap, {now + t.seconds, t.waitSeq, index});
                return;
            }
            m_nextFrame.push_back(entry);
            return;
        case Routine::WaitKind::NextFrame:
            m_nextFrame.push_back(entry);
            return;
        case Routine::WaitKind::Condition:
            m_conditions.push_back(entry);
            return;
    }
}

void RoutineScheduler::ResumeDue(uint32_t index) {
    Task& t = m_tasks[index];
    t.waitSeq = 0;
    if (HandleTable::Resolve(t.ownerHandle) != t.owner) {
        Log::Warning("A routine outlived its owner and was dropped");
        Free(index);
        return;
    }
    Run(index);
}

void RoutineScheduler::Tick(const Clock& clock) {
    if (m_ticking) {
        Log::Warning("Routines ticked from inside a routine; ignored");
        return;
    }
    m_ticking = true;
    m_tickClock = &clock;
    const int64_t frame = clock.FrameCount();

    CollectDue(m_gameHeap, clock.Time());
    CollectDue(m_realHeap, clock.UnscaledTime());
    if (m_due.size() > 1) {
        std::sort(m_due.begin(), m_due.end(),
                  [](const QueueEntry& a, const QueueEntry& b) { return a.seq < b.seq; });
    }
    // Waits queued while this Tick runs land in the emptied lists and wait for the next one.
    m_frameNow.swap(m_nextFrame);
    m_conditionsNow.swap(m_conditions);

    // Each list is in wait order; merging them resumes everything in the order it started
    // waiting.
    enum class Source { Frame, Time, Condition };
    size_t f = 0;
    size_t d = 0;
    size_t c = 0;
    while (true) {
        const QueueEntry* best = nullptr;
        Source source = Source::Frame;
        if (f < m_frameNow.size()) {
            best = &m_frameNow[f];
        }
        if (d < m_due.size() && (!best || m_due[d].seq < best->seq)) {
            best = &m_due[d];
            source = Source::Time;
        }
        if (c < m_conditionsNow.size() && (!best || m_conditionsNow[c].seq < best->seq)) {
            best = &m_conditionsNow[c];
            source = Source::Condition;
        }
        if (!best) {
            break;
        }
        const QueueEntry e = *best;
        switch (source) {
            case Source::Frame:
                ++f;
                break;
            case Source::Time:
                ++d;
                break;
            case Source::Condition:
                ++c;
                break;
        }
        if (!IsWaiting(e)) {
            continue;
        }
        if (m_tasks[e.task].waitFrame >= frame) {
            // Queued earlier in this same frame, by an update hook: even a wait already over
            // (a tiny one, say) has its first chance in the next Tick.
            (source == Source::Condition ? m_conditionsKept : m_frameKept).push_back(e);
            continue;
        }
        if (source == Source::Condition) {
            // Running while polled: a predicate that stops its own routine must not destroy
            // the frame it lives in.
            m_tasks[e.task].running = true;
            const bool ready = m_tasks[e.task].condition->Poll();
            Task& t = m_tasks[e.task];
            t.running = false;
            if (t.stopRequested) {
                Free(e.task);
                continue;
            }
            if (!ready) {
                m_conditionsKept.push_back(e);
                continue;
            }
        }
        ResumeDue(e.task);
    }
    m_frameNow.clear();
    m_due.clear();
    m_conditionsNow.clear();
    // What was kept back started waiting before anything queued during this Tick.
    if (!m_frameKept.empty()) {
        m_frameKept.insert(m_frameKept.end(), m_nextFrame.begin(), m_nextFrame.end());
        m_nextFrame.swap(m_frameKept);
        m_frameKept.clear();
    }
    if (!m_conditionsKept.empty()) {
        m_conditionsKept.insert(m_conditionsKept.end(), m_conditions.begin(), m_conditions.end());
        m_conditions.swap(m_conditionsKept);
        m_conditionsKept.clear();
    }
    m_tickClock = nullptr;
    m_ticking = false;
}

void RoutineScheduler::CollectDue(std::vector<HeapEntry>& heap, double now) {
    while (!heap.empty() && heap.front().deadline - DeadlineSlack <= now) {
        const HeapEntry e = HeapPop(heap);
        m_due.push_back({e.task, e.seq});
    }
}

// ---- Deadline heaps (binary min-heaps that keep each task's position for removal) ----

void RoutineScheduler::HeapPlace(std::vector<HeapEntry>& heap, uint32_t pos,
                                 const HeapEntry& entry) {
    heap[pos] = entry;
    m_tasks[entry.task].heapPos = pos;
}

void RoutineScheduler::SiftUp(std::vector<HeapEntry>& heap, uint32_t pos) {
    const HeapEntry e = heap[pos];
    while (pos > 0) {
        const uint32_t parent = (pos - 1) / 2;
        if (!Before(e, heap[parent])) {
            break;
        }
        HeapPlace(heap, pos, heap[parent]);
        pos = parent;
    }
    HeapPlace(heap, pos, e);
}

void RoutineScheduler::SiftDown(std::vector<HeapEntry>& heap, uint32_t pos) {
    const HeapEntry e = heap[pos];
    const size_t n = heap.size();
    while (true) {
        size_t child = 2 * static_cast<size_t>(pos) + 1;
        if (child >= n) {
            break;
        }
        if (child + 1 < n && Before(heap[child + 1], heap[child])) {
            ++child;
        }
        if (!Before(heap[child], e)) {
            break;
        }
        HeapPlace(heap, pos, heap[child]);
        pos = static_cast<uint32_t>(child);
    }
    HeapPlace(heap, pos, e);
}

void RoutineScheduler::HeapPush(std::vector<HeapEntry>& heap, const HeapEntry& entry) {
    heap.push_back(entry);
    SiftUp(heap, static_cast<uint32_t>(heap.size() - 1));
}

RoutineScheduler::HeapEntry RoutineScheduler::HeapPop(std::vector<HeapEntry>& heap) {
    const HeapEntry top = heap.front();
    HeapRemove(heap, 0);
    return top;
}

void RoutineScheduler::HeapRemove(std::vector<HeapEntry>& heap, uint32_t pos) {
    m_tasks[heap[pos].task].heapPos = NoTask;
    const HeapEntry last = heap.back();
    heap.pop_back();
    if (pos >= heap.size()) {
        return;
    }
    HeapPlace(heap, pos, last);
    if (pos > 0 && Before(last, heap[(pos - 1) / 2])) {
        SiftUp(heap, pos);
    } else {
        SiftDown(heap, pos);
    }
}

}  // namespace engine
