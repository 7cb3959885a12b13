/*
 * Skips Bullet's predictive contact pass while no non-static body has a motion threshold, and does
 * only its resets.
 */
#include "engine/physics/BulletDynamicsWorld.h"

namespace engine {

void BulletDynamicsWorld::createPredictiveContacts(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) {
            btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
            return;
        }
    }
    // Drops contacts left over from an earlier step that ran the full pass.
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        m_nonStaticRigidBodies[i]->setHitFraction(1.f);
    }
}

}  // namespace engine
