/*
 * Runs the algorithm of a compound's only child directly, in place of Bullet's general compound
 * algorithms. Install puts create functions into the dispatcher, and these make this algorithm for
 * covered compounds and use Bullet's own function for the others. Each processCollision refreshes
 * old contacts, tests bounding boxes, runs the child's algorithm, then drops it if the boxes are
 * apart. Once the compound's update revision changes, m_general takes over for good and the other
 * methods forward to it.
 */
#include "engine/physics/SingleChildCompoundAlgorithm.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionDispatch/btCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <LinearMath/btAabbUtil2.h>

#include <new>

namespace engine {

namespace {

const btCompoundShape* CompoundOf(const btCollisionObjectWrapper* w) {
    return static_cast<const btCompoundShape*>(w->getCollisionShape());
}

}  // namespace

// The child tree matters because btCompoundShape builds one by default: a compound has to be
// created with it turned off to be covered here. The cast is valid only after the isCompound
// check.
bool SingleChildCompoundAlgorithm::Covers(const btCollisionShape* shape) {
    if (!shape->isCompound()) {
        return false;
    }
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    return compound->getNumChildShapes() == 1 && !compound->getDynamicAabbTree();
}

btCollisionAlgorithm* SingleChildCompoundAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
    // Bullet's compound algorithms work on the first side when it is a compound (also when
    // both are: without child trees the compound-compound one is the plain one on side 0).
    const btCollisionObjectWrapper* compound = m_swapped ? body1 : body0;
    // Decided once, when the pair's algorithm is made. If children are added or removed later, the
    // revision check in processCollision catches it.
    if (!Covers(compound->getCollisionShape())) {
        return fallback->CreateCollisionAlgorithm(ci, body0, body1);
    }
    // The dispatcher's pool hands out elements of a fixed size, set by the collision
    // configuration, so this class must stay small enough to fit one.
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SingleChildCompoundAlgorithm));
    return new (mem) SingleChildCompoundAlgorithm(ci, body0, body1, m_swapped);
}

void SingleChildCompoundAlgorithm::Install(btCollisionDispatcher& dispatcher,
                                           btCollisionConfiguration& config, Functions& functions) {
    const int compound = COMPOUND_SHAPE_PROXYTYPE;
    // Any non-compound shape gives the functions Bullet uses for a compound on either side.
    const int other = SPHERE_SHAPE_PROXYTYPE;
    // The fallbacks come from the configuration, which registering with the dispatcher does not
    // alter, so they stay Bullet's own functions and never point back to ours.
    functions.first.fallback = config.getCollisionAlgorithmCreateFunc(compound, other);
    functions.second.fallback = config.getCollisionAlgorithmCreateFunc(other, compound);
    functions.second.m_swapped = true;
    functions.both.fallback = config.getCollisionAlgorithmCreateFunc(compound, compound);
    dispatcher.registerCollisionCreateFunc(compound, compound, &functions.both);
    for (int i = 0; i < MAX_BROADPHASE_COLLISION_TYPES; ++i) {
        // Two compounds were registered above with their own fallback.
        if (i == compound) {
            continue;
        }
        // Only where Bullet itself would take a compound algorithm.
        if (config.getCollisionAlgorithmCreateFunc(compound, i) == functions.first.fallback) {
            dispatcher.registerCollisionCreateFunc(compound, i, &functions.first);
        }
        if (config.getCollisionAlgorithmCreateFunc(i, compound) == functions.second.fallback) {
            dispatcher.registerCollisionCreateFunc(i, compound, &functions.second);
        }
    }
}

SingleChildCompoundAlgorithm::SingleChildCompoundAlgorithm(
    const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1, bool swapped)
    : btActivatingCollisionAlgorithm(ci, body0, body1),
      m_swapped(swapped),
      m_sharedManifold(ci.m_manifold) {
    const btCollisionObjectWrapper* colWrap = m_swapped ? body1 : body0;
    const btCollisionObjectWrapper* otherWrap = m_swapped ? body0 : body1;
    const btCompoundShape* compound = CompoundOf(colWrap);
    // Compared on each processCollision to notice a changed child list. The child's transform is
    // not cached but read on each call, so a moved child needs no new revision.
    m_revision = compound->getUpdateRevision();
    // As Bullet does it: the child's algorithm exists from the start, made with the
    // compound's own pose (the pose is not used in making it).
    btCollisionObjectWrapper childWrap(colWrap, compound->getChildShape(0),
                                       colWrap->getCollisionObject(), colWrap->getWorldTransform(),
                                       -1, 0);
    // The pair's shared manifold, which may be null, is passed on so that the child's algorithm
    // can put its contacts there.
    m_child = m_dispatcher->findAlgorithm(&childWrap, otherWrap, m_sharedManifold,
                                          BT_CONTACT_POINT_ALGORITHMS);
}

// At most one of the two is set: m_child is freed before m_general is made, and is not made again
// afterwards.
SingleChildCompoundAlgorithm::~SingleChildCompoundAlgorithm() {
    FreeAlgorithm(m_child);
    FreeAlgorithm(m_general);
}

// The memory belongs to the dispatcher, so the destructor is called by hand and the block handed
// back, in that order. The reference lets the caller's pointer be nulled, which makes a second
// call harmless and tells processCollision to make the child's algorithm anew.
void SingleChildCompoundAlgorithm::FreeAlgorithm(btCollisionAlgorithm*& algorithm) {
    if (algorithm) {
        algorithm->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(algorithm);
        algorithm = nullptr;
    }
}

void SingleChildCompoundAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                                    const btCollisionObjectWrapper* body1,
                                                    const btDispatcherInfo& dispatchInfo,
                                                    btManifoldResult* resultOut) {
    if (m_general) {
        m_general->processCollision(body0, body1, dispatchInfo, resultOut);
        return;
    }
    const btCollisionObjectWrapper* colWrap = m_swapped ? body1 : body0;
    const btCollisionObjectWrapper* otherWrap = m_swapped ? body0 : body1;
    const btCompoundShape* compound = CompoundOf(colWrap);

    if (compound->getUpdateRevision() != m_revision) {
        // Bullet drops the child algorithms and makes them anew for the changed shape; its
        // general algorithm made now does exactly that, then goes on as it would have.
        FreeAlgorithm(m_child);
        btCollisionAlgorithmConstructionInfo ci(m_dispatcher, 0);
        ci.m_manifold = m_sharedManifold;
        // The same choice as the create functions make: the compound-compound algorithm when both
        // sides are compounds, otherwise the plain one, told by m_swapped which side the compound
        // is on.
        if (!m_swapped && otherWrap->getCollisionShape()->isCompound()) {
            void* mem = m_dispatcher->allocateCollisionAlgorithm(
                sizeof(btCompoundCompoundCollisionAlgorithm));
            m_general = new (mem) btCompoundCompoundCollisionAlgorithm(ci, body0, body1, false);
        } else {
            void* mem =
                m_dispatcher->allocateCollisionAlgorithm(sizeof(btCompoundCollisionAlgorithm));
            m_general = new (mem) btCompoundCollisionAlgorithm(ci, body0, body1, m_swapped);
        }
        m_general->processCollision(body0, body1, dispatchInfo, resultOut);
        return;
    }

    // Refresh the points kept from the last step.
    if (m_child) {
        // Room on the stack for four manifolds, so the usual case allocates nothing; the array
        // moves to the heap if there are more.
        btPersistentManifold* buffer[4];
        btManifoldArray manifolds;
        manifolds.initializeFromBuffer(buffer, 0, 4);
        m_child->getAllContactManifolds(manifolds);
        for (int m = 0; m < manifolds.size(); ++m) {
            if (manifolds[m]->getNumContacts()) {
                // refreshContactPoints works on the result's current manifold. It is cleared again
                // afterwards so that the child's algorithm starts with none set. This happens
                // before the box test, so old points are refreshed even when the test then fails.
                resultOut->setPersistentManifold(manifolds[m]);
                resultOut->refreshContactPoints();
                resultOut->setPersistentManifold(0);
            }
        }
    }

    const btCollisionShape* childShape = compound->getChildShape(0);
    const btTransform& childTrans = compound->getChildTransform(0);
    const btScalar threshold = resultOut->m_closestPointDistanceThreshold;
    // The child's box and the other's box, kept for the check that drops the child's
    // algorithm below (Bullet computes them again there, with the same operations).
    btVector3 aabbMin0, aabbMax0, aabbMin1, aabbMax1;
    bool haveBoxes = false;

    // With no callback set, the pair is accepted. When the callback refuses it, the collision is
    // skipped but the drop check at the end still runs, with boxes it computes itself.
    if (!gCompoundChildShapePairCallback ||
        gCompoundChildShapePairCallback(otherWrap->getCollisionShape(), childShape)) {
        btTransform orgTrans = colWrap->getWorldTransform();
        btTransform newChildWorldTrans = orgTrans * childTrans;
        childShape->getAabb(newChildWorldTrans, aabbMin0, aabbMax0);
        otherWrap->getCollisionShape()->getAabb(otherWrap->getWorldTransform(), aabbMin1, aabbMax1);
        haveBoxes = threshold == btScalar(0);
        btVector3 extend(threshold, threshold, threshold);
        // Only the gate is widened by the threshold. With a threshold of 0.05, a child box ending
        // at x = 1.0 and another starting at 1.03 pass the gate (1.05 reaches 1.03), yet the drop
        // check below uses the plain boxes, finds them apart and frees m_child.
        btVector3 gateMin0 = aabbMin0 - extend;
        btVector3 gateMax0 = aabbMax0 + extend;

        if (TestAabbAgainstAabb2(gateMin0, gateMax0, aabbMin1, aabbMax1)) {
            btTransform preTransform = childTrans;
            // A compound that is itself a child of another one already carries a transform, which
            // has to be combined with this child's.
            if (colWrap->m_preTransform) {
                preTransform = preTransform * (*colWrap->m_preTransform);
            }
            // The wrapper refers to both transforms without copying them, so they must outlive the
            // processCollision call below.
            btCollisionObjectWrapper childWrap(colWrap, childShape, colWrap->getCollisionObject(),
                                               newChildWorldTrans, preTransform, -1, 0);
            btCollisionAlgorithm* algo = nullptr;
            bool temporary = false;
            // A closest-point query gets an algorithm of its own without the shared manifold, so
            // the kept contact algorithm is left alone; it is freed right after use.
            if (threshold > 0) {
                algo = m_dispatcher->findAlgorithm(&childWrap, otherWrap, 0,
                                                   BT_CLOSEST_POINT_ALGORITHMS);
                temporary = true;
            } else {
                // Null here when an earlier call dropped it because the boxes were apart.
                if (!m_child) {
                    m_child = m_dispatcher->findAlgorithm(&childWrap, otherWrap, m_sharedManifold,
                                                          BT_CONTACT_POINT_ALGORITHMS);
                }
                algo = m_child;
            }

            const btCollisionObjectWrapper* saved = nullptr;
            // The side is found by comparing objects, as the result's body order need not be that
            // of this call. The result must refer to the child's wrapper while the child's
            // algorithm runs, so that contacts are worked out against the child's shape and pose.
            const bool onBody0 = resultOut->getBody0Internal() == colWrap->getCollisionObject();
            if (onBody0) {
                saved = resultOut->getBody0Wrap();
                resultOut->setBody0Wrap(&childWrap);
                resultOut->setShapeIdentifiersA(-1, 0);
            } else {
                saved = resultOut->getBody1Wrap();
                resultOut->setBody1Wrap(&childWrap);
                resultOut->setShapeIdentifiersB(-1, 0);
            }

            algo->processCollision(&childWrap, otherWrap, dispatchInfo, resultOut);

            // Picks the same side as before, since childWrap has the compound's collision object.
            // The old wrapper must be put back because childWrap is a local about to go out of
            // scope.
            if (resultOut->getBody0Internal() == colWrap->getCollisionObject()) {
                resultOut->setBody0Wrap(saved);
            } else {
                resultOut->setBody1Wrap(saved);
            }
            if (temporary) {
                algo->~btCollisionAlgorithm();
                m_dispatcher->freeCollisionAlgorithm(algo);
            }
        }
    }

    // No longer overlapping: the child's algorithm goes, and its manifold with it.
    if (m_child) {
        // Reached without boxes when the callback refused the pair or the threshold is not zero.
        if (!haveBoxes) {
            btTransform newChildWorldTrans = colWrap->getWorldTransform() * childTrans;
            childShape->getAabb(newChildWorldTrans, aabbMin0, aabbMax0);
            otherWrap->getCollisionShape()->getAabb(otherWrap->getWorldTransform(), aabbMin1,
                                                    aabbMax1);
        }
        if (!TestAabbAgainstAabb2(aabbMin0, aabbMax0, aabbMin1, aabbMax1)) {
            FreeAlgorithm(m_child);
        }
    }
}

btScalar SingleChildCompoundAlgorithm::calculateTimeOfImpact(btCollisionObject* body0,
                                                             btCollisionObject* body1,
                                                             const btDispatcherInfo& dispatchInfo,
                                                             btManifoldResult* resultOut) {
    if (m_general) {
        return m_general->calculateTimeOfImpact(body0, body1, dispatchInfo, resultOut);
    }
    btCollisionObject* colObj = m_swapped ? body1 : body0;
    btCollisionObject* otherObj = m_swapped ? body0 : body1;
    btScalar hitFraction = btScalar(1.);
    // With no child algorithm there is nothing to hit: 1 means the whole step is free.
    if (!m_child) {
        return hitFraction;
    }
    const auto* compound = static_cast<const btCompoundShape*>(colObj->getCollisionShape());
    btTransform orgTrans = colObj->getWorldTransform();
    // The child's algorithm reads its pose from the collision object, so the object is moved to
    // the child's world pose for the call and put back afterwards. Returning in between would
    // leave the body displaced.
    colObj->setWorldTransform(orgTrans * compound->getChildTransform(0));
    btScalar frac = m_child->calculateTimeOfImpact(colObj, otherObj, dispatchInfo, resultOut);
    // The result is capped at 1: a fraction of 0.4 is returned as it is, 1.2 would give 1.
    if (frac < hitFraction) {
        hitFraction = frac;
    }
    colObj->setWorldTransform(orgTrans);
    return hitFraction;
}

// Adds nothing when the child's algorithm has been dropped, so a separated pair reports no
// manifolds.
void SingleChildCompoundAlgorithm::getAllContactManifolds(btManifoldArray& manifoldArray) {
    if (m_general) {
        m_general->getAllContactManifolds(manifoldArray);
        return;
    }
    if (m_child) {
        m_child->getAllContactManifolds(manifoldArray);
    }
}

}  // namespace engine
