/*
 * Ties coroutine suspension to the scheduler: frame, time and condition waits report through
 * OnWait, while awaiting a child transfers control straight into it. Parent and child share one
 * task, and uncaught exceptions climb from child to parent until the root logs them.
 */
#include "engine/Routine.h"

#include <string>

#include "engine/Log.h"
#include "engine/RoutineFramePool.h"
#include "engine/RoutineScheduler.h"

namespace engine {

void Routine::WaitAwaiter::await_suspend(CoroutineHandle waiting) const noexcept {
    promise_type& p = waiting.promise();
    // Only records the wait; RoutineScheduler::Run queues the task once resume() returns, later
    // resuming `waiting`, which may be a nested child.
    p.m_scheduler->OnWait(p.m_task, waiting, m_wait.kind, m_wait.seconds, nullptr);
}

void Routine::ConditionAwaiter::await_suspend(CoroutineHandle waiting) noexcept {
    promise_type& p = waiting.promise();
    p.m_scheduler->OnWait(p.m_task, waiting, WaitKind::Condition, 0, this);
}

bool Routine::ConditionAwaiter::Poll() noexcept {
    try {
        return m_predicate();
    } catch (...) {
        m_error = std::current_exception();
        return true;
    }
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(CoroutineHandle parent) noexcept {
    promise_type& child = m_child.promise();
    const promise_type& p = parent.promise();
    // Must precede the child's first segment, whose own waits report to this scheduler and task.
    child.m_scheduler = p.m_scheduler;
    child.m_task = p.m_task;
    child.m_continuation = parent;
    // The child's first segment runs now, inside the await.
    return m_child;
}

void Routine::ChildAwaiter::await_resume() const {
    if (m_child && m_child.promise().m_error) {
        std::rethrow_exception(std::exchange(m_child.promise().m_error, nullptr));
    }
}

void Routine::promise_type::unhandled_exception() noexcept {
    if (m_continuation) {
        // A child: the parent sees the exception where it awaited, and may catch it.
        m_error = std::current_exception();
        // The child now reaches final_suspend, which resumes the parent.
        return;
    }
    std::string what = "unknown exception";
    try {
        // Rethrows the exception being handled to recover its type.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::string owner = m_scheduler ? m_scheduler->DescribeOwner(m_task) : "?";
    Log::Error("Routine of " + owner + " ended by an exception: " + what);
}

void* Routine::promise_type::operator new(std::size_t size) {
    return RoutineFramePool::Allocate(size);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    // The size picks the free list, so it must match the allocation's.
    RoutineFramePool::Release(frame, size);
}

}  // namespace engine
