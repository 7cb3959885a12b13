/*
 * Runs one unit from placement through battle to its death or its march off the field. SetValues
 * resets it and StartFighting releases it; then OnUpdate walks and turns it toward Opponent, while
 * physics contacts independently start attacks. An attack halts the unit and starts a delayed
 * routine that ends in the victim's ApplyDamage or in a throw. A lethal blow leads into OnDie,
 * which tells the PlayerController. The die flag shuts off updates, contacts and further damage,
 * and _AllowMovement gates walking only, not turning.
 */
#include "battle/ObjProperties.h"

#include <algorithm>

#include "battle/ArmyBuilder.h"
#include "battle/BattleReferee.h"
#include "battle/GridBox.h"
#include "battle/Player.h"
#include "battle/PlayerController.h"
#include "battle/Toys.h"
#include "core/GameData.h"
#include "engine/Delay.h"
#include "engine/MeshRenderer.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/RigidbodyConstraints.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "platform/Vibration.h"
#include "services/ParticleManager.h"
#include "services/SoundManager.h"

namespace battle {

namespace {

constexpr float TurnRate = 5.0f;
constexpr float MarchDelay = 1.5f;
// A vector shorter than this counts as having no direction, which avoids a division by zero.
constexpr float MinLength = 0.00001f;

// Normalised linear interpolation along the shorter arc.
engine::Quat Nlerp(const engine::Quat& a, const engine::Quat& bIn, float t) {
    engine::Quat b = bIn;
    // A quaternion and its negation are the same rotation. A negative dot product means b is the
    // farther of the two, and blending toward it would turn the unit the long way round.
    if (engine::Quat::Dot(a, b) < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    return engine::Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                        a.w + (b.w - a.w) * t}
        .Normalized();
}

double Now() {
    return engine::Time::GameTime();
}

}  // namespace

// The bar's root is two levels above its fill image. Null when the image or either parent is
// missing, so callers test the result.
engine::SceneObject* ObjProperties::HealthBarRoot() const {
    engine::Image* bar = HealthBar.Get();
    if (!bar) {
        return nullptr;
    }
    engine::SceneObject* parent = bar->GetSceneObject().Parent();
    return parent ? parent->Parent() : nullptr;
}

// ---- Placement and movement permission ----

void ObjProperties::SetValues(const Toys& _toy) {
    health = _toy.health;
    damage = _toy.Damage;
    // ApplyDamage shows health divided by totalHealth, so both start from the same number.
    totalHealth = _toy.health;
    IsFighting = false;
    die = false;
    IsHit = false;
    IsFlip = false;
    if (engine::SceneObject* root = HealthBarRoot()) {
        root->SetActive(false);
    }
    const bool enemy = _PlayerType == PlayerType::AI;
    if (enemy) {
        if (engine::Image* bar = HealthBar.Get()) {
            bar->sprite = enemyHealthBar;
        }
    }
    const std::string& texture = enemy ? aiTexture : playerTexture;
    if (engine::MeshRenderer* body = bodyRenderer.Get(); body && !texture.empty()) {
        body->material.mainTexture = texture;
    }
    if (Player* p = player.Get()) {
        p->Idle();
    }
    // Kinematic, so that the physics does not push a placed unit out of its cell; StartFighting
    // lifts this.
    if (engine::Rigidbody* body = Rb.Get()) {
        body->SetKinematic(true);
    }
    AllowMovement();
}

// Restores the family's default: a melee unit may walk with its height frozen, while a projectile
// unit stays frozen even after this call.
void ObjProperties::AllowMovement() {
    if (IsMelee()) {
        if (engine::Rigidbody* body = Rb.Get()) {
            body->SetConstraints(engine::FreezePositionY);
        }
        _AllowMovement = true;
    } else {
        if (engine::Rigidbody* body = Rb.Get()) {
            body->SetConstraints(engine::FreezeAll);
        }
        _AllowMovement = false;
    }
}

void ObjProperties::StopMovement() {
    if (engine::Rigidbody* body = Rb.Get()) {
        // A melee body is frozen in z only, so the physics can still shift it sideways; its own
        // walking is stopped by _AllowMovement.
        body->SetConstraints(IsMelee() ? engine::FreezePositionZ : engine::FreezeAll);
    }
    _AllowMovement = false;
}

// Lets a unit of either family walk, which the overload without an argument refuses to projectile
// units. Passing false changes nothing.
void ObjProperties::AllowMovement(bool OverrideDefault) {
    if (!OverrideDefault) {
        return;
    }
    if (Player* p = player.Get()) {
        if (engine::Animator* a = p->anim.Get()) {
            a->SetInteger("stage", 1);
        }
    }
    if (engine::Rigidbody* body = Rb.Get()) {
        body->SetConstraints(engine::FreezePositionY);
    }
    _AllowMovement = true;
}

// ---- Battle ----

void ObjProperties::StartFighting() {
    IsFighting = true;
    if (engine::SceneObject* root = HealthBarRoot()) {
        root->SetActive(true);
    }
    SpeedMultiplayer = 2;
    if (Player* p = player.Get()) {
        p->DuringFight();
    }
    if (engine::Rigidbody* body = Rb.Get()) {
        body->SetKinematic(false);
    }
}

void ObjProperties::OnUpdate() {
    if (!IsFighting || die) {
        return;
    }
    engine::Transform& self = GetTransform();
    if (Opponent) {
        ObjProperties* opponent = Opponent.Get();
        // A dead opponent or the unit's own IsFlip ends the pairing. Opponent is cleared first, so
        // it stays null when there is no controller to assign another, and the unit does not move
        // again before the next frame.
        if (opponent->die || IsFlip) {
            Opponent = nullptr;
            if (PlayerController* controller = PlayerController::instance.Get()) {
                controller->AssignRandomOpponent(*this);
            }
            return;
        }
        DesireDirenction = opponent->GetTransform().Position() - self.Position();
        // Projectile units never walk toward their opponent; they only turn to face it.
        if (IsMelee() && DesireDirenction.Magnitude() > StopDistance && _AllowMovement) {
            Walk();
        }
        TurnAndClamp();
        return;
    }
    // Without an opponent the unit stands still until its side has won and its march begins.
    engine::Transform* destination = finalDestination.Get();
    if (destination && _Victory) {
        DesireDirenction = destination->Position() - self.Position();
        if (DesireDirenction.Magnitude() > StopDistance && _AllowMovement) {
            Walk();
        }
        TurnAndClamp();
    }
}

void ObjProperties::TurnAndClamp() {
    // A turn leaves the world position as it was, but it drops the transform's kept pose, and
    // reading the position again would walk the whole parent chain once more: it is read once,
    // before the turn.
    engine::Vec3 position = GetTransform().Position();
    TurnTowardTarget();
    // The position read above already contains this frame's step from Walk, so clamping it keeps
    // the step.
    ClampToGround(position);
}

void ObjProperties::Walk() {
    float length = DesireDirenction.Magnitude();
    engine::Vec3 direction = length > MinLength ? DesireDirenction / length : engine::Vec3::Zero();
    // For an offset of (3, 0, 4) the length is 5 and the direction (0.6, 0, 0.8). At speed 2 and a
    // frame of 0.02 seconds the step is 0.04, which moves the unit 0.024 in x and 0.032 in z.
    float step = engine::Time::DeltaTime() * SpeedMultiplayer;
    engine::Transform& self = GetTransform();
    // Set directly, not as a force: the physics still separates touching bodies.
    self.SetPosition(self.Position() + engine::Vec3{direction.x * step, 0, direction.z * step});
}

void ObjProperties::TurnTowardTarget() {
    // A staggered unit keeps its heading until ApplyDamage's delayed reset clears IsHit; it can
    // still walk meanwhile.
    if (IsHit) {
        return;
    }
    // Flattened so that the unit turns about the vertical axis and does not tilt toward a target
    // at another height.
    DesireDirenction.y = 0;
    targetRotation = engine::Quat::LookRotation(DesireDirenction, engine::Vec3::Up());
    engine::Transform& self = GetTransform();
    // A frame of 0.02 seconds covers a tenth of the remaining turn. The cap keeps a frame longer
    // than 0.2 seconds from turning past the target.
    float t = std::min(engine::Time::DeltaTime() * TurnRate, 1.0f);
    self.SetRotation(Nlerp(self.Rotation(), targetRotation, t));
}

void ObjProperties::ClampToGround(engine::Vec3 p) {
    engine::Transform& self = GetTransform();
    // The ground is at world height 0, so any lift the physics gave the body is undone here.
    p.y = 0;
    // A unit shoved by a heavier one (a boss) is pushed aside with nothing to stop it but the
    // arena's edge.
    PlayerController* controller = PlayerController::instance.Get();
    if (const BattleReferee* referee = controller ? controller->referee.Get() : nullptr) {
        p = referee->KeepInArena(p);
    }
    self.SetPosition(p);
}

void ObjProperties::OnContactEnter(const engine::Contact& contact) {
    HandleContact(contact);
}

void ObjProperties::OnContactStay(const engine::Contact& contact) {
    HandleContact(contact);
}

void ObjProperties::OnContactExit(const engine::Contact&) {
    // Ends the halt that Attack put on a melee unit, whichever body it has just parted from.
    AllowMovement();
}

void ObjProperties::HandleContact(const engine::Contact& contact) {
    // Contacts keep being reported while bodies touch; the timer thins them out to one attack per
    // AttackInterval.
    if (die || !(Now() > AttackTimer)) {
        return;
    }
    // The collider may belong to a child object, so the rigidbody's object is preferred: the tag
    // and the unit's record are looked up there.
    engine::SceneObject* other =
        contact.rigidbody ? &contact.rigidbody->GetSceneObject() : contact.other;
    if (!other) {
        return;
    }
    const char* enemyTag = _PlayerType == PlayerType::Player ? "AI" : "Player";
    if (!other->CompareTag(enemyTag)) {
        return;
    }
    HitPlayer = other->GetComponent<ObjProperties>();
    Attack(HitPlayer.Get(), &contact);
}

void ObjProperties::Attack(ObjProperties* HitPlayer, const engine::Contact* HitCollider) {
    if (!HitPlayer) {
        return;
    }
    StopMovement();
    // Used when the attack comes without a contact, or with one that lists no points.
    engine::Vec3 hitPoint = HitPlayer->GetTransform().Position();
    if (HitCollider) {
        const engine::Vec3& v = HitCollider->relativeVelocity;
        float length = v.Magnitude();
        // Kept for KnockAway, where it steers this unit's own flight. The height counts in the
        // length but is then dropped: (3, 4, 0) has length 5 and gives (0.6, 0, 0).
        relativeVelocity =
            length > MinLength ? engine::Vec3{v.x, 0, v.z} / length : engine::Vec3::Zero();
        if (!HitCollider->contacts.empty()) {
            hitPoint = HitCollider->contacts.front().point;
        }
    }
    // The same interval delays the blow or throw below, so it comes at about the time the next
    // attack becomes possible.
    AttackTimer = static_cast<float>(Now()) + AttackInterval;
    if (IsMelee()) {
        if (Player* p = player.Get()) {
            p->StartAttacking();
        }
        StartRoutine(DelayedHit(engine::Ref<ObjProperties>(HitPlayer), hitPoint, AttackInterval));
    } else {
        // A projectile unit waits before its attack animation, where a melee unit swings at once
        // and waits before the damage. No damage is dealt from here.
        StartRoutine(DelayedThrow(AttackInterval));
    }
    const engine::SceneObject& target = HitPlayer->GetSceneObject();
    if ((_PlayerType == PlayerType::AI && target.CompareTag("Player")) ||
        (_PlayerType == PlayerType::Player && target.CompareTag("AI"))) {
        HitConfirmed();
    }
}

void ObjProperties::HitConfirmed() {
    if (!(Now() > SoundTimer)) {
        return;
    }
    // Sound and vibration share this limit: after one pair, this unit stays quiet for a random
    // half to full second, however often it strikes.
    SoundTimer = static_cast<float>(Now()) + engine::Random::Range(0.5f, 1.0f);
    if (services::SoundManager* sound = services::SoundManager::Instance.Get()) {
        sound->PlayOnShot(services::SoundType::Hit, 1);
    }
    platform::Vibration::Current().Vibrate(engine::Random::Range(20, 40));
}

Blow ObjProperties::MakeBlow() {
    // Damage, side and weapon are copied, so the blow stays complete when its striker is removed
    // before it lands.
    return Blow{damage, _PlayerType, _PlayerWeapon, engine::Ref<ObjProperties>(this)};
}

void ObjProperties::ApplyDamage(engine::Vec3 HitPoint, const Blow& blow) {
    if (die) {
        return;
    }
    if (!Opponent) {
        // Only the winners of a finished battle have no opponent: a blow still on its way
        // (a dead thrower's projectile) passes them by.
        return;
    }
    ShowDamageVisual();
    // The striker's own damage: a unit that gangs up on a victim paired with another hits as
    // hard as it is, not as hard as the victim's opponent.
    health -= blow.damage;
    if (engine::Image* bar = HealthBar.Get()) {
        float fill =
            totalHealth > 0 ? static_cast<float>(health) / static_cast<float>(totalHealth) : 0.0f;
        // With 30 of 120 health left the bar shows 0.25. A blow that takes health below zero would
        // give a negative fill, hence the clamp.
        bar->fillAmount = std::clamp(fill, 0.0f, 1.0f);
    }
    // Each hit restarts the stagger. If the earlier reset kept running, it would clear IsHit
    // before the new stagger is over.
    if (!routine.IsNull()) {
        StopRoutine(routine);
    }
    IsHit = true;
    routine = StartRoutine(Delay([this] { IsHit = false; }, engine::Random::Range(0.2f, 0.5f)));
    // Projectile hits bring their own impact effect.
    if (blow.weapon == PlayerWeapon::Melee) {
        if (services::ParticleManager* particles = services::ParticleManager::Instance.Get()) {
            particles->spawnParticles(services::ParticleType::Hit, HitPoint,
                                      GetTransform().EulerAngles(), nullptr);
        }
    }
    int32_t paid = 0;
    if (_PlayerType == PlayerType::AI && blow.side == PlayerType::Player) {
        // Levels count from 0, so a unit of level 2 pays three times PrizePerLevel. This is paid
        // for each blow, the lethal one included.
        hitPrize = (ObjLevel + 1) * PrizePerLevel;
        paid = hitPrize;
        core::GameData::CoinsCollected += hitPrize;
    }
    PlayerController* controller = PlayerController::instance.Get();
    if (BattleReferee* referee = controller ? controller->referee.Get() : nullptr) {
        // Reported before the death is handled: health is already lowered, but die is still false
        // even if this blow kills.
        referee->ReportHit(Hit{blow.striker.Get(), this, blow.damage, paid, HitPoint});
    }
    if (health <= 0) {
        die = true;
        // Cancels this unit's pending blows and its stagger reset.
        StopAllRoutines();
        routine = {};
        OnDie();
    }
}

void ObjProperties::ShowDamageVisual() {
    engine::MeshRenderer* body = bodyRenderer.Get();
    // A running flash is left to finish. A second one started over it would take the reddened
    // colour as the one to return to.
    if (!body || damageColor.IsActive()) {
        return;
    }
    // The tween may outlast the unit, so its callback holds a Ref and checks it instead of
    // capturing this.
    engine::Ref<ObjProperties> self(this);
    damageColor = engine::Tweens::Color(*body, engine::Color::Red(), 0.1f)
                      .SetEase(engine::Ease::OutExpo)
                      .SetLoops(2, engine::LoopType::Yoyo)
                      .OnComplete([self] {
                          if (ObjProperties* unit = self.Get()) {
                              unit->damageColor = engine::Tween();
                          }
                      });
}

void ObjProperties::OnDie() {
    IsFighting = false;
    die = true;
    if (engine::Rigidbody* body = Rb.Get()) {
        body->SetVelocity(engine::Vec3::Zero());
    }
    if (engine::SceneObject* root = HealthBarRoot()) {
        root->SetActive(false);
    }
    if (engine::Rigidbody* body = Rb.Get()) {
        // With its colliders off, the fallen body no longer blocks the living or causes contacts.
        for (engine::Collider* collider :
             body->GetSceneObject().GetComponents<engine::Collider>()) {
            collider->SetEnabled(false);
        }
        body->SetKinematic(true);
    }
    PlayerController* controller = PlayerController::instance.Get();
    ArmyBuilder* builder = controller ? controller->builder.Get() : nullptr;
    // On a boss level the flight replaces the usual death animation, and KnockAway itself hides
    // the unit at the end.
    if (builder && builder->level.IsBossLevel) {
        KnockAway();
    } else if (Player* p = player.Get()) {
        p->Die();
    }
    if (controller) {
        // Comes after die is set and IsFighting cleared, so the controller finds this unit already
        // out of the battle.
        controller->OnSomeoneDie(*this);
    }
    if (services::SoundManager* sound = services::SoundManager::Instance.Get()) {
        sound->PlayOnShot(services::SoundType::Exposion, 1);
    }
}

void ObjProperties::KnockAway() {
    // Always up and to the right, 6 to 9 units along each of x and z.
    relativeVelocity.x = std::clamp(relativeVelocity.x, 0.2f, 0.3f);
    relativeVelocity.z = std::clamp(relativeVelocity.z, 0.2f, 0.3f);
    engine::Transform& self = GetTransform();
    engine::Ref<engine::SceneObject> object(GetSceneObject());
    // A stored direction of (-0.6, 0, 0.25) is clamped to (0.2, 0, 0.25), so the unit lands 6
    // units away in x and 7.5 in z.
    engine::Vec3 end = self.Position() + relativeVelocity * 30.0f;
    engine::Tweens::Jump(self, end, 3.0f, 1, 2.0f, false).OnComplete([object] {
        if (engine::SceneObject* o = object.Get()) {
            o->SetActive(false);
        }
    });
    // A heading of 90 degrees becomes 900, a spin of two and a quarter turns; FastBeyond360 keeps
    // it from being cut to the shortest turn. The jump hides the unit after 2 seconds, before the
    // spin ends.
    engine::Tweens::Rotate(self, self.EulerAngles() * 10.0f, 5.0f,
                           engine::RotateMode::FastBeyond360);
}

void ObjProperties::SetFinalDestination(engine::Transform& newDestination) {
    finalDestination = newDestination;
    // OnUpdate ignores the destination until this routine sets _Victory, 1.5 seconds later.
    StartRoutine(MoveTowardsPortal(MarchDelay));
}

engine::Routine ObjProperties::MoveTowardsPortal(float delay) {
    co_await engine::Seconds(delay);
    // The overriding form is needed here, or projectile units would stay frozen and never start
    // the march.
    AllowMovement(true);
    _Victory = true;
}

// The two delays every attack starts, as routines of their own: their pooled frames hold the
// captured values, so an attack in a running battle costs no heap allocation.
engine::Routine ObjProperties::DelayedHit(engine::Ref<ObjProperties> victim, engine::Vec3 hitPoint,
                                          float Time) {
    co_await engine::Seconds(Time);
    // The victim may have been removed during the wait; the blow is then dropped. Otherwise it
    // carries the damage the striker has now, but the hit point recorded when the attack began.
    if (ObjProperties* v = victim.Get()) {
        v->ApplyDamage(hitPoint, MakeBlow());
    }
}

engine::Routine ObjProperties::DelayedThrow(float Time) {
    co_await engine::Seconds(Time);
    if (Player* p = player.Get()) {
        p->StartAttacking();
    }
}

engine::Routine ObjProperties::Delay(std::function<void()> action, float Time) {
    // Without an action this is only a wait; the shared delay wants one.
    return engine::Delay(
        action ? std::move(action) : [] {}, Time);
}

bool ObjProperties::ReadyForNextAttack() const {
    return Now() > AttackTimer;
}

bool ObjProperties::ReadyForNextSound() const {
    return Now() > SoundTimer;
}

void ObjProperties::ExtendAtackTime(float t) {
    // Counts from now and replaces the old time instead of adding to it: at game time 10, with the
    // timer at 13, a t of 1 sets it to 11.
    AttackTimer = static_cast<float>(Now()) + t;
}

void ObjProperties::ExtendSoundTime(float t) {
    SoundTimer = static_cast<float>(Now()) + t;
}

}  // namespace battle
