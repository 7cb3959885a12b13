#include "engine/Scene.h"

#include "engine/World.h"

namespace engine {

SceneObject& Scene::AddRoot(std::unique_ptr<SceneObject> root) {
    SceneObject& ref = *root;
    root->m_parent = nullptr;
    root->m_transform.Reattached();
    m_roots.push_back(std::move(root));
    ref.SetSceneRecursive(this);
    m_world->RefreshTree(ref);
    return ref;
}

void Scene::AddRoots(std::vector<std::unique_ptr<SceneObject>> roots) {
    // One synthetic pass: place every tree first, then run their hooks together, so that
    // every component is created before any is enabled.
    std::vector<SceneObject*> added;
    for (auto& r : roots) {
        added.push_back(r.get());
        r->m_parent = nullptr;
        r->m_transform.Reattached();
        r->SetSceneRecursive(this);
        m_roots.push_back(std::move(r));
    }
    m_world->RefreshTrees(added);
}

}  // namespace engine
