/*
 * Plays tweens and sequences from a pool of records that handles address by index, generation and
 * manager serial. Tick takes top-level records through Step and AdvanceTo, which either pass a
 * progress value to the record's driver or, for a sequence, move its play head with Navigate,
 * which in turn advances or rewinds the children. A Guard taken from the root record travels down
 * these calls; after user callbacks the code checks it and backs out if the root was killed,
 * completed or restarted. Dead records wait in m_dead until Flush, at the end of Tick, recycles
 * their slots.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/HandleTable.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/tween/TweenDriver.h"
#include "engine/tween/TweenRecord.h"

namespace engine {

namespace {
// Frame times are sums of float deltas: a tween whose end is within this of the play head
// has reached it.
constexpr double Eps = 1e-6;
constexpr uint32_t NoIndex = TweenRecord::NoIndex;

// Process-wide, so that a tween handle never matches a manager other than its own.
constinit std::atomic<uint32_t> g_lastSerial{0};

// Loop count that playback works with: zero plays once, and a negative count stays negative,
// meaning endless, as long as the duration is above zero.
int EffectiveLoops(const TweenRecord& r) {
    if (r.loops == 0) {
        return 1;
    }
    // Endless loops of nothing would never let the frame end.
    if (r.loops < 0 && r.duration <= 0) {
        return 1;
    }
    return r.loops;
}

// Time from the end of the delay to the end of the last loop.
double PlayLength(const TweenRecord& r) {
    int loops = EffectiveLoops(r);
    // The infinite length lets AdvanceTo use one end test for finite and endless tweens. A 0.5 s
    // tween with 3 loops gives 1.5.
    return loops < 0 ? std::numeric_limits<double>::infinity() : r.duration * loops;
}

// Cycles count from 0, so a yoyo plays cycles 0 and 2 forward and cycles 1 and 3 backward.
bool IsBackward(const TweenRecord& r, int cycle) {
    return r.loopType == LoopType::Yoyo && (cycle % 2) == 1;
}
}  // namespace

TweenManager::TweenManager() : m_serial(g_lastSerial.fetch_add(1) + 1) {
    // Zero marks a manager under destruction, so a counter that wraps to it takes the next number.
    if (m_serial == 0) {
        m_serial = g_lastSerial.fetch_add(1) + 1;
    }
}

TweenManager::~TweenManager() {
    // Handles reach this manager while its records go (a callback's captures may hold
    // some); a zero serial makes them all read as inactive.
    m_serial = 0;
    // Cleared here rather than by member destruction, which would reach m_records last, after the
    // index lists that captured destructors may still lead to.
    m_records.clear();
}

// ---- Records ----

int64_t TweenManager::CurrentFrame() const {
    World* w = World::TryCurrent();
    // m_frame changes only in Tick. Code that runs earlier in a frame would read the previous
    // number from it, and its new tweens would then move in the same frame, so the current world's
    // clock is preferred.
    if (w && &w->Tweens() == this) {
        return w->GetClock().FrameCount();
    }
    return m_frame;
}

uint32_t TweenManager::Allocate() {
    uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<uint32_t>(m_records.size());
        // Each record has its own heap block, so a TweenRecord reference held during a callback
        // survives the growth of m_records when that callback creates tweens.
        m_records.push_back(std::make_unique<TweenRecord>());
    }
    TweenRecord& r = Rec(index);
    r.state = TweenRecord::State::Active;
    r.bornFrame = CurrentFrame();
    m_active.push_back(index);
    return index;
}

void TweenManager::Recycle(uint32_t index) {
    TweenRecord& r = Rec(index);
    uint32_t generation = r.generation + 1;
    // Generation 0xFFFFFFFF wraps to 0 and is moved on to 1, so a recycled slot does not carry
    // generation zero.
    if (generation == 0) {
        generation = 1;
    }
    // The old contents die after the slot is consistent again: a callback's captures may run
    // code on the way out.
    TweenRecord old = std::move(r);
    r = TweenRecord{};
    r.generation = generation;
    // The entry vector returns to the slot for its capacity, which a later sequence in this slot
    // can reuse.
    r.entries = std::move(old.entries);
    r.entries.clear();
    m_free.push_back(index);
}

void TweenManager::Flush() {
    // Runs before the recycling below, which overwrites the state and parent tested here. Tweens
    // adopted by a sequence leave the list at this point too, since their parent drives them from
    // then on.
    std::erase_if(m_active, [this](uint32_t i) {
        const TweenRecord& r = Rec(i);
        return r.state != TweenRecord::State::Active || r.parent != NoIndex;
    });
    // Recycling can run captured destructors that kill more; index loop.
    for (size_t n = 0; n < m_dead.size(); ++n) {
        Recycle(m_dead[n]);
    }
    m_dead.clear();
}

TweenRecord* TweenManager::Find(const Tween& tween) {
    // The serial rejects handles of other managers and the bound check keeps the index valid
    // before Rec uses it.
    if (m_serial == 0 || tween.m_owner != m_serial || tween.m_index >= m_records.size()) {
        return nullptr;
    }
    TweenRecord& r = Rec(tween.m_index);
    // A slot may have been reused since the handle was made; the generation tells the two tenants
    // apart. Dead records that still wait for Flush also read as inactive.
    if (r.generation != tween.m_generation || r.state != TweenRecord::State::Active) {
        return nullptr;
    }
    return &r;
}

const TweenRecord& TweenManager::RootOf(const TweenRecord& record) const {
    const TweenRecord* r = &record;
    while (r->parent != NoIndex) {
        r = &Rec(r->parent);
    }
    return *r;
}

Object* TweenManager::Animated(const TweenRecord& r) const {
    return HandleTable::Resolve(r.animated);
}

// A null handle means there is nothing to lose and counts as alive, as with getter/setter tweens;
// a handle that no longer resolves means the object is gone.
bool TweenManager::TargetsAlive(const TweenRecord& r) const {
    return (r.animated.IsNull() || HandleTable::Resolve(r.animated)) &&
           (r.target.IsNull() || HandleTable::Resolve(r.target));
}

TweenRecord* TweenManager::ChildOf(const TweenRecord& sequence, size_t entry) const {
    const TweenRecord::Entry& e = sequence.entries[entry];
    if (e.child == NoIndex) {
        return nullptr;
    }
    TweenRecord& c = Rec(e.child);
    // A child whose target vanished dies before its sequence, and its slot may be given to another
    // tween. The generation stored in the entry keeps the sequence from driving that stranger.
    if (c.generation != e.childGeneration || c.state != TweenRecord::State::Active) {
        return nullptr;
    }
    return &c;
}

bool TweenManager::Animates(const TweenRecord& r, Handle target) const {
    if (r.animated == target || r.target == target) {
        return true;
    }
    for (size_t n = 0; n < r.entries.size(); ++n) {
        if (const TweenRecord* c = ChildOf(r, n); c && Animates(*c, target)) {
            return true;
        }
    }
    return false;
}

// Tests the root even when a child is being updated: Kill, Complete and Restart refuse tweens
// inside a sequence, so control acts on the root.
bool TweenManager::Interrupted(const Guard& guard) const {
    const TweenRecord& root = Rec(guard.root);
    return root.state != TweenRecord::State::Active || root.controlSerial != guard.serial;
}

void TweenManager::Fire(std::function<void()>& callback) {
    if (m_muted > 0 || !callback) {
        return;
    }
    // Held outside the record while it runs, so that the callback may replace itself and a
    // nested update cannot run it a second time.
    std::function<void()> fn = std::move(callback);
    callback = nullptr;
    fn();
    // Empty means the callback did not install a successor, so the one that just ran goes back for
    // later loops or restarts.
    if (!callback) {
        callback = std::move(fn);
    }
}

// ---- Creation ----

Tween TweenManager::Create(std::unique_ptr<TweenDriver> driver, const Object* animated,
                           float duration) {
    uint32_t index = Allocate();
    TweenRecord& r = Rec(index);
    r.driver = std::move(driver);
    r.animated = animated ? animated->GetHandle() : Handle{};
    r.duration = std::max(0.0f, duration);
    r.ease = Ease::OutQuad;
    return Tween(index, r.generation, m_serial);
}

Sequence TweenManager::CreateSequence() {
    uint32_t index = Allocate();
    TweenRecord& r = Rec(index);
    r.isSequence = true;
    r.ease = Ease::Linear;
    return Sequence(Tween(index, r.generation, m_serial));
}

TweenRecord* TweenManager::SequenceToBuild(const Sequence& sequence, const char* what) {
    TweenRecord* s = Find(sequence);
    if (!s || !s->isSequence) {
        return nullptr;
    }
    // The parent has already laid out its timeline from this sequence's length, so later growth
    // would not fit. Refusing nested sequences here also prevents cycles: an ancestor cannot be
    // added to its own descendant.
    if (s->started || s->parent != NoIndex) {
        Log::Warning(std::string("Sequence ") + what +
                     " ignored: a sequence cannot change once it has started or been added to "
                     "another sequence");
        return nullptr;
    }
    return s;
}

void TweenManager::Add(const Sequence& sequence, const Tween& tween, Placement placement,
                       float time) {
    TweenRecord* s = SequenceToBuild(sequence, "Append/Join/Insert");
    TweenRecord* c = Find(tween);
    if (!s || !c) {
        return;
    }
    if (c == s) {
        Log::Warning("Sequence Append ignored: a sequence cannot contain itself");
        return;
    }
    if (c->parent != NoIndex) {
        Log::Warning("Sequence Append ignored: the tween already belongs to a sequence");
        return;
    }
    if (c->started) {
        Log::Warning("Sequence Append ignored: the tween has already started by itself");
        return;
    }
    // An endless child would give the sequence an infinite duration and leave no place to append
    // after it.
    if (c->loops < 0) {
        Log::Warning("A tween with endless loops plays once inside a sequence");
        c->loops = 1;
    }
    double span = c->delay + PlayLength(*c);
    double start = 0;
    // Append goes to the current end and Join to the start of the tween added last. Appending 1 s
    // and 2 s tweens puts them at 0 and 1; a joined 0.5 s tween then also starts at 1, and the
    // duration stays 3.
    switch (placement) {
        case Placement::Append:
            start = s->duration;
            break;
        case Placement::Join:
            start = s->lastStart;
            break;
        case Placement::Insert:
            start = std::max(0.0f, time);
            break;
    }
    TweenRecord::Entry entry;
    entry.start = start;
    entry.child = tween.m_index;
    entry.childGeneration = tween.m_generation;
    // upper_bound places an entry after those with an equal start, so simultaneous entries run in
    // the order they were added. ForwardPass depends on this list being sorted.
    auto at = std::upper_bound(s->entries.begin(), s->entries.end(), start,
                               [](double t, const TweenRecord::Entry& e) { return t < e.start; });
    s->entries.insert(at, std::move(entry));
    s->lastStart = start;
    s->duration = std::max(s->duration, start + span);
    // From here Tick and the kill loops pass over the child, and the next Flush drops it from
    // m_active.
    c->parent = sequence.m_index;
}

void TweenManager::AddCallback(const Sequence& sequence, std::function<void()> callback,
                               bool append, float time) {
    TweenRecord* s = SequenceToBuild(sequence, "callback");
    if (!s) {
        return;
    }
    // lastStart is left alone, so a Join after a callback still lines up with the last tween and
    // not with the callback.
    double start = append ? s->duration : std::max(0.0f, time);
    TweenRecord::Entry entry;
    entry.start = start;
    entry.callback = std::move(callback);
    auto at = std::upper_bound(s->entries.begin(), s->entries.end(), start,
                               [](double t, const TweenRecord::Entry& e) { return t < e.start; });
    s->entries.insert(at, std::move(entry));
    s->duration = std::max(s->duration, start);
}

void TweenManager::AddInterval(const Sequence& sequence, float seconds, bool prepend) {
    TweenRecord* s = SequenceToBuild(sequence, "interval");
    if (!s) {
        return;
    }
    double d = std::max(0.0f, seconds);
    // Prepending 0.5 moves entries at 0 and 1 to 0.5 and 1.5. lastStart moves along so that a
    // following Join keeps its partner. An appended interval just extends the duration, which
    // delays the next Append.
    if (prepend) {
        for (TweenRecord::Entry& e : s->entries) {
            e.start += d;
        }
        s->lastStart += d;
    }
    s->duration += d;
}

// ---- Frame ----

void TweenManager::Tick(const Clock& clock) {
    // A nested pass would end in Flush and recycle records that the outer pass is still using.
    if (m_ticking) {
        Log::Warning("TweenManager::Tick called from inside a tween callback; ignored");
        return;
    }
    m_ticking = true;
    m_frame = clock.FrameCount();
    const double scaled = clock.DeltaTime();
    const double unscaled = clock.UnscaledDeltaTime();
    // Tweens created by callbacks land beyond `count` and wait for the next frame.
    const size_t count = m_active.size();
    for (size_t n = 0; n < count; ++n) {
        // Copied out by index because a callback that creates a tween may reallocate m_active.
        uint32_t index = m_active[n];
        TweenRecord& r = Rec(index);
        if (r.state != TweenRecord::State::Active || r.parent != NoIndex || r.paused ||
            r.bornFrame >= m_frame) {
            continue;
        }
        // Losing the target is not a normal end: the record goes without OnComplete or OnKill.
        if (!TargetsAlive(r)) {
            MarkDead(index, false);
            continue;
        }
        Step(index, r.unscaled ? unscaled : scaled);
    }
    m_ticking = false;
    Flush();
}

void TweenManager::Step(uint32_t index, double dt) {
    TweenRecord& r = Rec(index);
    Guard guard{index, r.controlSerial};
    // Time left over from the delay goes into playback: with 0.3 of delay left, a dt of 0.5 starts
    // the tween and plays 0.2 of it.
    if (r.delayLeft > 0) {
        if (dt + Eps < r.delayLeft) {
            r.delayLeft -= dt;
            return;
        }
        dt = std::max(0.0, dt - r.delayLeft);
        r.delayLeft = 0;
    }
    if (!r.started) {
        if (!Begin(index, guard)) {
            return;
        }
    } else if (dt <= 0) {
        // With no time to add, for instance when the time scale is zero, a started tween keeps its
        // state and OnUpdate stays quiet. A tween that has not started still begins on such a
        // frame.
        return;
    }
    AdvanceTo(index, r.elapsed + dt, guard);
}

bool TweenManager::Begin(uint32_t index, const Guard& guard) {
    TweenRecord& r = Rec(index);
    // Set before the driver and OnStart run, so that a Complete called from OnStart does not begin
    // the tween a second time.
    r.started = true;
    r.delayLeft = 0;
    if (r.isSequence) {
        r.local = 0;
    } else if (r.driver) {
        TweenStartOptions options;
        options.from = r.from;
        options.relative = r.relative;
        options.fromValue = r.fromValue ? &*r.fromValue : nullptr;
        r.driver->Begin(Animated(r), options);
    }
    Fire(r.onStart);
    return !Interrupted(guard);
}

// Moves the play head to `to`, stopping at each loop end on the way. With duration 0.5, 3 loops
// and `to` at 1.2, it completes the loops ending at 0.5 and 1.0, then applies cycle 2 at position
// 0.4.
void TweenManager::AdvanceTo(uint32_t index, double to, const Guard& guard) {
    TweenRecord& r = Rec(index);
    const double d = r.duration;
    const int loops = EffectiveLoops(r);
    const double end = PlayLength(r);
    if (to + Eps >= end) {
        to = end;
    }
    // Every loop end the play head passes, in order, with its callbacks.
    while (loops < 0 || r.completedLoops < loops) {
        // Computed from the loop count rather than by repeated addition, so rounding errors do not
        // pile up over many loops.
        double boundary = (r.completedLoops + 1) * d;
        if (boundary > to + Eps) {
            break;
        }
        int cycle = r.completedLoops;
        // The end state is written before OnStepComplete, so the callback sees the target exactly
        // at the loop's end.
        ApplyCycleEnd(index, cycle, guard);
        if (Interrupted(guard)) {
            return;
        }
        r.completedLoops = cycle + 1;
        r.elapsed = boundary;
        if (loops >= 0 && r.completedLoops >= loops) {
            // The last loop end returns from inside the loop, so OnUpdate has to fire here.
            // Earlier loop ends leave it to the single call at the bottom, which keeps it at one
            // call per advance.
            Fire(r.onUpdate);
            if (Interrupted(guard)) {
                return;
            }
            Fire(r.onStepComplete);
            if (Interrupted(guard)) {
                return;
            }
            Finish(index, guard);
            return;
        }
        Fire(r.onStepComplete);
        if (Interrupted(guard)) {
            return;
        }
        BeginCycle(index, r.completedLoops, guard);
        if (Interrupted(guard)) {
            return;
        }
    }
    // A boundary up to Eps beyond `to` has already been counted. Falling back to `to` would put
    // elapsed before the start of the loop that was just entered.
    r.elapsed = std::max(to, r.elapsed);
    double position = d > 0 ? std::clamp((r.elapsed - r.completedLoops * d) / d, 0.0, 1.0) : 1.0;
    ApplyAt(index, r.completedLoops, position, guard);
    if (Interrupted(guard)) {
        return;
    }
    Fire(r.onUpdate);
}

void TweenManager::ApplyAt(uint32_t index, int cycle, double position, const Guard& guard) {
    TweenRecord& r = Rec(index);
    // In a yoyo's cycle 1, position 0.25 evaluates the ease at 0.75, the value the forward half
    // had there.
    const bool backward = IsBackward(r, cycle);
    // Backward halves of a yoyo mirror the forward half in time, ease included.
    const float eased = r.Evaluate(static_cast<float>(backward ? 1.0 - position : position));
    if (r.isSequence) {
        // Eases that overshoot would carry the play head off the timeline, so a sequence is
        // clamped where a driver is not.
        Navigate(index, std::clamp(static_cast<double>(eased) * r.duration, 0.0, r.duration),
                 guard);
    } else if (r.driver) {
        // Incremental loops add the finished cycles: cycle 2 with an eased value of 0.5 gives k =
        // 2.5.
        float k = r.loopType == LoopType::Incremental ? static_cast<float>(cycle) + eased : eased;
        r.driver->Apply(Animated(r), k);
    }
}

void TweenManager::ApplyCycleEnd(uint32_t index, int cycle, const Guard& guard) {
    TweenRecord& r = Rec(index);
    const bool backward = IsBackward(r, cycle);
    if (r.isSequence) {
        Navigate(index, backward ? 0.0 : r.duration, guard);
    } else if (r.driver) {
        // Exact ends, whatever the ease does near them.
        float k = r.loopType == LoopType::Incremental ? static_cast<float>(cycle + 1)
                                                      : (backward ? 0.0f : 1.0f);
        r.driver->Apply(Animated(r), k);
    }
}

void TweenManager::BeginCycle(uint32_t index, int cycle, const Guard& guard) {
    TweenRecord& r = Rec(index);
    if (!r.isSequence) {
        return;
    }
    // A yoyo needs no jump, because its next cycle starts at the end of the timeline where the
    // last one stopped.
    if (r.loopType != LoopType::Yoyo) {
        // A sequence's loop starts over: its tweens go back to their starts, last first.
        Navigate(index, 0.0, guard);
        if (Interrupted(guard)) {
            return;
        }
    }
    // Callbacks are armed again for a forward cycle. For a backward one the flags stay set until
    // the play head moves back past their entries.
    if (!IsBackward(r, cycle)) {
        for (TweenRecord::Entry& e : r.entries) {
            e.fired = false;
        }
    }
}

void TweenManager::Finish(uint32_t index, const Guard& guard) {
    TweenRecord& r = Rec(index);
    if (r.parent != NoIndex) {
        // Inside a sequence a tween finishes for this loop of the sequence only.
        r.finished = true;
        Fire(r.onComplete);
        return;
    }
    // OnComplete may restart the tween. That changes the control serial, and the record then stays
    // alive instead of being marked dead.
    Fire(r.onComplete);
    if (!Interrupted(guard)) {
        MarkDead(index, true);
    }
}

// ---- Sequences ----

void TweenManager::Navigate(uint32_t sequence, double to, const Guard& guard) {
    TweenRecord& s = Rec(sequence);
    // Moves in steps from event to event. Going from 0.8 to 1.3 with one tween ending and another
    // starting at 1.0, the pass at 1.0 ends the first and begins the second, and the pass at 1.3
    // plays 0.3 of the second.
    if (to >= s.local) {
        // One pass at least: entries at the play head itself (time 0 on the first frame).
        bool first = true;
        while (first || s.local < to) {
            first = false;
            double next = NextEvent(s, s.local, to);
            ForwardPass(sequence, next, guard);
            if (Interrupted(guard)) {
                return;
            }
            // Written after the guard check: a callback that restarted the sequence has already
            // placed the play head, and the old step must not overwrite it.
            s.local = next;
        }
    } else {
        while (s.local > to) {
            double next = NextEvent(s, s.local, to);
            BackwardPass(sequence, next, guard);
            if (Interrupted(guard)) {
                return;
            }
            s.local = next;
        }
        if (to <= Eps) {
            // Back at the start: callbacks at time 0 are ahead again.
            for (TweenRecord::Entry& e : s.entries) {
                e.fired = false;
            }
        }
    }
}

double TweenManager::NextEvent(const TweenRecord& s, double from, double to) const {
    // The nearest time between from and to where something starts, ends or is called; the
    // play head stops there so that everything happens in timeline order.
    const bool forward = to >= from;
    double best = to;
    auto consider = [&](double t) {
        // Picks the event closest to `from`: going from 0.8 to 1.3 with events at 1.2 and 1.0,
        // best narrows to 1.2 and then 1.0. Events within Eps of either end are left out, as the
        // pass at that time covers them, and each step makes progress.
        if (forward ? (t > from + Eps && t < best - Eps) : (t < from - Eps && t > best + Eps)) {
            best = t;
        }
    };
    for (size_t n = 0; n < s.entries.size(); ++n) {
        const TweenRecord::Entry& e = s.entries[n];
        if (e.child == NoIndex) {
            consider(e.start);
        } else if (const TweenRecord* c = ChildOf(s, n)) {
            // Loop ends inside the child are not stops here; its own AdvanceTo handles them.
            consider(e.start + c->delay);
            consider(e.start + c->delay + PlayLength(*c));
        }
    }
    return best;
}

void TweenManager::ForwardPass(uint32_t sequence, double at, const Guard& guard) {
    TweenRecord& s = Rec(sequence);
    // The entry list is fixed once a sequence starts, so indexes stay valid through callbacks.
    for (size_t n = 0; n < s.entries.size(); ++n) {
        TweenRecord::Entry& e = s.entries[n];
        // Entries are sorted by start, so the rest lie ahead of the play head too.
        if (e.start > at + Eps) {
            break;
        }
        if (e.child == NoIndex) {
            if (!e.fired) {
                // Marked before the call, so that a pass started from within the callback does not
                // fire it again.
                e.fired = true;
                Fire(e.callback);
                if (Interrupted(guard)) {
                    return;
                }
            }
            continue;
        }
        TweenRecord* c = ChildOf(s, n);
        if (!c || c->finished) {
            continue;
        }
        // One lost target removes its own tween from the sequence; the other entries play on.
        if (!TargetsAlive(*c)) {
            MarkDead(e.child, false);
            continue;
        }
        ChildForward(e.child, std::max(0.0, at - e.start), guard);
        if (Interrupted(guard)) {
            return;
        }
    }
}

void TweenManager::BackwardPass(uint32_t sequence, double at, const Guard& guard) {
    TweenRecord& s = Rec(sequence);
    // Backward play rewinds silently: callbacks fire on forward passes only.
    for (size_t n = s.entries.size(); n-- > 0;) {
        TweenRecord::Entry& e = s.entries[n];
        if (e.child == NoIndex) {
            // A callback exactly at the play head counts as passed and keeps its flag.
            if (e.fired && e.start > at + Eps) {
                e.fired = false;
            }
            continue;
        }
        TweenRecord* c = ChildOf(s, n);
        if (!c || !c->started) {
            continue;
        }
        if (!TargetsAlive(*c)) {
            MarkDead(e.child, false);
            continue;
        }
        // Rewound once the play head is before its end; exactly at its end it stays done.
        double local = at - e.start - c->delay;
        double t = std::max(0.0, local);
        // A child starting at 1.0 with the play head at 0.4 has local -0.6 and t 0. It is put back
        // to its start once; after that elapsed is 0 too and further passes leave it alone.
        if (local < PlayLength(*c) - Eps && (c->finished || t < c->elapsed)) {
            ChildRewind(e.child, t, guard);
            if (Interrupted(guard)) {
                return;
            }
        }
    }
}

void TweenManager::ChildForward(uint32_t child, double local, const Guard& guard) {
    TweenRecord& c = Rec(child);
    // The child begins when the timeline first gets past its delay, so it reads its start state
    // after earlier tweens have moved the target. Later loops of the sequence find it started and
    // reuse that state.
    if (!c.started) {
        if (local + Eps < c.delay) {
            return;
        }
        if (!Begin(child, guard)) {
            return;
        }
    } else if (local - c.delay <= c.elapsed) {
        return;
    }
    AdvanceTo(child, std::max(0.0, local - c.delay), guard);
}

void TweenManager::ChildRewind(uint32_t child, double t, const Guard& guard) {
    TweenRecord& c = Rec(child);
    c.finished = false;
    const double d = c.duration;
    const int loops = EffectiveLoops(c);
    // With duration 0.5 and 3 loops, t = 0.7 falls in cycle 1 at position 0.4. The cap below keeps
    // the cycle within the last loop.
    int cycle = d > 0 ? static_cast<int>(std::floor(t / d)) : 0;
    if (loops > 0) {
        cycle = std::min(cycle, loops - 1);
    }
    cycle = std::max(cycle, 0);
    double position = d > 0 ? std::clamp((t - cycle * d) / d, 0.0, 1.0) : 0.0;
    // Elapsed and completedLoops are set as if the child had just played up to t, so a later
    // forward pass continues from here.
    c.elapsed = t;
    c.completedLoops = cycle;
    ApplyAt(child, cycle, position, guard);
}

// ---- Control ----

void TweenManager::CompleteRecord(uint32_t index) {
    TweenRecord& r = Rec(index);
    // Stops an update of this record that is further up the stack, for instance when a callback
    // completes its own tween. The guard is taken after the change, so this call is not stopped by
    // it.
    ++r.controlSerial;
    Guard guard{index, r.controlSerial};
    if (!r.started && !Begin(index, guard)) {
        return;
    }
    const int loops = EffectiveLoops(r);
    const int cycle = r.completedLoops;
    // An endless tween has no last loop and completes at the end of its current one.
    const int last = loops < 0 ? cycle : loops - 1;
    if (r.isSequence) {
        // The tweens and callbacks still ahead in this loop run to their ends, in order.
        ApplyCycleEnd(index, cycle, guard);
        if (Interrupted(guard)) {
            return;
        }
    }
    // A yoyo sequence with 2 loops completed during cycle 0 first runs forward to its end with
    // callbacks, then goes back to time 0 with callbacks muted. Plain tweens need just the final
    // value.
    if (!r.isSequence || last != cycle) {
        // The final loop of a yoyo may end at the other end of the timeline.
        ++m_muted;
        ApplyCycleEnd(index, last, guard);
        --m_muted;
        if (Interrupted(guard)) {
            return;
        }
    }
    r.completedLoops = last + 1;
    r.elapsed = r.duration * (last + 1);
    r.delayLeft = 0;
    Finish(index, guard);
}

void TweenManager::KillRecord(uint32_t index, bool complete) {
    TweenRecord& r = Rec(index);
    if (!TargetsAlive(r)) {
        MarkDead(index, false);
        return;
    }
    if (complete) {
        CompleteRecord(index);
    }
    // OnComplete may have restarted it; a kill is still a kill.
    MarkDead(index, true);
}

void TweenManager::MarkDead(uint32_t index, bool fireOnKill) {
    TweenRecord& r = Rec(index);
    if (r.state != TweenRecord::State::Active) {
        return;
    }
    // Set before children and callbacks are touched, so a kill from inside OnKill finds the record
    // dead and returns at once.
    r.state = TweenRecord::State::Dead;
    ++r.controlSerial;
    m_dead.push_back(index);
    for (size_t n = 0; n < r.entries.size(); ++n) {
        // Children die before the parent's OnKill fires, and a child whose own target is gone dies
        // silently.
        if (TweenRecord* c = ChildOf(r, n)) {
            MarkDead(r.entries[n].child, fireOnKill && TargetsAlive(*c));
        }
    }
    if (fireOnKill) {
        Fire(r.onKill);
    }
}

void TweenManager::Kill(const Tween& tween, bool complete) {
    TweenRecord* r = Find(tween);
    if (!r) {
        return;
    }
    if (r->parent != NoIndex) {
        Log::Warning("Kill ignored: the tween belongs to a sequence; kill the sequence instead");
        return;
    }
    KillRecord(tween.m_index, complete);
}

void TweenManager::Complete(const Tween& tween) {
    TweenRecord* r = Find(tween);
    if (!r) {
        return;
    }
    if (r->parent != NoIndex) {
        Log::Warning(
            "Complete ignored: the tween belongs to a sequence; complete the sequence instead");
        return;
    }
    if (!TargetsAlive(*r)) {
        MarkDead(tween.m_index, false);
        return;
    }
    CompleteRecord(tween.m_index);
}

void TweenManager::Restart(const Tween& tween) {
    TweenRecord* r = Find(tween);
    if (!r) {
        return;
    }
    if (r->parent != NoIndex) {
        Log::Warning(
            "Restart ignored: the tween belongs to a sequence; restart the sequence instead");
        return;
    }
    const uint32_t index = tween.m_index;
    if (!TargetsAlive(*r)) {
        MarkDead(index, false);
        return;
    }
    // An update that is running for this tween sees the new serial and stops, so it cannot write
    // over the reset state.
    ++r->controlSerial;
    r->paused = false;
    r->delayLeft = r->delay;
    r->elapsed = 0;
    r->completedLoops = 0;
    // The started flag stays set, so the start state read the first time is reused and OnStart
    // does not fire again. A tween that has not begun has nothing to put back.
    if (r->started) {
        Guard guard{index, r->controlSerial};
        if (r->isSequence) {
            Navigate(index, 0.0, guard);
        } else if (r->driver) {
            r->driver->Apply(Animated(*r), 0.0f);
        }
    }
}

void TweenManager::KillAll(bool complete) {
    // The count is fixed up front, so tweens created by kill callbacks survive the call.
    const size_t count = m_active.size();
    for (size_t n = 0; n < count; ++n) {
        uint32_t index = m_active[n];
        const TweenRecord& r = Rec(index);
        if (r.state == TweenRecord::State::Active && r.parent == NoIndex) {
            KillRecord(index, complete);
        }
    }
}

int TweenManager::Kill(const Object& target, bool complete) {
    const Handle handle = target.GetHandle();
    int killed = 0;
    const size_t count = m_active.size();
    for (size_t n = 0; n < count; ++n) {
        uint32_t index = m_active[n];
        const TweenRecord& r = Rec(index);
        // Sequences are matched through their children but counted once, as top-level records.
        if (r.state == TweenRecord::State::Active && r.parent == NoIndex && Animates(r, handle)) {
            ++killed;
            KillRecord(index, complete);
        }
    }
    return killed;
}

size_t TweenManager::ActiveCount() const {
    size_t count = 0;
    for (uint32_t index : m_active) {
        const TweenRecord& r = Rec(index);
        // The list can still hold dead and adopted records until the next Flush, so its size would
        // be too high.
        count += r.state == TweenRecord::State::Active && r.parent == NoIndex;
    }
    return count;
}

}  // namespace engine
