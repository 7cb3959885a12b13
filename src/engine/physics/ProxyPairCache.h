#pragma once

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include <vector>

namespace engine {

// Bullet's hashed pair cache that also keeps each proxy's partners, so that taking an object
// out of the world visits only its own pairs: Bullet's cache walks every pair twice for it
// (once to free the pairs' algorithms, once to remove them), which in a big battle is a walk
// over thousands of pairs for every shot that lands. The pairs are freed and removed in the
// order those walks take them, so the pair array, the algorithms and the manifolds come out
// exactly as they would. Its clients are collision objects (as in any btCollisionWorld): each
// one's third user index holds the head of its proxy's list, which Bullet itself never uses.
class ProxyPairCache : public btHashedOverlappingPairCache {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0,
                                         btBroadphaseProxy* proxy1) override;
    void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                               btDispatcher* dispatcher) override;

    // How many pairs the proxy is in, by its own list.
    int PartnerCount(const btBroadphaseProxy* proxy) const;

private:
    static constexpr int None = -1;
    // One partner in a proxy's list: two links a pair. Links come from one pool, which grows
    // only with the largest number of pairs, as Bullet's own pair array does.
    struct Link {
        btBroadphaseProxy* partner;
        int next;
    };

    static btCollisionObject& ObjectOf(const btBroadphaseProxy* proxy) {
        return *static_cast<btCollisionObject*>(proxy->m_clientObject);
    }
    void Add(const btBroadphaseProxy* proxy, btBroadphaseProxy* partner);
    void Drop(const btBroadphaseProxy* proxy, const btBroadphaseProxy* partner);
    // Position in the pair array of the proxy's pair that comes first after `after`; None
    // when it has none there.
    int FirstPairAfter(btBroadphaseProxy* proxy, int after);

    std::vector<Link> m_links;
    int m_freeLink = None;
};

}  // namespace engine
