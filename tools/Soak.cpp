// Plays random levels with a random player for a while, to find what only long play finds:
// crashes, leaks and sanitizer reports (in the sanitizer build), and battles that never end.
//
//   toyfront_soak --seconds N [--seed S] [--from K] [--sessions M] [--save PATH]
//
// Each session starts the game on a random level with a random balance, on a save that
// carries over from session to session, and plays a few levels. Sessions are numbered from
// K (default 0) and at most M are played (default: until the time is up); with --save the
// save is PATH and is kept, so that a session can be replayed on the save it met. Prints one
// summary line:
//   levels: L, battles: B, longest battle: T s, battles past 120 s: P, stuck sessions: S,
//   errors logged: E
// and, before it, a line for each battle past 120 s of game time and for each session that
// finished no level in 1200 s of game time outside battles. Exit 0, or 1 when a battle ran
// past 120 s or a session was stuck.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "app/DataLocator.h"
#include "app/GameSession.h"
#include "app/RandomPlaySession.h"
#include "app/StateDump.h"
#include "content/GameContent.h"
#include "engine/Log.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr double LongBattleSeconds = 120;
// Preparing for a level takes a random player a few minutes; far longer means nothing it
// can do moves the game on.
constexpr double StuckSeconds = 1200;
constexpr int LevelsPerSession = 3;

struct Totals {
    long levels = 0;
    long battles = 0;
    long longBattles = 0;
    long stuck = 0;
    double longest = 0;
    long errors = 0;
};

bool OnScreen(const json& screens, const char* name) {
    for (const json& s : screens) {
        if (s == name) {
            return true;
        }
    }
    return false;
}

void PlaySession(const std::shared_ptr<content::GameContent>& content, const std::string& save,
                 uint64_t seed, Clock::time_point end, Totals& totals) {
    std::mt19937_64 rng(seed);
    engine::LogCapture log;
    const int levels = static_cast<int>(content->levels.size());
    const long long level = static_cast<long long>(rng() % static_cast<uint64_t>(levels + 10));
    const int32_t tutorial = rng() % 10 == 0 ? 0 : 1;
    const int32_t coins = static_cast<int32_t>(rng() % 300000);
    const uint64_t playerSeed = rng();
    app::RandomPlaySession play(content, save, seed, playerSeed);
    app::GameSession& session = play.Session();
    play.PrepareSave({{"Tutorial", tutorial},
                      {"LevelNo", static_cast<int32_t>(level)},
                      {"VisibleLevelId", static_cast<int32_t>(level)},
                      {"Coins", coins}});
    play.Start();

    int played = 0;
    bool inResult = false;
    bool fighting = false;
    bool reported = false;
    double battleStart = 0;
    // Game time spent outside battles since the last finished level.
    double idle = 0;
    double last = session.World().GetClock().Time();
    while (played < LevelsPerSession && Clock::now() < end) {
        play.Step();
        const double now = session.World().GetClock().Time();
        bool armyFighting = false;
        json screens = json::array();
        for (const auto& [name, section] : app::StateDump::Sections()) {
            if (name == "battle") {
                armyFighting = section(session).value("fighting", false);
            } else if (name == "screens") {
                screens = section(session);
            }
        }
        const bool result =
            OnScreen(screens, "LevelCompleteScreen") || OnScreen(screens, "FailScreen");
        // The army stays "fighting" until the next load; the battle ends with its result.
        const bool nowFighting = armyFighting && !result;
        if (nowFighting && !fighting) {
            battleStart = now;
            reported = false;
            ++totals.battles;
        }
        if (nowFighting && !reported && now - battleStart > LongBattleSeconds) {
            // Where every unit is, to see why it does not end.
            std::printf("battle past %.0f s: session seed %llu, level %lld: %s\n",
                        LongBattleSeconds, static_cast<unsigned long long>(seed), level,
                        app::StateDump::Capture(session)["battle"].dump().c_str());
            std::fflush(stdout);
            reported = true;
            ++totals.longBattles;
            break;
        }
        if (fighting) {
            totals.longest = std::max(totals.longest, now - battleStart);
        } else {
            idle += now - last;
        }
        last = now;
        if (idle > StuckSeconds) {
            const json state = app::StateDump::Capture(session);
            std::printf(
                "stuck for %.0f s: session seed %llu, level %lld: screens %s, buttons %s, "
                "tutorial %s, grid %s\n",
                StuckSeconds, static_cast<unsigned long long>(seed), level,
                state["screens"].dump().c_str(), state["buttons"].dump().c_str(),
                state["tutorial"].dump().c_str(), state["grid"]["player"].dump().c_str());
            std::fflush(stdout);
            ++totals.stuck;
            break;
        }
        fighting = nowFighting;
        if (result && !inResult) {
            ++played;
            ++totals.levels;
            idle = 0;
        }
        inResult = result;
    }
    for (const engine::LogEntry& e : log.Entries()) {
        totals.errors += e.level == engine::LogLevel::Error ? 1 : 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    uint64_t seed = 1;
    uint64_t from = 0;
    uint64_t sessions = UINT64_MAX;
    std::string keptSave;
    const char* const usage =
        "usage: toyfront_soak --seconds N [--seed S] [--from K] [--sessions M] [--save PATH]\n";
    if (argc % 2 == 0) {
        std::fputs(usage, stderr);
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seconds") {
            seconds = std::atof(argv[i + 1]);
        } else if (option == "--seed") {
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (option == "--from") {
            from = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (option == "--sessions") {
            sessions = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (option == "--save") {
            keptSave = argv[i + 1];
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    auto dataDir = app::DataLocator::Find();
    if (!dataDir) {
        std::fprintf(stderr, "toyfront_soak: %s\n", dataDir.ErrorMessage().c_str());
        return 2;
    }
    auto content = content::GameContent::Load(*dataDir);
    if (!content) {
        std::fprintf(stderr, "toyfront_soak: broken data: %s\n", content.ErrorMessage().c_str());
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("toyfront-soak-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string save = keptSave.empty() ? (dir / "prefs.db").string() : keptSave;

    const Clock::time_point end =
        Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    Totals totals;
    for (uint64_t n = 0; n < sessions && Clock::now() < end; ++n) {
        PlaySession(*content, save, seed * 1000003 + from + n, end, totals);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    std::printf(
        "levels: %ld, battles: %ld, longest battle: %.1f s, battles past %.0f s: %ld, "
        "stuck sessions: %ld, errors logged: %ld\n",
        totals.levels, totals.battles, totals.longest, LongBattleSeconds, totals.longBattles,
        totals.stuck, totals.errors);
    return totals.longBattles > 0 || totals.stuck > 0 ? 1 : 0;
}
