#pragma once

namespace engine {

class World;

// A piece of the engine that the frame drives at fixed points (input, physics, audio,
// cameras). Each hook is called for every subsystem in the order they were added.
class Subsystem {
public:
    virtual ~Subsystem() = default;
    // Frame step 2: deliver input.
    virtual void OnInput(World&) {}
    // Frame step 3, after the components' OnFixedUpdate: advance the simulation one fixed step
    // and report its events.
    virtual void OnPhysicsStep(World&, float) {}
    // Frame step 5, after OnLateUpdate.
    virtual void OnLateFrame(World&) {}
    // Before a scene's objects are torn down by a load.
    virtual void OnSceneUnloading(World&) {}
    // After a scene has been built and made active.
    virtual void OnSceneLoaded(World&) {}
};

}  // namespace engine
