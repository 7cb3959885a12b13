#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/RoutineHandle.h"

namespace engine {

class Component;

// Runs the world's routines: starts each at once, resumes it when its wait is over, and
// destroys its coroutine when it ends, is stopped or loses its owner.
//
// Routines due in the same Tick resume in the order they started waiting. Only Until waits
// are polled: time waits sit in heaps ordered by deadline and frame waits in a list, so a
// Tick in which nothing is due costs next to nothing however many routines wait.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine at once, up to its first wait. The handle is null only when there was
    // nothing to run; a routine that ended without waiting gets a handle that is already done.
    RoutineHandle Start(Component& owner, Routine routine);
    // The routine never resumes again and its frame is destroyed; one that is running right
    // now (it stopped itself) is destroyed at its next wait. Unknown handles are ignored.
    void Stop(RoutineHandle handle);
    void StopAll(Component& owner);
    // Resumes every routine whose wait is over.
    void Tick(const Clock& clock);
    void Clear();
    // Routines started and not yet over.
    size_t Count() const { return m_live; }
    bool IsRunning(RoutineHandle handle) const;

private:
    friend class Routine;

    static constexpr uint32_t NoTask = UINT32_MAX;

    // One started routine, with the state of its current wait.
    struct Task {
        std::coroutine_handle<> root;
        // The innermost coroutine of the chain, the one to resume.
        std::coroutine_handle<> leaf;
        Routine::ConditionAwaiter* condition = nullptr;
        Component* owner = nullptr;
        Handle ownerHandle;
        uint32_t generation = 1;
        uint32_t prevOfOwner = NoTask;
        uint32_t nextOfOwner = NoTask;
        uint32_t heapPos = NoTask;
        // Nonzero while the task sits in a queue; queue entries carrying another value are stale.
        uint64_t waitSeq = 0;
        int64_t waitFrame = 0;
        float seconds = 0;
        Routine::WaitKind kind = Routine::WaitKind::NextFrame;
        bool waitReported = false;
        bool inUse = false;
        bool linked = false;
        bool running = false;
        bool stopRequested = false;
    };

    struct QueueEntry {
        uint32_t task;
        uint64_t seq;
    };

    struct HeapEntry {
        double deadline;
        uint64_t seq;
        uint32_t task;
    };

    // Tasks of one owner, found by the owner's handle index.
    struct OwnerTasks {
        uint32_t generation = 0;
        uint32_t head = NoTask;
        uint32_t tail = NoTask;
    };

    // Called by the awaiters while the routine suspends.
    void OnWait(uint32_t task, std::coroutine_handle<> leaf, Routine::WaitKind kind, float seconds,
                Routine::ConditionAwaiter* condition);
    std::string DescribeOwner(uint32_t task) const;

    const Clock& CurrentClock() const;
    void Run(uint32_t task);
    void ResumeDue(uint32_t task);
    void Enqueue(uint32_t task);
    void StopTask(uint32_t task);
    void Free(uint32_t task);
    void Link(uint32_t task);
    void Unlink(uint32_t task);
    void DropOrphans(Handle owner);
    bool IsWaiting(const QueueEntry& e) const { return m_tasks[e.task].waitSeq == e.seq; }

    void CollectDue(std::vector<HeapEntry>& heap, double now);
    void HeapPush(std::vector<HeapEntry>& heap, const HeapEntry& entry);
    HeapEntry HeapPop(std::vector<HeapEntry>& heap);
    void HeapRemove(std::vector<HeapEntry>& heap, uint32_t pos);
    void HeapPlace(std::vector<HeapEntry>& heap, uint32_t pos, const HeapEntry& entry);
    void SiftUp(std::vector<HeapEntry>& heap, uint32_t pos);
    void SiftDown(std::vector<HeapEntry>& heap, uint32_t pos);

    std::vector<Task> m_tasks;
    std::vector<uint32_t> m_freeTasks;
    std::vector<OwnerTasks> m_owners;
    size_t m_live = 0;
    uint64_t m_seq = 0;

    std::vector<HeapEntry> m_gameHeap;
    std::vector<HeapEntry> m_realHeap;
    std::vector<QueueEntry> m_nextFrame;
    std::vector<QueueEntry> m_conditions;

    // Tick's working lists; kept as members so their capacity survives from frame to frame.
    std::vector<QueueEntry> m_due;
    std::vector<QueueEntry> m_frameNow;
    std::vector<QueueEntry> m_conditionsNow;
    std::vector<QueueEntry> m_frameKept;
    std::vector<QueueEntry> m_conditionsKept;

    const Clock* m_tickClock = nullptr;
    bool m_ticking = false;
};

}  // namespace engine
