#pragma once

#include <btBulletDynamicsCommon.h>

namespace engine {

// Bullet's discrete world, less one pass that does no work here: before the solver Bullet
// predicts every moving body's next pose only to find the bodies that sweep for continuous
// collision. No body of ours sweeps (none has a motion threshold), so the pass only resets
// the hit fractions; it runs in full again as soon as one body does.
class BulletDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void createPredictiveContacts(btScalar timeStep) override;
};

}  // namespace engine
