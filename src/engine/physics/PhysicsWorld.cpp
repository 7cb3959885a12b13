/*
 * Simulates one world's rigid bodies with Bullet and turns the contacts into component hooks.
 * Colliders and bodies join as entries; a step syncs scene changes into Bullet, simulates, writes
 * poses back, collects touching pairs and compares them with the previous step's to send exits,
 * then enters and stays. Ray casts share that sync but repeat it only when the frame or fixed time
 * has moved on. Dirty flags on the entries decide what is rebuilt, and serial numbers, not
 * addresses, give the order. Hooks may remove colliders during delivery, so pairs are marked gone
 * instead of erased and recipients are kept as handles.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <compare>

#include "engine/Clock.h"
#include "engine/HandleTable.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/physics/BodyEntry.h"
#include "engine/physics/BulletDynamicsWorld.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderEntry.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/ProxyPairCache.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SingleChildCompoundAlgorithm.h"
#include "engine/physics/SizedSolver.h"

namespace engine {

namespace {

// Before main, so that no Bullet block predates the hook.
[[maybe_unused]] const bool g_bulletMemory = (BulletMemory::Install(), true);

// Points farther apart than this do not count as touching (Bullet keeps points a little
// beyond contact so that resting stays stable).
constexpr float ContactEpsilon = 0.01f;
// Smallest half-extent or radius a shape gets: units grow from scale zero.
constexpr float MinExtent = 1e-3f;
// Bullet's default sleep thresholds (0.8 m/s) would freeze slowly walking units.
constexpr float SleepLinear = 0.05f;
constexpr float SleepAngular = 0.05f;
// Longest ray handed to Bullet; hits are refined on a short segment afterwards.
constexpr float RayCap = 1e5f;
constexpr float RefineHalfLength = 1.0f;

// Stored as the user index of a Bullet object. It tells which entry type the user pointer leads
// to, so the two must be set together before the object enters the world.
constexpr int KindCollider = 1;
constexpr int KindBody = 2;

// Shifts the unsigned bits, so the mask -1 selects all 32 layers; with mask 5 (binary 101) layers
// 0 and 2 pass and layer 1 does not. A layer outside 0..31 fails before the shift, which would be
// undefined for it.
bool InMask(int mask, int layer) {
    return layer >= 0 && layer < PhysicsLayers::Count &&
           ((static_cast<unsigned>(mask) >> layer) & 1u) != 0;
}

// What the pair filter needs to know about one Bullet object.
struct ObjectTraits {
    BodyEntry* owner;
    int layer;
    bool trigger;
    bool dynamic;
    bool inert;  // a body with no solid part: it moves but touches nothing
};

ObjectTraits TraitsOf(const btCollisionObject* o) {
    if (o->getUserIndex() == KindBody) {
        auto* b = static_cast<BodyEntry*>(o->getUserPointer());
        // A body's object answers for all its solids at once with the layer of the body's own
        // object. The layers of the single solids are checked later, per contact point or ray hit.
        return {b, b->layer, false, !b->kinematic, b->solids.empty()};
    }
    auto* c = static_cast<ColliderEntry*>(o->getUserPointer());
    return {c->body, c->layer, c->trigger, false, false};
}

// Which Bullet objects may touch at all: the layer matrix, and the pairs that report nothing
// (two static or kinematic solids, a trigger with no rigid body on either side).
bool ShouldPair(const btCollisionObject* a, const btCollisionObject* b) {
    ObjectTraits ta = TraitsOf(a);
    ObjectTraits tb = TraitsOf(b);
    if (ta.inert || tb.inert) {
        return false;
    }
    // Covers a body against the triggers it carries, and two triggers of one body against each
    // other.
    if (ta.owner && ta.owner == tb.owner) {
        return false;
    }
    if (!PhysicsLayers::Collides(ta.layer, tb.layer)) {
        return false;
    }
    if (ta.trigger || tb.trigger) {
        return ta.owner || tb.owner;
    }
    return ta.dynamic || tb.dynamic;
}

// Bullet asks this when two bounding boxes begin to overlap, not at each step. A change of layer,
// owner or trigger flag therefore takes effect only once the object has been removed from the
// world and added again.
class PairFilter : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return ShouldPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                          static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
};

// The collider a Bullet object (and compound child index) stands for.
ColliderEntry* PartOf(const btCollisionObject* o, int index) {
    if (o->getUserIndex() != KindBody) {
        return static_cast<ColliderEntry*>(o->getUserPointer());
    }
    auto* b = static_cast<BodyEntry*>(o->getUserPointer());
    if (b->solids.empty()) {
        return nullptr;
    }
    // Without a compound the body's shape is the one solid's own shape, so the child index is
    // ignored.
    if (!b->compound) {
        return b->solids[0];
    }
    // BuildBodyShape adds the children in the order of solids, so child 2 is solids[2]. A missing
    // index arrives as -1 and yields no collider.
    if (index < 0 || index >= static_cast<int>(b->solids.size())) {
        return nullptr;
    }
    return b->solids[static_cast<size_t>(index)];
}

bool ScaleChanged(const Vec3& now, const Vec3& built) {
    auto differs = [](float a, float b) { return std::fabs(a - b) > 1e-4f + 1e-3f * std::fabs(b); };
    return differs(now.x, built.x) || differs(now.y, built.y) || differs(now.z, built.z);
}

std::unique_ptr<btCollisionShape> BuildShape(const ColliderShape& s, const Vec3& scale) {
    // A mirrored (negative) scale counts by its magnitude, because the extents given to Bullet
    // must be positive.
    const float k[3] = {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            btVector3 half(std::max(std::fabs(s.size.x) * k[0] * 0.5f, MinExtent),
                           std::max(std::fabs(s.size.y) * k[1] * 0.5f, MinExtent),
                           std::max(std::fabs(s.size.z) * k[2] * 0.5f, MinExtent));
            auto box = std::make_unique<btBoxShape>(half);
            // The margin lies inside the box; a tiny box needs a tinier one.
            float smallest = half[half.minAxis()];
            box->setMargin(std::min(box->getMargin(), smallest * 0.5f));
            return box;
        }
        case ColliderShape::Kind::Sphere: {
            // A sphere cannot stretch along one axis, so the largest scale counts: radius 0.5 at
            // scale (1, 3, 2) gives 1.5.
            float r = std::max(std::fabs(s.radius) * std::max({k[0], k[1], k[2]}), MinExtent);
            return std::make_unique<btSphereShape>(r);
        }
        case ColliderShape::Kind::Capsule: {
            int axis = std::clamp(s.direction, 0, 2);
            // The remainders pick the two axes across the capsule. For axis 1 they are 2 and 0, so
            // the larger of the z and x scales widens the radius while the y scale only lengthens
            // it.
            float across = std::max(k[(axis + 1) % 3], k[(axis + 2) % 3]);
            float r = std::max(std::fabs(s.radius) * across, MinExtent);
            // Bullet takes the length of the straight middle part without the round caps, while
            // height covers the whole capsule: height 2 at scale 1 with radius 0.5 leaves 2 - 1 =
            // 1. A height shorter than both caps gives 0, which makes the capsule a sphere.
            float cylinder = std::max(std::fabs(s.height) * k[axis] - 2.0f * r, 0.0f);
            if (axis == 0) {
                return std::make_unique<btCapsuleShapeX>(r, cylinder);
            }
            if (axis == 2) {
                return std::make_unique<btCapsuleShapeZ>(r, cylinder);
            }
            return std::make_unique<btCapsuleShape>(r, cylinder);
        }
    }
    // Keeps a kind that matches no case from yielding null, since the shape is used without a
    // test.
    return std::make_unique<btSphereShape>(MinExtent);
}

btTransform PoseOf(const Transform& t) {
    return ToBt(t.Position(), t.Rotation());
}

// The collider's center offset, scaled like its object.
btTransform OffsetOf(const ColliderEntry& c) {
    return btTransform(btQuaternion::getIdentity(), ToBt(Vec3::Scale(c.builtCenter, c.builtScale)));
}

// Pose of a collider's shape relative to the body's object.
btTransform LocalToBody(const Transform& body, const ColliderEntry& c) {
    const Transform& own = c.collider->GetTransform();
    // Skipping the matrix product keeps a collider with a zero center at exactly the identity.
    // BuildBodyShape tests for exactly that to do without a compound.
    if (&own == &body) {
        return OffsetOf(c);
    }
    // Read from the right: the shape's offset, then the collider's world pose, then back into the
    // body's space. The poses carry no scale, which is why OffsetOf has scaled the center
    // beforehand.
    return PoseOf(body).inverse() * PoseOf(own) * OffsetOf(c);
}

// Bullet damps by (1 - d)^dt per step; drag here means v /= (1 + drag·dt) per step.
float BulletDamping(float drag, float dt) {
    // The negated comparisons also catch NaN, and a dt of zero must not reach the division below.
    if (!(drag > 0) || !(dt > 0)) {
        return 0;
    }
    // With drag 1 and dt 0.02 a step has to divide the velocity by 1.02. Here d = 1 - 1.02^-50,
    // about 0.63, and Bullet's (1 - d)^0.02 gives back 1 / 1.02.
    float d = 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
    return std::clamp(d, 0.0f, 1.0f);
}

Component* ResolveComponent(Handle h) {
    // Needs no type check, because the handles delivered to come from Gather, which takes them
    // from components.
    return static_cast<Component*>(HandleTable::Resolve(h));
}
Collider* ResolveCollider(Handle h) {
    return dynamic_cast<Collider*>(static_cast<Object*>(HandleTable::Resolve(h)));
}

// Names a touching pair by its two serials, the lower one in lo. The defaulted comparison goes by
// lo, then hi, then trigger, and events are sent in this order. A pair that turns from solid to
// trigger gets a different key, so it ends as the one and begins as the other.
struct PairKey {
    uint64_t lo = 0;
    uint64_t hi = 0;
    bool trigger = false;
    auto operator<=>(const PairKey&) const = default;
};

// Two colliders touching (or overlapping, for triggers); a has the lower serial.
struct PairState {
    PairKey key;
    ColliderEntry* a = nullptr;
    ColliderEntry* b = nullptr;
    // Copied from the entries, because an exit may be sent after an entry has been emptied and
    // given to another collider.
    Handle ha;
    Handle hb;
    // Whether each side has had its Enter: only then does it get an Exit.
    bool notifiedA = false;
    bool notifiedB = false;
    // Ended by a collider leaving since the step: it stays in place, so that positions in
    // the list hold, and counts as absent.
    bool gone = false;
    // Start of a run in Impl::points, which the next Collect refills: first 4 with count 2 means
    // points 4 and 5.
    uint32_t first = 0;  // this step's points, in a's view
    uint32_t count = 0;
    // The pair before this one of a and of b (NoPair: none), so that each collider finds its
    // own pairs without a walk over all of them.
    uint32_t prevOfA = 0;
    uint32_t prevOfB = 0;
};

constexpr uint32_t NoPair = UINT32_MAX;

// The pair before `p` among those of collider `c`, one of its two.
uint32_t PrevOf(const PairState& p, const ColliderEntry* c) {
    return p.a == c ? p.prevOfA : p.prevOfB;
}

// One Bullet contact point before grouping. Sorting by key brings the points of a pair together
// even when they come from several manifolds. The running number in order breaks ties, since
// std::sort does not keep equal elements in their sequence.
struct RawPoint {
    PairKey key;
    ColliderEntry* a;
    ColliderEntry* b;
    ContactPoint point;
    uint32_t order;
};

// The exits a finished pair still owes. It holds handles and no entries, because hooks that run
// before its turn may remove either collider; toA and toB name the sides to tell.
struct EndedPair {
    bool trigger;
    Handle ha;
    Handle hb;
    bool toA;
    bool toB;
};

}  // namespace

struct PhysicsWorld::Impl {
    // What one nested level of event delivery needs; hooks may start another level.
    struct Scratch {
        Contact contact;
        std::vector<Handle> recipients;
    };
    class ScratchGuard {
    public:
        // Takes one scratch level for the length of a send and gives it back at the end of the
        // scope. A level is allocated the first time its depth is reached and reused afterwards.
        // The levels sit behind unique_ptr, so growing the list leaves the Contact that an outer
        // hook is still reading in place.
        explicit ScratchGuard(Impl& impl) : m_impl(impl) {
            if (impl.depth == impl.scratch.size()) {
                impl.scratch.push_back(std::make_unique<Scratch>());
            }
            s = impl.scratch[impl.depth++].get();
        }
        ~ScratchGuard() { --m_impl.depth; }
        ScratchGuard(const ScratchGuard&) = delete;
        Scratch* s;

    private:
        Impl& m_impl;
    };

    // Ray query that honours the layer mask, triggers and compound parts.
    class RayCallback : public btCollisionWorld::ClosestRayResultCallback {
    public:
        RayCallback(const btVector3& from, const btVector3& to, int mask, bool triggers)
            : ClosestRayResultCallback(from, to), m_mask(mask), m_triggers(triggers) {
            // The default cast against a convex shape loses precision with the shape's size: on
            // a wide box it puts the face a few centimetres off and misses a short ray that
            // starts just above it.
            m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            ObjectTraits t = TraitsOf(o);
            if (t.inert) {
                return false;
            }
            // A solid on a child object can have another layer than the body itself, so rejecting
            // the whole body here could lose a valid hit.
            if (o->getUserIndex() == KindBody) {
                return true;  // the parts are checked one by one
            }
            return (m_triggers || !t.trigger) && InMask(m_mask, t.layer);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            // For a compound Bullet puts the child number into the triangle index. A plain shape
            // comes without shape info, and PartOf then gets -1.
            int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ColliderEntry* c = PartOf(r.m_collisionObject, index);
            // A rejected part leaves the closest fraction as it was, so it does not hide a
            // collider behind it.
            if (!c || (c->trigger && !m_triggers) || !InMask(m_mask, c->layer)) {
                return m_closestHitFraction;
            }
            // Bullet reports only hits that are no farther than the closest so far, so the part
            // stored last belongs to the final result.
            part = c;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
        }
        ColliderEntry* part = nullptr;

    private:
        int m_mask;
        bool m_triggers;
    };

    explicit Impl(PhysicsWorld& owner) : self(owner) {
        SingleChildCompoundAlgorithm::Install(dispatcher, config, compoundFunctions);
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Static objects are refreshed by hand when they move.
        world.setForceUpdateAllAabbs(false);
        world.setGravity(ToBt(owner.m_gravity));
    }

    ~Impl() {
        for (auto& c : colliders) {
            if (c->object && c->inWorld) {
                world.removeCollisionObject(c->object.get());
            }
            // The components can outlive this object, so their links are cut before the entries
            // are freed.
            c->collider->m_world = nullptr;
            c->collider->m_entry = nullptr;
        }
        for (auto& b : bodies) {
            Rigidbody& rb = *b->rigidbody;
            if (b->body) {
                // The component takes over the velocities, as BuildBodyShape starts a new Bullet
                // body from them when the component joins again.
                rb.m_velocity = FromBt(b->body->getLinearVelocity());
                rb.m_angularVelocity = FromBt(b->body->getAngularVelocity());
                if (b->inWorld) {
                    world.removeRigidBody(b->body.get());
                }
            }
            rb.m_world = nullptr;
            rb.m_entry = nullptr;
        }
        // Bodies go first: their Bullet bodies and compounds point at shapes that belong to the
        // colliders or wait in deadShapes.
        bodies.clear();
        colliders.clear();
        deadShapes.clear();
    }

    // ---- Membership ----

    void Scan(World& w) {
        // Takes in the components that were already running before the physics first looked.
        // JoinBody and JoinCollider pass over what has a world already, so one that joined by
        // itself gets no second entry.
        scanned = true;
        w.ForEachLiveObject([this](SceneObject& o) {
            for (const auto& comp : o.Components()) {
                if (!comp->IsRunning()) {
                    continue;
                }
                if (auto* rb = dynamic_cast<Rigidbody*>(comp.get())) {
                    JoinBody(*rb);
                } else if (auto* col = dynamic_cast<Collider*>(comp.get())) {
                    JoinCollider(*col);
                }
            }
        });
    }

    void EnsureScanned() {
        if (scanned) {
            return;
        }
        World* w = World::TryCurrent();
        // Scans only when this physics belongs to the current world, or a cast could take in
        // another world's objects. Otherwise scanned stays false and the next call tries again.
        if (w && w->GetSubsystem<PhysicsWorld>() == &self) {
            Scan(*w);
        }
    }

    void JoinCollider(Collider& col) {
        if (col.m_world) {
            return;
        }
        std::unique_ptr<ColliderEntry> e = Recycled(spareColliders);
        e->collider = &col;
        e->handle = col.GetHandle();
        // Serials only grow and entries are appended, so list order, serial order and order of
        // joining agree. A recycled entry gets a new serial and counts as a newcomer.
        e->serial = nextSerial++;
        e->layer = col.GetSceneObject().Layer();
        col.m_world = &self;
        col.m_entry = e.get();
        // Joining does no work in Bullet: the shape, the owning body and the Bullet object follow
        // in the next Sync.
        QueueRebind(*e);
        colliders.push_back(std::move(e));
    }

    void JoinBody(Rigidbody& rb) {
        if (rb.m_world) {
            return;
        }
        std::unique_ptr<BodyEntry> e = Recycled(spareBodies);
        e->rigidbody = &rb;
        e->handle = rb.GetHandle();
        e->serial = nextSerial++;
        e->layer = rb.GetSceneObject().Layer();
        rb.m_world = &self;
        rb.m_entry = e.get();
        bodies.push_back(std::move(e));
        // The colliders it takes over can only be on its object or below it.
        QueueTree(rb.GetSceneObject());
    }

    void QueueRebind(ColliderEntry& c) {
        // The flag keeps an entry from being queued twice, and LeaveCollider reads it to know
        // whether the queue still holds a pointer to the entry.
        if (!c.rebindQueued) {
            c.rebindQueued = true;
            rebindQueue.push_back(&c);
        }
    }

    // Walks the whole subtree, nested bodies included. That queues more colliders than needed, but
    // Rebind passes over those whose body and trigger flag turn out unchanged.
    void QueueTree(const SceneObject& o) {
        for (const auto& comp : o.Components()) {
            auto* col = dynamic_cast<Collider*>(comp.get());
            if (col && col->m_world == &self && col->m_entry) {
                QueueRebind(*col->m_entry);
            }
        }
        for (const auto& child : o.Children()) {
            QueueTree(*child);
        }
    }

    // Takes a collider out at once, even from inside a hook. The component's links are cut first,
    // its pairs are marked gone and not erased because Dispatch may be walking that list, and the
    // exits go out last, when the entry is no longer needed.
    void LeaveCollider(Collider& col, bool sendEvents) {
        ColliderEntry* c = col.m_entry;
        col.m_world = nullptr;
        col.m_entry = nullptr;
        if (!c) {
            return;
        }
        // When the whole object goes (deactivated, destroyed) only the other side hears of
        // it; a collider disabled on its own still tells its object's other components.
        const SceneObject* own = sendEvents ? col.Owner() : nullptr;
        bool ownSideHears = own && own->ActiveInHierarchy() && !own->IsDestroyPending();
        // Has to come before the pairs are marked gone, as WakePartners skips those.
        WakePartners(*c);  // whatever rested on it must notice that it is gone
        // Borrowed, as the exits sent below may bring another collider here.
        std::vector<EndedPair> gone;
        if (!spareEnded.empty()) {
            gone.swap(spareEnded.back());
            spareEnded.pop_back();
        }
        // Its pairs end, in pair order.
        leaving.clear();
        for (uint32_t k = FirstPairOf(*c); k != NoPair; k = PrevOf(pairs[k], c)) {
            if (!pairs[k].gone) {
                leaving.push_back(k);
            }
        }
        // The links lead from the collider's last pair to its first, so going backwards through
        // leaving restores key order.
        for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) {
            PairState& p = pairs[*it];
            p.gone = true;
            // A side is owed an exit only if it had its enter, and the side of the leaving
            // collider must also be one that still hears. For the other side the first half of the
            // bracket is already true.
            gone.push_back({p.key.trigger, p.ha, p.hb, p.notifiedA && (p.a != c || ownSideHears),
                            p.notifiedB && (p.b != c || ownSideHears)});
        }
        if (c->object && c->inWorld) {
            world.removeCollisionObject(c->object.get());
            c->inWorld = false;
        }
        if (BodyEntry* b = c->body) {
            // Only a solid is part of the body's shape; a leaving trigger causes no rebuild.
            if (std::erase(b->solids, c) > 0) {
                b->shapeDirty = true;
            }
            std::erase(b->triggers, c);
            if (b->body) {
                b->body->activate(true);
            }
        }
        // The queue holds plain pointers, and this entry is about to be emptied and reused.
        if (c->rebindQueued) {
            std::erase(rebindQueue, c);
        }
        // The body may still point at the shape until its next rebuild.
        if (c->shape) {
            deadShapes.push_back(std::move(c->shape));
        }
        // From here on c is a spare that the next collider to join may take, for example in one of
        // the hooks below, so the exits work from the handles copied into gone.
        Retire(colliders, spareColliders, c);
        if (sendEvents && !suppressEvents) {
            for (const EndedPair& e : gone) {
                SendEnded(e);
            }
        }
        gone.clear();
        spareEnded.push_back(std::move(gone));
    }

    // Saves the velocities in the component, as the destructor does, then detaches the colliders
    // before the entry is emptied, since they hold plain pointers to it.
    void LeaveBody(Rigidbody& rb) {
        BodyEntry* b = rb.m_entry;
        rb.m_world = nullptr;
        rb.m_entry = nullptr;
        if (!b) {
            return;
        }
        if (b->body) {
            rb.m_velocity = FromBt(b->body->getLinearVelocity());
            rb.m_angularVelocity = FromBt(b->body->getAngularVelocity());
            if (b->inWorld) {
                world.removeRigidBody(b->body.get());
            }
        }
        // Its colliders turn static until they are bound again.
        for (auto* list : {&b->solids, &b->triggers}) {
            for (ColliderEntry* c : *list) {
                c->body = nullptr;
                // Set here because Rebind would miss it: if no other body is found, the collider's
                // body is null both before and after, and Rebind sees no change. A former solid
                // still needs an object of its own.
                c->objectDirty = true;
                QueueRebind(*c);
            }
        }
        Retire(bodies, spareBodies, b);
    }

    // Entries of colliders and bodies that left are kept, emptied, for the next to join: a
    // projectile thrown every second then costs no heap. Their lists keep their room.
    template <class Entry>
    static std::unique_ptr<Entry> Recycled(std::vector<std::unique_ptr<Entry>>& spares) {
        if (spares.empty()) {
            return std::make_unique<Entry>();
        }
        std::unique_ptr<Entry> e = std::move(spares.back());
        spares.pop_back();
        return e;
    }

    template <class Entry>
    static void Retire(std::vector<std::unique_ptr<Entry>>& live,
                       std::vector<std::unique_ptr<Entry>>& spares, Entry* gone) {
        auto it = std::find_if(live.begin(), live.end(),
                               [gone](const std::unique_ptr<Entry>& e) { return e.get() == gone; });
        if (it == live.end()) {
            return;
        }
        std::unique_ptr<Entry> e = std::move(*it);
        // Erasing keeps the others in order of joining; swapping in the last entry would not.
        live.erase(it);
        e->Reset();
        spares.push_back(std::move(e));
    }

    // ---- Before the step ----

    void Sync(float dt) {
        // The order of the passes matters. ReadCollider renews shapes and queues rebinds, Rebind
        // settles which body owns which collider, SyncBody builds bodies from both, and SyncObject
        // comes last because a carried trigger takes its pose from the Bullet body. Replaced
        // shapes are freed at the very end, when bodies and objects point at their new ones.
        if (PhysicsLayers::Revision() != layersRevision) {
            // Bullet filters a pair once, when it starts overlapping: re-add everything.
            layersRevision = PhysicsLayers::Revision();
            for (auto& b : bodies) {
                // A layer of -1 differs from the valid layer SyncBody reads, so it removes the
                // body and adds it again.
                b->layer = -1;
            }
            for (auto& c : colliders) {
                c->objectDirty = true;
            }
        }
        for (auto& cp : colliders) {
            ReadCollider(*cp);
        }
        if (!rebindQueue.empty()) {
            Rebind();
        }
        for (auto& b : bodies) {
            SyncBody(*b, dt);
        }
        for (auto& c : colliders) {
            SyncObject(*c);
        }
        deadShapes.clear();
    }

    void ReadCollider(ColliderEntry& c) {
        Collider& col = *c.collider;
        SceneObject& o = col.GetSceneObject();
        int layer = o.Layer();
        if (layer != c.layer) {
            c.layer = layer;
            c.objectDirty = true;  // the pair filter must see the new layer
        }
        if (col.isTrigger != c.trigger || o.Parent() != c.parent) {
            QueueRebind(c);
        }
        ColliderShape s = col.Shape();
        const Transform& t = o.GetTransform();
        // A new entry has no shape yet, so its first read falls through and builds one.
        bool same = c.shape && s == c.builtShape && col.center == c.builtCenter;
        if (same && !c.body) {
            // A static collider's scale changes only with its transform's change count.
            uint32_t changes = t.ChangeCount();
            // An unchanged count ends the read before the world scale is worked out, which spares
            // most of the work for scenery that stands still.
            if (c.scaleRead && changes == c.scaleChanges) {
                return;
            }
            c.scaleChanges = changes;
            c.scaleRead = true;
        } else if (c.scaleRead) {
            // A collider on a body, or one whose shape was edited, gives up the shortcut. A later
            // static read then starts afresh, and SyncObject asks the transform for its count
            // instead of using the stored one.
            c.scaleRead = false;
        }
        Vec3 scale = t.LossyScale();
        if (same && !ScaleChanged(scale, c.builtScale)) {
            return;
        }
        if (c.shape) {
            // The Bullet object or body still points at the old shape until its own sync, so the
            // shape is kept alive until the end of Sync.
            deadShapes.push_back(std::move(c.shape));
        }
        c.shape = BuildShape(s, scale);
        c.builtShape = s;
        c.builtScale = scale;
        c.builtCenter = col.center;
        // A solid on a body is part of that body's shape; any other collider has a Bullet object
        // of its own to refresh.
        if (c.body && !c.trigger) {
            c.body->shapeDirty = true;
        } else {
            c.objectDirty = true;
        }
    }

    // Assigns the colliders whose body may have changed (joined, its body joined or left, its
    // trigger flag or its parent changed) to the running rigid body they belong to, if any.
    // A body's lists stay in registration order, which is serial order.
    void Rebind() {
        for (ColliderEntry* cp : rebindQueue) {
            ColliderEntry& c = *cp;
            c.rebindQueued = false;
            c.parent = c.collider->GetSceneObject().Parent();
            Rigidbody* rb = c.collider->AttachedRigidbody();
            // A body that has not joined this physics counts as none, which leaves the collider
            // static.
            BodyEntry* nb = rb && rb->m_world == &self ? rb->m_entry : nullptr;
            bool trig = c.collider->isTrigger;
            if (nb == c.body && trig == c.trigger) {
                continue;
            }
            c.objectDirty = true;
            if (BodyEntry* ob = c.body) {
                // Goes by the old trigger flag, which names the list the collider is still in, so
                // this must run before the new values are stored.
                if (std::erase(c.trigger ? ob->triggers : ob->solids, &c) > 0 && !c.trigger) {
                    ob->shapeDirty = true;
                }
            }
            c.body = nb;
            c.trigger = trig;
            if (nb) {
                std::vector<ColliderEntry*>& list = trig ? nb->triggers : nb->solids;
                // Inserted by serial: a collider with serial 5 goes between 3 and 8 however late
                // it is bound, so the order of a compound's children does not depend on the order
                // of rebinding.
                list.insert(std::upper_bound(list.begin(), list.end(), &c,
                                             [](const ColliderEntry* x, const ColliderEntry* y) {
                                                 return x->serial < y->serial;
                                             }),
                            &c);
                if (!trig) {
                    nb->shapeDirty = true;
                }
            }
        }
        rebindQueue.clear();
    }

    void RemoveBody(BodyEntry& b) {
        if (b.inWorld) {
            world.removeRigidBody(b.body.get());
            b.inWorld = false;
        }
    }

    void BuildBodyShape(BodyEntry& b) {
        b.shapeDirty = false;
        Rigidbody& rb = *b.rigidbody;
        const Transform& t = rb.GetTransform();
        // The body leaves the world before its shape changes, since Bullet's overlaps and contacts
        // for it belong to the old one. SyncBody adds it again.
        if (b.body) {
            RemoveBody(b);
        }
        for (ColliderEntry* c : b.solids) {
            c->local = LocalToBody(t, *c);
        }
        btCollisionShape* shape = nullptr;
        // Kept until the function ends, because the Bullet body points at the old compound until
        // it is given the new shape.
        std::unique_ptr<btCompoundShape> old = std::move(b.compound);
        // Bullet needs a shape even for a body without solids; the empty one lets it move and
        // carry triggers.
        if (b.solids.empty()) {
            if (!b.empty) {
                b.empty = std::make_unique<btEmptyShape>();
            }
            shape = b.empty.get();
        } else if (b.solids.size() == 1 && b.solids[0]->local == btTransform::getIdentity()) {
            shape = b.solids[0]->shape.get();
        } else {
            b.compound =
                std::make_unique<btCompoundShape>(false, static_cast<int>(b.solids.size()));
            for (ColliderEntry* c : b.solids) {
                b.compound->addChildShape(c->local, c->shape.get());
            }
            shape = b.compound.get();
        }
        if (!b.body) {
            // The mass here is temporary: applied is cleared below, so ApplySettings sets the real
            // mass and inertia before the body enters the world.
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape);
            b.body = std::make_unique<btRigidBody>(info);
            b.body->setUserIndex(KindBody);
            b.body->setUserPointer(&b);
            // Gravity is set per body in ApplySettings. Without this flag, adding the body to the
            // world would overwrite it with the world's gravity, even when useGravity is off.
            b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b.body->setSleepingThresholds(SleepLinear, SleepAngular);
            btTransform pose = PoseOf(t);
            b.body->setWorldTransform(pose);
            b.body->setInterpolationWorldTransform(pose);
            b.body->setLinearVelocity(ToBt(rb.m_velocity));
            b.body->setAngularVelocity(ToBt(rb.m_angularVelocity));
            b.written = false;
        } else {
            b.body->setCollisionShape(shape);
        }
        b.applied = false;  // the inertia follows the shape
    }

    void ApplySettings(BodyEntry& b, float dt) {
        Rigidbody& rb = *b.rigidbody;
        btRigidBody& body = *b.body;
        // Both are read before they are overwritten: wasKinematic tells a body that is being let
        // go, and first tells that applied was cleared, as opposed to a mere edit of a setting.
        bool wasKinematic = b.kinematic;
        bool first = !b.applied;
        b.applied = true;
        b.kinematic = rb.m_kinematic;
        b.constraints = rb.m_constraints;
        b.mass = rb.mass;
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        b.useGravity = rb.useGravity;

        // The three flags are cleared and then set anew, so a body that stops being kinematic or
        // gains its first solid keeps nothing of its former state.
        int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                 btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                                 btCollisionObject::CF_STATIC_OBJECT);
        if (b.kinematic) {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        }
        if (b.solids.empty()) {
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        }
        body.setCollisionFlags(flags);

        int c = b.constraints;
        // A factor of 0 stops forces and contact impulses from changing the velocity along that
        // axis.
        body.setLinearFactor(btVector3((c & FreezePositionX) ? 0 : 1, (c & FreezePositionY) ? 0 : 1,
                                       (c & FreezePositionZ) ? 0 : 1));
        body.setAngularFactor(btVector3((c & FreezeRotationX) ? 0 : 1,
                                        (c & FreezeRotationY) ? 0 : 1,
                                        (c & FreezeRotationZ) ? 0 : 1));
        if (b.kinematic) {
            body.setMassProps(0, btVector3(0, 0, 0));
            body.forceActivationState(DISABLE_DEACTIVATION);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            float mass = std::max(b.mass, Rigidbody::MinMass);
            // Without solids there is no shape to work the inertia out from, so each axis gets a
            // tenth of the mass: mass 10 gives 1.
            btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);
            if (!b.solids.empty()) {
                body.getCollisionShape()->calculateLocalInertia(mass, inertia);
            }
            body.setMassProps(mass, inertia);
            if (wasKinematic) {
                // Bullet keeps a kinematic body's motion as its velocity; a body let go starts
                // at rest instead, or whatever last moved it (a drop into place) would carry it
                // on for good.
                body.setLinearVelocity(btVector3(0, 0, 0));
                body.setAngularVelocity(btVector3(0, 0, 0));
            }
            // A kinematic body was set to DISABLE_DEACTIVATION, which yields only to a forced
            // change. With activate alone, a body let go would stay awake for good.
            if (first || wasKinematic) {
                body.forceActivationState(ACTIVE_TAG);
            }
            body.activate(true);
        }
        body.updateInertiaTensor();
        body.setDamping(BulletDamping(b.drag, dt), BulletDamping(b.angularDrag, dt));
        // Bullet turns the acceleration into a force with the current mass, so this has to follow
        // setMassProps.
        body.setGravity(b.useGravity && !b.kinematic ? ToBt(self.m_gravity) : btVector3(0, 0, 0));
    }

    void SyncBody(BodyEntry& b, float dt) {
        Rigidbody& rb = *b.rigidbody;
        SceneObject& o = rb.GetSceneObject();
        Transform& t = o.GetTransform();
        bool reAdd = false;
        if (b.shapeDirty || !b.body) {
            BuildBodyShape(b);
            reAdd = true;
        }
        bool kinematicChanged = b.applied && rb.m_kinematic != b.kinematic;
        if (!b.applied || kinematicChanged || rb.m_constraints != b.constraints ||
            rb.mass != b.mass || rb.drag != b.drag || rb.angularDrag != b.angularDrag ||
            rb.useGravity != b.useGravity) {
            ApplySettings(b, dt);
            // ShouldPair treats kinematic and dynamic bodies differently: a kinematic one does not
            // pair with static solids. The switch therefore needs the body added again.
            reAdd = reAdd || kinematicChanged;
            if (kinematicChanged) {
                b.written = false;
            }
        }
        int layer = o.Layer();
        if (layer != b.layer) {
            b.layer = layer;
            reAdd = true;
        }
        btRigidBody& body = *b.body;
        if (b.kinematic) {
            btTransform pose = ToBt(t.Position(), t.Rotation());
            // Only the world transform is moved. Bullet derives a kinematic body's velocity from
            // the distance between the interpolation transform and this one, so setting both would
            // make it seem at rest.
            if (!(pose == body.getWorldTransform())) {
                body.setWorldTransform(pose);
            }
        } else if (uint32_t changes = t.ChangeCount(); !b.written || changes != b.writtenChanges) {
            b.writtenChanges = changes;
            Vec3 p = t.Position();
            Quat q = t.Rotation();
            if (!b.written || !(p == b.writtenPosition) || !(q == b.writtenRotation)) {
                // Moved by game code since the last write-back: a teleport.
                btTransform pose = ToBt(p, q);
                body.setWorldTransform(pose);
                body.setInterpolationWorldTransform(pose);
                body.activate(true);
                b.written = true;
                b.writtenPosition = p;
                b.writtenRotation = q;
                // The pose is also kept in Bullet's form. The rotation goes through the matrix
                // here just as in WriteBack, so a body that has not moved compares exactly equal
                // there.
                b.writtenOrigin = pose.getOrigin();
                b.writtenBasis = pose.getRotation();
            }
        }
        if (reAdd) {
            RemoveBody(b);
        }
        if (!b.inWorld) {
            // The group and mask given here do not tell layers apart; PairFilter does that with
            // the traits, which are up to date by now.
            world.addRigidBody(&body, btBroadphaseProxy::DefaultFilter,
                               btBroadphaseProxy::AllFilter);
            b.inWorld = true;
        }
        if (!b.kinematic) {
            // An acceleration becomes a force through the mass: 3 on a mass of 2 adds 6. The lower
            // limit is the one ApplySettings uses, so that the division by mass in Bullet gives
            // the acceleration back.
            btVector3 f = ToBt(rb.m_pendingForce +
                               rb.m_pendingAcceleration * std::max(b.mass, Rigidbody::MinMass));
            // Waking the body for a zero force at each sync would never let it fall asleep.
            if (!f.isZero()) {
                body.applyCentralForce(f);
                body.activate(true);
            }
            // Taken before the step, because the solver changes the velocity on impact and the
            // contact hooks report how fast the two met.
            b.contactVelocity = FromBt(body.getLinearVelocity());
        }
        // Cleared for kinematic bodies as well, or forces gathered meanwhile would all act at once
        // when the body is let go.
        rb.m_pendingForce = Vec3{};
        rb.m_pendingAcceleration = Vec3{};
    }

    void SyncObject(ColliderEntry& c) {
        // A solid on a body lives in the body's shape, so only static colliders and triggers need
        // a Bullet object of their own.
        bool wanted = !c.body || c.trigger;
        if (!wanted) {
            if (c.object) {
                if (c.inWorld) {
                    world.removeCollisionObject(c.object.get());
                    c.inWorld = false;
                }
                c.object.reset();
            }
            c.objectDirty = false;
            return;
        }
        bool attached = c.body != nullptr;
        if (c.objectDirty || !c.object) {
            c.objectDirty = false;
            // Out of the world while its shape, flags and owner change; adding it again below
            // makes Bullet filter its pairs by the new values.
            if (c.object && c.inWorld) {
                world.removeCollisionObject(c.object.get());
                c.inWorld = false;
            }
            if (!c.object) {
                c.object = std::make_unique<btCollisionObject>();
                c.object->setUserIndex(KindCollider);
                c.object->setUserPointer(&c);
            }
            c.object->setCollisionShape(c.shape.get());
            int flags = c.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
            if (attached) {
                // A carried trigger moves with its body, so it is kinematic and never put to
                // sleep.
                flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
                c.object->setCollisionFlags(flags);
                c.object->forceActivationState(DISABLE_DEACTIVATION);
                c.local = LocalToBody(c.body->rigidbody->GetTransform(), c);
            } else {
                flags |= btCollisionObject::CF_STATIC_OBJECT;
                c.object->setCollisionFlags(flags);
                // A static object counts as asleep, so Bullet skips its pairs with sleeping
                // bodies. That is why WakePartners must be called when it moves.
                c.object->forceActivationState(ISLAND_SLEEPING);
                c.local = OffsetOf(c);
            }
            c.synced = false;
        }
        bool moved = false;
        if (attached) {
            c.object->setWorldTransform(c.body->body->getWorldTransform() * c.local);
            moved = true;
        } else {
            // The sync's read of the collider has just taken its change count, when it was
            // static then: nothing moves statics in between.
            uint32_t changes =
                c.scaleRead ? c.scaleChanges : c.collider->GetTransform().ChangeCount();
            if (!c.synced || changes != c.syncedChanges) {
                const Transform& t = c.collider->GetTransform();
                c.syncedChanges = changes;
                Vec3 p = t.Position();
                Quat q = t.Rotation();
                if (!c.synced || !(p == c.syncedPosition) || !(q == c.syncedRotation)) {
                    c.object->setWorldTransform(ToBt(p, q) * c.local);
                    c.synced = true;
                    c.syncedPosition = p;
                    c.syncedRotation = q;
                    moved = true;
                }
            }
        }
        // Adding works out the bounding box from the transform just set. An object already in the
        // world needs that by hand, as the automatic update of all boxes is off.
        if (!c.inWorld) {
            world.addCollisionObject(c.object.get(), btBroadphaseProxy::DefaultFilter,
                                     btBroadphaseProxy::AllFilter);
            c.inWorld = true;
        } else if (moved) {
            world.updateSingleAabb(c.object.get());
            if (!attached) {
                WakePartners(c);
            }
        }
    }

    // Bullet does not look again at a pair of a sleeping body and a static object: when the
    // static one moves, the bodies touching it must wake to notice.
    void WakePartners(const ColliderEntry& c) {
        for (uint32_t k = FirstPairOf(c); k != NoPair; k = PrevOf(pairs[k], &c)) {
            const PairState& p = pairs[k];
            if (p.gone) {
                continue;
            }
            const ColliderEntry* other = p.a == &c ? p.b : p.a;
            if (other->body && other->body->body) {
                other->body->body->activate(true);
            }
        }
    }

    // The last of the collider's pairs in `pairs`, or NoPair.
    uint32_t FirstPairOf(const ColliderEntry& c) const {
        // lastPair counts only under the current stamp. With an older one it dates from an earlier
        // step and the collider touches nothing now, so no collider has to be cleared between
        // steps.
        return c.pairsStamp == pairsStamp ? c.lastPair : NoPair;
    }

    // Links a pair about to take position `k` of `next` to its colliders' lists.
    void Link(PairState& p, uint32_t k) {
        // Expects rising k. For a collider in pairs 0 and 3, lastPair ends as 3, pair 3 leads back
        // to 0 and pair 0 to NoPair. The stamp check starts a new chain at a collider's first pair
        // of the step.
        p.prevOfA = p.a->pairsStamp == pairsStamp ? p.a->lastPair : NoPair;
        p.a->lastPair = k;
        p.a->pairsStamp = pairsStamp;
        p.prevOfB = p.b->pairsStamp == pairsStamp ? p.b->lastPair : NoPair;
        p.b->lastPair = k;
        p.b->pairsStamp = pairsStamp;
    }

    // ---- After the step ----

    void WriteBack() {
        for (auto& bp : bodies) {
            BodyEntry& b = *bp;
            if (!b.inWorld) {
                continue;
            }
            btRigidBody& body = *b.body;
            if (b.kinematic) {
                // Bullet works this velocity out during the step from how far the body was moved,
                // so it can be read only now. The pose comes from the scene and is not written
                // back.
                b.contactVelocity = FromBt(body.getLinearVelocity());
                continue;
            }
            const btTransform& w = body.getWorldTransform();
            btQuaternion q = w.getRotation();
            // A sleeping body returns exactly the same values, so its transform and change count
            // stay untouched.
            if (b.written && w.getOrigin() == b.writtenOrigin && q == b.writtenBasis) {
                continue;
            }
            Transform& t = b.rigidbody->GetTransform();
            t.SetPosition(FromBt(w.getOrigin()));
            t.SetRotation(FromBt(q));
            b.written = true;
            // Read back from the transform, which may return slightly rounded values. Storing
            // Bullet's own would make the next SyncBody take the difference for a teleport.
            b.writtenPosition = t.Position();
            b.writtenRotation = t.Rotation();
            b.writtenChanges = t.ChangeCount();
            b.writtenOrigin = w.getOrigin();
            b.writtenBasis = q;
        }
    }

    static bool IsDynamic(const ColliderEntry& c) { return c.body && !c.body->kinematic; }

    // Builds this step's touching pairs from Bullet's manifolds, in a stable order.
    void Collect() {
        raw.clear();
        uint32_t order = 0;
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject* o0 = m->getBody0();
            const btCollisionObject* o1 = m->getBody1();
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                if (pt.getDistance() > ContactEpsilon) {
                    continue;
                }
                ColliderEntry* c0 = PartOf(o0, pt.m_index0);
                ColliderEntry* c1 = PartOf(o1, pt.m_index1);
                if (!c0 || !c1 || c0 == c1 || (c0->body && c0->body == c1->body)) {
                    continue;
                }
                // The pair filter saw only the body's own layer. A solid on a child object may
                // have another, so each collider's layer is tested again here.
                if (!PhysicsLayers::Collides(c0->layer, c1->layer)) {
                    continue;
                }
                bool trig = c0->trigger || c1->trigger;
                // The rule of ShouldPair for single colliders: a trigger pair needs a body on at
                // least one side, a solid pair a dynamic body.
                if (trig ? !(c0->body || c1->body) : !(IsDynamic(*c0) || IsDynamic(*c1))) {
                    continue;
                }
                ContactPoint cp;
                cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                cp.normal = FromBt(pt.m_normalWorldOnB);  // from body 1 toward body 0
                cp.separation = pt.getDistance();
                if (c0->serial < c1->serial) {
                    raw.push_back({{c0->serial, c1->serial, trig}, c0, c1, cp, order++});
                } else {
                    // Here c1 has the lower serial and becomes a. The normal pointed toward c0, so
                    // it is turned to keep pointing toward a.
                    cp.normal = -cp.normal;
                    raw.push_back({{c1->serial, c0->serial, trig}, c1, c0, cp, order++});
                }
            }
        }
        std::sort(raw.begin(), raw.end(), [](const RawPoint& x, const RawPoint& y) {
            if (x.key != y.key) {
                return x.key < y.key;
            }
            if (x.point.separation != y.point.separation) {
                return x.point.separation < y.point.separation;  // deepest first
            }
            return x.order < y.order;
        });
        points.clear();
        next.clear();
        // The lists of `pairs` are not needed again: no collider leaves before the swap.
        ++pairsStamp;
        for (size_t i = 0; i < raw.size();) {
            PairState p;
            p.key = raw[i].key;
            p.a = raw[i].a;
            p.b = raw[i].b;
            p.ha = p.a->handle;
            p.hb = p.b->handle;
            p.first = static_cast<uint32_t>(points.size());
            // Takes the whole run of equal keys, so a pair appears once however many manifolds
            // supplied its points.
            for (; i < raw.size() && raw[i].key == p.key; ++i) {
                points.push_back(raw[i].point);
            }
            p.count = static_cast<uint32_t>(points.size()) - p.first;
            // The size of next before the push is the position the pair will get, and the links
            // must be in p before it is copied.
            Link(p, static_cast<uint32_t>(next.size()));
            next.push_back(p);
        }
    }

    // Compares with the last step and sends Exit, then Enter/Stay, in pair order.
    void Dispatch() {
        ended.clear();
        current.clear();
        size_t i = 0;
        size_t j = 0;
        // Both lists are sorted by key, so a single merge pass tells ended, new and continuing
        // pairs apart. With old keys 1 and 3 and new keys 2 and 3, pair 1 ends, pair 2 begins, and
        // pair 3 continues and inherits its notified flags.
        while (i < pairs.size() || j < next.size()) {
            if (i < pairs.size() && pairs[i].gone) {
                ++i;  // its exits went out when it ended
                continue;
            }
            if (j == next.size() || (i < pairs.size() && pairs[i].key < next[j].key)) {
                const PairState& p = pairs[i++];
                ended.push_back({p.key.trigger, p.ha, p.hb, p.notifiedA, p.notifiedB});
            } else if (i == pairs.size() || next[j].key < pairs[i].key) {
                current.push_back(next[j++].key);
            } else {
                next[j].notifiedA = pairs[i].notifiedA;
                next[j].notifiedB = pairs[i].notifiedB;
                current.push_back(next[j].key);
                ++i;
                ++j;
            }
        }
        // Swapped before any hook runs, so a collider leaving during delivery marks its pairs in
        // the list that the loop below reads.
        pairs.swap(next);
        // New pairs stay unnotified, so one that still touches when events resume gets its enter
        // then. Pairs that end in the meantime do so silently.
        if (suppressEvents) {
            return;
        }
        for (const EndedPair& e : ended) {
            SendEnded(e);
        }
        // Each pair of next added its key to current in turn, so key k belongs to pairs[k].
        for (size_t k = 0; k < current.size(); ++k) {
            const PairKey key = current[k];
            for (int side = 0; side < 2; ++side) {
                // Hooks may end pairs at any time.
                PairState* p = &pairs[k];
                if (p->gone) {
                    break;
                }
                bool& notified = side == 0 ? p->notifiedA : p->notifiedB;
                bool enter = !notified;
                // Set before the hook runs: if the hook removes one of the two colliders,
                // LeaveCollider reads this flag to decide whether the side is owed an exit.
                notified = true;
                ColliderEntry& me = side == 0 ? *p->a : *p->b;
                ColliderEntry& other = side == 0 ? *p->b : *p->a;
                if (key.trigger) {
                    // A trigger pair that goes on overlapping sends nothing; there is no stay hook
                    // for triggers here.
                    if (enter) {
                        SendTriggerEnter(me, other);
                    }
                } else {
                    SendContact(enter, me, other, p->first, p->count, side == 1);
                }
            }
        }
    }

    // ---- Event delivery ----

    // Every component of the collider's object and of its rigid body's object, once each,
    // that hears the event (the others' hooks do nothing).
    static void Gather(const Collider& col, const Rigidbody* rb, Component::EventHook hook,
                       std::vector<Handle>& out) {
        // Recipients are gathered before the first call, because a hook may add or remove
        // components of the very lists walked here.
        out.clear();
        const SceneObject* own = col.Owner();
        if (own) {
            for (const auto& c : own->Components()) {
                if (c->Hears(hook)) {
                    out.push_back(c->GetHandle());
                }
            }
        }
        const SceneObject* bodyObject = rb ? rb->Owner() : nullptr;
        if (bodyObject && bodyObject != own) {
            for (const auto& c : bodyObject->Components()) {
                if (c->Hears(hook)) {
                    out.push_back(c->GetHandle());
                }
            }
        }
    }

    template <class Fn>
    static void Deliver(const std::vector<Handle>& recipients, Fn&& fn) {
        for (Handle h : recipients) {
            Component* c = ResolveComponent(h);
            // Checked right before each call, as an earlier recipient may have destroyed or
            // disabled this one.
            if (c && c->IsRunning()) {
                fn(*c);
            }
        }
    }

    static Rigidbody* BodyOf(const ColliderEntry& c) {
        return c.body ? c.body->rigidbody : nullptr;
    }
    static Vec3 ContactVelocityOf(const ColliderEntry& c) {
        return c.body ? c.body->contactVelocity : Vec3{};
    }

    void SendContact(bool enter, ColliderEntry& me, ColliderEntry& other, uint32_t first,
                     uint32_t count, bool flip) {
        ScratchGuard g(*this);
        Contact& ct = g.s->contact;
        ct.collider = other.collider;
        ct.rigidbody = BodyOf(other);
        ct.other = other.collider->Owner();
        ct.thisCollider = me.collider;
        // A copy on this scratch level: a nested send cannot overwrite it, and turning the normals
        // for b leaves the shared points in a's view.
        ct.contacts.assign(points.begin() + first, points.begin() + first + count);
        if (flip) {
            for (ContactPoint& cp : ct.contacts) {
                cp.normal = -cp.normal;
            }
        }
        // If this side moves at 3 along x toward a resting collider, the result is -3 along x. A
        // collider without a body counts as standing still.
        ct.relativeVelocity = ContactVelocityOf(other) - ContactVelocityOf(me);
        Gather(*me.collider, BodyOf(me),
               enter ? Component::ContactEnterHook : Component::ContactStayHook, g.s->recipients);
        if (enter) {
            Deliver(g.s->recipients, [&](Component& c) { c.OnContactEnter(ct); });
        } else {
            Deliver(g.s->recipients, [&](Component& c) { c.OnContactStay(ct); });
        }
    }

    void SendTriggerEnter(ColliderEntry& me, ColliderEntry& other) {
        ScratchGuard g(*this);
        // Fetched before any hook runs, because a hook may make the other collider leave, which
        // empties its entry while later recipients are still to be called.
        Collider* otherCollider = other.collider;
        Gather(*me.collider, BodyOf(me), Component::TriggerEnterHook, g.s->recipients);
        Deliver(g.s->recipients, [&](Component& c) { c.OnTriggerEnter(*otherCollider); });
    }

    void SendEnded(const EndedPair& e) {
        if (e.toA) {
            SendExit(e.trigger, e.ha, e.hb);
        }
        if (e.toB) {
            SendExit(e.trigger, e.hb, e.ha);
        }
    }

    // Works from handles: the entries may be gone by now, the components are not.
    void SendExit(bool trigger, Handle meHandle, Handle otherHandle) {
        Collider* me = ResolveCollider(meHandle);
        Collider* other = ResolveCollider(otherHandle);
        // The hook takes the other collider by reference or pointer, so the exit is dropped when
        // either handle no longer resolves.
        if (!me || !other) {
            return;
        }
        ScratchGuard g(*this);
        // Asks the component for its body, since the entry may by now be empty or serve another
        // collider.
        Rigidbody* myBody = me->AttachedRigidbody();
        Rigidbody* otherBody = other->AttachedRigidbody();
        Gather(*me, myBody, trigger ? Component::TriggerExitHook : Component::ContactExitHook,
               g.s->recipients);
        if (trigger) {
            Deliver(g.s->recipients, [&](Component& c) { c.OnTriggerExit(*other); });
            return;
        }
        Contact& ct = g.s->contact;
        ct.collider = other;
        ct.rigidbody = otherBody;
        ct.other = other->Owner();
        ct.thisCollider = me;
        ct.contacts.clear();
        // contactVelocity is kept in the entries, which exits cannot rely on, so the current
        // velocities are used.
        ct.relativeVelocity =
            (otherBody ? otherBody->Velocity() : Vec3{}) - (myBody ? myBody->Velocity() : Vec3{});
        Deliver(g.s->recipients, [&](Component& c) { c.OnContactExit(ct); });
    }

    // ---- Queries ----

    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                 bool hitTriggers) {
        Vec3 dir = ray.direction.Normalized();
        // Rejects a zero direction and a distance that is zero, negative or NaN, leaving hit as it
        // was. An infinite distance passes and is cut to RayCap below.
        if (dir.SqrMagnitude() == 0 || !(maxDistance > 0)) {
            return false;
        }
        EnsureScanned();
        SyncForQueries();
        float length = std::min(maxDistance, RayCap);
        btVector3 from = ToBt(ray.origin);
        btVector3 to = ToBt(ray.origin + dir * length);
        RayCallback cb(from, to, layerMask, hitTriggers);
        world.rayTest(from, to, cb);
        if (!cb.hasHit() || !cb.part) {
            return false;
        }
        ColliderEntry* part = cb.part;
        float distance = cb.m_closestHitFraction * length;
        btVector3 normal = cb.m_hitNormalWorld;
        // A long ray's hit fraction is coarse; cast again over a short stretch around it.
        if (distance > RefineHalfLength) {
            float start = distance - RefineHalfLength;
            // A hit at 50 on a ray of length 100 is cast again from 49 to 51. On a ray of length
            // 50.4 the stretch is cut to 1.4, so the second cast does not reach past the ray's
            // end.
            float stretch = std::min(2 * RefineHalfLength, length - start);
            btVector3 f = ToBt(ray.origin + dir * start);
            btVector3 t = ToBt(ray.origin + dir * (start + stretch));
            RayCallback fine(f, t, layerMask, hitTriggers);
            const btCollisionObject* o = cb.m_collisionObject;
            btTransform tf(btQuaternion::getIdentity(), f);
            btTransform tt(btQuaternion::getIdentity(), t);
            // Tests only the object already hit, so the second cast cannot settle on a different
            // object. If it misses, the coarse result stands.
            btCollisionWorld::rayTestSingle(tf, tt, const_cast<btCollisionObject*>(o),
                                            o->getCollisionShape(), o->getWorldTransform(), fine);
            if (fine.hasHit() && fine.part) {
                part = fine.part;
                distance = start + fine.m_closestHitFraction * stretch;
                normal = fine.m_hitNormalWorld;
            }
        }
        hit.distance = distance;
        hit.point = ray.origin + dir * distance;
        hit.normal = FromBt(normal).Normalized();
        hit.collider = part->collider;
        hit.rigidbody = BodyOf(*part);
        hit.transform = &part->collider->GetTransform();
        return true;
    }

    PhysicsWorld& self;
    PairFilter filter;
    btDefaultCollisionConfiguration config;
    SingleChildCompoundAlgorithm::Functions compoundFunctions;
    btCollisionDispatcher dispatcher{&config};
    ProxyPairCache pairCache;  // outlives the broadphase that uses it
    btDbvtBroadphase broadphase{&pairCache};
    SizedSolver solver;
    // Declared after the parts it points to, so it is destroyed before them. The entry lists
    // further down are destroyed earlier still, which is why ~Impl takes their objects out of the
    // world first.
    BulletDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    // Registration order: the simulation and the events never depend on addresses.
    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::vector<std::unique_ptr<btCollisionShape>> deadShapes;
    std::vector<std::unique_ptr<ColliderEntry>> spareColliders;
    std::vector<std::unique_ptr<BodyEntry>> spareBodies;
    std::vector<std::vector<EndedPair>> spareEnded;
    uint64_t nextSerial = 1;
    std::vector<ColliderEntry*> rebindQueue;  // colliders whose body is looked up at the next sync
    bool scanned = false;
    bool suppressEvents = false;
    // The step length for a cast that syncs before the first step, and for a step that is given
    // none.
    float lastDt = Clock::FixedDeltaTime;
    // The moment (frame, fixed step) the queries last synced at: ray casts see the scene as it
    // was at the start of the current step or frame, and a burst of casts syncs only once.
    int64_t queryFrame = -1;
    double queryFixedTime = -1;

    void SyncForQueries() {
        const World* w = World::TryCurrent();
        int64_t frame = w ? const_cast<World*>(w)->GetClock().FrameCount() : -1;
        double fixed = w ? const_cast<World*>(w)->GetClock().FixedTime() : -1;
        if (frame == queryFrame && fixed == queryFixedTime) {
            return;
        }
        Sync(lastDt);
        // Sync sets the poses of moved bodies without touching their bounding boxes, and a ray
        // finds its candidates by those boxes.
        world.updateAabbs();
        queryFrame = frame;
        queryFixedTime = fixed;
    }
    unsigned layersRevision = PhysicsLayers::Revision();

    std::vector<PairState> pairs;   // touching after the last step, by key
    uint64_t pairsStamp = 1;        // which step's lists the colliders' pair links belong to
    std::vector<uint32_t> leaving;  // scratch: a leaving collider's pairs
    std::vector<PairState> next;
    std::vector<RawPoint> raw;
    std::vector<ContactPoint> points;
    std::vector<EndedPair> ended;
    std::vector<PairKey> current;
    std::vector<std::unique_ptr<Scratch>> scratch;
    size_t depth = 0;
};

PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Current() {
    World* w = World::TryCurrent();
    return w ? w->GetSubsystem<PhysicsWorld>() : nullptr;
}

PhysicsWorld* PhysicsWorld::Of(const Component& component) {
    // Any link from component to object to scene may be missing, and then there is no physics to
    // join.
    SceneObject* o = component.Owner();
    Scene* scene = o ? o->GetScene() : nullptr;
    return scene ? scene->GetWorld().GetSubsystem<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::OnPhysicsStep(World& world, float dt) {
    Impl& i = *m_impl;
    if (!i.scanned) {
        i.Scan(world);
    }
    // Without a positive dt the step still runs, with the last valid length.
    if (dt > 0) {
        i.lastDt = dt;
    }
    i.Sync(i.lastDt);
    i.solver.MakeRoom(i.world);
    // With zero as the substep limit Bullet advances exactly once by the given time, carrying no
    // remainder over to the next call.
    i.world.stepSimulation(i.lastDt, 0, i.lastDt);
    // Poses are written back before Dispatch, so the hooks see objects where the step left them.
    i.WriteBack();
    i.Collect();
    i.Dispatch();
}

void PhysicsWorld::OnSceneUnloading(World&) {
    // Colliders that leave while a scene unloads still end their pairs, but no exits are sent
    // until loading is finished.
    m_impl->suppressEvents = true;
}

void PhysicsWorld::OnSceneLoaded(World&) {
    m_impl->suppressEvents = false;
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                           bool hitTriggers) {
    return m_impl->Raycast(ray, hit, maxDistance, layerMask, hitTriggers);
}

void PhysicsWorld::SetGravity(const Vec3& gravity) {
    m_gravity = gravity;
    m_impl->world.setGravity(ToBt(gravity));
    for (auto& b : m_impl->bodies) {
        // The bodies ignore the world's gravity because of their flag. Clearing applied makes the
        // next sync hand each one the new value and wake the dynamic ones, which might otherwise
        // sleep through the change.
        b->applied = false;
    }
}

int PhysicsWorld::BodyCount() const {
    return static_cast<int>(m_impl->bodies.size());
}

int PhysicsWorld::ColliderCount() const {
    return static_cast<int>(m_impl->colliders.size());
}

void PhysicsWorld::Join(Collider& collider) {
    m_impl->JoinCollider(collider);
}

void PhysicsWorld::Leave(Collider& collider, bool sendEvents) {
    m_impl->LeaveCollider(collider, sendEvents);
}

void PhysicsWorld::Join(Rigidbody& body) {
    m_impl->JoinBody(body);
}

void PhysicsWorld::Leave(Rigidbody& body, bool) {
    // Pairs belong to colliders, so no exits are sent here. The next step's comparison finds which
    // pairs no longer count.
    m_impl->LeaveBody(body);
}

}  // namespace engine
