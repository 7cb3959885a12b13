/*
 * Runs one crowd of bodies through two Bullet worlds, one plain and one with the engine's own
 * world class and single-child compound algorithm, and demands exactly equal results after each
 * step. The same setup calls fill both scenes in the same order, so bodies and manifolds can be
 * compared index by index. Whatever is done to one scene during the run, a moved child shape or a
 * round of impulses, has to be done to the other before both are stepped. A count of the pairs
 * handled by the engine's algorithm keeps the comparison from passing without that algorithm ever
 * having run.
 */
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/physics/BulletDynamicsWorld.h"
#include "engine/physics/SingleChildCompoundAlgorithm.h"

using engine::SingleChildCompoundAlgorithm;

namespace {

// A Bullet world as the physics layer builds it (its own world class and the single-child
// compound algorithm), or plain Bullet.
struct BulletScene {
    // Members are built in declaration order, not in the order written here. Make takes the
    // addresses of the config, dispatcher, broadphase and solver, so they must stay declared above
    // dynamics, and world, which binds to what Make returned, below it.
    explicit BulletScene(bool ours) : dynamics(Make(ours)), world(*dynamics) {
        if (ours) {
            SingleChildCompoundAlgorithm::Install(dispatcher, config, functions);
        }
        world.setGravity(btVector3(0, -9.81f, 0));
    }
    std::unique_ptr<btDiscreteDynamicsWorld> Make(bool ours) {
        if (ours) {
            return std::make_unique<engine::BulletDynamicsWorld>(&dispatcher, &broadphase, &solver,
                                                                 &config);
        }
        return std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver,
                                                         &config);
    }
    // The world keeps raw pointers to its objects. The bodies and the ground are declared after it
    // and so are destroyed before it, which is why they must be taken out here first.
    ~BulletScene() {
        for (auto& b : bodies) {
            world.removeRigidBody(b.get());
        }
        world.removeCollisionObject(&ground);
    }
    // A copy's world would still point at the source scene's dispatcher and solver.
    BulletScene(const BulletScene&) = delete;
    BulletScene& operator=(const BulletScene&) = delete;

    // Takes over the new body but not the shape, which the caller must keep alive, normally in
    // shapes. The returned reference stays good as bodies grows, because the vector holds
    // pointers. The yaw is in radians.
    btRigidBody& Add(btCollisionShape* shape, const btVector3& at, float yaw, float mass) {
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), yaw), at));
        // Far below Bullet's default thresholds, so a body has to be almost still before it may
        // sleep and the crowd stays active longer.
        body->setSleepingThresholds(0.05f, 0.05f);
        world.addRigidBody(body.get());
        bodies.push_back(std::move(body));
        return *bodies.back();
    }

    // One collider off the body's origin: what a unit's body is.
    btCompoundShape* OffCentre(btCollisionShape* child, const btTransform& local) {
        // A btCompoundShape does not own its children, so the scene keeps the child as well as the
        // compound.
        shapes.push_back(std::unique_ptr<btCollisionShape>(child));
        // No bounding-volume tree over the children, and room for one child.
        auto compound = std::make_unique<btCompoundShape>(false, 1);
        compound->addChildShape(local, child);
        btCompoundShape* raw = compound.get();
        shapes.push_back(std::move(compound));
        return raw;
    }

    btDefaultCollisionConfiguration config;
    SingleChildCompoundAlgorithm::Functions functions;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    btDiscreteDynamicsWorld& world;
    // Half extents: the slab is 30 by 1 by 30, and with its centre at -0.5 its top lies at y = 0.
    btBoxShape groundShape{btVector3(15, 0.5f, 15)};
    btCollisionObject ground;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

// A crowd of bodies dropped and pushed into each other: off-centre capsules, boxes and spheres
// (some turned), a plain sphere, a two-part compound, on a static ground. With `sweeping`, the
// sphere sweeps for continuous collision.
void Populate(BulletScene& s, bool sweeping) {
    s.ground.setCollisionShape(&s.groundShape);
    s.ground.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    s.ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    s.world.addCollisionObject(&s.ground);
    for (int i = 0; i < 12; ++i) {
        float fi = static_cast<float>(i);
        // Each body gets its own offset and tilt. For i = 4 the child is a box turned 0.4 rad
        // about x and moved to (0.2, 0.62, -0.16).
        btTransform local(btQuaternion(btVector3(1, 0, 0), 0.1f * fi),
                          btVector3(0.05f * fi, 0.5f + 0.03f * fi, -0.04f * fi));
        btCollisionShape* child = nullptr;
        switch (i % 3) {
            case 0:
                child = new btCapsuleShape(0.3f, 0.6f);
                break;
            case 1:
                child = new btBoxShape(btVector3(0.3f, 0.4f, 0.25f));
                break;
            default:
                child = new btSphereShape(0.35f);
                break;
        }
        // Heights run from 0.2 to 10.1, while x and z stay within 0.7 of the axis, so the bodies
        // come down on top of each other.
        btVector3 at(0.45f * static_cast<float>(i % 4) - 0.7f, 0.2f + 0.9f * fi,
                     0.4f * static_cast<float>(i % 3) - 0.4f);
        btRigidBody& b = s.Add(s.OffCentre(child, local), at, 0.4f * fi, 1.0f + 0.2f * fi);
        // Odd bodies start toward +x and even ones toward -x, which drives neighbours together.
        b.setLinearVelocity(btVector3(i % 2 ? 1.5f : -1.5f, 0, 0.3f * fi - 1.5f));
    }
    auto sphere = std::make_unique<btSphereShape>(0.4f);
    btRigidBody& ball = s.Add(sphere.get(), btVector3(0.1f, 6, 0.2f), 0, 2);
    if (sweeping) {
        // At 30 units a second the ball covers 0.5 in a step of 1/60 s, well over the 0.01
        // threshold, so its motion is swept.
        ball.setCcdMotionThreshold(0.01f);
        ball.setCcdSweptSphereRadius(0.2f);
        ball.setLinearVelocity(btVector3(0, -30, 0));
    }
    s.shapes.push_back(std::move(sphere));
    auto pair = std::make_unique<btCompoundShape>(false, 2);
    // One box serves as both children, 0.2 apart, and so is handed to shapes only once.
    auto part = std::make_unique<btBoxShape>(btVector3(0.3f, 0.3f, 0.3f));
    pair->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0.4f, 0.3f, 0)),
                        part.get());
    pair->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(-0.4f, 0.3f, 0)),
                        part.get());
    s.Add(pair.get(), btVector3(-0.2f, 9, 0.1f), 0.3f, 3);
    s.shapes.push_back(std::move(part));
    s.shapes.push_back(std::move(pair));
}

// Compares without tolerance. A fatal failure leaves only this function, so the test wraps the
// whole state check in ASSERT_NO_FATAL_FAILURE to stop at the first differing step.
void ExpectSameVector(const btVector3& a, const btVector3& b, const char* what, int step) {
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(a[k], b[k]) << what << " differs at step " << step;
    }
}

// Bodies, manifolds and their points, in order, bit for bit.
void ExpectSameState(BulletScene& a, BulletScene& b, int step) {
    for (size_t i = 0; i < a.bodies.size(); ++i) {
        const btTransform& ta = a.bodies[i]->getWorldTransform();
        const btTransform& tb = b.bodies[i]->getWorldTransform();
        ExpectSameVector(ta.getOrigin(), tb.getOrigin(), "position", step);
        for (int r = 0; r < 3; ++r) {
            ExpectSameVector(ta.getBasis()[r], tb.getBasis()[r], "rotation", step);
        }
        ExpectSameVector(a.bodies[i]->getLinearVelocity(), b.bodies[i]->getLinearVelocity(),
                         "velocity", step);
    }
    // Equal counts first, since the loop below indexes both dispatchers. Going by index also makes
    // the order of the manifolds part of the check.
    ASSERT_EQ(a.dispatcher.getNumManifolds(), b.dispatcher.getNumManifolds()) << step;
    for (int m = 0; m < a.dispatcher.getNumManifolds(); ++m) {
        const btPersistentManifold* ma = a.dispatcher.getManifoldByIndexInternal(m);
        const btPersistentManifold* mb = b.dispatcher.getManifoldByIndexInternal(m);
        ASSERT_EQ(ma->getNumContacts(), mb->getNumContacts()) << step;
        for (int p = 0; p < ma->getNumContacts(); ++p) {
            const btManifoldPoint& pa = ma->getContactPoint(p);
            const btManifoldPoint& pb = mb->getContactPoint(p);
            ExpectSameVector(pa.getPositionWorldOnA(), pb.getPositionWorldOnA(), "point", step);
            ExpectSameVector(pa.m_normalWorldOnB, pb.m_normalWorldOnB, "normal", step);
            // The solver starts its next step from this stored impulse, so a difference here would
            // soon spread to the poses.
            ASSERT_EQ(pa.m_appliedImpulse, pb.m_appliedImpulse) << step;
            ASSERT_EQ(pa.m_index0, pb.m_index0) << step;
            ASSERT_EQ(pa.m_index1, pb.m_index1) << step;
        }
    }
}

int PairsTakenOver(BulletScene& s) {
    int n = 0;
    btBroadphasePairArray& pairs = s.world.getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        // A pair that has no algorithm yet holds null, which the cast passes on, so it is not
        // counted.
        if (dynamic_cast<SingleChildCompoundAlgorithm*>(pairs[i].m_algorithm)) {
            ++n;
        }
    }
    return n;
}

// The shortcuts must leave every contact, manifold and pose exactly as plain Bullet makes them:
// through bodies meeting, resting, parting (manifolds made and dropped), against the ground, a
// plain sphere and a compound of two parts, after a compound shape changes under its pairs,
// and with a body that sweeps (the world's skipped pass then runs in full).
class BulletShortcuts : public testing::TestWithParam<bool> {};

TEST_P(BulletShortcuts, StepExactlyAsPlainBullet) {
    const bool sweeping = GetParam();
    BulletScene bullet(false);
    BulletScene ours(true);
    Populate(bullet, sweeping);
    Populate(ours, sweeping);
    int mostTakenOver = 0;
    for (int step = 0; step < 900; ++step) {
        if (step == 450) {
            // A child moved in place: Bullet sees a new revision of the shape.
            for (BulletScene* s : {&bullet, &ours}) {
                // Body 4 came from OffCentre, so the cast holds and child 0 is its only child.
                auto* c = static_cast<btCompoundShape*>(s->bodies[4]->getCollisionShape());
                c->updateChildTransform(
                    0, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.6f, 0)));
            }
        }
        if (step % 150 == 75) {
            // Stir the crowd so pairs keep forming and breaking.
            for (BulletScene* s : {&bullet, &ours}) {
                for (size_t i = 0; i < s->bodies.size(); i += 2) {
                    // An impulse does not wake a sleeping body by itself.
                    s->bodies[i]->activate(true);
                    // Body 0 gets (-2, 1, -1), body 2 gets (2, 1, 1) and body 4 gets (-2, 1, 0).
                    s->bodies[i]->applyCentralImpulse(
                        btVector3(i % 4 ? 2.0f : -2.0f, 1.0f, static_cast<float>(i % 3) - 1.0f));
                }
            }
        }
        // With zero substeps allowed Bullet takes exactly one step of the time given and carries
        // no remainder over.
        bullet.world.stepSimulation(1.0f / 60, 0, 1.0f / 60);
        ours.world.stepSimulation(1.0f / 60, 0, 1.0f / 60);
        ASSERT_NO_FATAL_FAILURE(ExpectSameState(bullet, ours, step));
        mostTakenOver = std::max(mostTakenOver, PairsTakenOver(ours));
        ASSERT_EQ(PairsTakenOver(bullet), 0);
    }
    // A peak rather than a final count, as pairs come and go. Without it, equal states could
    // simply mean that the algorithm was never used.
    EXPECT_GT(mostTakenOver, 5);
}

INSTANTIATE_TEST_SUITE_P(Sweeping, BulletShortcuts, testing::Bool());

}  // namespace
