#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/Color.h"
#include "engine/Object.h"
#include "engine/Vec2.h"
#include "engine/Vec3.h"
#include "engine/tween/FunctionDriver.h"
#include "engine/tween/PropertyDriver.h"
#include "engine/tween/RotateMode.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"

namespace engine {

class MeshRenderer;
class Transform;
class TweenDriver;

// Any object with a public `Color color` (UI images, texts, ...).
template <class T>
concept HasTweenableColor =
    std::derived_from<T, Object> && std::same_as<decltype(T::color), engine::Color>;
// Any object with a public `float fillAmount`.
template <class T>
concept HasTweenableFill =
    std::derived_from<T, Object> && std::same_as<decltype(T::fillAmount), float>;
template <class V>
concept TweenableValue = std::same_as<V, float> || std::same_as<V, int> || std::same_as<V, Vec2> ||
    std::same_as<V, Vec3> || std::same_as<V, engine::Color>;

// Starts tweens in the current world: one call per common animation. Each returns a handle
// for chaining options; the tween first moves in the next frame.
class Tweens {
public:
    // World position, local position, local scale.
    static Tween Move(Transform& target, const Vec3& end, float duration);
    static Tween MoveLocal(Transform& target, const Vec3& end, float duration);
    static Tween Scale(Transform& target, const Vec3& end, float duration);
    static Tween Scale(Transform& target, float end, float duration);
    // World or local rotation to Euler angles (degrees).
    static Tween Rotate(Transform& target, const Vec3& euler, float duration,
                        RotateMode mode = RotateMode::Fast);
    static Tween RotateLocal(Transform& target, const Vec3& euler, float duration,
                             RotateMode mode = RotateMode::Fast);

    // A kick toward `punch` (an offset; degrees for rotation) that swings back to rest.
    static Tween PunchPosition(Transform& target, const Vec3& punch, float duration,
                               int vibrato = 10, float elasticity = 1.0f);
    static Tween PunchScale(Transform& target, const Vec3& punch, float duration, int vibrato = 10,
                            float elasticity = 1.0f);
    static Tween PunchRotation(Transform& target, const Vec3& punch, float duration,
                               int vibrato = 10, float elasticity = 1.0f);

    // Random shakes of up to `strength` (per axis with a Vec3; degrees for rotation),
    // `vibrato` per second, ending at the start value.
    static Tween ShakePosition(Transform& target, float duration, float strength = 1.0f,
                               int vibrato = 10, float randomness = 90.0f, bool snapping = false,
                               bool fadeOut = true);
    static Tween ShakePosition(Transform& target, float duration, const Vec3& strength,
                               int vibrato = 10, float randomness = 90.0f, bool snapping = false,
                               bool fadeOut = true);
    static Tween ShakeScale(Transform& target, float duration, float strength = 1.0f,
                            int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);
    static Tween ShakeScale(Transform& target, float duration, const Vec3& strength,
                            int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);
    static Tween ShakeRotation(Transform& target, float duration, float strength = 90.0f,
                               int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);
    static Tween ShakeRotation(Transform& target, float duration, const Vec3& strength,
                               int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);

    // Hops to a world position: `numJumps` arcs that rise `jumpPower` above the straight way.
    static Tween Jump(Transform& target, const Vec3& end, float jumpPower, int numJumps,
                      float duration, bool snapping = false);

    // The renderer's material colour, or its alpha.
    static Tween Color(MeshRenderer& target, const engine::Color& end, float duration);
    static Tween Fade(MeshRenderer& target, float alpha, float duration);

    // `color`, its alpha, or `fillAmount` of any object that has them.
    template <HasTweenableColor T>
    static Tween Color(T& target, const engine::Color& end, float duration) {
        return Create(std::make_unique<PropertyDriver<engine::Color>>(
                          end, [](Object& o) { return static_cast<T&>(o).color; },
                          [](Object& o, const engine::Color& c) { static_cast<T&>(o).color = c; }),
                      &target, duration);
    }
    template <HasTweenableColor T>
    static Tween Fade(T& target, float alpha, float duration) {
        return Create(std::make_unique<PropertyDriver<float>>(
                          alpha, [](Object& o) { return static_cast<T&>(o).color.a; },
                          [](Object& o, const float& a) { static_cast<T&>(o).color.a = a; }),
                      &target, duration);
    }
    template <HasTweenableFill T>
    static Tween Fill(T& target, float amount, float duration) {
        return Create(std::make_unique<PropertyDriver<float>>(
                          amount, [](Object& o) { return static_cast<T&>(o).fillAmount; },
                          [](Object& o, const float& f) { static_cast<T&>(o).fillAmount = f; }),
                      &target, duration);
    }

    // Any float, int, Vec2, Vec3 or Color through a getter and a setter; the getter's type
    // decides which. Give it a target with SetTarget when the setter reaches into an object
    // that may be destroyed.
    template <class Getter, class Setter, class V = std::decay_t<std::invoke_result_t<Getter&>>>
    static Tween To(Getter getter, Setter setter, std::type_identity_t<V> end, float duration) {
        static_assert(TweenableValue<V>, "To animates float, int, Vec2, Vec3 or Color");
        return Create(
            std::make_unique<FunctionDriver<V>>(std::function<V()>(std::move(getter)),
                                                std::function<void(V)>(std::move(setter)), end),
            nullptr, duration);
    }

    static Sequence NewSequence();

    // Kills every tween and sequence animating `target`; returns how many.
    static int Kill(const Object& target, bool complete = false);
    static void KillAll(bool complete = false);
    // Tweens and sequences running or waiting (those inside sequences not counted).
    static size_t ActiveCount();

private:
    static Tween Create(std::unique_ptr<TweenDriver> driver, const Object* animated,
                        float duration);
};

}  // namespace engine
