/*
 * Plays the splash scene, built from the shipped JSON description, and checks when each step of
 * its intro happens up to the load of the gameplay scene. The fixture's Open loads the scene with
 * or without the accepted policy. Watch then steps frames, takes a Look at the scene after each,
 * and notes when each step is first seen; ExpectTimeline compares those notes with a table of
 * names and times. Other tests measure the loading bar's rotation inside the frame, feed the scene
 * builder broken descriptions, and run the real program with a script.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/ShippedData.h"
#include "content/SplashSceneBuilder.h"
#include "engine/HeadlessHost.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/data/DataError.h"
#include "engine/data/DataNode.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "services/SplashManager.h"

namespace {

namespace fs = std::filesystem;
using engine::Vec3;
using services::SplashManager;

constexpr double SplashFrame = 1.0 / 60.0;
// Every tween and routine waits for its next frame: allow a few between the steps.
constexpr double Slack = 4 * SplashFrame;

// Returns a value, so it cannot use a fatal assertion, which needs a void function. If the file
// cannot be read, the failure is recorded and the caller gets a null document.
nlohmann::json ShippedSplash() {
    auto read = engine::DataNode::ReadFile(testsupport::ShippedDataDir() + "/splash.json");
    EXPECT_TRUE(read) << read.ErrorMessage();
    return read ? *read : nlohmann::json();
}

// Calls `onLate` after each frame's tweens.
class LateProbe : public engine::Cloneable<LateProbe> {
public:
    std::function<void()> onLate;
    void OnLateUpdate() override {
        if (onLate) {
            onLate();
        }
    }
};

// A world whose build list holds the splash scene from the shipped description and a
// gameplay scene that notes when it loads.
struct SplashTest : ::testing::Test {
    engine::World world;
    engine::HeadlessHost host{world};
    // A private copy of the description, read when the scene is built. A test can edit it before
    // Open without affecting other tests.
    nlohmann::json splash = ShippedSplash();
    std::vector<double> gameplayLoads;

    // The preference goes in before the load, so the manager finds it from the start. Without
    // acceptance the key is left unset, not set to 0. The gameplay entry builds nothing and only
    // notes the game time of its load.
    void Open(bool policyAccepted) {
        if (policyAccepted) {
            world.Prefs().SetInt("PrivacyPolicy", 1);
        }
        world.SetBuildList({
            {"Splash",
             [this](engine::Scene& scene) {
                 scene.AddRoot(content::SplashSceneBuilder::BuildRoot(
                     engine::DataNode("splash.json", splash).Child("splash")));
             }},
            {"Gameplay", [this](engine::Scene&) { gameplayLoads.push_back(Now()); }},
        });
        ASSERT_TRUE(world.LoadSceneNow(0));
        ASSERT_NE(Splash(), nullptr);
    }

    static double Now() { return engine::Time::GameTime(); }
    // Searches the live objects each time and returns null when no splash manager is left. The
    // pointer is good only while the splash scene lives.
    SplashManager* Splash() {
        SplashManager* found = nullptr;
        world.ForEachLiveObject([&](engine::SceneObject& o) {
            if (auto* s = o.GetComponent<SplashManager>()) {
                found = s;
            }
        });
        return found;
    }
    std::string Scene() { return world.ActiveScene().Name(); }
};

// What the player sees, sampled once a frame.
struct Look {
    Vec3 merge;
    int titleIndex = 0;
    float characterAlpha = 0;  // the least opaque picture
    float vX = 0;
    float sX = 0;
    bool logo = false;
    bool loading = false;
    float barZ = 0;

    // Copies plain values out of the scene, so two Looks can be compared after the objects have
    // moved on.
    static Look Of(SplashManager& s) {
        Look l;
        l.merge = s.MergeImage->LocalPosition();
        l.titleIndex = s.Title->GetSiblingIndex();
        // Starts at 1 and takes the minimum, so the value reaches 1 only when the last picture is
        // opaque. With no pictures it is 1 from the start, which is why Watch also checks that
        // there are some.
        l.characterAlpha = 1;
        for (const auto& c : s.Characters) {
            l.characterAlpha = std::min(l.characterAlpha, c->color.a);
        }
        l.vX = s.V->LocalPosition().x;
        l.sX = s.S->LocalPosition().x;
        l.logo = s.mainLogo->ActiveSelf();
        l.loading = s.Loading->ActiveSelf();
        l.barZ = s.LoadingBar->GetTransform().LocalEulerAngles().z;
        return l;
    }
};

// Plays frames until the gameplay scene loads (or `limit` seconds pass) and notes when each
// step of the splash was first seen, in the order seen.
std::vector<std::pair<std::string, double>> Watch(SplashTest& t, double limit) {
    std::vector<std::pair<std::string, double>> events;
    SplashManager* s = t.Splash();
    const double start = SplashTest::Now();
    Look rest = Look::Of(*s);
    Look last = rest;
    double lastMerge = -1;
    // Records a name at most once, with the time since the start. Later frames in which the
    // condition still holds change nothing.
    auto once = [&](const std::string& name, bool happened) {
        for (const auto& e : events) {
            if (e.first == name) {
                return;
            }
        }
        if (happened) {
            events.emplace_back(name, SplashTest::Now() - start);
        }
    };
    while (t.gameplayLoads.empty() && SplashTest::Now() - start < limit) {
        t.host.StepFrame();
        // Leaves before sampling: once the gameplay scene has loaded, s may point to a destroyed
        // manager.
        if (!t.gameplayLoads.empty()) {
            break;
        }
        Look now = Look::Of(*s);
        // Overwritten in every frame in which the image moved, so at the end it holds the time of
        // the last movement.
        if ((now.merge - last.merge).Magnitude() > 1e-4f) {
            lastMerge = SplashTest::Now() - start;
        }
        // The order of these calls decides the order of steps first seen in the same frame. The
        // shake is checked before the title, yet FullTimeline lists the title first, so the title
        // must change at least one frame before the image first moves.
        once("shake", lastMerge >= 0);
        once("title second", now.titleIndex == 1 && rest.titleIndex != 1);
        once("characters opaque", now.characterAlpha >= 1.0f && s->Characters.size() > 0);
        // Both letters must be at their stored home positions, and V must have been away from its
        // own in the previous frame. This notes an arrival, not a letter that was there all along.
        once("letters home", std::abs(now.vX - s->V_initalpos) < 1e-3f &&
                                 std::abs(now.sX - s->S_initalpos) < 1e-3f &&
                                 std::abs(last.vX - s->V_initalpos) > 1e-3f);
        once("loading shown", now.logo && now.loading);
        last = now;
    }
    // Known only after the loop, since any later frame might have moved the image again. It is
    // therefore added after the other steps, just before the gameplay load.
    if (lastMerge >= 0) {
        events.emplace_back("shake stopped", lastMerge);
    }
    if (!t.gameplayLoads.empty()) {
        events.emplace_back("gameplay", t.gameplayLoads.front() - start);
    }
    return events;
}

void ExpectTimeline(const std::vector<std::pair<std::string, double>>& seen,
                    const std::vector<std::pair<std::string, double>>& expected) {
    // Fatal on purpose: the loop indexes both lists by the same i. A missing or extra step ends
    // the comparison here.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(seen[i].first, expected[i].first);
        // Allows half a frame early and four frames late. The load expected at 8.0 s may be seen
        // from about 7.992 to 8.067 s.
        EXPECT_GE(seen[i].second, expected[i].second - SplashFrame / 2);
        EXPECT_LE(seen[i].second, expected[i].second + Slack);
    }
}

// In the order in which Watch reports them. The loading phase begins at 1.75 s, and the bar's 25
// turns of 0.25 s take 6.25 s, which gives the load at 8.0 s.
const std::vector<std::pair<std::string, double>> FullTimeline = {
    {"title second", 0.5},  {"shake", 0.5},          {"characters opaque", 1.5},
    {"letters home", 1.75}, {"loading shown", 1.75}, {"shake stopped", 7.95},
    {"gameplay", 8.0},
};

TEST_F(SplashTest, WithThePolicyAcceptedTheGameplaySceneLoadsEightSecondsIn) {
    Open(true);
    SplashManager* s = Splash();
    // Set up at once: the pictures transparent, the letters outside the screen, loading hidden.
    EXPECT_FALSE(s->Loading->ActiveSelf());
    for (const auto& c : s->Characters) {
        EXPECT_EQ(c->color.a, 0);
    }
    // Their centres a tenth of the screen width past the edges, measured on the screen: the
    // letters' world positions are canvas units from the canvas centre, not pixels.
    const float width = static_cast<float>(engine::Screen::Width());
    const auto* v = s->V->GetSceneObject().GetComponent<engine::RectTransform>();
    const auto* letterS = s->S->GetSceneObject().GetComponent<engine::RectTransform>();
    ASSERT_TRUE(v && letterS);
    // With a screen 1000 wide, V would have its pivot at -100 and S at 1100. The rectangle checks
    // below add that no part of either letter reaches into the screen.
    EXPECT_NEAR(v->ScreenPivot().x, -width / 10, 1e-3f);
    EXPECT_NEAR(letterS->ScreenPivot().x, width * 1.1f, 1e-3f);
    EXPECT_LE(v->ScreenRect().Max().x, 0.0f);
    EXPECT_GE(letterS->ScreenRect().Min().x, width);
    // V_initalpos holds the place V will travel to, so it has to differ from where the letter
    // stands now.
    EXPECT_NE(s->V_initalpos, s->V->LocalPosition().x);

    auto seen = Watch(*this, 9.0);
    ExpectTimeline(seen, FullTimeline);
    EXPECT_EQ(gameplayLoads.size(), 1u);
    host.StepFrame();
    EXPECT_EQ(Scene(), "Gameplay");
}

TEST_F(SplashTest, WithoutThePolicyNothingMovesUntilAnimStart) {
    Open(false);
    SplashManager* s = Splash();
    Look before = Look::Of(*s);
    const std::string percentage = s->percentage->text;
    // Four seconds longer than the whole intro, so a sequence that had started by itself would
    // have loaded the gameplay scene by now.
    host.AdvanceSeconds(12.0);
    Look after = Look::Of(*s);
    EXPECT_TRUE(gameplayLoads.empty());
    EXPECT_EQ(Scene(), "Splash");
    EXPECT_EQ(after.merge, before.merge);
    EXPECT_EQ(after.titleIndex, before.titleIndex);
    EXPECT_EQ(after.characterAlpha, before.characterAlpha);
    EXPECT_EQ(after.vX, before.vX);
    EXPECT_EQ(after.sX, before.sX);
    EXPECT_EQ(after.logo, before.logo);
    EXPECT_EQ(after.loading, before.loading);
    EXPECT_EQ(after.barZ, before.barZ);
    // Rules out a tween that is running without having changed any of the sampled values.
    EXPECT_EQ(engine::Tweens::ActiveCount(), 0u);
    EXPECT_EQ(s->percentage->text, percentage);

    // Started by hand, the intro must keep the same timeline. Watch measures from its own start,
    // so the 12 idle seconds do not count.
    s->AnimStart();
    EXPECT_FALSE(s->Loading->ActiveSelf());
    ExpectTimeline(Watch(*this, 9.0), FullTimeline);
}

TEST_F(SplashTest, WithoutCharacterPicturesTheIntroRunsAsUsual) {
    // Must precede Open, which builds the scene from this document. The expected list then lacks
    // "characters opaque", because Watch does not report it without pictures.
    splash["splash"]["manager"]["Characters"] = nlohmann::json::array();
    Open(true);
    ExpectTimeline(Watch(*this, 9.0), {
                                          {"title second", 0.5},
                                          {"shake", 0.5},
                                          {"letters home", 1.75},
                                          {"loading shown", 1.75},
                                          {"shake stopped", 7.95},
                                          {"gameplay", 8.0},
                                      });
}

// The bar turns a quarter turn every 0.25 s, each loop carrying on from the last: 25 in all,
// and the scene loads when the last one ends.
TEST_F(SplashTest, TheLoadingBarMakesTwentyFiveQuarterTurns) {
    Open(true);
    SplashManager* s = Splash();
    // Skips to the earliest moment the loading screen can show; the loop then steps the few frames
    // of slack until it does.
    host.AdvanceSeconds(1.75);
    while (!s->Loading->ActiveSelf()) {
        host.StepFrame();
    }
    const double turnStart = Now() + SplashFrame;  // the tween starts with the next frame
    float total = 0;
    float last = s->LoadingBar->GetTransform().LocalEulerAngles().z;
    std::vector<int> quarterAt;  // hundredths of quarter turns each time 0.25 s has passed
    int nextQuarter = 1;
    // Read after the tweens of each frame, the last frame (the one that loads) included.
    auto& probe = s->LoadingBar->AddComponent<LateProbe>();
    probe.onLate = [&] {
        float z = s->LoadingBar->GetTransform().LocalEulerAngles().z;
        // The angle is read back wrapped, so a plain difference would jump at the wrap. Going from
        // 2 to 356 degrees gives 354, which the remainder turns into the true step of -6. That
        // works as long as a frame turns the bar by less than 180 degrees, and here it is 90
        // degrees in 15 frames, or 6 per frame.
        float delta = std::remainder(z - last, 360.0f);
        last = z;
        EXPECT_LE(delta, 1e-3f) << "the bar only turns one way";
        total += delta;
        // The tiny allowance keeps a rounding error in the clock from pushing a sample one frame
        // late. The turn is negative, so the sign is flipped: a total of -90 degrees is stored as
        // 100.
        if (Now() - turnStart >= 0.25 * nextQuarter - 1e-9) {
            quarterAt.push_back(static_cast<int>(std::lround(-total / 90.0f * 100)));
            ++nextQuarter;
        }
    };
    // The time limit ends the loop if the scene never loads, and the assertion after it then
    // reports that.
    while (gameplayLoads.empty() && Now() < 10) {
        host.StepFrame();
    }
    ASSERT_FALSE(gameplayLoads.empty());
    // 25 turns of -90 degrees. Loops that each began again from the same angle would not add up to
    // this.
    EXPECT_NEAR(total, -2250.0f, 0.1f);
    // The 25th ends on the loading frame itself, which the frame clock may place a hair early.
    ASSERT_GE(quarterAt.size(), 24u);
    for (size_t k = 0; k < quarterAt.size(); ++k) {
        SCOPED_TRACE(k);
        // Linear: k + 1 quarter turns, within a frame's worth (7 of 100).
        EXPECT_NEAR(quarterAt[k], static_cast<int>(k + 1) * 100, 7);
    }
    EXPECT_NEAR(gameplayLoads.front() - turnStart, 6.25, Slack);
}

TEST(SplashScene, AMissingObjectIsADataErrorNamingIt) {
    struct Case {
        const char* key;
        nlohmann::json value;
        const char* message;
    };
    // The three cases cover a single reference, one name inside a list whose other name is valid,
    // and an object that exists but has no component of the needed kind.
    const Case cases[] = {
        {"LoadingBar", "Spinner", "splash.json: splash.manager: missing an object named 'Spinner'"},
        {"Characters", nlohmann::json::array({"Character_1", "Hero"}),
         "splash.json: splash.manager: missing an object named 'Hero'"},
        {"percentage", "Title",
         "splash.json: splash.manager.percentage: the object 'Title' lacks the component it "
         "needs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        nlohmann::json j = ShippedSplash();
        // Edits a freshly read document, so each case has just one fault and the message can be
        // compared word for word.
        j["splash"]["manager"][c.key] = c.value;
        engine::World world;
        try {
            (void)content::SplashSceneBuilder::BuildRoot(
                engine::DataNode("splash.json", j).Child("splash"));
            ADD_FAILURE() << "accepted";
        } catch (const engine::DataError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The real program started at the splash with the policy accepted: still the splash at 7.9 s,
// the gameplay scene from 8 s on.
TEST(SplashProgram, FromSplashTheGameplaySceneFollowsAfterEightSeconds) {
    // The process id keeps test processes running at the same time out of each other's directory.
    // Removing it first clears anything left by an earlier process with the same id.
    fs::path dir = fs::temp_directory_path() / ("toyfront_splash_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream is closed at the end of this statement, so the script is completely on
    // disk before the program starts. The waits add up to 7.9 s and then 8.1 s, one on each side
    // of the change at 8 s.
    std::ofstream(dir / "splash.script") << "set PrivacyPolicy 1\n"
                                            "expect /scene \"Splash\"\n"
                                            "wait 7.9\n"
                                            "expect /scene \"Splash\"\n"
                                            "wait 0.2\n"
                                            "expect /scene \"Gameplay\"\n";
    // The preferences file lies in the new directory, so the run starts with no stored settings
    // and leaves the user's own alone. Error output is merged into the pipe so that a failure
    // message shows it too.
    std::string command = "'" TOYFRONT_BINARY "' script '" + (dir / "splash.script").string() +
                          "' --prefs '" + (dir / "prefs.db").string() + "' --from-splash 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    // Reads to the end of the output before closing. A program with more to print than the pipe
    // holds would otherwise block.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, n);
    }
    // The result is a wait status, not an exit code: the code may be read only if the program
    // exited normally, so that is checked first. A run killed by a signal fails as well.
    int status = ::pclose(pipe);
    fs::remove_all(dir);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}

}  // namespace
