#include "app/StateDump.h"

#include <algorithm>
#include <cmath>

#include "app/GameSession.h"
#include "core/GameData.h"
#include "core/GameManager.h"
#include "engine/Log.h"
#include "services/SoundManager.h"

namespace app {

namespace {
using nlohmann::json;

// Times print with a fixed precision so dumps compare equal across runs.
double Round(double v, double step = 1e-4) { return std::round(v / step) * step; }

json Prefs(GameSession& s) {
    json out = json::object();
    for (const auto& [key, value] : s.World().Prefs().Touched()) {
        out[key] = value ? json(*value) : json(nullptr);
    }
    return out;
}

json Level(GameSession&) {
    core::GameManager* gm = core::GameManager::Instance.Get();
    json out = {{"LevelNo", core::GameData::LevelNo()},
                {"VisibleLevelId", core::GameData::VisibleLevelId()}};
    if (gm) {
        int count = static_cast<int>(gm->Levels.size());
        out["count"] = count;
        int index = std::clamp(core::GameData::LevelNo(), 0, std::max(count - 1, 0));
        out["boss"] = count > 0 && gm->Levels[static_cast<size_t>(index)].IsBossLevel;
    }
    return out;
}

json Screens(GameSession&) {
    json out = json::array();
    core::GameManager* gm = core::GameManager::Instance.Get();
    if (!gm) {
        return out;
    }
    for (const auto* r : {&gm->MainMenuScreen, &gm->GamePlayScreen, &gm->LevelCompleteScreen,
                          &gm->FailScreen, &gm->ShopPanel}) {
        if (engine::SceneObject* o = r->Get(); o && o->ActiveInHierarchy()) {
            out.push_back(o->Name());
        }
    }
    return out;
}

json Ads(GameSession& s) {
    json out = json::array();
    for (const auto& r : s.Ads().Requests()) {
        out.push_back({{"kind", r.kind}, {"placement", r.placement}, {"shown", r.shown}});
    }
    return out;
}

json Analytics(GameSession& s) {
    json out = json::array();
    for (const auto& e : s.AnalyticsLog().Events()) {
        out.push_back(json::parse(e.ToJsonLine()));
    }
    return out;
}

json Sounds(GameSession&) {
    json out = json::array();
    if (services::SoundManager* sm = services::SoundManager::Instance.Get()) {
        for (const auto& cue : sm->Played()) {
            out.push_back({{"kind", services::SoundTypeName(cue.type)},
                           {"volume", Round(cue.volume)},
                           {"time", Round(cue.time)}});
        }
    }
    return out;
}

json LogLines(GameSession&) {
    json out = json::array();
    for (const auto& e : engine::Log::Captured()) {
        out.push_back({{"level", engine::Log::LevelName(e.level)}, {"message", e.message}});
    }
    return out;
}
}  // namespace

const std::vector<std::pair<std::string, StateDump::Section>>& StateDump::Sections() {
    static const std::vector<std::pair<std::string, Section>> sections = {
        {"scene", [](GameSession& s) { return json(s.World().ActiveScene().Name()); }},
        {"time", [](GameSession& s) { return json(Round(s.World().GetClock().Time())); }},
        {"frame", [](GameSession& s) { return json(s.World().GetClock().FrameCount()); }},
        {"prefs", Prefs},
        {"coins", [](GameSession&) { return json(core::GameData::PeekCoins()); }},
        {"earnings", [](GameSession&) { return json(core::GameData::CoinsCollected); }},
        {"level", Level},
        {"screens", Screens},
        {"ads", Ads},
        {"analytics", Analytics},
        {"sounds", Sounds},
        {"log", LogLines},
    };
    return sections;
}

json StateDump::Capture(GameSession& session) {
    json out = json::object();
    for (const auto& [name, section] : Sections()) {
        out[name] = section(session);
    }
    return out;
}

}  // namespace app
