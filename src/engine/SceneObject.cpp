/*
 * Keeps the object tree consistent while it is built and changed. Ownership sits in one list, the
 * parent's children or the scene's roots, while parent and scene are raw back pointers. Changes to
 * activation, children or components are stored first and then passed to the World's refresh
 * calls, which happens only for objects in a scene.
 */
#include "engine/SceneObject.h"

#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/World.h"

namespace engine {

SceneObject::SceneObject(std::string name) : m_transform(*this), m_name(std::move(name)) {}

SceneObject::~SceneObject() {
    // Children and components go first, while this object's handle still resolves.
    m_children.clear();
    m_components.clear();
}

std::unique_ptr<SceneObject> SceneObject::Create(std::string name) {
    return std::make_unique<SceneObject>(std::move(name));
}

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->m_parent) {
        if (!o->m_activeSelf) {
            return false;
        }
    }
    return true;
}

void SceneObject::SetActive(bool active) {
    if (m_activeSelf == active) {
        return;
    }
    m_activeSelf = active;
    if (m_scene) {
        m_scene->GetWorld().RefreshTree(*this);
    }
}

SceneObject& SceneObject::AddChild(std::unique_ptr<SceneObject> child) {
    // Taken before the move below leaves child null.
    SceneObject& ref = *child;
    child->m_parent = this;
    child->m_transform.Reattached();
    m_children.push_back(std::move(child));
    // The whole subtree must know its scene before the refresh. Under a template m_scene is null,
    // so the added tree becomes a template too.
    ref.SetSceneRecursive(m_scene);
    if (m_scene) {
        m_scene->GetWorld().RefreshTree(ref);
    }
    return ref;
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
    for (const auto& c : m_children) {
        if (c->m_name == name) {
            return c.get();
        }
    }
    return nullptr;
}

void SceneObject::ForEachInTree(const std::function<void(SceneObject&)>& fn) {
    fn(*this);
    // Index loop: fn may add children.
    for (size_t i = 0; i < m_children.size(); ++i) {
        m_children[i]->ForEachInTree(fn);
    }
}

void SceneObject::VisitRefs(RefVisitor&) {}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    component->m_owner = this;
    Component& ref = *component;
    m_components.push_back(std::move(component));
    if (m_scene) {
        m_scene->GetWorld().RefreshComponent(ref);
    }
}

// With neither parent nor scene, callers get a shared empty list, so their searches find nothing.
std::vector<std::unique_ptr<SceneObject>>& SceneObject::OwnerList() {
    if (m_parent) {
        return m_parent->m_children;
    }
    if (m_scene) {
        return m_scene->m_roots;
    }
    static std::vector<std::unique_ptr<SceneObject>> none;
    return none;
}

std::unique_ptr<SceneObject> SceneObject::DetachFromOwner() {
    auto& list = OwnerList();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == this) {
            // Ownership leaves the slot first; erasing a filled slot would destroy this object.
            std::unique_ptr<SceneObject> owned = std::move(*it);
            list.erase(it);
            // m_scene stays set: Transform::SetParent still reads it after detaching, to find the
            // scene that takes the object as a root.
            m_parent = nullptr;
            m_transform.Reattached();
            return owned;
        }
    }
    return nullptr;
}

void SceneObject::SetSceneRecursive(Scene* scene) {
    m_scene = scene;
    for (auto& c : m_children) {
        c->SetSceneRecursive(scene);
    }
}

}  // namespace engine
