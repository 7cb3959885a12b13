/*
 * Carries out parsed commands one by one against a GameSession. Run starts the game only before
 * the first command that needs it, so earlier lines can prepare saved values, ads, network answers
 * and the device. Execute turns a command into a change to the session's scripted services, or
 * into input and stepped frames, or into a look at the captured state. The first result other than
 * Done ends the script. Arguments are indexed and cast without checks because ScriptParser has
 * already validated them.
 */
#include "app/ScriptRunner.h"

#include <cmath>
#include <ostream>

#include "app/GameSession.h"
#include "app/ScriptParser.h"
#include "app/StateDump.h"
#include "app/StatePointer.h"
#include "battle/GridBox.h"
#include "battle/GridController.h"
#include "battle/PlayerController.h"
#include "engine/Camera.h"
#include "engine/HeadlessHost.h"
#include "engine/Input.h"
#include "engine/Memory.h"
#include "engine/Printable.h"
#include "engine/Random.h"
#include "engine/ui/ButtonPresser.h"
#include "engine/ui/UiInput.h"
#include "flow/GameManager.h"

namespace app {

namespace {
using Kind = ScriptCommand::Kind;

// JSON text of a value that never throws: names and log lines in the state may hold bytes
// that are not UTF-8 (a key set by a script, say).
std::string SafeDump(const nlohmann::json& value) {
    // An indent of -1 puts the whole value on one line, so each dump is a single line of output.
    // The replace handler swaps bad bytes for the Unicode replacement character where the default
    // handler would throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A value as an expect message shows it: escaped and cut.
std::string Shown(const nlohmann::json& value) {
    return engine::Printable(SafeDump(value), 200);
}

// Where the main camera sees the centre of the player's cell `name`, so that pointer commands
// on cells go through the touch ray as a finger's would.
std::optional<engine::Vec2> PlayerCellOnScreen(const std::string& name) {
    // The objects are looked up again on each call, and any of them may be null; then no cell can
    // be placed and the result is nullopt.
    battle::PlayerController* army = battle::PlayerController::instance.Get();
    flow::GameManager* flow = flow::GameManager::Instance.Get();
    battle::GridController* cells = army ? army->PlayerGrid.Get() : nullptr;
    engine::Camera* camera = flow ? flow->MainCamera.Get() : nullptr;
    if (!cells || !camera) {
        return std::nullopt;
    }
    for (const auto& ref : cells->Grid) {
        battle::GridBox* cell = ref.Get();
        // The first cell with a matching name decides the result, even when it turns out to have
        // no usable screen position.
        if (cell && cell->GetSceneObject().Name() == name) {
            engine::Vec3 p = camera->WorldToScreenPoint(cell->GetTransform().Position());
            if (p.z <= 0) {
                return std::nullopt;
            }
            return engine::Vec2{p.x, p.y};
        }
    }
    return std::nullopt;
}

// Lists the kinds that can run before the game starts. Any kind not named here, including one
// added later, makes Run start the game first, so a new setup command must be added to this list.
bool NeedsGame(Kind k) {
    return k != Kind::Seed && k != Kind::Set && k != Kind::AdsRewarded &&
           k != Kind::AdsInterstitial && k != Kind::AdsRemote && k != Kind::Net &&
           k != Kind::Http && k != Kind::Start && k != Kind::Device && k != Kind::Review;
}
}  // namespace

ScriptRunner::ScriptRunner(GameSession& session, std::ostream& out, std::ostream& err)
    : m_session(session), m_out(out), m_err(err) {
    m_session.KeepRecords();
    // The cell lookup is registered first, so it is asked before any resolver added later.
    AddTargetResolver(PlayerCellOnScreen);
}

void ScriptRunner::AddTargetResolver(TargetResolver resolver) {
    m_resolvers.push_back(std::move(resolver));
}

// A target written as a point wins over names. After that the resolvers are asked in the order
// they were added, and the first answer is used.
std::optional<engine::Vec2> ScriptRunner::Resolve(const std::string& target) {
    if (auto p = ScriptParser::ParsePoint(target)) {
        return p;
    }
    for (const auto& r : m_resolvers) {
        if (auto p = r(target)) {
            return p;
        }
    }
    return std::nullopt;
}

// Returns BadCommand so that a caller can print the reason and leave in one statement.
int ScriptRunner::Fail(const ScriptCommand& c, const std::string& why) {
    m_err << "line " << c.line << ": " << why << "\n";
    return BadCommand;
}

// fromSplash is a default that start commands replace; if several come before the game starts, the
// last one counts. A script holding only setup commands, or none, returns Done without starting
// the game.
int ScriptRunner::Run(const std::vector<ScriptCommand>& commands, bool fromSplash) {
    for (const ScriptCommand& c : commands) {
        if (c.kind == Kind::Start) {
            if (m_session.Started()) {
                return Fail(c, "start must come before the first command that runs the game");
            }
            fromSplash = c.args[0] == "splash";
            continue;
        }
        if (NeedsGame(c.kind) && !m_session.Started()) {
            m_session.Start(fromSplash);
        }
        int rc = Execute(c);
        if (rc != Done) {
            return rc;
        }
        // When the game asks to quit, the rest of the script is skipped and the result is still
        // Done, so later expects are not checked.
        if (m_session.World().QuitRequested()) {
            break;
        }
    }
    return Done;
}

int ScriptRunner::Execute(const ScriptCommand& c) {
    engine::World& world = m_session.World();
    engine::HeadlessHost host(world, m_afterFrame);
    switch (c.kind) {
        case Kind::Seed:
            // The parser keeps seed first and NeedsGame leaves it out, so in a parsed script the
            // generator is seeded before the game starts.
            engine::Random::Seed(static_cast<uint64_t>(c.count));
            return Done;
        case Kind::Wait:
            host.AdvanceSeconds(c.seconds);
            return Done;
        case Kind::Frames:
            host.StepFrames(c.count);
            return Done;
        case Kind::Tap: {
            // The button is found by name and pressed without going through the pointer queue that
            // press, move and drag use.
            engine::Status pressed = engine::ButtonPresser::PressButtonByName(world, c.args[0]);
            if (!pressed) {
                return Fail(c, "tap " + engine::Printable(c.args[0]) + ": " +
                                   engine::Printable(pressed.ErrorMessage(), 200));
            }
            host.StepFrame();
            return Done;
        }
        case Kind::Press:
        case Kind::Move: {
            auto p = Resolve(c.args[0]);
            if (!p) {
                return Fail(c, "no cell or point named '" + engine::Printable(c.args[0]) + "'");
            }
            // Input is only queued at this point; the frame stepped below gives the game a chance
            // to act on it before the next command.
            if (c.kind == Kind::Press) {
                m_session.Input().QueuePress(*p);
            } else {
                m_session.Input().QueueMove(*p);
            }
            host.StepFrame();
            return Done;
        }
        case Kind::Release:
            // The release happens where the pointer last was, so a press, a move and a release end
            // at the move's target.
            m_session.Input().QueueRelease(engine::Input::PointerPosition());
            host.StepFrame();
            return Done;
        case Kind::Drag: {
            // Both ends are resolved before anything is pressed, so an unknown target leaves no
            // pointer held down. If both are unknown, the message names the first.
            auto from = Resolve(c.args[0]);
            auto to = Resolve(c.args[1]);
            if (!from || !to) {
                return Fail(
                    c, "no cell named '" + engine::Printable(!from ? c.args[0] : c.args[1]) + "'");
            }
            m_session.Input().QueuePress(*from);
            host.StepFrame();
            // A few intermediate moves, as a finger slides over the cells between.
            constexpr int Steps = 6;
            for (int i = 1; i <= Steps; ++i) {
                // A drag from (0, 0) to (60, 30) moves through about (10, 5), (20, 10) and so on.
                // At i = 6, t is exactly 1, so the last move lands on the target before the
                // release. With the press and release frames, a drag takes 8 frames.
                float t = static_cast<float>(i) / Steps;
                m_session.Input().QueueMove(*from + (*to - *from) * t);
                host.StepFrame();
            }
            m_session.Input().QueueRelease(*to);
            host.StepFrame();
            return Done;
        }
        case Kind::AdsRewarded:
            m_session.Ads().SetRewardedOutcome(c.args[1] == "earn" ? platform::RewardedOutcome::Earn
                                               : c.args[1] == "skip"
                                                   ? platform::RewardedOutcome::Skip
                                                   : platform::RewardedOutcome::Unavailable);
            return Done;
        case Kind::AdsInterstitial:
            m_session.Ads().SetInterstitialReady(c.args[1] == "ready");
            return Done;
        case Kind::AdsRemote: {
            // As the network's settings fetch would bring them; read at the next scene change.
            platform::RemoteAdSettings remote = m_session.Ads().RemoteSettings();
            const std::string& key = c.args[1];
            const int value = static_cast<int>(c.count);
            if (key == "ShowAdBlockerPanel") {
                remote.ShowAdBlockerPanel = value != 0;
            } else if (key == "AdBlockerAfterXLevel") {
                remote.AdBlockerAfterXLevel = value;
            } else {
                remote.InGameAdPeriod = value;
            }
            // Only one field of the copy was changed, so settings made by earlier commands are
            // kept.
            m_session.Ads().SetRemoteSettings(remote);
            return Done;
        }
        case Kind::Device: {
            // Device values are fixed once the game has started, so a late device line is an error
            // instead of being ignored.
            if (m_session.Started()) {
                return Fail(c, "device " + c.args[0] + " must come before the game starts");
            }
            platform::ScriptedDeviceInfo& device = m_session.Device();
            const std::string& what = c.args[0];
            if (what == "memory") {
                // The count is in megabytes, while the ad service takes gigabytes: 3072 becomes
                // 3.0.
                device.SetSystemMemorySize(static_cast<int>(c.count));
                // The ad service's figure is the same device's.
                m_session.Ads().SetDeviceMemoryGb(static_cast<float>(c.count) / 1024.0f);
            } else if (what == "refresh") {
                device.SetRefreshRate(static_cast<int>(c.count));
            } else if (what == "battery") {
                // Dereferenced without a test because the parser accepts only names this lookup
                // knows.
                device.SetBattery(static_cast<float>(c.level),
                                  *platform::BatteryStatusFromName(c.args[2]));
            } else {
                device.SetDeviceModel(c.args[1]);
            }
            return Done;
        }
        case Kind::LowMemory:
            // A hook, when set, takes the place of the direct report; the two are not both sent.
            if (m_sendLowMemory) {
                m_sendLowMemory();
            } else {
                m_session.Memory().ReportLowMemory();
            }
            host.StepFrame();
            return Done;
        case Kind::Review: {
            const auto code = c.args[1] == "ok" ? platform::ReviewErrorCode::NoError
                                                : platform::ReviewErrorCode::InternalError;
            if (c.args[0] == "request") {
                m_session.Reviews().SetRequestOutcome(code);
            } else {
                m_session.Reviews().SetLaunchOutcome(code);
            }
            return Done;
        }
        case Kind::Net:
            m_session.Network().SetReachable(c.args[0] == "reachable");
            return Done;
        case Kind::Http: {
            if (!m_session.HttpScripted()) {
                return Fail(c, "http answers are scripted; this run sends real requests");
            }
            using Outcome = platform::HttpResponse::Outcome;
            const std::string& a = c.args[0];
            // For ok the parser has already stored 200 in the count, so ok and a numeric status
            // share the last branch.
            m_session.Http().SetAnswer(
                a == "fail"      ? platform::HttpResponse::Failed(Outcome::TransportFailure,
                                                                  "could not connect (scripted)")
                : a == "timeout" ? platform::HttpResponse::Failed(Outcome::Timeout, "")
                                 : platform::HttpResponse::WithStatus(static_cast<int>(c.count)));
            return Done;
        }
        case Kind::Set:
            if (!m_session.Started()) {
                // As if an earlier run had written it: straight into the save.
                world.Prefs().WriteThrough(c.args[0], static_cast<int32_t>(c.count));
            } else {
                // Once the game runs, the value goes through the ordinary SetInt call instead of
                // the write-through used above.
                world.Prefs().SetInt(c.args[0], static_cast<int32_t>(c.count));
            }
            return Done;
        case Kind::Reload:
            world.ReloadActiveScene();
            host.StepFrame();
            return Done;
        case Kind::Dump:
            m_out << SafeDump(StateDump::Capture(m_session)) << "\n";
            // Flushed at once so that a dump is already out when a later command fails or prints
            // an error.
            m_out.flush();
            return Done;
        case Kind::Start:
            return Done;  // taken by Run
        case Kind::Expect: {
            // The state is captured anew for each expect. It stays in a local because Find hands
            // back a pointer, which must remain valid until the message is printed.
            const nlohmann::json state = StateDump::Capture(m_session);
            const std::string pointer = engine::Printable(c.args[0]);
            const nlohmann::json* found = StatePointer::Find(state, c.args[0]);
            if (!found) {
                m_err << "line " << c.line << ": expect " << pointer << ": expected "
                      << Shown(c.value) << ", but the state has no such value\n";
                // A missing value counts as a failed expectation, not a bad command, so it gives
                // the same code as a wrong value.
                return ExpectFailed;
            }
            const nlohmann::json& actual = *found;
            bool equal = actual == c.value;
            // Numbers compare by value: 1 and 1.0 are the same.
            if (!equal && actual.is_number() && c.value.is_number()) {
                // A float 0.1 widened to double is off by about 1.5e-9, so it matches 0.1; a
                // difference of 0.00001 does not pass. The tolerance covers only a single number:
                // numbers inside lists and objects are compared exactly by the test above.
                equal = std::abs(actual.get<double>() - c.value.get<double>()) < 1e-6;
            }
            if (!equal) {
                m_err << "line " << c.line << ": expect " << pointer << ": expected "
                      << Shown(c.value) << ", actual " << Shown(actual) << "\n";
                return ExpectFailed;
            }
            return Done;
        }
    }
    return Done;
}

}  // namespace app
