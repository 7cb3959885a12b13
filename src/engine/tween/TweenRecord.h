#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/Handle.h"
#include "engine/tween/Ease.h"
#include "engine/tween/LoopType.h"
#include "engine/tween/TweenDriver.h"
#include "engine/tween/TweenValue.h"

namespace engine {

// The pooled state of one tween or sequence, owned by the TweenManager; handles reach it by
// index and generation.
struct TweenRecord {
    static constexpr uint32_t NoIndex = UINT32_MAX;

    enum class State : uint8_t { Free, Active, Dead };
    enum class EaseKind : uint8_t { Preset, Curve, Function };

    // A sequence's timeline entry: a child tween, or a callback when child is NoIndex.
    struct Entry {
        double start = 0;
        uint32_t child = NoIndex;
        uint32_t childGeneration = 0;
        std::function<void()> callback;
        // A callback: whether the play head is past it in this loop.
        bool fired = false;
    };

    State state = State::Free;
    uint32_t generation = 1;
    // Bumped by every Kill, Complete and Restart, so that an update in progress notices that
    // a callback took the tween elsewhere.
    uint32_t controlSerial = 0;
    int64_t bornFrame = 0;
    uint32_t parent = NoIndex;

    bool isSequence = false;
    bool started = false;
    bool paused = false;
    // A child that reached its end in the current loop of its sequence.
    bool finished = false;
    bool unscaled = false;
    bool from = false;
    bool relative = false;

    double duration = 0;
    double delay = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    double delayLeft = 0;
    double elapsed = 0;
    int completedLoops = 0;

    // What the driver animates, and what SetTarget tied the tween to; either dying kills it.
    Handle animated;
    Handle target;

    EaseKind easeKind = EaseKind::Preset;
    Ease ease = Ease::OutQuad;
    AnimationCurve curve;
    std::function<float(float)> easeFunction;

    std::optional<TweenValue> fromValue;
    std::unique_ptr<TweenDriver> driver;

    std::function<void()> onStart;
    std::function<void()> onUpdate;
    std::function<void()> onStepComplete;
    std::function<void()> onComplete;
    std::function<void()> onKill;

    // Sequences: entries sorted by start time, the play head, and where Join starts.
    std::vector<Entry> entries;
    double local = 0;
    double lastStart = 0;

    float Evaluate(float t) const {
        switch (easeKind) {
            case EaseKind::Curve:
                return curve.Evaluate(t);
            case EaseKind::Function:
                return easeFunction ? easeFunction(t) : t;
            case EaseKind::Preset:
                break;
        }
        return EvaluateEase(ease, t);
    }
};

}  // namespace engine
