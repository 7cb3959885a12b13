#include "engine/physics/SizedSolver.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>

namespace engine {

namespace {

// Room for `count`, doubled when it is outgrown, as the solver's own pools grow.
template <class Array>
void Room(Array& array, int count) {
    if (array.capacity() < count) {
        array.reserve(std::max(2 * count, 64));
    }
}

}  // namespace

void SizedSolver::MakeRoom(btDiscreteDynamicsWorld& world) {
    const int objects = world.getNumCollisionObjects();
    if (objects <= m_room) {
        return;
    }
    m_room = std::max(2 * objects, 64);
    // One solver body per object, and one more that the solver keeps for the fixed world.
    Room(m_tmpSolverBodyPool, m_room + 1);
    // The step's reset shrinks it to the objects it has and keeps the room.
    world.getSimulationIslandManager()->getUnionFind().allocate(m_room);
}

void SizedSolver::convertContacts(btPersistentManifold** manifolds, int count,
                                  const btContactSolverInfo& info) {
    btSequentialImpulseConstraintSolver::convertContacts(manifolds, count, info);
    // The setup sizes its order lists to exactly these counts next (twice the contacts with
    // two friction directions).
    Room(m_orderTmpConstraintPool, 2 * m_tmpSolverContactConstraintPool.size());
    Room(m_orderFrictionConstraintPool, m_tmpSolverContactFrictionConstraintPool.size());
}

}  // namespace engine
