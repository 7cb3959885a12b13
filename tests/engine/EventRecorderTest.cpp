#include "engine/EventRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/HeadlessHost.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace {

using engine::EventRecorder;
using engine::SceneObject;
using Numbers = std::vector<int>;

// A component that announces numbers, as a manager announces its requests.
class Announcer : public engine::Cloneable<Announcer> {
public:
    engine::Event<const int&> said;
    void Say(int n) { said.Invoke(n); }
};

struct EventRecorderTest : ::testing::Test {
    engine::World world;
    engine::HeadlessHost host{world};

    Announcer& Add(const char* name) {
        auto object = SceneObject::Create(name);
        Announcer& a = object->AddComponent<Announcer>();
        world.Add(std::move(object));
        return a;
    }
};

TEST_F(EventRecorderTest, RecordsInOrderUntilItStopsAndKeepsWhatItHas) {
    Announcer& a = Add("A");
    EventRecorder<int> heard(a, &Announcer::said);
    a.Say(1);
    a.Say(2);
    heard.Stop();
    a.Say(3);
    EXPECT_EQ(heard.Values(), (Numbers{1, 2}));
    EXPECT_EQ(a.said.ListenerCount(), 0u);
    EXPECT_FALSE(heard.Follows(&a));
}

TEST_F(EventRecorderTest, FollowingAnotherSourceStartsAfreshAndLeavesTheFirst) {
    Announcer& a = Add("A");
    Announcer& b = Add("B");
    EventRecorder<int> heard(a, &Announcer::said);
    a.Say(1);
    heard.Follow(&b, &Announcer::said);
    a.Say(2);
    b.Say(3);
    EXPECT_EQ(heard.Values(), Numbers{3});
    EXPECT_EQ(a.said.ListenerCount(), 0u);
    EXPECT_TRUE(heard.Follows(&b));
    heard.Follow<Announcer>(nullptr, &Announcer::said);
    EXPECT_TRUE(heard.Values().empty());
    EXPECT_EQ(b.said.ListenerCount(), 0u);
}

// Either side may go first; neither leaves the other holding something dead.
TEST_F(EventRecorderTest, ARecorderAndItsSourceMayGoInEitherOrder) {
    {
        Announcer& a = Add("A");
        std::optional<EventRecorder<int>> heard(std::in_place, a, &Announcer::said);
        a.Say(1);
        heard.reset();
        EXPECT_EQ(a.said.ListenerCount(), 0u) << "a recorder that goes leaves no listener";
        a.Say(2);
    }
    {
        Announcer& a = Add("B");
        EventRecorder<int> heard(a, &Announcer::said);
        a.Say(1);
        world.Destroy(&a.GetSceneObject());
        host.StepFrame();
        EXPECT_EQ(heard.Values(), Numbers{1}) << "what was heard stays";
        heard.Stop();  // would reach into the destroyed component
    }
}

// Instantiate copies a component's events with their listeners; the copy's listener must not
// reach a recorder that is gone, nor record for one that follows another source now.
TEST_F(EventRecorderTest, AListenerLeftInACopyOfTheEventDoesNothing) {
    Announcer& a = Add("A");
    Announcer& other = Add("Other");
    auto heard = std::make_unique<EventRecorder<int>>(a, &Announcer::said);
    Announcer& copy = *world.Instantiate(a.GetSceneObject()).GetComponent<Announcer>();
    ASSERT_EQ(copy.said.ListenerCount(), 1u);

    heard->Follow(&other, &Announcer::said);
    copy.Say(1);
    EXPECT_TRUE(heard->Values().empty());

    heard.reset();
    copy.Say(2);  // would write into freed memory
    other.Say(3);
    EXPECT_EQ(other.said.ListenerCount(), 0u);
}

// A listener that stops its recorder while the event runs: the event goes on without it.
TEST_F(EventRecorderTest, StoppingFromInsideTheEventIsSafe) {
    Announcer& a = Add("A");
    EventRecorder<int> heard;
    a.said.AddListener([&](const int& n) {
        if (n == 2) {
            heard.Stop();
        }
    });
    heard.Follow(&a, &Announcer::said);
    a.Say(1);
    a.Say(2);
    a.Say(3);
    EXPECT_EQ(heard.Values(), Numbers{1});
    EXPECT_EQ(a.said.ListenerCount(), 1u);
}

}  // namespace
