/*
 * Checks that state kept per world stays apart from other worlds and from the bare thread.
 * PerWorld values, WorldRef pointers and typed context slots resolve through the world that is
 * current on the calling thread, so the tests nest worlds, destroy them out of order and run them
 * on two threads, comparing what is read after each change. Building a world makes it current;
 * with no world, the thread's own context answers.
 */
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/HandleTable.h"
#include "engine/PerWorld.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/WorldContext.h"
#include "engine/WorldRef.h"

using engine::PerWorld;
using engine::SceneObject;
using engine::World;
using engine::WorldContext;

namespace {

PerWorld<int> g_counter{7};

// The one of its kind in a world.
class Unique : public engine::Cloneable<Unique> {
public:
    static inline engine::WorldRef<Unique> Instance;
    // Runs inside AddComponent when the object is already in a world, so Instance is readable on
    // the next line. The assignment fills the current world's slot only and leaves another world's
    // object in place.
    void OnCreate() override { Instance = this; }
};

TEST(PerWorldTest, EachWorldStartsAtTheInitialValueAndKeepsItsOwn) {
    g_counter = 1;  // no world yet: the thread's own value
    {
        World outer;
        EXPECT_EQ(g_counter, 7) << "a new world starts fresh";
        g_counter += 5;
        {
            World inner;
            EXPECT_EQ(g_counter, 7);
            g_counter = 100;
            EXPECT_EQ(g_counter.Get(), 100);
        }
        EXPECT_EQ(g_counter, 12) << "the outer world is current again, with its value";
        World::Current().Context().Get<std::string>() = "outer";
    }
    EXPECT_EQ(g_counter, 1) << "no world saw the thread's value, and none changed it";
    EXPECT_EQ(WorldContext::Current().Get<std::string>(), "");
}

TEST(PerWorldTest, WorldRefReadsTheCurrentWorldsObjectAndNullOnceItIsGone) {
    World first;
    first.Add(SceneObject::Create("A")).AddComponent<Unique>();
    Unique* a = Unique::Instance.Get();
    ASSERT_NE(a, nullptr);
    {
        World second;
        EXPECT_FALSE(Unique::Instance) << "a world without one reads null";
        EXPECT_TRUE(Unique::Instance == nullptr);
        SceneObject& b = second.Add(SceneObject::Create("B"));
        b.AddComponent<Unique>();
        EXPECT_NE(Unique::Instance.Get(), a);
        engine::Ref<Unique> held = Unique::Instance;
        second.Destroy(&b);
        // Destroy only queues the object; the end of this step removes it, and then both the
        // WorldRef and the plain Ref read null.
        second.Step(1.0f / 60);
        EXPECT_FALSE(Unique::Instance);
        EXPECT_FALSE(held);
    }
    EXPECT_EQ(Unique::Instance.Get(), a);
    EXPECT_TRUE(Unique::Instance == a);
    Unique::Instance = nullptr;
    EXPECT_FALSE(Unique::Instance);
}

// Records its destruction, and what it could still read of an older value then.
struct Tracked {
    std::vector<std::string>* journal;
    std::string name;
    // Runs on a replace and during the world's teardown, so the context must still be current
    // then. Find is used because Get would make a missing int, and "saw nothing" could never be
    // written.
    ~Tracked() {
        const int* older = WorldContext::Current().Find<int>();
        journal->push_back(name + (older ? " saw " + std::to_string(*older) : " saw nothing"));
    }
};

TEST(WorldContextTest, ValuesAreMadeOnceAndDestroyedNewestFirstWithTheWorld) {
    std::vector<std::string> journal;
    {
        World world;
        WorldContext& context = world.Context();
        EXPECT_EQ(context.Find<int>(), nullptr);
        context.Get<int>() = 3;
        EXPECT_EQ(context.Get<int>(), 3) << "made once";
        context.Emplace<Tracked>(&journal, "first");
        context.Emplace<Tracked>(&journal, "second");
        EXPECT_EQ(journal, std::vector<std::string>{"first saw 3"}) << "Emplace replaces";
        EXPECT_EQ(context.Find<Tracked>()->name, "second");
        journal.clear();
        // A fresh key gives another Tracked its own slot beside the one found by type, so Slot
        // replaces nothing here.
        WorldContext::Key key = WorldContext::NewKey();
        context.Slot<Tracked>(key, &journal, "keyed");
    }
    // The int was made first and goes last: "keyed" is destroyed, then "second", and both still
    // find 3. A destructor can therefore read values made before its own.
    EXPECT_EQ(journal, (std::vector<std::string>{"keyed saw 3", "second saw 3"}));
}

TEST(WorldContextTest, AWorldDestroyedBeforeANewerOneLeavesTheChainWhole) {
    auto older = std::make_unique<World>();
    auto newer = std::make_unique<World>();
    g_counter = 40;
    // The newer world stays current, but its link back to the older one has to go here; otherwise
    // resetting newer would make a destroyed world current.
    older.reset();
    EXPECT_EQ(World::TryCurrent(), newer.get());
    EXPECT_EQ(g_counter, 40);
    newer.reset();
    EXPECT_EQ(World::TryCurrent(), nullptr) << "no link to the destroyed world is left";
}

// Two threads, each with its world, step in lockstep: each reads only what it wrote, its own
// random sequence, its own screen and its own objects.
TEST(WorldContextTest, TwoThreadsWithAWorldEachShareNothing) {
    // Reference draws for seed 99, taken with no other thread running. The threads call Step
    // between draws, so equal sequences also mean that stepping draws nothing.
    std::vector<uint32_t> expected;
    {
        World alone;
        engine::Random::Seed(99);
        for (int i = 0; i < 64; ++i) {
            expected.push_back(engine::Random::NextU32());
        }
    }
    World mainWorld;
    g_counter = -1;
    struct Seen {
        bool noWorldAtStart = false;
        std::vector<uint32_t> draws;
        int counter = 0;
        int width = 0;
        size_t liveHandles = 0;
        bool objectResolves = false;
    };
    // Each thread writes only its own element, and the main thread reads them after both joins, so
    // no lock is needed.
    Seen seen[2];
    std::latch ready(2);
    auto play = [&](int id) {
        Seen& s = seen[id];
        // Has to be read before the next line, which makes this thread's world current.
        s.noWorldAtStart = World::TryCurrent() == nullptr;
        World world;
        engine::Random::Seed(99);
        engine::Screen::SetResolution(100 + id, 200);
        auto object = SceneObject::Create("Mine");
        engine::Ref<SceneObject> mine = object.get();
        world.Add(std::move(object));
        // Holds both threads until both worlds are set up, so the loops can overlap. A latch count
        // above the number of threads would leave them waiting forever.
        ready.arrive_and_wait();
        for (int i = 0; i < 64; ++i) {
            g_counter += 1;
            s.draws.push_back(engine::Random::NextU32());
            world.Step(1.0f / 60);
        }
        s.counter = g_counter;
        s.width = engine::Screen::Width();
        s.liveHandles = engine::HandleTable::LiveCount();
        s.objectResolves = mine && mine->Name() == "Mine";
    };
    const size_t mainHandles = engine::HandleTable::LiveCount();
    std::thread a(play, 0);
    std::thread b(play, 1);
    a.join();
    b.join();
    for (int id = 0; id < 2; ++id) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(seen[id].noWorldAtStart) << "the main thread's world is not current there";
        EXPECT_EQ(seen[id].draws, expected);
        EXPECT_EQ(seen[id].counter, 7 + 64);
        EXPECT_EQ(seen[id].width, 100 + id);
        EXPECT_TRUE(seen[id].objectResolves);
        EXPECT_GT(seen[id].liveHandles, 0u);
    }
    EXPECT_EQ(g_counter, -1);
    EXPECT_EQ(engine::Screen::Width(), engine::Screen::DefaultWidth);
    EXPECT_EQ(engine::HandleTable::LiveCount(), mainHandles) << "each thread has its own table";
}

}  // namespace
