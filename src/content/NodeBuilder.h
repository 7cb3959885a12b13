#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/data/DataNode.h"
#include "engine/SceneObject.h"

namespace content {

// Builds scene object trees from data: a node has a name, an optional transform, components
// ("rect", "canvas", "canvasGroup", "image", "text", "button", "mesh", "camera",
// "cameraShake", "virtualCamera", "cameraBrain", "hightAdjust", "lookAtCam", "particles",
// "boxCollider", "tweenAnimation", "rewardedAd") and children. Buttons name the operation they
// are bound to in "onClick", rewarded-ad buttons the ones their reward runs; the operations come
// from the scene builder.
class NodeBuilder {
public:
    using Operations = std::map<std::string, std::function<void()>>;

    explicit NodeBuilder(const Operations* operations = nullptr) : m_operations(operations) {}

    std::unique_ptr<engine::SceneObject> Build(const engine::DataNode& node) const;

    // The object named `name` in the tree (depth first), or a data error naming the file.
    static engine::SceneObject& Require(engine::SceneObject& root, const std::string& name,
                                        const engine::DataNode& where);
    static engine::SceneObject* FindInTree(engine::SceneObject& root, const std::string& name);

private:
    void AddComponents(engine::SceneObject& object, const engine::DataNode& node) const;

    const Operations* m_operations;
};

}  // namespace content
