/*
 * Tests HTTP requests from the game's side, with a scripted client that answers in memory instead
 * of over a network. Get returns a handle at once, and the answer reaches it only when the client
 * is updated. In the world tests the Pump does that each frame, and a Fetcher's routine waits for
 * it and writes the result to a journal. The other tests call Update themselves. Much of the file
 * is about lifetime: a request must end with the component, scene, world or handle that holds it.
 */
#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/HeadlessHost.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "platform/ScriptedHttpClient.h"

namespace {

using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::ScriptedHttpClient;
using Outcome = HttpResponse::Outcome;

// Delivers the client's answers at the input step, as the hosts' service pump does.
class Pump : public engine::Subsystem {
public:
    explicit Pump(HttpClient& client) : m_client(client) {}
    void OnInput(engine::World&) override { m_client.Update(); }

private:
    // Only a reference, so the client has to outlive the world that owns this subsystem.
    HttpClient& m_client;
};

// Fetches an address in a routine and writes down how it ended.
class Fetcher : public engine::Cloneable<Fetcher> {
public:
    std::vector<std::string>* journal = nullptr;
    std::string url;
    double timeout = 5;

    // Reads the fields when the component starts, so they must be set before the first frame runs.
    void OnStart() override { StartRoutine(Fetch(journal, url, timeout)); }

private:
    // Static and with the address passed by value, so the routine's frame owns what it needs and
    // never touches the component after a wait. Only the journal is shared, and it has to outlive
    // the world.
    static engine::Routine Fetch(std::vector<std::string>* journal, std::string url,
                                 double timeout) {
        // The handle lives in the routine's frame. Destroying a waiting routine therefore destroys
        // the handle too, and that cancels the request.
        HttpRequest request = HttpClient::Current().Get(url, timeout);
        journal->push_back("sent");
        co_await request.Wait();
        journal->push_back(request.Response().Describe() + " at frame " +
                           std::to_string(engine::Time::FrameCount()));
    }
};

// Members are destroyed in reverse order, so the journal and the client, declared first, are still
// there when the world goes and its routines let go of their requests.
struct HttpClientTest : ::testing::Test {
    std::vector<std::string> journal;
    ScriptedHttpClient client;
    engine::World world;
    engine::HeadlessHost host{world};

    void SetUp() override {
        HttpClient::SetCurrent(&client);
        world.AddSubsystem<Pump>(client);
        // A scene without a builder starts empty; what runs in it is what a test adds.
        world.SetBuildList({{"Scene", nullptr}});
        world.LoadSceneNow(0);
    }
    void TearDown() override { HttpClient::SetCurrent(nullptr); }

    // The world owns the object. The reference returned is good only until the object or its scene
    // is destroyed.
    engine::SceneObject& AddFetcher(std::string url, double timeout = 5) {
        auto o = engine::SceneObject::Create("Fetcher");
        auto& f = o->AddComponent<Fetcher>();
        f.journal = &journal;
        f.url = std::move(url);
        f.timeout = timeout;
        return world.Add(std::move(o));
    }
};

TEST_F(HttpClientTest, ARoutineAwaitsTheAnswerWithoutHoldingTheFrame) {
    client.SetAnswer(HttpResponse::WithStatus(404));
    AddFetcher("https://ads.example.org/script.js");
    host.StepFrame();  // frame 1: starts, sends
    EXPECT_EQ(journal, (std::vector<std::string>{"sent"}));
    host.StepFrame();  // frame 2: answered at the input step, resumed in the routine pass
    EXPECT_EQ(journal, (std::vector<std::string>{"sent", "status 404 at frame 2"}));
    EXPECT_EQ(client.Requests(), (std::vector<std::string>{"https://ads.example.org/script.js"}));
}

// A scripted time-out comes after the request's own time-out, in real time: a paused game
// (time scale 0) still sees it.
TEST_F(HttpClientTest, AScriptedTimeoutArrivesAfterTheRequestsTimeoutEvenWhilePaused) {
    client.SetAnswer(HttpResponse::Failed(Outcome::Timeout, ""));
    engine::Time::SetTimeScale(0);
    AddFetcher("http://ads.example.org/", 0.5);
    // The request goes out in frame 1, so by frame 30 only 29 steps of 1/60 s have passed, about
    // 0.483 s, and it is still waiting. Two more frames bring it to about 0.517 s, past its 0.5 s.
    host.StepFrames(30);  // 0.5 s
    EXPECT_EQ(journal.size(), 1u);
    host.StepFrames(2);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1].rfind("timeout: ", 0), 0u) << journal[1];
}

// The routine's component goes before the answer: the request is cancelled with it, its
// answer reaches no one, and nothing runs on the destroyed component.
TEST_F(HttpClientTest, AComponentDestroyedWhileWaitingCancelsItsRequest) {
    client.SetAnswer(HttpResponse::Failed(Outcome::Timeout, ""));
    engine::SceneObject& fetcher = AddFetcher("http://ads.example.org/", 0.2);
    host.StepFrame();
    EXPECT_EQ(client.InFlight(), 1u);
    world.Destroy(&fetcher);
    host.StepFrame();
    EXPECT_EQ(client.InFlight(), 0u);
    // Thirty frames are 0.5 s, well beyond the time-out of 0.2 s. An answer that still got through
    // would add a second journal entry.
    host.StepFrames(30);
    EXPECT_EQ(journal, (std::vector<std::string>{"sent"}));
}

TEST_F(HttpClientTest, ASceneThatGoesAwayCancelsItsRequests) {
    client.SetAnswer(HttpResponse::Failed(Outcome::Timeout, ""));
    AddFetcher("http://ads.example.org/a", 0.2);
    AddFetcher("http://ads.example.org/b", 0.2);
    host.StepFrame();
    EXPECT_EQ(client.InFlight(), 2u);
    // The scene comes back empty, so no new fetcher starts and anything still in flight would
    // belong to the old one.
    world.ReloadActiveScene();
    host.StepFrame();
    EXPECT_EQ(client.InFlight(), 0u);
    EXPECT_EQ(journal, (std::vector<std::string>{"sent", "sent"}));
}

TEST(HttpClient, AWorldThatGoesAwayCancelsItsRequests) {
    // Declared outside the block, without the fixture, so that the world can be destroyed while
    // the client lives on.
    ScriptedHttpClient client;
    std::vector<std::string> journal;
    {
        engine::World world;
        HttpClient::SetCurrent(&client);
        world.AddSubsystem<Pump>(client);
        world.SetBuildList({{"Scene", nullptr}});
        world.LoadSceneNow(0);
        auto o = engine::SceneObject::Create("Fetcher");
        auto& f = o->AddComponent<Fetcher>();
        f.journal = &journal;
        f.url = "http://ads.example.org/";
        world.Add(std::move(o));
        engine::HeadlessHost(world).StepFrame();
        EXPECT_EQ(client.InFlight(), 1u);
    }
    EXPECT_EQ(client.InFlight(), 0u);
    // Delivering answers after the world has gone must not resume the destroyed routine, so the
    // journal stays at "sent".
    client.Update();
    EXPECT_EQ(journal, (std::vector<std::string>{"sent"}));
    HttpClient::SetCurrent(nullptr);
}

TEST(HttpClient, OnlyHttpAndHttpsAddressesAreSent) {
    struct Case {
        const char* url;
        bool sent;
    };
    const Case cases[] = {
        {"http://ads.example.org/x.js", true}, {"HTTPS://ads.example.org/x.js", true},
        {"ftp://ads.example.org/x.js", false}, {"file:///etc/hosts", false},
        {"javascript:alert(1)", false},        {"https://", false},
        {"https://a.example/ b", false},       {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ScriptedHttpClient client;
        HttpRequest r = client.Get(c.url);
        // A refused address also gets a handle, and it ends as a transport failure without being
        // recorded as sent. An accepted one gets the scripted client's default answer, a status.
        client.Update();
        ASSERT_TRUE(r.Done());
        EXPECT_EQ(client.Requests().size(), c.sent ? 1u : 0u);
        EXPECT_EQ(r.Response().outcome, c.sent ? Outcome::Status : Outcome::TransportFailure);
    }
}

TEST(HttpClient, WithoutAnInstalledClientEveryRequestFailsAtTransport) {
    HttpRequest r = HttpClient::Current().Get("https://ads.example.org/");
    // Even the built-in client does not answer inside Get, so callers see the same order of events
    // with or without a real client.
    EXPECT_TRUE(r.Pending());
    HttpClient::Current().Update();
    EXPECT_EQ(r.Response().outcome, Outcome::TransportFailure);
}

TEST(HttpClient, ABadTimeoutIsTheDefault) {
    for (double timeout : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(timeout);
        // The world is here only to move the clock. It has no Pump, so the client is updated by
        // hand.
        engine::World world;
        ScriptedHttpClient client;
        client.SetAnswer(HttpResponse::Failed(Outcome::Timeout, ""));
        HttpRequest r = client.Get("https://ads.example.org/", timeout);
        engine::HeadlessHost host(world);
        // 299 frames are about 4.98 s and 301 are about 5.02 s, so the two checks enclose a
        // default of 5 s. Zero, negative, NaN and infinite values must all end up there.
        host.StepFrames(299);  // not quite 5 s
        client.Update();
        EXPECT_TRUE(r.Pending());
        host.StepFrames(2);
        client.Update();
        EXPECT_EQ(r.Response().outcome, Outcome::Timeout);
    }
}

TEST(HttpClient, ACancelledRequestEndsAtOnceAndItsAnswerIsDropped) {
    ScriptedHttpClient client;
    HttpRequest r = client.Get("https://ads.example.org/");
    r.Cancel();
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(r.Response().outcome, Outcome::Cancelled);
    // The scripted answer would come now. A request that has ended keeps its first outcome.
    client.Update();
    EXPECT_EQ(r.Response().outcome, Outcome::Cancelled);
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST(HttpClient, AnAssignedHandleCancelsTheRequestItHeld) {
    ScriptedHttpClient client;
    HttpRequest first = client.Get("https://ads.example.org/1");
    HttpRequest keep = client.Get("https://ads.example.org/2");
    // Moving over a live handle ends the request it held, /1, and takes over /2 without disturbing
    // it, so the 200 that arrives belongs to /2.
    first = std::move(keep);
    client.Update();
    EXPECT_EQ(client.InFlight(), 0u);
    EXPECT_EQ(first.Url(), "https://ads.example.org/2");
    EXPECT_EQ(first.Response().status, 200);
}

}  // namespace
