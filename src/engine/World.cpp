/*
 * Runs the life of a game world: builds and tears down scenes, copies object trees, switches
 * components on and off, and advances it all frame by frame in Step. Destroy and LoadScene only
 * record a request, which Step carries out after the updates. Hooks may add or destroy things at
 * nearly any point, so the walks either hold handles and resolve them again before use, or run
 * over lists where a removed component leaves a null that is closed up later. The worlds of a
 * thread form a chain whose newest member is current.
 */
#include "engine/World.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/Zone.h"

namespace engine {

namespace {
constexpr std::size_t ScratchRoom = 64;

// The newest live world of this thread; each links to the one made before it.
constinit thread_local World* g_current = nullptr;

// Lists a tree's components with each object's own before those of its children. Handles are
// stored instead of pointers because the hooks run from this list may destroy components further
// along it.
void CollectComponents(SceneObject& root, std::vector<Handle>& out) {
    for (const auto& c : root.Components()) {
        out.push_back(c->GetHandle());
    }
    for (const auto& child : root.Children()) {
        CollectComponents(*child, out);
    }
}

// The cast is unchecked, so pass only handles taken from components. Callers test the result for
// null before using it.
Component* Resolve(Handle h) {
    return static_cast<Component*>(HandleTable::Resolve(h));
}

// Originals to their copies: filled while a tree is copied, then sorted to be looked up. Its
// lists are borrowed from the thread's spares, so copying a tree in a warm game (a projectile,
// an effect) leaves the heap alone.
class CloneMap : public RefVisitor {
public:
    using Pair = std::pair<Object*, Object*>;

    // The spare is swapped out and its slot removed, so a second map made while this one lives
    // takes a different spare or starts with an empty list.
    CloneMap() {
        if (!Spares().empty()) {
            pairs.swap(Spares().back());
            Spares().pop_back();
        }
    }
    ~CloneMap() override {
        // clear() keeps the capacity, which is the whole point of handing the lists back.
        pairs.clear();
        copies.clear();
        Spares().push_back(std::move(pairs));
        CopySpares().push_back(std::move(copies));
    }
    CloneMap(const CloneMap&) = delete;
    CloneMap& operator=(const CloneMap&) = delete;

    void Add(const Object* original, Object* copy) {
        pairs.emplace_back(const_cast<Object*>(original), copy);
    }
    // Must run after the last Add and before the first Map, whose binary search needs the pairs
    // sorted by original. std::less orders pointers to unrelated objects, which plain < does not
    // promise.
    void Seal() {
        std::sort(pairs.begin(), pairs.end(),
                  [](const Pair& a, const Pair& b) { return std::less<>{}(a.first, b.first); });
    }
    // A target that was not copied, null included, comes back unchanged. So a copied component
    // that refers to its own root is pointed at the new root, while one that refers to something
    // outside the tree keeps sharing it.
    Object* Map(Object* target) override {
        auto it =
            std::lower_bound(pairs.begin(), pairs.end(), target,
                             [](const Pair& p, Object* t) { return std::less<>{}(p.first, t); });
        return it != pairs.end() && it->first == target ? it->second : target;
    }

    std::vector<Pair> pairs;
    std::vector<SceneObject*> copies = TakeCopies();

private:
    static std::vector<std::vector<Pair>>& Spares() {
        thread_local std::vector<std::vector<Pair>> spares;
        return spares;
    }
    static std::vector<std::vector<SceneObject*>>& CopySpares() {
        thread_local std::vector<std::vector<SceneObject*>> spares;
        return spares;
    }
    static std::vector<SceneObject*> TakeCopies() {
        std::vector<SceneObject*> list;
        if (!CopySpares().empty()) {
            list.swap(CopySpares().back());
            CopySpares().pop_back();
        }
        return list;
    }
};

// Copies depth first and records object, transform and component pairs on the way. References are
// not redirected here, since one may name an object that is copied later; Clone does that once the
// map covers the whole tree.
std::unique_ptr<SceneObject> CopyTree(const SceneObject& src, CloneMap& map) {
    auto dst = SceneObject::Create(src.Name());
    dst->SetTag(src.Tag());
    dst->SetLayer(src.Layer());
    dst->SetActive(src.ActiveSelf());
    Transform& t = dst->GetTransform();
    const Transform& st = src.GetTransform();
    t.SetLocalPosition(st.LocalPosition());
    t.SetLocalRotation(st.LocalRotation());
    t.SetLocalScale(st.LocalScale());
    map.Add(&src, dst.get());
    map.Add(&st, &t);
    map.copies.push_back(dst.get());
    for (const auto& c : src.Components()) {
        std::unique_ptr<Component> copy = c->Clone();
        // Recorded before the move below gives up the local pointer.
        map.Add(c.get(), copy.get());
        dst->AddComponent(std::move(copy));
    }
    for (const auto& child : src.Children()) {
        dst->AddChild(CopyTree(*child, map));
    }
    return dst;
}
}  // namespace

// Both scenes start with build index -1, the mark of a scene that comes from no build list entry;
// ReloadActiveScene does nothing for such a scene.
World::World()
    : m_routines(std::make_unique<RoutineScheduler>()),
      m_tweens(std::make_unique<TweenManager>()),
      m_activeScene(std::make_unique<Scene>(*this, "Untitled", -1)),
      m_persistent(std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1)) {
    // Worlds nest: the newest is current until it goes, then the previous one is again.
    m_previous = g_current;
    g_current = this;
    WorldContext::t_current = &m_context;
    // The destroy lists trade places with the lent lists each frame: all start with some room,
    // so a warm frame's few destroys never grow one.
    m_pendingObjectDestroys.reserve(ScratchRoom);
    m_pendingComponentDestroys.reserve(ScratchRoom);
}

World::~World() {
    // Tweens go first: an OnKill callback may still reach the objects it animates.
    m_tweens->KillAll(false);
    TearDown(m_activeScene->m_roots);
    TearDown(m_persistent->m_roots);
    // Hooks run by the teardown may have started new tweens, so they are killed once more.
    // Routines and preferences also wait until both scenes are down, because those same hooks may
    // still use them.
    m_tweens->KillAll(false);
    m_routines->Clear();
    m_prefs.Commit();
    m_activeScene.reset();
    m_persistent.reset();
    m_subsystems.clear();
    // While this world is still current, so that what the values do as they go reaches it.
    m_context.Clear();
    if (g_current == this) {
        g_current = m_previous;
        WorldContext::t_current = m_previous ? &m_previous->m_context : nullptr;
    } else {
        // Destroyed out of order: the newer world that links here skips it.
        for (World* w = g_current; w; w = w->m_previous) {
            // With worlds A, B and C made in that order, destroying B links C to A and leaves C
            // current. Without this, C would later make a dead world current.
            if (w->m_previous == this) {
                w->m_previous = m_previous;
                break;
            }
        }
    }
}

// Ends the process when this thread has no world, so the returned reference is always valid; use
// TryCurrent where having none is normal.
World& World::Current() {
    if (!g_current) {
        Log::Error("No world is running");
        std::abort();
    }
    return *g_current;
}

World* World::TryCurrent() {
    return g_current;
}

// ---- Scenes ----

void World::SetBuildList(std::vector<SceneDefinition> scenes) {
    m_buildList = std::move(scenes);
}

int World::BuildIndexOf(std::string_view name) const {
    for (size_t i = 0; i < m_buildList.size(); ++i) {
        if (m_buildList[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Only records the index, so a hook can ask for a load without its own scene vanishing under it.
// Of several requests made before ProcessSceneLoad runs, the last valid one wins; a rejected index
// leaves an earlier request in place.
bool World::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= BuildListSize()) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) +
                   " is not in the build list");
        return false;
    }
    m_pendingLoad = buildIndex;
    return true;
}

bool World::LoadScene(std::string_view name) {
    int index = BuildIndexOf(name);
    if (index < 0) {
        Log::Error("Scene '" + std::string(name) + "' is not in the build list");
        return false;
    }
    return LoadScene(index);
}

void World::ReloadActiveScene() {
    if (m_activeScene->BuildIndex() >= 0) {
        LoadScene(m_activeScene->BuildIndex());
    }
}

// The old scene is torn down before this returns, so references to its objects are dead
// afterwards. Call it from outside that scene's hooks, and use LoadScene within them.
bool World::LoadSceneNow(int buildIndex) {
    if (!LoadScene(buildIndex)) {
        return false;
    }
    ProcessSceneLoad();
    return true;
}

Scene& World::ActiveScene() {
    return *m_activeScene;
}

// Moves the whole tree, even when given a child, because a scene holds roots only. The local
// unique_ptr owns the tree between leaving one scene and joining the other. A root that is already
// persistent or not live stays where it is.
void World::DontDestroyOnLoad(SceneObject& object) {
    SceneObject& root = object.GetTransform().Root().GetSceneObject();
    if (root.GetScene() == m_persistent.get() || !root.IsLive()) {
        return;
    }
    std::unique_ptr<SceneObject> owned = root.DetachFromOwner();
    if (!owned) {
        return;
    }
    owned->SetSceneRecursive(m_persistent.get());
    m_persistent->m_roots.push_back(std::move(owned));
}

void World::ProcessSceneLoad() {
    if (!m_pendingLoad) {
        return;
    }
    int index = *m_pendingLoad;
    // Cleared before any hook runs, so that a LoadScene called while the old scene goes or the new
    // one is built stays recorded for the next pass.
    m_pendingLoad.reset();
    // Subsystems hear of the unloading while the old objects still exist, and of the load only
    // after the new ones are built.
    for (auto& s : m_subsystems) {
        s.system->OnSceneUnloading(*this);
    }
    TearDown(m_activeScene->m_roots);
    BuildScene(index);
    for (auto& s : m_subsystems) {
        s.system->OnSceneLoaded(*this);
    }
    activeSceneChanged.Invoke(*m_activeScene);
}

void World::BuildScene(int buildIndex) {
    const SceneDefinition& def = m_buildList[static_cast<size_t>(buildIndex)];
    // The new scene becomes active before its build function runs, so objects that function adds
    // through the world without a parent land in it. The assignment also frees the old Scene,
    // whose roots TearDown has already emptied.
    m_activeScene = std::make_unique<Scene>(*this, def.name, buildIndex);
    if (def.build) {
        def.build(*m_activeScene);
    }
}

// Lends lists like a stack: m_scratchLent counts those in use, and the next one is handed out
// cleared but with its capacity. Nested walks thus each get their own list. Outer walks hold
// references into m_scratch, so its elements must stay in place when it grows.
std::vector<Handle>& World::LendScratch() {
    if (m_scratchLent == m_scratch.size()) {
        m_scratch.emplace_back().reserve(ScratchRoom);
    }
    std::vector<Handle>& list = m_scratch[m_scratchLent++];
    list.clear();
    return list;
}

World::ScratchHandles::ScratchHandles(World& world) : list(world.LendScratch()), m_world(world) {}

// Only the count goes down, so lists must come back in the reverse order of lending. Keeping
// ScratchHandles as scoped locals ensures that.
World::ScratchHandles::~ScratchHandles() {
    --m_world.m_scratchLent;
}

void World::TearDown(std::vector<std::unique_ptr<SceneObject>>& roots) {
    // Hooks may add objects while the scene goes; a few rounds catch those.
    for (int round = 0; round < 8 && !roots.empty(); ++round) {
        ScratchHandles scratch(*this);
        std::vector<Handle>& handles = scratch.list;
        // Handles are gathered first because DestroyTreeNow takes entries out of roots, which
        // would upset a direct loop over it.
        for (auto& r : roots) {
            handles.push_back(r->GetHandle());
        }
        for (Handle h : handles) {
            if (auto* o = static_cast<SceneObject*>(HandleTable::Resolve(h))) {
                DestroyTreeNow(*o);
            }
        }
    }
    // Roots still present after the eighth round are freed here without going through
    // DestroyTreeNow.
    roots.clear();
}

// ---- Objects ----

SceneObject& World::Add(std::unique_ptr<SceneObject> object, Transform* parent) {
    if (parent) {
        return parent->GetSceneObject().AddChild(std::move(object));
    }
    return m_activeScene->AddRoot(std::move(object));
}

// Works in two passes: copy the tree while filling the map, then let each copied object and
// component redirect its references through the sealed map. The caller owns the result; the
// Instantiate overloads hand it to Add.
std::unique_ptr<SceneObject> World::Clone(const SceneObject& original) {
    CloneMap map;
    std::unique_ptr<SceneObject> copy = CopyTree(original, map);
    map.Seal();
    for (SceneObject* o : map.copies) {
        o->VisitRefs(map);
        for (const auto& c : o->Components()) {
            c->VisitRefs(map);
        }
    }
    return copy;
}

SceneObject& World::Instantiate(const SceneObject& original, Transform* parent) {
    return Add(Clone(original), parent);
}

SceneObject& World::Instantiate(const SceneObject& original, const Vec3& position,
                                const Quat& rotation, Transform* parent) {
    std::unique_ptr<SceneObject> copy = Clone(original);
    SceneObject* raw = copy.get();
    if (parent) {
        // Placed in world space under the parent, before any hook sees it.
        raw->m_parent = &parent->GetSceneObject();
        // The parent link is lent just for these two calls, which need the chain above to turn a
        // world pose into a local one. Under an unrotated, unscaled parent at x = 10, a position
        // of x = 12 becomes local x = 2. It is cleared again because Add does the real attaching.
        raw->GetTransform().SetPosition(position);
        raw->GetTransform().SetRotation(rotation);
        raw->m_parent = nullptr;
    } else {
        raw->GetTransform().SetLocalPosition(position);
        raw->GetTransform().SetLocalRotation(rotation);
    }
    return Add(std::move(copy), parent);
}

// Marks the object and queues its handle; it stays alive until ProcessDestroys. The mark makes a
// second call do nothing, so an object is queued once however many callers ask. The component
// overload works the same way with its own queue.
void World::Destroy(SceneObject* object) {
    if (!object || object->m_destroyPending) {
        return;
    }
    object->m_destroyPending = true;
    m_pendingObjectDestroys.push_back(object->GetHandle());
}

void World::Destroy(Component* component) {
    if (!component || component->m_destroyPending) {
        return;
    }
    component->m_destroyPending = true;
    m_pendingComponentDestroys.push_back(component->GetHandle());
}

void World::ForEachLiveObject(const std::function<void(SceneObject&)>& fn) const {
    for (Scene* scene : {m_activeScene.get(), m_persistent.get()}) {
        // Indexing with the size read anew each time lets fn append roots, which are then visited
        // too. Removing a root would shift the later ones and skip one.
        for (size_t i = 0; i < scene->m_roots.size(); ++i) {
            scene->m_roots[i]->ForEachInTree(fn);
        }
    }
}

SceneObject* World::FindWithTag(std::string_view tag) const {
    return FirstLiveObject(
        [&](const SceneObject& o) { return o.m_tag == tag && o.ActiveInHierarchy(); });
}

std::vector<SceneObject*> World::FindAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    ForEachLiveObject([&](SceneObject& o) {
        if (o.m_tag == tag && o.ActiveInHierarchy()) {
            out.push_back(&o);
        }
    });
    return out;
}

// With a slash, the first part names a root and the rest is looked up below it: "A/B/C" tries each
// root named A for the path "B/C". The active scene is searched before the persistent one, and a
// match that is inactive in the hierarchy is passed over. Without a slash, objects at any depth
// are compared by name.
SceneObject* World::Find(std::string_view nameOrPath) const {
    size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        std::string_view rootName = nameOrPath.substr(0, slash);
        for (Scene* scene : {m_activeScene.get(), m_persistent.get()}) {
            for (auto& r : scene->m_roots) {
                if (r->Name() == rootName) {
                    Transform* t = r->GetTransform().Find(nameOrPath.substr(slash + 1));
                    if (t && t->GetSceneObject().ActiveInHierarchy()) {
                        return &t->GetSceneObject();
                    }
                }
            }
        }
        return nullptr;
    }
    SceneObject* found = nullptr;
    // The walk has no early exit, so the first match is kept and later ones are ignored.
    ForEachLiveObject([&](SceneObject& o) {
        if (!found && o.Name() == nameOrPath && o.ActiveInHierarchy()) {
            found = &o;
        }
    });
    return found;
}

// ---- Component life cycle ----

void World::Register(Component& c) {
    if (c.m_registered) {
        return;
    }
    c.m_registered = true;
    c.m_registryIndex = m_registry.size();
    m_registry.push_back(&c);
    // The mask is read once and kept, so Unregister visits the same lists even if FrameHooks would
    // answer differently later. Bit k puts the component in m_hooked[k]: binary 101 joins lists 0
    // and 2, which Step uses for the fixed and late updates.
    c.m_hooks = c.FrameHooks();
    c.m_eventHooks = c.EventHooks();
    for (int k = 0; k < Component::FrameHookCount; ++k) {
        if (c.m_hooks & (1u << k)) {
            auto& list = m_hooked[static_cast<size_t>(k)];
            c.m_hookIndex[static_cast<size_t>(k)] = static_cast<uint32_t>(list.size());
            list.push_back(&c);
        }
    }
}

// Puts null in the component's slots instead of erasing them, because a hook walk may be running
// over these lists and its indices must stay valid. The kept indices make this free of searching,
// and each is checked to still hold this component before it is cleared.
void World::Unregister(Component& c) {
    if (!c.m_registered) {
        return;
    }
    c.m_registered = false;
    if (c.m_registryIndex < m_registry.size() && m_registry[c.m_registryIndex] == &c) {
        m_registry[c.m_registryIndex] = nullptr;
        m_registryHoles.Add(c.m_registryIndex);
    }
    for (int k = 0; k < Component::FrameHookCount; ++k) {
        auto& list = m_hooked[static_cast<size_t>(k)];
        const uint32_t i = c.m_hookIndex[static_cast<size_t>(k)];
        if ((c.m_hooks & (1u << k)) && i < list.size() && list[i] == &c) {
            list[i] = nullptr;
            m_hookedHoles[static_cast<size_t>(k)].Add(i);
        }
    }
}

// Closing the holes rewrites the index kept in every component after the first hole, a walk
// over memory all over the heap: it waits until the holes are an eighth of the list or its
// spare room falls under a quarter (a frame's new components must fit without growing it), and
// starts at the first hole. The order of the rest is the same either way.
template <class Entry, class SetIndex>
void World::Holes::Compact(std::vector<Entry*>& list, SetIndex&& setIndex) {
    if (count == 0) {
        return;
    }
    const size_t room = list.capacity() - list.size();
    // With 800 entries, up to 99 holes may wait as long as there is room for at least 264 more;
    // the hundredth hole, or less room, brings on the rewrite.
    if (count * 8 < list.size() && room >= list.size() / 4 + 64) {
        return;
    }
    // Entries before the first hole already sit at their right index. From there out never passes
    // i, so the list can be packed in place, and the resize keeps its capacity.
    size_t out = first;
    for (size_t i = first; i < list.size(); ++i) {
        if (Entry* e = list[i]) {
            setIndex(*e, out);
            list[out++] = e;
        }
    }
    list.resize(out);
    *this = Holes{};
}

// Moves entries, so it must not run during a hook walk, which would then skip components. Step
// calls it after the frame's walks have ended.
void World::CompactRegistry() {
    m_registryHoles.Compact(m_registry, [](Component& c, size_t i) { c.m_registryIndex = i; });
    for (size_t k = 0; k < m_hooked.size(); ++k) {
        m_hookedHoles[k].Compact(m_hooked[k], [k](Component& c, size_t i) {
            c.m_hookIndex[k] = static_cast<uint32_t>(i);
        });
    }
}

// Whether the component is enabled is not asked, so a disabled one in a live, active tree is
// created too. The flag is set before OnCreate so that a refresh from inside the hook does not
// create it again.
void World::CreateIfDue(Component& c) {
    if (c.m_created || !c.m_owner || !c.m_owner->IsLive() || !c.m_owner->ActiveInHierarchy()) {
        return;
    }
    c.m_created = true;
    Register(c);
    c.OnCreate();
    componentCreated.Invoke(c);
}

// Calls a hook only when the wanted state differs from m_running, so repeated refreshes do nothing
// more. The flag changes before the hook, which lets a nested refresh see the new state. Disabling
// a component alone leaves its routines running; they stop when its owner is missing, not live or
// inactive.
void World::RefreshRunning(Component& c) {
    SceneObject* owner = c.m_owner;
    bool active = owner && owner->IsLive() && owner->ActiveInHierarchy();
    bool should = active && c.m_enabled && c.m_created;
    if (should && !c.m_running) {
        c.m_running = true;
        if (!c.m_started) {
            m_unstarted.push_back(c.GetHandle());
        }
        c.OnEnable();
    } else if (!should && c.m_running) {
        c.m_running = false;
        c.OnDisable();
    }
    if (!active && c.m_registered) {
        m_routines->StopAll(c);
    }
}

void World::RefreshComponent(Component& c) {
    Handle h = c.GetHandle();
    CreateIfDue(c);
    // OnCreate may have destroyed the component, so c must not be used again without resolving its
    // handle.
    if (Component* still = Resolve(h)) {
        RefreshRunning(*still);
    }
}

void World::RefreshTree(SceneObject& root) {
    ScratchHandles scratch(*this);
    CollectComponents(root, scratch.list);
    RefreshCollected(scratch.list);
}

void World::RefreshTrees(const std::vector<SceneObject*>& roots) {
    ScratchHandles scratch(*this);
    for (SceneObject* r : roots) {
        CollectComponents(*r, scratch.list);
    }
    RefreshCollected(scratch.list);
}

// Two passes, so that the components due for creation in the whole batch get OnCreate before the
// first OnEnable runs, and one may find the others created. Each handle is resolved in both passes
// because an earlier hook may have removed its component.
void World::RefreshCollected(std::vector<Handle>& handles) {
    for (Handle h : handles) {
        if (Component* c = Resolve(h)) {
            CreateIfDue(*c);
        }
    }
    for (Handle h : handles) {
        if (Component* c = Resolve(h)) {
            RefreshRunning(*c);
        }
    }
}

// The count is fixed before the walk, so components registered by a hook wait for the next one.
// The list may be reallocated meanwhile, hence indices and not iterators. Nulls are slots left by
// Unregister.
void World::ForEachRunning(void (Component::*hook)()) {
    size_t count = m_registry.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = m_registry[i];
        if (c && c->m_running && c->m_started) {
            (c->*hook)();
        }
    }
}

void World::ForEachRunning(int hookIndex, void (Component::*hook)()) {
    // Like the registry walk: those registered during the pass wait for the next one.
    const auto& list = m_hooked[static_cast<size_t>(hookIndex)];
    size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        if (c && c->m_running && c->m_started) {
            (c->*hook)();
        }
    }
}

void World::StartPending() {
    // Components enabled during OnStart join this same pass.
    for (size_t i = 0; i < m_unstarted.size(); ++i) {
        Component* c = Resolve(m_unstarted[i]);
        // A component switched off and on before it starts is queued twice, and m_started lets
        // only the first entry through. One that is off by now is skipped; RefreshRunning queues
        // it again when it next runs.
        if (c && c->m_running && !c->m_started) {
            c->m_started = true;
            c->OnStart();
        }
    }
    m_unstarted.clear();
}

// Goes over the tree in order: OnDisable for the running components, then OnDestroy for the
// created ones, and finally detachment from the owner. Thus no OnDestroy called here precedes a
// sibling's OnDisable. The root itself is resolved again at the end, since a hook may already have
// freed it.
void World::DestroyTreeNow(SceneObject& object) {
    Handle self = object.GetHandle();
    ScratchHandles scratch(*this);
    std::vector<Handle>& comps = scratch.list;
    CollectComponents(object, comps);
    // With the whole tree marked, a Destroy called by one of its hooks on an object in it queues
    // nothing.
    object.ForEachInTree([](SceneObject& o) { o.m_destroyPending = true; });
    for (Handle h : comps) {
        if (Component* c = Resolve(h); c && c->m_running) {
            c->m_running = false;
            c->OnDisable();
        }
    }
    for (Handle h : comps) {
        if (Component* c = Resolve(h)) {
            m_routines->StopAll(*c);
            if (c->m_created) {
                c->m_created = false;
                c->OnDestroy();
            }
            // OnDestroy may have started a routine, which must not outlive the component.
            m_routines->StopAll(*c);
        }
    }
    auto* o = static_cast<SceneObject*>(HandleTable::Resolve(self));
    if (!o) {
        return;
    }
    // The tree is freed when owned goes out of scope.
    std::unique_ptr<SceneObject> owned = o->DetachFromOwner();
    if (!owned) {
        Log::Warning("Destroy of '" + o->Name() + "' ignored: it is a template root");
        o->m_destroyPending = false;
    }
}

// Either hook may free the component, so its handle is resolved again after each one instead of
// trusting c. The owner's list holds the component, so erasing it there is what frees it.
void World::DestroyComponentNow(Component& c) {
    Handle h = c.GetHandle();
    if (c.m_running) {
        c.m_running = false;
        c.OnDisable();
    }
    if (Component* still = Resolve(h)) {
        m_routines->StopAll(*still);
        if (still->m_created) {
            still->m_created = false;
            still->OnDestroy();
        }
    }
    Component* still = Resolve(h);
    if (!still || !still->m_owner) {
        return;
    }
    m_routines->StopAll(*still);
    auto& list = still->m_owner->m_components;
    std::erase_if(list, [still](const std::unique_ptr<Component>& p) { return p.get() == still; });
}

// Leaves pending with the larger capacity and the handles it already held, which hooks may have
// queued during the round. If done has room for 500 and pending has room for 64 and holds 2,
// pending ends with those 2 and room for 500.
void World::KeepRoomier(std::vector<Handle>& done, std::vector<Handle>& pending) {
    if (done.capacity() > pending.capacity()) {
        done.assign(pending.begin(), pending.end());
        done.swap(pending);
    }
}

void World::ProcessDestroys() {
    // Hooks may queue further destroys, which the next round takes up. The limit keeps hooks that
    // go on queuing from holding the frame forever; what is left waits for the next call.
    for (int round = 0; round < 8; ++round) {
        if (m_pendingObjectDestroys.empty() && m_pendingComponentDestroys.empty()) {
            break;
        }
        // Swapped with lent lists, so both sides keep their room for the next frame.
        ScratchHandles compScratch(*this);
        ScratchHandles objectScratch(*this);
        std::vector<Handle>& comps = compScratch.list;
        std::vector<Handle>& objects = objectScratch.list;
        comps.swap(m_pendingComponentDestroys);
        objects.swap(m_pendingObjectDestroys);
        for (Handle h : comps) {
            if (Component* c = Resolve(h)) {
                DestroyComponentNow(*c);
            }
        }
        for (Handle h : objects) {
            if (auto* o = static_cast<SceneObject*>(HandleTable::Resolve(h))) {
                DestroyTreeNow(*o);
            }
        }
        // The world keeps the roomier list of each pair, so that a burst of destroys grows
        // its list once, not again whenever a later burst meets the smaller one.
        KeepRoomier(comps, m_pendingComponentDestroys);
        KeepRoomier(objects, m_pendingObjectDestroys);
    }
}

// ---- Frame ----

void World::Step(float unscaledDelta) {
    Zone logic("logic");
    m_clock.BeginFrame(unscaledDelta);
    for (auto& s : m_subsystems) {
        s.system->OnInput(*this);
    }
    // Start before the first fixed step too, so a component never steps physics unstarted.
    StartPending();
    int steps = m_clock.TakeFixedSteps();
    Zone physics("physics");
    for (int i = 0; i < steps; ++i) {
        m_clock.BeginFixedStep();
        // The indices 0, 1 and 2 passed in this function must agree with the bit order of
        // FrameHooks, since they choose the list that the hook beside them is called on.
        ForEachRunning(0, &Component::OnFixedUpdate);
        for (auto& s : m_subsystems) {
            s.system->OnPhysicsStep(*this, Clock::FixedDeltaTime);
        }
        m_clock.EndFixedStep();
    }
    physics.End();
    // Fixed steps may have enabled new components; they get OnStart here, ahead of their first
    // OnUpdate.
    StartPending();
    ForEachRunning(1, &Component::OnUpdate);
    m_routines->Tick(m_clock);
    m_tweens->Tick(m_clock);
    ForEachRunning(2, &Component::OnLateUpdate);
    for (auto& s : m_subsystems) {
        s.system->OnLateFrame(*this);
    }
    // Runs before the scene load so that objects already queued go before subsystems are told the
    // scene is unloading.
    ProcessDestroys();
    ProcessSceneLoad();
    // Objects that removed themselves while the new scene was built go at once.
    ProcessDestroys();
    CompactRegistry();
    m_prefs.Commit();
}

void World::Quit() {
    if (m_quitDone) {
        return;
    }
    // Set before the hooks, so a Quit called from OnQuit returns at once. The preferences are
    // committed after them to include what they write.
    m_quitDone = true;
    ForEachRunning(&Component::OnQuit);
    m_prefs.Commit();
}

}  // namespace engine
