#pragma once

#include <btBulletDynamicsCommon.h>

namespace engine {

// Bullet's constraint solver, with room made ahead: left alone, its body pool, its order lists
// and the islands' union-find grow to exactly each new largest count (every shot thrown and
// every new crowd of contacts in a big battle is one), a fresh block each time.
class SizedSolver : public btSequentialImpulseConstraintSolver {
public:
    // Before a step: room for all of `world`'s objects, doubled when they outgrow it.
    void MakeRoom(btDiscreteDynamicsWorld& world);

protected:
    void convertContacts(btPersistentManifold** manifolds, int count,
                         const btContactSolverInfo& info) override;

private:
    int m_room = 0;
};

}  // namespace engine
