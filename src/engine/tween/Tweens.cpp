/*
 * Turns each animation call into a driver, a target and a duration, and hands them to the private
 * Create, which passes them to the tweens of the current world. The header's templates go through
 * the same Create, so the check for a running world sits in one place for tweens; NewSequence has
 * no driver and makes its own check. The accessors at the top are getter and setter pairs that
 * tell a PropertyDriver which value to animate. No state is kept here. Without a world, the calls
 * that start something log an error and return an empty handle, while killing and counting quietly
 * find nothing.
 */
#include "engine/tween/Tweens.h"

#include "engine/Log.h"
#include "engine/MeshRenderer.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/tween/JumpDriver.h"
#include "engine/tween/PunchDriver.h"
#include "engine/tween/RotationDriver.h"
#include "engine/tween/ShakeDriver.h"
#include "engine/tween/TweenManager.h"

namespace engine {

namespace {
// The cast is unchecked, so the accessors built on it may only be paired with a target that really
// is a Transform. Move, MoveLocal and Scale ensure that by taking a Transform& and passing the
// same object as the animated one.
Transform& AsTransform(Object& o) {
    return static_cast<Transform&>(o);
}

Vec3 GetPosition(Object& o) {
    return AsTransform(o).Position();
}
void SetPosition(Object& o, const Vec3& v) {
    AsTransform(o).SetPosition(v);
}
Vec3 GetLocalPosition(Object& o) {
    return AsTransform(o).LocalPosition();
}
void SetLocalPosition(Object& o, const Vec3& v) {
    AsTransform(o).SetLocalPosition(v);
}
Vec3 GetLocalScale(Object& o) {
    return AsTransform(o).LocalScale();
}
void SetLocalScale(Object& o, const Vec3& v) {
    AsTransform(o).SetLocalScale(v);
}

// Unchecked like AsTransform: the material accessors belong only in tweens whose target is a
// MeshRenderer.
MeshRenderer& AsRenderer(Object& o) {
    return static_cast<MeshRenderer&>(o);
}
engine::Color GetMaterialColor(Object& o) {
    return AsRenderer(o).material.color;
}
// Writes all four channels. A Color tween therefore also drives the alpha, and running it together
// with a Fade on the same renderer makes the two overwrite each other's alpha.
void SetMaterialColor(Object& o, const engine::Color& c) {
    AsRenderer(o).material.color = c;
}
float GetMaterialAlpha(Object& o) {
    return AsRenderer(o).material.color.a;
}
// Leaves red, green and blue as they are, so a colour set by other code during a Fade survives.
void SetMaterialAlpha(Object& o, const float& a) {
    AsRenderer(o).material.color.a = a;
}

// Packs the arguments for the three shakes. The two trailing bools are easy to swap without a
// compile error: snapping comes first, then fadeOut.
ShakeDriver::Settings ShakeSettings(float duration, const Vec3& strength, int vibrato,
                                    float randomness, bool snapping, bool fadeOut) {
    ShakeDriver::Settings s;
    s.duration = duration;
    s.strength = strength;
    s.vibrato = vibrato;
    s.randomness = randomness;
    s.snapping = snapping;
    s.fadeOut = fadeOut;
    return s;
}
}  // namespace

// Takes ownership of the driver. With a world it moves on to the manager; without one it is
// destroyed on return and the caller gets a default Tween. `animated` may be null, as it is for
// the header's To, whose getter and setter need no object.
Tween Tweens::Create(std::unique_ptr<TweenDriver> driver, const Object* animated, float duration) {
    World* world = World::TryCurrent();
    if (!world) {
        Log::Error("Tween not started: no world is running");
        return {};
    }
    return world->Tweens().Create(std::move(driver), animated, duration);
}

Tween Tweens::Move(Transform& target, const Vec3& end, float duration) {
    return Create(std::make_unique<PropertyDriver<Vec3>>(end, GetPosition, SetPosition), &target,
                  duration);
}

// Differs from Move only in its accessor pair; the getter and setter must address the same space,
// or the start would be read in one and written in the other.
Tween Tweens::MoveLocal(Transform& target, const Vec3& end, float duration) {
    return Create(std::make_unique<PropertyDriver<Vec3>>(end, GetLocalPosition, SetLocalPosition),
                  &target, duration);
}

Tween Tweens::Scale(Transform& target, const Vec3& end, float duration) {
    return Create(std::make_unique<PropertyDriver<Vec3>>(end, GetLocalScale, SetLocalScale),
                  &target, duration);
}

// Gives all three axes the same end value rather than multiplying the current scale: with plain
// options, a scale of (1, 2, 1) tweened to 1.5 ends at (1.5, 1.5, 1.5) and loses its proportions.
Tween Tweens::Scale(Transform& target, float end, float duration) {
    return Scale(target, Vec3(end, end, end), duration);
}

Tween Tweens::Rotate(Transform& target, const Vec3& euler, float duration, RotateMode mode) {
    // The last argument selects the space: false for world rotation here, true for local in
    // RotateLocal.
    return Create(std::make_unique<RotationDriver>(euler, mode, false), &target, duration);
}

Tween Tweens::RotateLocal(Transform& target, const Vec3& euler, float duration, RotateMode mode) {
    return Create(std::make_unique<RotationDriver>(euler, mode, true), &target, duration);
}

Tween Tweens::PunchPosition(Transform& target, const Vec3& punch, float duration, int vibrato,
                            float elasticity) {
    // The three punches differ only in the channel they name. The duration goes to Create alone;
    // unlike ShakeDriver, PunchDriver is not told it.
    return Create(
        std::make_unique<PunchDriver>(TransformChannel::Position, punch, vibrato, elasticity),
        &target, duration);
}

Tween Tweens::PunchScale(Transform& target, const Vec3& punch, float duration, int vibrato,
                         float elasticity) {
    return Create(
        std::make_unique<PunchDriver>(TransformChannel::Scale, punch, vibrato, elasticity), &target,
        duration);
}

Tween Tweens::PunchRotation(Transform& target, const Vec3& punch, float duration, int vibrato,
                            float elasticity) {
    return Create(
        std::make_unique<PunchDriver>(TransformChannel::Rotation, punch, vibrato, elasticity),
        &target, duration);
}

Tween Tweens::ShakePosition(Transform& target, float duration, float strength, int vibrato,
                            float randomness, bool snapping, bool fadeOut) {
    // A single strength applies to each axis: 2 becomes (2, 2, 2). The Vec3 argument selects the
    // other overload, so this does not call itself.
    return ShakePosition(target, duration, Vec3(strength, strength, strength), vibrato, randomness,
                         snapping, fadeOut);
}

Tween Tweens::ShakePosition(Transform& target, float duration, const Vec3& strength, int vibrato,
                            float randomness, bool snapping, bool fadeOut) {
    // The duration is passed twice, inside the settings for the driver and to Create for the
    // tween; the two must stay equal.
    return Create(std::make_unique<ShakeDriver>(
                      TransformChannel::Position,
                      ShakeSettings(duration, strength, vibrato, randomness, snapping, fadeOut)),
                  &target, duration);
}

Tween Tweens::ShakeScale(Transform& target, float duration, float strength, int vibrato,
                         float randomness, bool fadeOut) {
    return ShakeScale(target, duration, Vec3(strength, strength, strength), vibrato, randomness,
                      fadeOut);
}

Tween Tweens::ShakeScale(Transform& target, float duration, const Vec3& strength, int vibrato,
                         float randomness, bool fadeOut) {
    // Scale shakes offer no snapping parameter, so the setting is fixed to false here, and
    // likewise in ShakeRotation.
    return Create(std::make_unique<ShakeDriver>(
                      TransformChannel::Scale,
                      ShakeSettings(duration, strength, vibrato, randomness, false, fadeOut)),
                  &target, duration);
}

Tween Tweens::ShakeRotation(Transform& target, float duration, float strength, int vibrato,
                            float randomness, bool fadeOut) {
    return ShakeRotation(target, duration, Vec3(strength, strength, strength), vibrato, randomness,
                         fadeOut);
}

Tween Tweens::ShakeRotation(Transform& target, float duration, const Vec3& strength, int vibrato,
                            float randomness, bool fadeOut) {
    return Create(std::make_unique<ShakeDriver>(
                      TransformChannel::Rotation,
                      ShakeSettings(duration, strength, vibrato, randomness, false, fadeOut)),
                  &target, duration);
}

Tween Tweens::Jump(Transform& target, const Vec3& end, float jumpPower, int numJumps,
                   float duration, bool snapping) {
    return Create(std::make_unique<JumpDriver>(end, jumpPower, numJumps, snapping), &target,
                  duration);
}

// Inside the class, Color names this function, so the type has to be written engine::Color. The
// renderer needs its own overload because its colour sits in material.color, while the header's
// template writes a `color` member of the target itself.
Tween Tweens::Color(MeshRenderer& target, const engine::Color& end, float duration) {
    return Create(
        std::make_unique<PropertyDriver<engine::Color>>(end, GetMaterialColor, SetMaterialColor),
        &target, duration);
}

// Animates one float instead of a whole colour. Reaching alpha 0 changes nothing but the material;
// the renderer is not disabled here.
Tween Tweens::Fade(MeshRenderer& target, float alpha, float duration) {
    return Create(
        std::make_unique<PropertyDriver<float>>(alpha, GetMaterialAlpha, SetMaterialAlpha), &target,
        duration);
}

Sequence Tweens::NewSequence() {
    World* world = World::TryCurrent();
    if (!world) {
        Log::Error("Sequence not started: no world is running");
        return {};
    }
    return world->Tweens().CreateSequence();
}

// With no world there can be no tween to kill, so the answer is 0 and nothing is logged, unlike in
// Create.
int Tweens::Kill(const Object& target, bool complete) {
    World* world = World::TryCurrent();
    return world ? world->Tweens().Kill(target, complete) : 0;
}

void Tweens::KillAll(bool complete) {
    if (World* world = World::TryCurrent()) {
        world->Tweens().KillAll(complete);
    }
}

size_t Tweens::ActiveCount() {
    World* world = World::TryCurrent();
    return world ? world->Tweens().ActiveCount() : 0;
}

}  // namespace engine
