/*
 * Implements the tween handle, which holds no tween state but finds its TweenRecord anew on every
 * call. Manager checks that the handle belongs to the current world, Record looks it up there, and
 * Configurable also refuses tweens that a sequence controls. Setters write straight into the
 * record, while Restart, Complete and Kill go to the manager. When the lookup fails, setters
 * change nothing and queries return false or zero.
 */
#include "engine/tween/Tween.h"

#include <string>
#include <utility>

#include "engine/AnimationCurve.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/TweenRecord.h"

namespace engine {

// Owner 0 marks a default-constructed handle. The serial comparison rejects handles made by
// another world's manager, whose index and generation could otherwise match an unrelated record
// here.
TweenManager* Tween::Manager() const {
    if (m_owner == 0) {
        return nullptr;
    }
    World* w = World::TryCurrent();
    if (!w) {
        return nullptr;
    }
    TweenManager& m = w->Tweens();
    return m.Serial() == m_owner ? &m : nullptr;
}

TweenRecord* Tween::Record() const {
    TweenManager* m = Manager();
    return m ? m->Find(*this) : nullptr;
}

// For settings that make no sense on a nested tween, whose parent decides when it plays. A dead
// handle gives null without a warning; only a nested one logs.
TweenRecord* Tween::Configurable(const char* what) const {
    TweenRecord* r = Record();
    if (r && r->parent != TweenRecord::NoIndex) {
        Log::Warning(std::string(what) +
                     " ignored: the tween belongs to a sequence, which controls its timing");
        return nullptr;
    }
    return r;
}

bool Tween::IsActive() const {
    return Record() != nullptr;
}

bool Tween::IsPlaying() const {
    TweenRecord* r = Record();
    // Pausing is read from the outermost sequence, since a nested tween cannot be paused by
    // itself. Manager() cannot be null here, because Record() has just found a record through it.
    return r && !Manager()->RootOf(*r).paused;
}

float Tween::Elapsed() const {
    TweenRecord* r = Record();
    return r ? static_cast<float>(r->elapsed) : 0.0f;
}

float Tween::Duration() const {
    TweenRecord* r = Record();
    return r ? static_cast<float>(r->duration) : 0.0f;
}

int Tween::CompletedLoops() const {
    TweenRecord* r = Record();
    return r ? r->completedLoops : 0;
}

// easeKind selects which of the three stored eases applies, so each overload must set it together
// with its own field.
Tween& Tween::SetEase(Ease ease) {
    if (TweenRecord* r = Record()) {
        r->easeKind = TweenRecord::EaseKind::Preset;
        r->ease = ease;
    }
    return *this;
}

Tween& Tween::SetEase(const AnimationCurve& curve) {
    if (TweenRecord* r = Record()) {
        r->easeKind = TweenRecord::EaseKind::Curve;
        r->curve = curve;
    }
    return *this;
}

Tween& Tween::SetEase(std::function<float(float)> ease) {
    if (TweenRecord* r = Record()) {
        // An empty function could not be called later, so it selects the linear preset instead.
        if (ease) {
            r->easeKind = TweenRecord::EaseKind::Function;
            r->easeFunction = std::move(ease);
        } else {
            r->easeKind = TweenRecord::EaseKind::Preset;
            r->ease = Ease::Linear;
        }
    }
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (TweenRecord* r = Configurable("SetDelay")) {
        // Written so that a negative delay, and also NaN, becomes 0.
        r->delay = seconds > 0 ? seconds : 0;
        // Once the tween has started its wait is over, so only the stored delay changes and not
        // the countdown.
        if (!r->started) {
            r->delayLeft = r->delay;
        }
    }
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (TweenRecord* r = Configurable("SetLoops")) {
        // Any negative count becomes -1 for endless, and 0 becomes a single loop, so loops is
        // never 0.
        r->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
        r->loopType = type;
    }
    return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
    if (TweenRecord* r = Record()) {
        r->unscaled = unscaledTime;
    }
    return *this;
}

Tween& Tween::SetTarget(const Object& target) {
    if (TweenRecord* r = Record()) {
        // Stores a handle and not a pointer, so the record does not hold the object's address.
        r->target = target.GetHandle();
    }
    return *this;
}

// Only sets a flag; the driver receives it in Begin, which is why it is refused once the tween has
// started.
Tween& Tween::From() {
    TweenRecord* r = Record();
    if (!r) {
        return *this;
    }
    if (r->isSequence || !r->driver) {
        Log::Warning("From ignored: a sequence has no value of its own");
    } else if (r->started) {
        Log::Warning("From ignored: the tween has already started");
    } else {
        r->from = true;
    }
    return *this;
}

namespace {
// Shared by the From overloads that take a value. The order of the checks matters: the driver must
// be known to exist before Accepts is called on it. A refused value leaves the record as it was.
void SetFromValue(TweenRecord* r, const TweenValue& value) {
    if (!r) {
        return;
    }
    if (r->isSequence || !r->driver) {
        Log::Warning("From ignored: a sequence has no value of its own");
    } else if (r->started) {
        // Begin has already used the start options by now, so a new value would come too late.
        Log::Warning("From ignored: the tween has already started");
    } else if (!r->driver->Accepts(value)) {
        Log::Warning("From ignored: the value is not of the kind this tween animates");
    } else {
        r->fromValue = value;
    }
}
}  // namespace

Tween& Tween::From(float value) {
    SetFromValue(Record(), value);
    return *this;
}

Tween& Tween::From(int value) {
    SetFromValue(Record(), value);
    return *this;
}

Tween& Tween::From(const Vec2& value) {
    SetFromValue(Record(), value);
    return *this;
}

Tween& Tween::From(const Vec3& value) {
    SetFromValue(Record(), value);
    return *this;
}

Tween& Tween::From(const Color& value) {
    SetFromValue(Record(), value);
    return *this;
}

// Must come before the start for the same reason as From, but may be called before or after it,
// since each sets its own field.
Tween& Tween::SetRelative(bool relative) {
    if (TweenRecord* r = Record()) {
        if (r->started) {
            Log::Warning("SetRelative ignored: the tween has already started");
        } else {
            r->relative = relative;
        }
    }
    return *this;
}

// Each event has one slot: a second call replaces the earlier callback, and an empty function
// clears it. The other callback setters work the same way.
Tween& Tween::OnStart(std::function<void()> callback) {
    if (TweenRecord* r = Record()) {
        r->onStart = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (TweenRecord* r = Record()) {
        r->onUpdate = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnStepComplete(std::function<void()> callback) {
    if (TweenRecord* r = Record()) {
        r->onStepComplete = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (TweenRecord* r = Record()) {
        r->onComplete = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnKill(std::function<void()> callback) {
    if (TweenRecord* r = Record()) {
        r->onKill = std::move(callback);
    }
    return *this;
}

// Goes through Configurable because IsPlaying looks only at the root, so a flag on a nested tween
// would not show there.
Tween& Tween::Pause() {
    if (TweenRecord* r = Configurable("Pause")) {
        r->paused = true;
    }
    return *this;
}

Tween& Tween::Play() {
    if (TweenRecord* r = Configurable("Play")) {
        r->paused = false;
    }
    return *this;
}

// Passes the handle on without the Configurable check, so any rule for nested tweens is up to the
// manager; Complete and Kill do the same.
Tween& Tween::Restart() {
    if (TweenManager* m = Manager()) {
        m->Restart(*this);
    }
    return *this;
}

void Tween::Complete() {
    if (TweenManager* m = Manager()) {
        m->Complete(*this);
    }
}

void Tween::Kill(bool complete) {
    if (TweenManager* m = Manager()) {
        m->Kill(*this, complete);
    }
}

}  // namespace engine
