#pragma once

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>

class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionShape;
class btCompoundShape;
class btPersistentManifold;

namespace engine {

// Collision of a compound shape with one child and no child tree (a body whose only collider
// sits off its origin) against anything. Bullet's own compound algorithms handle such a pair
// through a chain of generic layers; this one does the same steps for its single child, in the
// same order and with the same arithmetic: the child's world pose, the bounding-box gate, when
// the child's algorithm (and so its manifold) is made and dropped, and the refresh of its
// contact points. Contacts, manifolds and their order are therefore exactly Bullet's.
class SingleChildCompoundAlgorithm : public btActivatingCollisionAlgorithm {
public:
    class CreateFunc : public btCollisionAlgorithmCreateFunc {
    public:
        btCollisionAlgorithm* CreateCollisionAlgorithm(
            btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
            const btCollisionObjectWrapper* body1) override;
        // What Bullet would have used: taken for compounds this algorithm does not cover.
        btCollisionAlgorithmCreateFunc* fallback = nullptr;
    };

    // The create functions of one dispatcher: the compound on the first side, on the second,
    // on both. They must outlive the dispatcher.
    struct Functions {
        CreateFunc first;
        CreateFunc second;
        CreateFunc both;
    };

    // Takes over the dispatcher's pairs with a compound shape (contact points only).
    static void Install(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config,
                        Functions& functions);

    // Whether this algorithm covers the compound side of a pair.
    static bool Covers(const btCollisionShape* shape);

    SingleChildCompoundAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                 const btCollisionObjectWrapper* body0,
                                 const btCollisionObjectWrapper* body1, bool swapped);
    ~SingleChildCompoundAlgorithm() override;
    SingleChildCompoundAlgorithm(const SingleChildCompoundAlgorithm&) = delete;
    SingleChildCompoundAlgorithm& operator=(const SingleChildCompoundAlgorithm&) = delete;

    void processCollision(const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& dispatchInfo,
                          btManifoldResult* resultOut) override;
    btScalar calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1,
                                   const btDispatcherInfo& dispatchInfo,
                                   btManifoldResult* resultOut) override;
    void getAllContactManifolds(btManifoldArray& manifoldArray) override;

private:
    void FreeAlgorithm(btCollisionAlgorithm*& algorithm);

    bool m_swapped;
    int m_revision;
    btPersistentManifold* m_sharedManifold;
    btCollisionAlgorithm* m_child = nullptr;
    // Bullet's general compound algorithm, once the shape changed under the pair (children
    // added or removed): from then on it does everything, as it would have from the start.
    btCollisionAlgorithm* m_general = nullptr;
};

}  // namespace engine
