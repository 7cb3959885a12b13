#pragma once

#include <memory>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/data/DataNode.h"

namespace content {

class GameContent;

// Builds the splash scene from its description and wires the splash manager's references by
// object name.
class SplashSceneBuilder {
public:
    static void Build(engine::Scene& scene, const GameContent& content);
    // The splash's root object from the "splash" section, wired; a data error when an object
    // it names is missing or lacks the component it needs.
    static std::unique_ptr<engine::SceneObject> BuildRoot(const engine::DataNode& splash);
    // The same from the whole splash file, whose only field is "splash".
    static std::unique_ptr<engine::SceneObject> BuildRootFromFile(const engine::DataNode& file);
};

}  // namespace content
