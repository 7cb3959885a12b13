#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/Clock.h"
#include "engine/Event.h"
#include "engine/PrefStore.h"
#include "engine/RoutineScheduler.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Subsystem.h"
#include "engine/WorldContext.h"
#include "engine/tween/TweenManager.h"

namespace engine {

// A scene of the build list: its name and the function that fills it with objects.
struct SceneDefinition {
    std::string name;
    std::function<void(Scene&)> build;
};

// The running engine: scenes, clock, routines, tweens, preferences, subsystems and the
// per-world context, and the frame that drives them. Each thread has its own current world
// (the newest one it made that is still alive); game code reaches it through
// World::Current(). A world is made, stepped and destroyed on one thread.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;

    static World& Current();
    static World* TryCurrent();

    Clock& GetClock() { return m_clock; }
    RoutineScheduler& Routines() { return *m_routines; }
    TweenManager& Tweens() { return *m_tweens; }
    PrefStore& Prefs() { return m_prefs; }
    // Per-world values: the engine's and the game's state that would otherwise be static.
    WorldContext& Context() { return m_context; }

    // Subsystems are owned by the world and called in the order they were added.
    template <class T, class... Args>
    T& AddSubsystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *s;
        m_subsystems.push_back({std::type_index(typeid(T)), std::move(s)});
        return ref;
    }
    template <class T>
    T* GetSubsystem() const {
        for (const auto& e : m_subsystems) {
            if (e.type == std::type_index(typeid(T))) {
                return static_cast<T*>(e.system.get());
            }
        }
        return nullptr;
    }

    // Scenes.
    void SetBuildList(std::vector<SceneDefinition> scenes);
    int BuildListSize() const { return static_cast<int>(m_buildList.size()); }
    int BuildIndexOf(std::string_view name) const;
    // Loads at the end of the current frame; the last request of a frame wins. False (and a
    // log line) for an index or name not in the build list.
    bool LoadScene(int buildIndex);
    bool LoadScene(std::string_view name);
    void ReloadActiveScene();
    // Loads at once; for hosts before their first frame.
    bool LoadSceneNow(int buildIndex);
    Scene& ActiveScene();
    bool HasActiveScene() const { return m_activeScene != nullptr; }
    bool IsSceneLoadPending() const { return m_pendingLoad.has_value(); }
    // Invoked after a load, with the new active scene.
    Event<Scene&> activeSceneChanged;
    // Invoked right after each component's OnCreate, so that a host can follow what a scene
    // builds before any of it has run further.
    Event<Component&> componentCreated;
    // The survivors' scene: objects that outlive loads.
    Scene& PersistentScene() { return *m_persistent; }
    void DontDestroyOnLoad(SceneObject& object);

    // Objects.
    // Adds a detached tree to the active scene (or under parent) and makes it live.
    SceneObject& Add(std::unique_ptr<SceneObject> object, Transform* parent = nullptr);
    // Deep copy of a template (or of a live object): Refs inside the copied tree point at the
    // copies. Goes live under parent, or as a root of the active scene.
    SceneObject& Instantiate(const SceneObject& original, Transform* parent = nullptr);
    SceneObject& Instantiate(const SceneObject& original, const Vec3& position,
                             const Quat& rotation, Transform* parent = nullptr);
    // A detached copy (a new template); no hooks run.
    static std::unique_ptr<SceneObject> Clone(const SceneObject& original);
    // Destroyed at the end of the frame.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);

    SceneObject* FindWithTag(std::string_view tag) const;
    std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
    // An active object by name, or by path "A/B/C" from a root.
    SceneObject* Find(std::string_view nameOrPath) const;
    template <class T>
    T* FindObjectOfType() const {
        T* found = nullptr;
        FirstLiveObject([&](SceneObject& o) {
            found = o.ActiveInHierarchy() ? o.GetComponent<T>() : nullptr;
            return found != nullptr;
        });
        return found;
    }
    void ForEachLiveObject(const std::function<void(SceneObject&)>& fn) const;
    // The first live object, in ForEachLiveObject's order, that `match` accepts; the walk stops
    // there.
    template <class Match>
    SceneObject* FirstLiveObject(Match&& match) const {
        for (Scene* scene : {m_activeScene.get(), m_persistent.get()}) {
            for (size_t i = 0; i < scene->m_roots.size(); ++i) {
                if (SceneObject* found = FirstInTree(*scene->m_roots[i], match)) {
                    return found;
                }
            }
        }
        return nullptr;
    }

    // One frame of `unscaledDelta` seconds of real time, in the engine's frame order.
    void Step(float unscaledDelta);
    // Runs OnStart for every running component that has not started. The frame does it after
    // its input; pointer events and presses from outside a frame (a script's tap) do it
    // first, so that a press in the first frame of a new scene meets no component that has
    // not restored its state yet.
    void StartPending();
    // Runs OnQuit everywhere and commits the store; the host then tears the world down.
    void Quit();
    bool QuitRequested() const { return m_quitRequested; }
    void RequestQuit() { m_quitRequested = true; }

    // Called by scene objects when their tree goes live or changes activation.
    void RefreshTree(SceneObject& root);
    void RefreshTrees(const std::vector<SceneObject*>& roots);
    void RefreshComponent(Component& component);

private:
    friend class Component;

    template <class Match>
    static SceneObject* FirstInTree(SceneObject& o, Match& match) {
        if (match(o)) {
            return &o;
        }
        const auto& children = o.Children();
        for (size_t i = 0; i < children.size(); ++i) {
            if (SceneObject* found = FirstInTree(*children[i], match)) {
                return found;
            }
        }
        return nullptr;
    }

    struct SubsystemEntry {
        std::type_index type;
        std::unique_ptr<Subsystem> system;
    };

    void Register(Component& c);
    void Unregister(Component& c);
    void ForEachRunning(void (Component::*hook)());
    void ForEachRunning(int hookIndex, void (Component::*hook)());
    void ProcessDestroys();
    static void KeepRoomier(std::vector<Handle>& done, std::vector<Handle>& pending);
    void ProcessSceneLoad();
    void TearDown(std::vector<std::unique_ptr<SceneObject>>& roots);
    void DestroyTreeNow(SceneObject& object);
    void DestroyComponentNow(Component& component);
    void CompactRegistry();
    void RefreshRunning(Component& c);
    void CreateIfDue(Component& c);
    void BuildScene(int buildIndex);
    void RefreshCollected(std::vector<Handle>& handles);

    // Handle lists lent to the tree walks, one per nesting level (hooks run inside a walk
    // may start another), kept so that a frame allocates none. A deque, so that lending a
    // deeper one never moves those already lent.
    class ScratchHandles {
    public:
        explicit ScratchHandles(World& world);
        ~ScratchHandles();
        ScratchHandles(const ScratchHandles&) = delete;
        std::vector<Handle>& list;

    private:
        World& m_world;
    };
    std::vector<Handle>& LendScratch();

    // First, so that it outlives the members; its values go at the end of the teardown.
    WorldContext m_context;
    Clock m_clock;
    PrefStore m_prefs;
    std::unique_ptr<RoutineScheduler> m_routines;
    std::unique_ptr<TweenManager> m_tweens;
    std::vector<SubsystemEntry> m_subsystems;

    std::vector<SceneDefinition> m_buildList;
    std::unique_ptr<Scene> m_activeScene;
    std::unique_ptr<Scene> m_persistent;
    std::optional<int> m_pendingLoad;

    // The unregistered slots (null) of a list that the walks skip until it is compacted.
    struct Holes {
        size_t count = 0;
        size_t first = SIZE_MAX;
        void Add(size_t index) {
            ++count;
            first = index < first ? index : first;
        }
        template <class Entry, class SetIndex>
        void Compact(std::vector<Entry*>& list, SetIndex&& setIndex);
    };

    std::vector<Component*> m_registry;
    // Per frame hook, in registry order, the components whose class overrides it.
    std::array<std::vector<Component*>, Component::FrameHookCount> m_hooked;
    std::vector<Handle> m_unstarted;
    Holes m_registryHoles;
    std::array<Holes, Component::FrameHookCount> m_hookedHoles;
    std::vector<Handle> m_pendingObjectDestroys;
    std::vector<Handle> m_pendingComponentDestroys;
    std::deque<std::vector<Handle>> m_scratch;
    size_t m_scratchLent = 0;
    World* m_previous = nullptr;
    bool m_quitRequested = false;
    bool m_quitDone = false;
};

}  // namespace engine
