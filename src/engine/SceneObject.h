#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/PoolAllocator.h"
#include "engine/RoutineFramePool.h"
#include "engine/Transform.h"

namespace engine {

class Scene;
class World;

// A node of the scene: a name, tag, layer, activation flag, a transform and components.
// It owns its children and its components. A tree that is in no scene is a template: its
// components get no hooks, and Instantiate copies it into the scene.
class SceneObject : public Object {
public:
    // Its components, in the order they were added; the list's room comes from the block pool.
    using ComponentList =
        std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;

    explicit SceneObject(std::string name = "SceneObject");
    SceneObject(const SceneObject&) = delete;
    ~SceneObject() override;

    // Objects come and go with every instantiation; the thread's block pool keeps that off the
    // heap.
    static void* operator new(std::size_t size) { return RoutineFramePool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept {
        RoutineFramePool::Release(block, size);
    }

    // A detached object (a template until it is added to a scene or to a parent in one).
    static std::unique_ptr<SceneObject> Create(std::string name = "SceneObject");

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }
    int Layer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }

    bool ActiveSelf() const { return m_activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    Transform& GetTransform() { return m_transform; }
    const Transform& GetTransform() const { return m_transform; }

    // The scene it lives in; null for a template.
    Scene* GetScene() const { return m_scene; }
    bool IsLive() const { return m_scene != nullptr; }
    bool IsDestroyPending() const { return m_destroyPending; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    Component& AddComponent(std::unique_ptr<Component> component) {
        Component& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    // The component as a T, or null: the same answer as a dynamic_cast, cheaper for the
    // classes Cloneable declares.
    template <class T>
    static T* As(Component* c) {
        if constexpr (detail::Tagged<T>) {
            return c->IsA(&detail::ClassTag<T>) ? static_cast<T*>(c) : nullptr;
        } else {
            return dynamic_cast<T*>(c);
        }
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : m_components) {
            if (auto* t = As<T>(c.get())) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : m_components) {
            if (auto* t = As<T>(c.get())) {
                out.push_back(t);
            }
        }
        return out;
    }
    // Depth first, this object first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy() && IsLive()) {
            return nullptr;
        }
        if (T* t = GetComponent<T>()) {
            return t;
        }
        for (const auto& child : m_children) {
            if (!includeInactive && !child->m_activeSelf) {
                continue;
            }
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->m_parent) {
            if (T* t = o->GetComponent<T>()) {
                return t;
            }
        }
        return nullptr;
    }
    const ComponentList& Components() const { return m_components; }

    // Hierarchy (Transform offers the same through its spatial view).
    SceneObject* Parent() const { return m_parent; }
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return m_children; }
    // Adopts a detached object as the last child; it goes live if this object is live.
    SceneObject& AddChild(std::unique_ptr<SceneObject> child);
    SceneObject* FindChild(std::string_view name) const;

    // Walks the tree depth first, this object first.
    void ForEachInTree(const std::function<void(SceneObject&)>& fn);

    void VisitRefs(RefVisitor& v) override;

private:
    friend class Transform;
    friend class World;
    friend class Scene;

    void Attach(std::unique_ptr<Component> component);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !m_activeSelf) {
            return;
        }
        for (const auto& c : m_components) {
            if (auto* t = As<T>(c.get())) {
                out.push_back(t);
            }
        }
        for (const auto& child : m_children) {
            child->CollectInChildren<T>(out, includeInactive);
        }
    }
    // Removes this object from its parent or scene and hands over its ownership.
    std::unique_ptr<SceneObject> DetachFromOwner();
    std::vector<std::unique_ptr<SceneObject>>& OwnerList();
    void SetSceneRecursive(Scene* scene);

    // What a frame reads first and together: the parent right before the pose, so that a walk
    // up the chain reads two cache lines an object; the name and tag, for finds and dumps, last.
    SceneObject* m_parent = nullptr;
    Transform m_transform;
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_destroyPending = false;
    std::vector<std::unique_ptr<SceneObject>> m_children;
    ComponentList m_components;
    Scene* m_scene = nullptr;
    std::string m_name;
    std::string m_tag = "Untagged";
};

}  // namespace engine
