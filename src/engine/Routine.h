#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class RoutineScheduler;

// A timed coroutine: a function returning Routine that waits with `co_await NextFrame()`,
// `Seconds(t)`, `RealSeconds(t)`, `Until(predicate)` or another Routine (run as a child: the
// caller resumes once it has finished).
//
// The coroutine is created suspended and this object owns it until a component starts it
// (Component::StartRoutine) or a running routine awaits it. A coroutine lambda's captures die
// with the lambda object, so give a lambda routine what it needs as parameters instead.
class [[nodiscard]] Routine {
public:
    class promise_type;
    using CoroutineHandle = std::coroutine_handle<promise_type>;

    enum class WaitKind : uint8_t { NextFrame, GameTime, RealTime, Condition };

    // A frame or time wait, made by NextFrame(), Seconds() and RealSeconds().
    struct Wait {
        WaitKind kind = WaitKind::NextFrame;
        float seconds = 0;
    };

    // A wait on a predicate, made by Until().
    struct Condition {
        std::function<bool()> predicate;
    };

    class WaitAwaiter {
    public:
        explicit WaitAwaiter(Wait wait) : m_wait(wait) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(CoroutineHandle waiting) const noexcept;
        void await_resume() const noexcept {}

    private:
        Wait m_wait;
    };

    // Lives in the waiting frame; the scheduler polls it each frame.
    class ConditionAwaiter {
    public:
        explicit ConditionAwaiter(std::function<bool()> predicate)
            : m_predicate(std::move(predicate)) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(CoroutineHandle waiting) noexcept;
        void await_resume() {
            if (m_error) {
                std::rethrow_exception(std::exchange(m_error, nullptr));
            }
        }

    private:
        friend class RoutineScheduler;
        // True once the routine should resume: the predicate held, or it threw (the error is
        // rethrown inside the routine).
        bool Poll() noexcept;

        std::function<bool()> m_predicate;
        std::exception_ptr m_error;
    };

    class ChildAwaiter {
    public:
        explicit ChildAwaiter(CoroutineHandle child) : m_child(child) {}
        bool await_ready() const noexcept { return !m_child || m_child.done(); }
        std::coroutine_handle<> await_suspend(CoroutineHandle parent) noexcept;
        void await_resume() const;

    private:
        CoroutineHandle m_child;
    };

    class promise_type {
    public:
        struct FinalAwaiter {
            bool await_ready() const noexcept { return false; }
            std::coroutine_handle<> await_suspend(CoroutineHandle done) const noexcept {
                std::coroutine_handle<> parent = done.promise().m_continuation;
                return parent ? parent : std::noop_coroutine();
            }
            void await_resume() const noexcept {}
        };

        Routine get_return_object() noexcept {
            return Routine(CoroutineHandle::from_promise(*this));
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept;

        // Only the engine's waits can be awaited: anything else would suspend the routine
        // without the scheduler knowing when to resume it.
        WaitAwaiter await_transform(Wait wait) const noexcept { return WaitAwaiter(wait); }
        ConditionAwaiter await_transform(Condition condition) const noexcept {
            return ConditionAwaiter(std::move(condition.predicate));
        }
        ChildAwaiter await_transform(Routine& child) const noexcept {
            return ChildAwaiter(child.m_coroutine);
        }
        ChildAwaiter await_transform(Routine&& child) const noexcept {
            return ChildAwaiter(child.m_coroutine);
        }

        // Frames come from RoutineFramePool.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

    private:
        friend class Routine;
        friend class RoutineScheduler;

        RoutineScheduler* m_scheduler = nullptr;
        uint32_t m_task = 0;
        // The routine awaiting this one, when it runs as a child.
        std::coroutine_handle<> m_continuation;
        // An exception a child passes on to its parent.
        std::exception_ptr m_error;
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : m_coroutine(std::exchange(other.m_coroutine, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            m_coroutine = std::exchange(other.m_coroutine, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // False for an empty (moved-from) routine or one that has run to its end.
    bool Pending() const { return m_coroutine && !m_coroutine.done(); }

private:
    friend class RoutineScheduler;

    explicit Routine(CoroutineHandle coroutine) : m_coroutine(coroutine) {}
    CoroutineHandle Release() { return std::exchange(m_coroutine, {}); }
    void Reset() {
        if (m_coroutine) {
            std::exchange(m_coroutine, {}).destroy();
        }
    }

    CoroutineHandle m_coroutine;
};

// Resumes in the next frame's routine pass, never in the current one.
inline Routine::Wait NextFrame() {
    return {Routine::WaitKind::NextFrame, 0};
}
// Waits `seconds` of game time from now (frozen at time scale 0); zero or less waits a frame.
inline Routine::Wait Seconds(float seconds) {
    return {Routine::WaitKind::GameTime, seconds};
}
// Waits `seconds` of real time from now, whatever the time scale.
inline Routine::Wait RealSeconds(float seconds) {
    return {Routine::WaitKind::RealTime, seconds};
}
// Resumes in the first frame after this one in which `predicate` returns true.
inline Routine::Condition Until(std::function<bool()> predicate) {
    return {std::move(predicate)};
}

}  // namespace engine
