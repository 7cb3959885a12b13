#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Clock.h"
#include "engine/Handle.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"

namespace engine {

class Object;
class TweenDriver;
struct TweenRecord;

// Runs the world's tweens and sequences: a pool of records that handles point into, advanced
// once per frame by World::Step. Callbacks may create, kill or complete any tween, including
// the one that is running: a killed tween is taken out after the frame's pass, and a tween
// made during a frame first moves in the next frame's Tick.
class TweenManager {
public:
    enum class Placement { Append, Join, Insert };

    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    void Tick(const Clock& clock);
    void KillAll(bool complete = false);
    // Kills every tween and sequence animating `target` (or tied to it by SetTarget); a
    // sequence goes if any tween inside it animates the target. Returns how many went.
    int Kill(const Object& target, bool complete = false);
    // Tweens and sequences not yet finished or killed (tweens inside sequences not counted).
    size_t ActiveCount() const;

    // The rest serves the Tweens shortcuts and the handles.
    Tween Create(std::unique_ptr<TweenDriver> driver, const Object* animated, float duration);
    Sequence CreateSequence();
    // The record of an active tween of this manager, or null.
    TweenRecord* Find(const Tween& tween);
    const TweenRecord& RootOf(const TweenRecord& record) const;
    uint32_t Serial() const { return m_serial; }

    void Kill(const Tween& tween, bool complete);
    void Complete(const Tween& tween);
    void Restart(const Tween& tween);

    void Add(const Sequence& sequence, const Tween& tween, Placement placement, float time);
    void AddCallback(const Sequence& sequence, std::function<void()> callback, bool append,
                     float time);
    void AddInterval(const Sequence& sequence, float seconds, bool prepend);

private:
    // Which top-level tween an update belongs to and its control serial when the update
    // began: if a callback kills, completes or restarts it, the update stops.
    struct Guard {
        uint32_t root;
        uint32_t serial;
    };

    TweenRecord& Rec(uint32_t index) const { return *m_records[index]; }
    uint32_t Allocate();
    int64_t CurrentFrame() const;
    bool Interrupted(const Guard& guard) const;
    bool TargetsAlive(const TweenRecord& record) const;
    Object* Animated(const TweenRecord& record) const;
    TweenRecord* ChildOf(const TweenRecord& sequence, size_t entry) const;
    bool Animates(const TweenRecord& record, Handle target) const;
    TweenRecord* SequenceToBuild(const Sequence& sequence, const char* what);

    void Step(uint32_t index, double dt);
    bool Begin(uint32_t index, const Guard& guard);
    void AdvanceTo(uint32_t index, double elapsed, const Guard& guard);
    void ApplyAt(uint32_t index, int cycle, double position, const Guard& guard);
    void ApplyCycleEnd(uint32_t index, int cycle, const Guard& guard);
    void BeginCycle(uint32_t index, int cycle, const Guard& guard);
    void Finish(uint32_t index, const Guard& guard);
    void CompleteRecord(uint32_t index);
    void KillRecord(uint32_t index, bool complete);
    void MarkDead(uint32_t index, bool fireOnKill);

    void Navigate(uint32_t sequence, double to, const Guard& guard);
    double NextEvent(const TweenRecord& sequence, double from, double to) const;
    void ForwardPass(uint32_t sequence, double at, const Guard& guard);
    void BackwardPass(uint32_t sequence, double at, const Guard& guard);
    void ChildForward(uint32_t child, double local, const Guard& guard);
    void ChildRewind(uint32_t child, double local, const Guard& guard);

    void Fire(std::function<void()>& callback);
    void Flush();
    void Recycle(uint32_t index);

    std::vector<std::unique_ptr<TweenRecord>> m_records;
    std::vector<uint32_t> m_free;
    // Top-level tweens and sequences, in creation order.
    std::vector<uint32_t> m_active;
    // Killed records, recycled once no update can be using them.
    std::vector<uint32_t> m_dead;
    uint32_t m_serial;
    int64_t m_frame = 0;
    bool m_ticking = false;
    // Above zero, callbacks are not fired (setting a completed sequence's final state).
    int m_muted = 0;
};

}  // namespace engine
