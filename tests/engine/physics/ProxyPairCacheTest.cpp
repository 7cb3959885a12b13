#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/physics/ProxyPairCache.h"

namespace {

// A collision world on Bullet's own pair cache or on ProxyPairCache; both are handed the same
// objects, moves and removals.
struct CacheSide {
    explicit CacheSide(btOverlappingPairCache* cache) : broadphase(cache) {}
    std::vector<std::unique_ptr<btCollisionObject>> objects;  // by creation, null once gone
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
};

// Everything a later step can depend on: the pairs in array order (by the objects' creation
// indices), whether each still has its algorithm, and the manifolds in the dispatcher's order.
std::vector<int> CacheLayout(CacheSide& s) {
    std::vector<int> out;
    const btBroadphasePairArray& pairs =
        s.broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        out.push_back(
            static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject)->getUserIndex());
        out.push_back(
            static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject)->getUserIndex());
        out.push_back(pairs[i].m_algorithm ? 1 : 0);
    }
    out.push_back(-1);
    for (int i = 0; i < s.dispatcher.getNumManifolds(); ++i) {
        const btPersistentManifold* m = s.dispatcher.getManifoldByIndexInternal(i);
        out.push_back(m->getBody0()->getUserIndex());
        out.push_back(m->getBody1()->getUserIndex());
        out.push_back(m->getNumContacts());
    }
    return out;
}

// Removing objects from a crowd in random order, with new ones joining and everything moving,
// leaves the pair array and the manifolds exactly as Bullet's own cache does, and each
// proxy's list holds exactly its pairs.
TEST(ProxyPairCache, LeavesThePairsAndManifoldsAsBulletsOwnCache) {
    engine::ProxyPairCache ours;
    CacheSide bullet(nullptr);
    CacheSide tracked(&ours);
    btSphereShape sphere(0.6f);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> at(-3.0f, 3.0f);
    std::uniform_int_distribution<int> op(0, 9);

    auto add = [&](const btVector3& where) {
        for (CacheSide* s : {&bullet, &tracked}) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(&sphere);
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), where));
            o->setUserIndex(static_cast<int>(s->objects.size()));
            s->world.addCollisionObject(o.get());
            s->objects.push_back(std::move(o));
        }
    };
    for (int i = 0; i < 80; ++i) {
        add({at(rng), at(rng), at(rng)});
    }
    for (int round = 0; round < 400; ++round) {
        const int what = op(rng);
        const size_t pick =
            std::uniform_int_distribution<size_t>(0, bullet.objects.size() - 1)(rng);
        if (what < 3 && bullet.objects[pick]) {
            for (CacheSide* s : {&bullet, &tracked}) {
                s->world.removeCollisionObject(s->objects[pick].get());
                s->objects[pick].reset();
            }
        } else if (what < 5) {
            add({at(rng), at(rng), at(rng)});
        } else if (bullet.objects[pick]) {
            const btVector3 where(at(rng), at(rng), at(rng));
            for (CacheSide* s : {&bullet, &tracked}) {
                s->objects[pick]->setWorldTransform(
                    btTransform(btQuaternion::getIdentity(), where));
            }
        }
        for (CacheSide* s : {&bullet, &tracked}) {
            s->world.performDiscreteCollisionDetection();
        }
        ASSERT_EQ(CacheLayout(bullet), CacheLayout(tracked)) << "round " << round;
        ASSERT_GT(ours.getNumOverlappingPairs(), 0);
    }

    const btBroadphasePairArray& pairs = ours.getOverlappingPairArray();
    for (const auto& o : tracked.objects) {
        if (!o) {
            continue;
        }
        btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        int count = 0;
        for (int i = 0; i < pairs.size(); ++i) {
            count += pairs[i].m_pProxy0 == proxy || pairs[i].m_pProxy1 == proxy;
        }
        EXPECT_EQ(ours.PartnerCount(proxy), count);
    }
    for (CacheSide* s : {&bullet, &tracked}) {
        for (const auto& o : s->objects) {
            if (o) {
                s->world.removeCollisionObject(o.get());
            }
        }
    }
    EXPECT_EQ(ours.getNumOverlappingPairs(), 0);
}

}  // namespace
