#include "app/SceneCounts.h"

#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicsWorld.h"

namespace app {

SceneCounts SceneCounts::Of(engine::World& world) {
    SceneCounts c;
    world.ForEachLiveObject([&c](engine::SceneObject& o) {
        ++c.objects;
        if (o.ActiveInHierarchy()) {
            ++c.activeObjects;
        }
        for (const engine::AudioSource* source : o.GetComponents<engine::AudioSource>()) {
            if (source->IsPlaying()) {
                ++c.sounds;
            }
        }
    });
    if (const auto* physics = world.GetSubsystem<engine::PhysicsWorld>()) {
        c.bodies = static_cast<size_t>(physics->BodyCount());
    }
    c.tweens = world.Tweens().ActiveCount();
    c.routines = world.Routines().Count();
    return c;
}

}  // namespace app
