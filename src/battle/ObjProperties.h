#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "battle/Blow.h"
#include "battle/PlayerType.h"
#include "battle/PlayerWeapon.h"
#include "engine/Component.h"
#include "engine/Quat.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/RoutineHandle.h"
#include "engine/Vec3.h"
#include "engine/tween/Tween.h"

namespace engine {
class Image;
class MeshRenderer;
class Rigidbody;
class SceneObject;
class Transform;
struct Contact;
}  // namespace engine

namespace battle {

class GridBox;
class Player;
struct Toys;

// The record of one fighting unit: side, family, level, health and damage, its body and
// health bar, and its battle behaviour (steering, contact attacks, damage, death, victory
// march).
class ObjProperties : public engine::Cloneable<ObjProperties> {
public:
    // Steering stops this close to the target, origin to origin.
    static constexpr float StopDistance = 0.75f;
    static constexpr float AttackInterval = 1.0f;
    static constexpr int32_t PrizePerLevel = 15000;

    PlayerType _PlayerType = PlayerType::Player;
    PlayerWeapon _PlayerWeapon = PlayerWeapon::Melee;
    engine::Ref<GridBox> ParentGridBox;
    int32_t ObjLevel = 0;
    engine::Vec3 Scale = engine::Vec3::One();
    engine::Ref<engine::Transform> unlockCamTransform;
    int32_t health = 0;
    int32_t damage = 0;
    int32_t totalHealth = 0;
    engine::Ref<ObjProperties> Opponent;
    // Its grandparent is the whole health-bar display.
    engine::Ref<engine::Image> HealthBar;
    std::string enemyHealthBar;
    engine::Ref<engine::Rigidbody> Rb;
    engine::Ref<Player> player;
    int32_t UniquePlayerID = 0;
    bool IsBoss = false;
    engine::Ref<engine::Transform> finalDestination;
    std::string aiTexture;
    std::string playerTexture;
    engine::Ref<engine::MeshRenderer> bodyRenderer;
    bool IsFighting = false;
    bool die = false;
    float SpeedMultiplayer = 0;
    engine::Vec3 desireVelocity;
    engine::Vec3 DesireDirenction;
    engine::Quat targetRotation;
    bool _AllowMovement = false;
    bool _Victory = false;
    bool IsHit = false;
    bool IsFlip = false;
    engine::Ref<ObjProperties> HitPlayer;
    engine::RoutineHandle routine;
    engine::Vec3 relativeVelocity;
    float AttackTimer = 0;
    float SoundTimer = 0;
    int32_t hitPrize = 0;
    engine::Vec3 check;
    engine::Tween damageColor;

    // Placement in a cell: health and damage from the entry, look by side, idle, kinematic.
    void SetValues(const Toys& _toy);
    // Melee units may walk; projectile units stay locked in place.
    void AllowMovement();
    void StopMovement();
    // With OverrideDefault: walking pose and walking permitted for either family.
    void AllowMovement(bool OverrideDefault);

    void StartFighting();
    void Attack(ObjProperties* HitPlayer, const engine::Contact* HitCollider);
    // Takes `blow` at HitPoint (world position): its striker's damage, and coins when it is a
    // blow of the player's army on an enemy unit.
    void ApplyDamage(engine::Vec3 HitPoint, const Blow& blow);
    // The blow this unit deals.
    Blow MakeBlow();
    void HitConfirmed();
    void SetFinalDestination(engine::Transform& newDestination);
    engine::Routine MoveTowardsPortal(float delay);
    engine::Routine Delay(std::function<void()> action, float Time);
    engine::Routine DelayedHit(engine::Ref<ObjProperties> victim, engine::Vec3 hitPoint,
                               float Time);
    engine::Routine DelayedThrow(float Time);
    void OnDie();
    void ShowDamageVisual();
    bool ReadyForNextAttack() const;
    bool ReadyForNextSound() const;
    void ExtendAtackTime(float t);
    void ExtendSoundTime(float t);

    // The whole health-bar display (HealthBar's grandparent); null when there is none.
    engine::SceneObject* HealthBarRoot() const;

    void OnUpdate() override;
    void OnContactEnter(const engine::Contact& contact) override;
    void OnContactStay(const engine::Contact& contact) override;
    void OnContactExit(const engine::Contact& contact) override;
    static constexpr auto Fields() {
        return std::tuple{
            engine::MakeField("_PlayerType", &ObjProperties::_PlayerType),
            engine::MakeField("_PlayerWeapon", &ObjProperties::_PlayerWeapon),
            engine::MakeField("ParentGridBox", &ObjProperties::ParentGridBox),
            engine::MakeField("ObjLevel", &ObjProperties::ObjLevel),
            engine::MakeField("Scale", &ObjProperties::Scale),
            engine::MakeField("unlockCamTransform", &ObjProperties::unlockCamTransform),
            engine::MakeField("health", &ObjProperties::health),
            engine::MakeField("damage", &ObjProperties::damage),
            engine::MakeField("totalHealth", &ObjProperties::totalHealth),
            engine::MakeField("Opponent", &ObjProperties::Opponent),
            engine::MakeField("HealthBar", &ObjProperties::HealthBar),
            engine::MakeField("enemyHealthBar", &ObjProperties::enemyHealthBar),
            engine::MakeField("Rb", &ObjProperties::Rb),
            engine::MakeField("player", &ObjProperties::player),
            engine::MakeField("UniquePlayerID", &ObjProperties::UniquePlayerID),
            engine::MakeField("IsBoss", &ObjProperties::IsBoss),
            engine::MakeField("finalDestination", &ObjProperties::finalDestination),
            engine::MakeField("aiTexture", &ObjProperties::aiTexture),
            engine::MakeField("playerTexture", &ObjProperties::playerTexture),
            engine::MakeField("bodyRenderer", &ObjProperties::bodyRenderer),
            engine::MakeField("IsFighting", &ObjProperties::IsFighting),
            engine::MakeField("die", &ObjProperties::die),
            engine::MakeField("SpeedMultiplayer", &ObjProperties::SpeedMultiplayer),
            engine::MakeField("desireVelocity", &ObjProperties::desireVelocity),
            engine::MakeField("DesireDirenction", &ObjProperties::DesireDirenction),
            engine::MakeField("_AllowMovement", &ObjProperties::_AllowMovement),
            engine::MakeField("_Victory", &ObjProperties::_Victory),
            engine::MakeField("IsHit", &ObjProperties::IsHit),
            engine::MakeField("IsFlip", &ObjProperties::IsFlip),
            engine::MakeField("HitPlayer", &ObjProperties::HitPlayer),
            engine::MakeField("relativeVelocity", &ObjProperties::relativeVelocity),
            engine::MakeField("AttackTimer", &ObjProperties::AttackTimer),
            engine::MakeField("SoundTimer", &ObjProperties::SoundTimer),
            engine::MakeField("hitPrize", &ObjProperties::hitPrize),
            engine::MakeField("check", &ObjProperties::check)};
    }

private:
    void HandleContact(const engine::Contact& contact);
    // Walks toward DesireDirenction at SpeedMultiplayer, on the ground plane.
    void Walk();
    void TurnTowardTarget();
    // Sets the unit at `position` (its world position), on the ground and inside the arena.
    void ClampToGround(engine::Vec3 position);
    void TurnAndClamp();
    bool IsMelee() const { return _PlayerWeapon == PlayerWeapon::Melee; }
    void KnockAway();
};

}  // namespace battle
