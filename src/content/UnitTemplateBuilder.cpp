/*
 * Assembles the template objects that battle units are made from, two stages for each catalogue
 * entry. Build walks the melee, projectile and boss lists, MakeEntry makes the pair of stages, and
 * MakeUnit puts one together from its body, health bar, camera point and a single fighting
 * component. Finished objects are moved into m_templates, which keeps them alive; the returned
 * references and the pointers from one template to another depend on it. A unit's projectile and
 * impact templates are stored before the unit itself.
 */
#include "content/UnitTemplateBuilder.h"

#include <algorithm>

#include "battle/Blade_Weapon.h"
#include "battle/Buildozer_Weapon.h"
#include "battle/ContinuousRotator.h"
#include "battle/ExplodingProjectile.h"
#include "battle/Fire_Weapon.h"
#include "battle/Hammor_Weapon.h"
#include "battle/MeleeAttacker.h"
#include "battle/ObjProperties.h"
#include "battle/ProjectileAttacker.h"
#include "battle/RoundBlade_Weapon.h"
#include "engine/Animator.h"
#include "engine/MeshRenderer.h"
#include "engine/ParticleSystem.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/Image.h"

namespace content {

namespace {
using engine::Color;
using engine::SceneObject;
using engine::Vec3;

// Each channel stops at 1 and alpha is kept: adding 0.15 turns 0.9 into 1 and 0.5 into 0.65.
Color Brighter(const Color& c, float by) {
    return {std::min(1.0f, c.r + by), std::min(1.0f, c.g + by), std::min(1.0f, c.b + by), c.a};
}

std::vector<engine::AnimatorState> UnitStates() {
    return {
        {"Idle", 0, "", 0},       {"Walk", 1, "", 0}, {"Victory", 2, "", 0},
        {"Throw", 3, "", 0},      {"Dead", 4, "", 0}, {"Attack", -1, "Attack", 0.5f},
        {"Die", -1, "Die", 0.8f},
    };
}

// Position and scale are relative to the parent. The new object is returned so that callers can
// hang further parts or components on it.
SceneObject& AddMesh(SceneObject& parent, const char* name, const std::string& kind,
                     const Color& color, Vec3 position, Vec3 scale) {
    SceneObject& o = parent.AddChild(SceneObject::Create(name));
    o.GetTransform().SetLocalPosition(position);
    o.GetTransform().SetLocalScale(scale);
    auto& mesh = o.AddComponent<engine::MeshRenderer>();
    mesh.mesh = kind;
    mesh.material.color = color;
    return o;
}
// A particle system that waits for its weapon to play it.
engine::ParticleSystem& AddEffect(SceneObject& parent, const char* name, const Color& color,
                                  Vec3 position, bool looping) {
    SceneObject& o = parent.AddChild(SceneObject::Create(name));
    o.SetTag("FX");
    o.GetTransform().SetLocalPosition(position);
    auto& ps = o.AddComponent<engine::ParticleSystem>();
    ps.playOnAwake = false;
    ps.looping = looping;
    ps.duration = 0.5f;
    // A looping effect emits steadily and has no burst; a single one emits nothing over time and
    // throws its 12 particles at once.
    ps.rate = looping ? 40.0f : 0.0f;
    ps.burst = looping ? 0 : 12;
    ps.lifetime = 0.4f;
    ps.speed = 2.5f;
    ps.size = 0.1f;
    ps.coneAngle = 25.0f;
    ps.startColor = color;
    // The same color with zero alpha, so particles fade out without changing hue.
    ps.endColor = {color.r, color.g, color.b, 0};
    return ps;
}

// The weapon model as a child of the unit, and the weapon component that animates it in
// place of an attacker. The names are those the catalogue check accepts.
battle::MountedWeapon& MountWeapon(SceneObject& unit, const std::string& kind, float s) {
    // MakeUnit leaves the unit object itself unscaled, so everything attached directly to it has
    // to multiply its offset and mesh scale by s.
    const Color steel(0.75f, 0.77f, 0.8f);
    if (kind == "blade") {
        SceneObject& blade =
            AddMesh(unit, "Blade", "weapon_blade", steel, {0, 1.0f * s, 0.6f * s}, {s, s, s});
        auto& weapon = unit.AddComponent<battle::Blade_Weapon>();
        weapon.blade = &blade.AddComponent<battle::ContinuousRotator>();
        return weapon;
    }
    if (kind == "hammer") {
        SceneObject& hammer =
            AddMesh(unit, "Hammer", "weapon_hammer", steel, {0, 1.2f * s, 0.4f * s}, {s, s, s});
        auto& weapon = unit.AddComponent<battle::Hammor_Weapon>();
        weapon.Weapon = &hammer.GetTransform();
        weapon.Particles =
            &AddEffect(unit, "HammerDust", Color(0.8f, 0.7f, 0.5f), {0, 0.2f, 1.0f * s}, false);
        return weapon;
    }
    if (kind == "bulldozer") {
        SceneObject& plow = AddMesh(unit, "DozerBlade", "weapon_dozer", Color(0.95f, 0.75f, 0.1f),
                                    {0, 0.4f * s, 0.7f * s}, {s, s, s});
        auto& weapon = unit.AddComponent<battle::Buildozer_Weapon>();
        weapon.Weapon = &plow.GetTransform();
        return weapon;
    }
    if (kind == "roundBlade") {
        SceneObject& arm =
            AddMesh(unit, "Arm", "weapon_arm", steel, {0, 1.3f * s, 0.3f * s}, {s, s, s});
        // The arm already carries the scale s, so its children use plain numbers: at s = 2 the saw
        // ends up 1.6 from the arm. Multiplying here as well would apply the scale twice. The same
        // holds for the sparks.
        SceneObject& saw = AddMesh(arm, "Saw", "weapon_saw", steel, {0, 0, 0.8f}, Vec3::One());
        auto& weapon = unit.AddComponent<battle::RoundBlade_Weapon>();
        weapon.Hand = &arm.GetTransform();
        weapon.blade = &saw.AddComponent<battle::ContinuousRotator>();
        weapon.particle = &AddEffect(arm, "Sparks", Color(1, 0.85f, 0.3f), {0, 0, 0.8f}, true);
        return weapon;
    }
    // "fire": two jets at the front of the unit.
    auto& weapon = unit.AddComponent<battle::Fire_Weapon>();
    // Any kind not matched above ends up here, so a weapon name added to the catalogue needs its
    // own branch before this point.
    const Color flame(1, 0.5f, 0.1f);
    weapon.Fire.push_back(
        &AddEffect(unit, "FireJet_L", flame, {-0.3f * s, 1.0f * s, 0.6f * s}, true));
    weapon.Fire.push_back(
        &AddEffect(unit, "FireJet_R", flame, {0.3f * s, 1.0f * s, 0.6f * s}, true));
    return weapon;
}
}  // namespace

// Every call makes a new template, so two projectiles of the same color do not share one. Its
// particles start brighter than the given color and fade out towards it.
engine::SceneObject& UnitTemplateBuilder::MakeImpact(const Color& color) {
    auto impact = SceneObject::Create("Impact");
    impact->SetTag("FX");
    auto& ps = impact->AddComponent<engine::ParticleSystem>();
    ps.duration = 0.4f;
    ps.rate = 0;
    ps.burst = 14;
    ps.lifetime = 0.4f;
    ps.speed = 3.0f;
    ps.size = 0.12f;
    ps.startColor = Brighter(color, 0.3f);
    ps.endColor = {color.r, color.g, color.b, 0};
    // The reference is taken before the move and stays good after it, because moving the pointer
    // does not move the object.
    SceneObject& ref = *impact;
    m_templates.push_back(std::move(impact));
    return ref;
}

// The recipe must hold a projectile, as it is read without a test. Build ensures this: the loader
// demands one for the projectile list, and a boss counts as a projectile unit only if it has one.
engine::SceneObject& UnitTemplateBuilder::MakeProjectile(const UnitRecipe& r) {
    const ProjectileRecipe& p = *r.projectile;
    auto proj = SceneObject::Create(r.name + "_Projectile");
    proj->SetTag("FX");
    auto& body = proj->AddComponent<engine::Rigidbody>();
    body.mass = 1.0f;
    body.useGravity = true;
    auto& collider = proj->AddComponent<engine::SphereCollider>();
    collider.radius = p.radius;
    auto& mesh = proj->AddComponent<engine::MeshRenderer>();
    mesh.mesh = "sphere";
    mesh.material.color = p.color;
    mesh.castShadows = false;
    // Scaling by the diameter makes the local collider radius of 0.5 below come out right: a
    // radius of 0.18 gives a scale of 0.36, and half of that is 0.18 again.
    proj->GetTransform().SetLocalScale({p.radius * 2, p.radius * 2, p.radius * 2});
    collider.radius = 0.5f;  // in the object's scaled space
    auto& ex = proj->AddComponent<battle::ExplodingProjectile>();
    // Hitting something shows the projectile's own color, while the explosion is orange for every
    // unit. Both templates enter m_templates ahead of the projectile.
    ex.impactTemplate = &MakeImpact(p.color);
    ex.explosionTemplate = &MakeImpact(Color(1, 0.6f, 0.2f));
    ex.explodeOnTimer = p.explodeOnTimer;
    ex.explosionTimer = p.explosionTimer;
    ex.LookRotation = true;
    SceneObject& ref = *proj;
    m_templates.push_back(std::move(proj));
    return ref;
}

// Only stage 2 gets the second look; any other number builds stage 1. References to components are
// kept while more are added, so this relies on AddComponent leaving the existing ones where they
// are.
engine::SceneObject& UnitTemplateBuilder::MakeUnit(const UnitRecipe& r, bool projectile,
                                                   int identity, int stage) {
    auto unit = SceneObject::Create(r.name + (stage == 2 ? "_S2" : "_S1"));
    const float s = r.scale;

    auto& op = unit->AddComponent<battle::ObjProperties>();
    op._PlayerWeapon = projectile ? battle::PlayerWeapon::Projectile : battle::PlayerWeapon::Melee;
    // The unit object stays at scale one. The recipe's scale goes into the body mesh, the capsule
    // and the offsets instead.
    op.Scale = Vec3::One();
    op.UniquePlayerID = identity;
    op.IsBoss = r.boss;
    op.aiTexture = m_data.aiTexture;
    op.playerTexture = m_data.playerTexture;
    op.enemyHealthBar = m_data.enemyHealthBar;

    auto& body = unit->AddComponent<engine::Rigidbody>();
    body.mass = r.boss ? 10.0f : 1.0f;
    body.useGravity = false;
    auto& capsule = unit->AddComponent<engine::CapsuleCollider>();
    // Wide enough that two of the smallest units touch before they come within the stop
    // distance of each other; otherwise a melee pair would stand apart forever.
    capsule.radius = 0.4f + 0.1f * s;
    // The center is at half the height, so the capsule stands on the unit's origin: at s = 2 it is
    // 3.4 high, centered at 1.7, and reaches from 0 to 3.4.
    capsule.height = 1.7f * s;
    capsule.center = {0, 0.85f * s, 0};

    auto& anim = unit->AddComponent<engine::Animator>();
    anim.states = UnitStates();

    // The look: the body carries the side's texture; stage 2 wears a crest and brighter paint.
    Color paint = stage == 2 ? Brighter(r.color, 0.15f) : r.color;
    SceneObject& bodyObject = AddMesh(*unit, "Body", r.model + (stage == 2 ? "_stage2" : "_stage1"),
                                      paint, {0, 0, 0}, {s, s, s});
    // The crest hangs on the body, which is already scaled, so its numbers are not multiplied by
    // s.
    if (stage == 2) {
        AddMesh(bodyObject, "Crest", "crest", Color(1, 0.84f, 0.2f), {0, 1.9f, 0},
                {0.5f, 0.35f, 0.5f});
    }

    SceneObject& barRoot = unit->AddChild(SceneObject::Create("HealthBarRoot"));
    // Clear of the model's top, whatever sticks out of it.
    barRoot.GetTransform().SetLocalPosition({0, r.modelTop * s + 0.25f, 0});
    // The bar is a dark backing with the fill as its child. Only the fill is handed to the unit's
    // properties, as the part that shows health.
    SceneObject& barBack = barRoot.AddChild(SceneObject::Create("HealthBarBack"));
    auto& back = barBack.AddComponent<engine::Image>();
    back.color = Color(0, 0, 0, 0.6f);
    back.raycastTarget = false;
    SceneObject& barFill = barBack.AddChild(SceneObject::Create("HealthBar"));
    auto& fill = barFill.AddComponent<engine::Image>();
    fill.sprite = m_data.playerHealthBar;
    fill.type = engine::ImageType::Filled;
    fill.fillAmount = 1;
    fill.raycastTarget = false;
    fill.color = Color::White();

    SceneObject& camPoint = unit->AddChild(SceneObject::Create("UnlockCamPoint"));
    // In front of the unit and high enough to look down on it at about 38 degrees: the top of
    // the view stays below the horizon, on the ground.
    camPoint.GetTransform().SetLocalPosition({0, 2.6f * s + 0.7f, 3.2f * s + 1.0f});
    // The point lies ahead of the unit, so a half turn makes it look back. At s = 1 it is 3.3 up
    // and 4.2 ahead, and a line falling at 38 degrees over that distance meets the ground close to
    // the unit's feet.
    camPoint.GetTransform().SetLocalEulerAngles({38, 180, 0});

    op.HealthBar = &fill;
    op.Rb = &body;
    op.bodyRenderer = bodyObject.GetComponent<engine::MeshRenderer>();
    op.unlockCamTransform = &camPoint.GetTransform();

    // A mounted weapon wins over the projectile flag: such a unit gets no thrower and no
    // projectile template, and the recipe's delay is not passed on. Whichever branch runs must set
    // op.player, and must give its component the properties and the animator.
    if (!r.weapon.empty()) {
        battle::MountedWeapon& weapon = MountWeapon(*unit, r.weapon, s);
        weapon.op = &op;
        weapon.anim = &anim;
        op.player = &weapon;
    } else if (projectile) {
        SceneObject& firePoint = unit->AddChild(SceneObject::Create("FirePoint"));
        firePoint.GetTransform().SetLocalPosition({0, 1.2f * s, 0.5f * s});
        auto& thrower = unit->AddComponent<battle::ProjectileAttacker>();
        thrower.op = &op;
        thrower.anim = &anim;
        thrower.Delay = r.delay;
        thrower.speed = r.speed;
        thrower.FirePoint = &firePoint.GetTransform();
        // Each stage makes its own projectile, so nothing is shared between the two stages of a
        // unit.
        thrower.Projectile = &MakeProjectile(r);
        op.player = &thrower;
    } else {
        auto& fighter = unit->AddComponent<battle::MeleeAttacker>();
        fighter.op = &op;
        fighter.anim = &anim;
        fighter.Delay = r.delay;
        op.player = &fighter;
    }
    SceneObject& ref = *unit;
    m_templates.push_back(std::move(unit));
    return ref;
}

// Both stages carry the same identity, while health and damage are kept once, on the entry. A
// thrower adds four templates per stage (impact, explosion, projectile and unit), so eight for the
// entry.
battle::Toys UnitTemplateBuilder::MakeEntry(const UnitRecipe& r, bool projectile, int identity) {
    battle::Toys t;
    t.Toy_1 = MakeUnit(r, projectile, identity, 1).GetComponent<battle::ObjProperties>();
    t.Toy_2 = MakeUnit(r, projectile, identity, 2).GetComponent<battle::ObjProperties>();
    t.health = r.health;
    t.Damage = r.damage;
    return t;
}

// Identities come from positions in the lists, so reordering the catalogue file changes them.
// Templates are only ever appended here; a second call would add another full set beside the
// first.
UnitTemplateBuilder::Catalogue UnitTemplateBuilder::Build() {
    Catalogue c;
    for (size_t k = 0; k < m_data.melee.size(); ++k) {
        c.melee.push_back(MakeEntry(m_data.melee[k], false, Identity(false, static_cast<int>(k))));
    }
    for (size_t k = 0; k < m_data.projectile.size(); ++k) {
        c.projectile.push_back(
            MakeEntry(m_data.projectile[k], true, Identity(true, static_cast<int>(k))));
    }
    // Bosses are numbered from their own base. Whether one throws is decided by its recipe, not by
    // the list it is in, so both kinds can stand side by side.
    for (size_t b = 0; b < m_data.bosses.size(); ++b) {
        const UnitRecipe& r = m_data.bosses[b];
        c.bosses.push_back(
            MakeEntry(r, r.projectile.has_value(), BossIdentityBase + static_cast<int>(b)));
    }
    return c;
}

}  // namespace content
