/*
 * Drives an ad blocker detector through scene loads and retries and checks what each probe's
 * answer leads to: the popup, the time scale, paused sound, analytics events, toasts and the
 * detector's own probe records. A test scripts the network, the settings and the answer, then
 * loads the gameplay scene or clicks retry, which starts a probe. The answer acts only once frames
 * are stepped, because the pump delivers it at the input step. The first detector outlives later
 * scene loads, so the rounds of a loop share its popup and its history. The last tests swap in the
 * real HTTP client and a local server.
 */
#include "monetization/AdBlockerDetector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../platform/LocalHttpServer.h"
#include "core/GameData.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/ui/Button.h"
#include "platform/AnalyticsRecorder.h"
#include "platform/CurlHttpClient.h"
#include "platform/RecordingToast.h"
#include "platform/ScriptedAdService.h"
#include "platform/ScriptedHttpClient.h"
#include "platform/ScriptedReachability.h"

namespace {

using monetization::AdBlockerDetector;
using platform::HttpResponse;
using Outcome = HttpResponse::Outcome;
using Lines = std::vector<std::string>;

const char* const ProbeUrl = "https://ads.example.org/pagead/js/adsbygoogle.js";

// Delivers the HTTP answers at the input step, as the hosts' service pump does.
class Pump : public engine::Subsystem {
public:
    // Current() is looked up at every step, so the pump follows whichever client a test has
    // registered, the real one included. Without this update a probe would stay pending however
    // many frames pass.
    void OnInput(engine::World&) override { platform::HttpClient::Current().Update(); }
};

HttpResponse Status(int code) {
    return HttpResponse::WithStatus(code);
}
// An outcome without a status code. The tests expect a transport failure to count as blocked and a
// timeout to give no verdict.
HttpResponse Failure(Outcome outcome) {
    return HttpResponse::Failed(outcome, "scripted");
}

// A world whose gameplay scene (build index 1) holds a detector with its popup, and the
// scripted outside services; the remote settings show the panel from the first level on.
struct AdBlockerDetectorTest : ::testing::Test {
    platform::ScriptedHttpClient http;
    platform::ScriptedReachability network;
    platform::ScriptedAdService ads;
    platform::AnalyticsRecorder analytics;
    platform::RecordingToast toast;
    engine::LogCapture log{false};
    // Declared after the scripted services, so it is destroyed before them and a detector still
    // living in it never outlasts the objects it was using.
    engine::World world;
    engine::HeadlessHost host{world};
    // MakeDetector copies these four settings into the detector it builds, so a test must change
    // them before its first gameplay load. Later loads keep the first detector; after that a
    // change has to be made on the detector itself.
    bool pauseTimeScale = true;
    bool muteAudio = true;
    std::string probeUrl = ProbeUrl;
    double probeTimeout = 5.0;

    void SetUp() override {
        platform::HttpClient::SetCurrent(&http);
        platform::Reachability::SetCurrent(&network);
        platform::AdService::SetCurrent(&ads);
        platform::Analytics::SetCurrent(&analytics);
        platform::Toast::SetCurrent(&toast);
        world.AddSubsystem<Pump>();
        world.AddSubsystem<engine::Audio>(std::make_unique<engine::RecordingAudioBackend>());
        ads.SetRemoteSettings({true, 0});
        // Splash has no builder and only fills index 0, which puts Gameplay at index 1. The
        // builder makes a new detector at every load; once one is serving, Find skips the
        // newcomers as duplicates.
        world.SetBuildList({{"Splash", nullptr},
                            {"Gameplay", [this](engine::Scene& s) { s.AddRoot(MakeDetector()); }}});
    }
    // The registered pointers refer to fixture members, and gtest calls this before the fixture is
    // destroyed, so none is left pointing at a dead object.
    void TearDown() override {
        platform::HttpClient::SetCurrent(nullptr);
        platform::Reachability::SetCurrent(nullptr);
        platform::AdService::SetCurrent(nullptr);
        platform::Analytics::SetCurrent(nullptr);
        platform::Toast::SetCurrent(nullptr);
    }

    std::unique_ptr<engine::SceneObject> MakeDetector() {
        auto root = engine::SceneObject::Create("AdBlockerDetector");
        auto& popup = root->AddChild(engine::SceneObject::Create("PopUp"));
        popup.SetActive(false);
        auto& retry = popup.AddChild(engine::SceneObject::Create("RetryBtn"));
        auto& button = retry.AddComponent<engine::Button>();
        auto& busy = retry.AddChild(engine::SceneObject::Create("RetryBusy"));
        busy.SetActive(false);
        auto& d = root->AddComponent<AdBlockerDetector>();
        d.PopUp = &popup;
        d.RetryBtn = &button;
        d.RetryBusy = &busy;
        d.adBlockerProbeUrl = probeUrl;
        d.probeTimeoutSeconds = probeTimeout;
        d.PauseTimeScale = pauseTimeScale;
        d.MuteAudioListner = muteAudio;
        // The listener holds a Ref and tests it, so a click after the detector has gone does
        // nothing.
        button.onClick.AddListener([ref = engine::Ref<AdBlockerDetector>(d)] {
            if (ref) {
                ref->Retry();
            }
        });
        return root;
    }

    // Loads the gameplay scene (an active-scene change) and lets the probe's answer arrive.
    void LoadGameplay() {
        // The load itself starts the probe, so a test that has to act while it is in flight calls
        // LoadSceneNow directly and steps the frames later.
        world.LoadSceneNow(1);
        host.StepFrames(2);
    }
    void TapRetry() {
        // A failed ASSERT leaves only this helper: the click is skipped, but the calling test goes
        // on.
        ASSERT_TRUE(Retry().IsInteractable());
        Retry().Click();
    }

    // Duplicates are left out, so the count is the number of detectors in service. Returns null
    // when there is none, as before the first gameplay load.
    AdBlockerDetector* Find(int* count = nullptr) {
        AdBlockerDetector* found = nullptr;
        int n = 0;
        world.ForEachLiveObject([&](engine::SceneObject& o) {
            if (auto* d = o.GetComponent<AdBlockerDetector>(); d && !d->IsDuplicate()) {
                found = d;
                ++n;
            }
        });
        if (count) {
            *count = n;
        }
        return found;
    }
    // Needs a loaded gameplay scene. Retry, Busy, Shown and Results all come through here, so each
    // of them also checks that exactly one detector is in service.
    AdBlockerDetector& Detector() {
        int count = 0;
        AdBlockerDetector* d = Find(&count);
        EXPECT_EQ(count, 1);
        return *d;
    }
    engine::Button& Retry() { return *Detector().RetryBtn; }
    bool Busy() { return Detector().RetryBusy->ActiveSelf(); }
    bool Shown() { return Detector().PopupShown(); }
    // Returns the action of each event since the last analytics.Clear(), for example
    // "Retry_attempt", after checking that the event has the expected type and category.
    Lines Events() {
        Lines out;
        for (const auto& e : analytics.Events()) {
            EXPECT_EQ(e.code, static_cast<int>(platform::AnalyticsType::Extras));
            EXPECT_EQ(e.values.at(0), "Adblocker");
            out.push_back(e.values.at(1));
        }
        return out;
    }
    // Joins kind and result, as in "retry timeout". The records cover the detector's whole life
    // and analytics.Clear() does not touch them, so tests that loop compare only the newest
    // entries.
    Lines Results() {
        Lines out;
        for (const auto& p : Detector().Probes()) {
            out.push_back(
                (p.kind == AdBlockerDetector::ProbeRecord::Kind::First ? "first " : "retry ") +
                p.result);
        }
        return out;
    }
    // Leaves the popup up after one blocked probe. The "Detected" event is cleared, so the events
    // a test then reads start with its own actions; toasts are not cleared.
    void Blocked() {
        http.SetAnswer(Status(404));
        LoadGameplay();
        ASSERT_TRUE(Shown());
        analytics.Clear();
    }
};

TEST_F(AdBlockerDetectorTest, TheGateProbesOnlyWithANetworkThePanelAndTheLevel) {
    struct Case {
        const char* what;
        bool reachable;
        bool showPanel;
        int afterLevel;
        int visibleLevel;
        bool probes;
    };
    // With a threshold of 3, level 2 does not probe and level 3 does. The last row uses the
    // largest 32-bit int, where adding one to the level before comparing would overflow.
    const Case cases[] = {
        {"no network at all", false, true, 0, 5, false},
        {"panel off, however high the level", true, false, 0, 1000, false},
        {"below the threshold", true, true, 3, 2, false},
        {"at the threshold", true, true, 3, 3, true},
        {"threshold zero on the first level", true, true, 0, 0, true},
        {"the largest saved level does not wrap below the threshold", true, true, 3, 2147483647,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rounds share one client, so each counts only the requests added since this point.
        const size_t before = http.Requests().size();
        analytics.Clear();
        network.SetReachable(c.reachable);
        ads.SetRemoteSettings({c.showPanel, c.afterLevel});
        core::GameData::SetVisibleLevelId(c.visibleLevel);
        // This answer counts as blocked, so a probe that runs must show the popup and log
        // "Detected". One flag per row then decides all three expectations.
        http.SetAnswer(Failure(Outcome::TransportFailure));
        LoadGameplay();
        EXPECT_EQ(http.Requests().size() - before, c.probes ? 1u : 0u);
        EXPECT_EQ(Shown(), c.probes);
        EXPECT_EQ(Events(), c.probes ? Lines{"Detected"} : Lines{});
        // A row without a probe would leave an earlier popup up and fail its Shown() check, so it
        // is closed by hand.
        Detector().ShowPopup(false);
    }
}

TEST_F(AdBlockerDetectorTest, TheFirstProbesVerdictShowsOrHidesThePopup) {
    struct Case {
        HttpResponse answer;
        bool blocked;
    };
    // 299 and 301 stand on either side of the upper edge of success. A bare 301 counts as blocked,
    // while the real client's /redirect case further down ends clear.
    const Case cases[] = {
        {Status(200), false},
        {Status(204), false},
        {Status(299), false},
        {Status(301), true},
        {Status(404), true},
        {Status(503), true},
        {Failure(Outcome::TransportFailure), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.Describe());
        analytics.Clear();
        http.SetAnswer(c.answer);
        LoadGameplay();
        AdBlockerDetector& d = Detector();
        EXPECT_EQ(d.googleAdUrl, ProbeUrl);
        EXPECT_EQ(d.adBlockEnabled, c.blocked);
        EXPECT_EQ(Shown(), c.blocked);
        EXPECT_EQ(engine::Time::TimeScale(), c.blocked ? 0.0f : 1.0f);
        EXPECT_EQ(engine::Audio::IsPaused(), c.blocked);
        EXPECT_EQ(Events(), c.blocked ? Lines{"Detected"} : Lines{});
        // Toasts belong to retries; a blocked first probe shows only the popup.
        EXPECT_TRUE(toast.Messages().empty());
    }
}

// A first probe that times out says nothing about the network: the popup keeps its state.
TEST_F(AdBlockerDetectorTest, AFirstProbeThatTimesOutChangesNothing) {
    for (bool shownBefore : {false, true}) {
        SCOPED_TRACE(shownBefore ? "popup up" : "popup down");
        http.SetAnswer(shownBefore ? Status(404) : Status(200));
        LoadGameplay();
        analytics.Clear();
        // Emptied here so that the last captured message can only come from the probe that times
        // out.
        engine::Log::ClearCaptured();
        http.SetAnswer(Failure(Outcome::Timeout));
        world.LoadSceneNow(1);
        // 5.0 + 0.1 seconds passes the deadline, which the two frames of LoadGameplay would not.
        // In the second round the popup holds the time scale at 0 and the probe must still time
        // out, so the deadline cannot depend on scaled time.
        host.AdvanceSeconds(Detector().probeTimeoutSeconds + 0.1);
        EXPECT_EQ(Shown(), shownBefore);
        EXPECT_TRUE(Events().empty());
        EXPECT_EQ(Results().back(), "first timeout");
        ASSERT_FALSE(engine::Log::Captured().empty());
        EXPECT_NE(engine::Log::Captured().back().message.find("gave no verdict"),
                  std::string::npos);
    }
}

TEST_F(AdBlockerDetectorTest, ASuccessfulRetryClosesThePopupAndGivesTimeAndSoundBack) {
    Blocked();
    http.SetAnswer(Status(200));
    TapRetry();
    // While the probe runs the button is disabled and shows that it is busy.
    EXPECT_FALSE(Retry().IsInteractable());
    EXPECT_TRUE(Busy());
    // Starting a retry clears the flag before any answer is in; a blocked answer sets it again, as
    // the next test checks.
    EXPECT_FALSE(Detector().adBlockEnabled);
    host.StepFrames(2);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(engine::Audio::IsPaused());
    EXPECT_EQ(Events(), (Lines{"Retry_attempt", "success"}));
    EXPECT_TRUE(toast.Messages().empty());
    EXPECT_EQ(Results(), (Lines{"first blocked", "retry clear"}));
}

TEST_F(AdBlockerDetectorTest, AFailedRetryToastsAndLeavesTheButtonUsable) {
    for (const HttpResponse& answer : {Status(404), Failure(Outcome::TransportFailure)}) {
        SCOPED_TRACE(answer.Describe());
        Blocked();
        // Blocked() clears only the events, so without this the second round would also see the
        // first round's toast.
        toast.Clear();
        http.SetAnswer(answer);
        TapRetry();
        host.StepFrames(2);
        EXPECT_TRUE(Shown());
        EXPECT_TRUE(Detector().adBlockEnabled);
        EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
        EXPECT_EQ(toast.Messages(), (Lines{"Not Connected!"}));
        EXPECT_EQ(Events(), (Lines{"Retry_attempt", "Fail"}));
        EXPECT_TRUE(Retry().IsInteractable());
        EXPECT_FALSE(Busy());
    }
}

// A retry that times out gives no verdict, but the popup is still up over a paused game: its
// button works again and the toast says the network did not answer.
TEST_F(AdBlockerDetectorTest, ARetryThatTimesOutLeavesThePopupUpWithAUsableButton) {
    Blocked();
    http.SetAnswer(Failure(Outcome::Timeout));
    TapRetry();
    // One second is inside the 5 second timeout, so the retry is still running. The next advance
    // brings the total to 6 and the probe has ended.
    host.AdvanceSeconds(1);
    EXPECT_FALSE(Retry().IsInteractable());
    host.AdvanceSeconds(Detector().probeTimeoutSeconds);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(Retry().IsInteractable());
    EXPECT_FALSE(Busy());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_EQ(toast.Messages(), (Lines{"Not Connected!"}));
    // A timeout logs neither "success" nor "Fail", since there was no verdict.
    EXPECT_EQ(Events(), (Lines{"Retry_attempt"}));
    EXPECT_EQ(Results().back(), "retry timeout");
    // And the next retry can get through.
    http.SetAnswer(Status(200));
    TapRetry();
    host.StepFrames(2);
    EXPECT_FALSE(Shown());
}

TEST_F(AdBlockerDetectorTest, ARetryProbesEvenWhenThePanelIsOffRemotely) {
    Blocked();
    ads.SetRemoteSettings({false, 0});
    http.SetAnswer(Status(200));
    TapRetry();
    host.StepFrames(2);
    // One request from Blocked() and one from the retry: the remote settings gate the probe of a
    // scene load, not a retry.
    EXPECT_EQ(http.Requests().size(), 2u);
    EXPECT_FALSE(Shown());
}

// Hiding the popup gives back what showing it took: the time scale in force then (not 1),
// and sound only if the popup was the one that paused it.
TEST_F(AdBlockerDetectorTest, HidingThePopupRestoresWhatWasInForceBefore) {
    http.SetAnswer(Status(404));
    world.LoadSceneNow(1);
    // Set between the load and the answer, so that the popup finds a scale of 0.5 and sound
    // already paused when it appears.
    engine::Time::SetTimeScale(0.5f);
    engine::Audio::Pause();
    host.StepFrames(2);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    http.SetAnswer(Status(200));
    TapRetry();
    host.StepFrames(2);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(engine::Time::TimeScale(), 0.5f);
    EXPECT_TRUE(engine::Audio::IsPaused());

    // A clean probe with the popup down leaves both alone.
    engine::Time::SetTimeScale(0.25f);
    LoadGameplay();
    // The 0.5 restored earlier must not be applied a second time.
    EXPECT_EQ(engine::Time::TimeScale(), 0.25f);
    EXPECT_TRUE(engine::Audio::IsPaused());
}

// Whatever a scene load did to the time scale, a popup still up is paused again by the next
// blocked probe, and hiding it later restores the scale from before it was first shown.
TEST_F(AdBlockerDetectorTest, ThePopupOutlivesSceneLoadsAndKeepsWhatItTook) {
    Blocked();
    network.SetReachable(false);
    world.LoadSceneNow(1);
    host.StepFrames(2);
    EXPECT_TRUE(Shown());  // no probe: the same detector, its popup still up
    network.SetReachable(true);
    engine::Time::SetTimeScale(1.0f);  // as the level flow's reset does
    LoadGameplay();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    http.SetAnswer(Status(200));
    TapRetry();
    host.StepFrames(2);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(engine::Audio::IsPaused());
}

TEST_F(AdBlockerDetectorTest, WithoutPausingOrMutingThePopupLeavesTimeAndSoundAlone) {
    // Changed before the first load, because the detector takes its copy when the scene is built.
    pauseTimeScale = false;
    muteAudio = false;
    http.SetAnswer(Status(404));
    LoadGameplay();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(engine::Audio::IsPaused());
}

// A scene change during a retry, or a retry during a scene change's probe: the probe started
// last stands, and the other one is dropped before its answer can act.
TEST_F(AdBlockerDetectorTest, OfTwoProbesInFlightOnlyTheLaterOneActs) {
    struct Case {
        const char* what;
        bool retryFirst;
        HttpResponse earlier;
        HttpResponse later;
        bool shown;
        Lines events;
        Lines results;
    };
    // In each row the two answers would lead to opposite popup states, so an earlier probe that
    // still acted would show. In the first row Blocked() records "first blocked", the retry logs
    // "Retry_attempt", and the scene load turns its record into "retry dropped". The 200 then
    // belongs to the new first probe, so the popup closes without a "success" event.
    const Case cases[] = {
        {"scene change during a retry",
         true,
         Failure(Outcome::TransportFailure),
         Status(200),
         false,
         {"Retry_attempt"},
         {"first blocked", "retry dropped", "first clear"}},
        {"scene change during a retry, still blocked",
         true,
         Status(200),
         Status(404),
         true,
         {"Retry_attempt", "Detected"},
         {"first blocked", "retry dropped", "first blocked"}},
        {"retry during a scene change's probe",
         false,
         Status(404),
         Status(200),
         false,
         {"Retry_attempt", "success"},
         {"first blocked", "first dropped", "retry clear"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Blocked();
        toast.Clear();
        http.SetAnswer(c.earlier);
        if (c.retryFirst) {
            TapRetry();
        } else {
            world.LoadSceneNow(1);
        }
        http.SetAnswer(c.later);
        if (c.retryFirst) {
            world.LoadSceneNow(1);
            // The dropped retry's button is usable again at once.
            EXPECT_TRUE(Retry().IsInteractable());
        } else {
            TapRetry();
        }
        host.StepFrames(3);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(Events(), c.events);
        const Lines results = Results();
        // Each round adds three records to the shared history: the one from Blocked(), the dropped
        // probe and the one that stands.
        EXPECT_EQ(Lines(results.end() - 3, results.end()), c.results);
        EXPECT_TRUE(toast.Messages().empty());
        EXPECT_EQ(http.InFlight(), 0u);
        // The second row ends with the popup up; hiding it gives time and sound back before the
        // next round.
        Detector().ShowPopup(false);
    }
}

TEST_F(AdBlockerDetectorTest, OneDetectorServesTheWholeRun) {
    http.SetAnswer(Status(200));
    for (int i = 0; i < 3; ++i) {
        LoadGameplay();
    }
    (void)Detector();  // counts exactly one
    // Each load probes again, yet all three records sit in one history, so the same detector made
    // them.
    EXPECT_EQ(http.Requests().size(), 3u);
    EXPECT_EQ(Results(), (Lines{"first clear", "first clear", "first clear"}));
}

// The detector goes with its world: the request in flight is cancelled and nothing acts.
TEST_F(AdBlockerDetectorTest, AWorldThatGoesAwayCancelsTheProbe) {
    // Declared outside the block, so it outlives the other world and can still be asked about its
    // requests.
    platform::ScriptedHttpClient client;
    client.SetAnswer(Failure(Outcome::Timeout));
    {
        engine::World other;
        // Services belong to a world: the other one gets the fixture's, with its own client.
        platform::HttpClient::SetCurrent(&client);
        platform::Reachability::SetCurrent(&network);
        platform::AdService::SetCurrent(&ads);
        platform::Analytics::SetCurrent(&analytics);
        platform::Toast::SetCurrent(&toast);
        other.AddSubsystem<Pump>();
        other.SetBuildList({{"Gameplay", [this](engine::Scene& s) { s.AddRoot(MakeDetector()); }}});
        other.LoadSceneNow(0);
        EXPECT_EQ(client.InFlight(), 1u);
    }
    EXPECT_EQ(client.InFlight(), 0u);
}

// The real client against a server on this machine.
struct AdBlockerDetectorRealTest : AdBlockerDetectorTest {
    platformtest::LocalHttpServer server;
    platform::CurlHttpClient curl;

    // The base registers the scripted client first and the real one then replaces it; the other
    // services stay scripted.
    void SetUp() override {
        AdBlockerDetectorTest::SetUp();
        platform::HttpClient::SetCurrent(&curl);
        ASSERT_TRUE(server.Running());
        // Short enough for a hung request to time out well within the 10 seconds that
        // StepUntilSettled allows.
        probeTimeout = 0.3;
    }

    // Steps frames (real time passing as well) until the newest probe has settled.
    bool StepUntilSettled(double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const auto& probes = Detector().Probes();
            // Only the newest record is looked at. If a load started no probe, the settled record
            // of an earlier one would return true at once, so call this after something that does
            // start one.
            if (!probes.empty() && probes.back().result != "pending") {
                return true;
            }
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            // The pause gives the sockets real time to progress; the frame after it lets the pump
            // deliver what has arrived.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            host.StepFrame();
        }
    }
    // An active-scene change probing `path`: the detector of an earlier load stays, so it is
    // pointed there before the load.
    void Load(const std::string& path) {
        probeUrl = server.Url(path);
        if (AdBlockerDetector* d = Find()) {
            d->adBlockerProbeUrl = probeUrl;
        }
        world.LoadSceneNow(1);
    }
};

TEST_F(AdBlockerDetectorRealTest, ALocalServerDecidesTheVerdict) {
    struct Case {
        const char* path;
        const char* result;
        bool shown;
    };
    const Case cases[] = {
        {"/ok", "first clear", false},
        {"/missing", "first blocked", true},
        {"/close", "first blocked", true},
        {"/hang", "first timeout", false},  // no verdict: the popup stays as it was
        {"/redirect", "first clear", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A clear probe takes the popup down before each case, so the hung case shows that a
        // timeout leaves it down.
        Load("/ok");
        ASSERT_TRUE(StepUntilSettled());
        Load(c.path);
        ASSERT_TRUE(StepUntilSettled());
        EXPECT_EQ(Results().back(), c.result);
        EXPECT_EQ(Shown(), c.shown);
    }
    EXPECT_EQ(curl.InFlight(), 0u);
}

TEST_F(AdBlockerDetectorRealTest, BlockedThenARetryFailsThenOneGetsThrough) {
    // The default mode decides the answer for this path, so the same address can fail first and
    // get through after the switch below.
    server.SetDefaultMode(platformtest::LocalHttpServer::Mode::Missing);
    Load("/pagead/js/adsbygoogle.js");
    ASSERT_TRUE(StepUntilSettled());
    EXPECT_TRUE(Shown());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);

    TapRetry();
    ASSERT_TRUE(StepUntilSettled());
    EXPECT_TRUE(Shown());
    EXPECT_EQ(toast.Messages(), (Lines{"Not Connected!"}));

    server.SetDefaultMode(platformtest::LocalHttpServer::Mode::Ok);
    TapRetry();
    ASSERT_TRUE(StepUntilSettled());
    EXPECT_FALSE(Shown());
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_EQ(Events(), (Lines{"Detected", "Retry_attempt", "Fail", "Retry_attempt", "success"}));
}

TEST_F(AdBlockerDetectorRealTest, ARetryOnAHungServerTimesOutAndTheButtonWorksAgain) {
    Load("/missing");
    ASSERT_TRUE(StepUntilSettled());
    ASSERT_TRUE(Shown());
    // The detector already exists, so its own address is changed; the retry is the first probe to
    // use it.
    Detector().adBlockerProbeUrl = server.Url("/hang");
    TapRetry();
    ASSERT_TRUE(StepUntilSettled());
    EXPECT_EQ(Results().back(), "retry timeout");
    EXPECT_TRUE(Retry().IsInteractable());
    EXPECT_TRUE(Shown());
    EXPECT_EQ(toast.Messages(), (Lines{"Not Connected!"}));
}

// A scene change while a retry waits on a hung server: the retry is dropped and its
// connection closed at once, and the new probe decides.
TEST_F(AdBlockerDetectorRealTest, ADroppedProbeHangsUpOnTheServer) {
    Load("/missing");
    ASSERT_TRUE(StepUntilSettled());
    Detector().adBlockerProbeUrl = server.Url("/hang");
    // Longer than the waits in this test, so a closed connection must come from the dropped probe
    // and not from its timeout.
    Detector().probeTimeoutSeconds = 30;
    TapRetry();
    // The click only starts the request. The scene change has to wait until the server holds the
    // connection, or there would be nothing to hang up on.
    for (int i = 0; i < 500 && server.Hanging() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        host.StepFrame();
    }
    ASSERT_EQ(server.Hanging(), 1);
    Load("/ok");
    ASSERT_TRUE(StepUntilSettled());
    EXPECT_FALSE(Shown());
    // No frames are stepped here: the client must have closed the connection already, and the
    // server only needs time to notice.
    for (int i = 0; i < 500 && server.ClientsGone() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(server.ClientsGone(), 1);
    EXPECT_EQ(Results().back(), "first clear");
    EXPECT_EQ(Results()[Results().size() - 2], "retry dropped");
}

}  // namespace
