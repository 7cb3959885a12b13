#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/SceneObject.h"

namespace engine {

class World;

// One loaded scene: its build index, name and root objects (which it owns).
class Scene {
public:
    Scene(World& world, std::string name, int buildIndex)
        : m_world(&world), m_name(std::move(name)), m_buildIndex(buildIndex) {}
    Scene(const Scene&) = delete;

    const std::string& Name() const { return m_name; }
    int BuildIndex() const { return m_buildIndex; }
    World& GetWorld() const { return *m_world; }
    const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return m_roots; }

    // Adds a detached tree as a root; it goes live at once (hooks run).
    SceneObject& AddRoot(std::unique_ptr<SceneObject> root);
    // Adds several trees; every component of all of them gets OnCreate before any OnEnable.
    void AddRoots(std::vector<std::unique_ptr<SceneObject>> roots);

private:
    friend class SceneObject;
    friend class World;

    World* m_world;
    std::string m_name;
    int m_buildIndex;
    std::vector<std::unique_ptr<SceneObject>> m_roots;
};

}  // namespace engine
