#pragma once

#include <memory>
#include <vector>

#include "content/NodeBuilder.h"
#include "engine/Scene.h"

namespace content {

class GameContent;

// Builds the gameplay scene from the content's templates and wires every reference the level
// flow and its helpers hold.
class GameplaySceneBuilder {
public:
    static void Build(engine::Scene& scene, const GameContent& content);
    // The scene's root objects, detached and wired; a data error when an object is missing.
    static std::vector<std::unique_ptr<engine::SceneObject>> BuildRoots(const GameContent& content);
    // The operations buttons can be bound to, by name.
    static NodeBuilder::Operations Operations();
};

}  // namespace content
