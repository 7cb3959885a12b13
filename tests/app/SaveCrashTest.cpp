// The save against a player who pulls the plug: the game plays in a child process with a
// random player and is killed at random moments, a few dozen times in a row on the same save
// (TOYFRONT_SAVE_CRASH_KILLS sets how many). After each kill the save must pass SQLite's
// integrity check, open without complaint and hold a state the game could have saved: the
// last frame it committed (or the one it was committing), no negative balance, both level
// counters moved together, and only cells of the grid holding units of the catalogue.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "app/RandomPlaySession.h"
#include "content/GameContent.h"
#include "engine/Log.h"
#include "engine/PrefStore.h"

namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, int32_t>;

Values ToMap(const std::vector<std::pair<std::string, int32_t>>& all) {
    return Values(all.begin(), all.end());
}

// Messages on the pipe: a 4-byte length, then "key=value\n" lines.
std::string Encode(const Values& values) {
    std::string body;
    for (const auto& [key, value] : values) {
        body += key + "=" + std::to_string(value) + "\n";
    }
    const uint32_t size = static_cast<uint32_t>(body.size());
    return std::string(reinterpret_cast<const char*>(&size), sizeof size) + body;
}

Values Decode(const std::string& body) {
    Values values;
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.rfind('=');
        values[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
    }
    return values;
}

void WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::_exit(3);
        }
        done += static_cast<size_t>(n);
    }
}

// In the child: plays until killed, and after every frame that reached the file sends what
// the store holds.
[[noreturn]] void PlayUntilKilled(const std::shared_ptr<content::GameContent>& content,
                                  const std::string& path, uint64_t seed, int reportFd) {
    engine::LogCapture quiet;
    app::RandomPlaySession play(content, path, seed, seed);
    app::GameSession& session = play.Session();
    uint64_t commits = session.World().Prefs().CommitCount();
    play.Runner().SetAfterFrame([&] {
        engine::PrefStore& prefs = session.World().Prefs();
        if (prefs.CommitCount() != commits && prefs.PendingCount() == 0) {
            commits = prefs.CommitCount();
            WriteAll(reportFd, Encode(ToMap(prefs.All())));
        }
    });
    play.Start();
    for (;;) {
        play.Step();
        quiet.Entries();
        engine::Log::ClearCaptured();
    }
}

// Reads whole messages from fd until the deadline (or, with no deadline, until the end).
class Reports {
public:
    explicit Reports(int fd) : m_fd(fd) {}

    // Returns when a message arrived or the deadline passed.
    void ReadUntil(std::chrono::steady_clock::time_point deadline, bool stopAtFirst) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || (stopAtFirst && !m_states.empty())) {
                return;
            }
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0 || !ReadSome()) {
                return;
            }
        }
    }
    void ReadToEnd() {
        while (ReadSome()) {
        }
    }
    const std::vector<Values>& States() const { return m_states; }

private:
    bool ReadSome() {
        char buffer[65536];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        m_pending.append(buffer, static_cast<size_t>(n));
        while (m_pending.size() >= sizeof(uint32_t)) {
            uint32_t size = 0;
            std::memcpy(&size, m_pending.data(), sizeof size);
            if (m_pending.size() < sizeof size + size) {
                break;
            }
            m_states.push_back(Decode(m_pending.substr(sizeof size, size)));
            m_pending.erase(0, sizeof size + size);
        }
        return true;
    }

    int m_fd;
    std::string m_pending;  // a message cut short by the kill stays here
    std::vector<Values> m_states;
};

std::string IntegrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return verdict;
}

std::string Describe(const Values& v) {
    std::string s;
    for (const auto& [key, value] : v) {
        s += key + "=" + std::to_string(value) + " ";
    }
    return s;
}

// What any state the game saves must satisfy.
void ExpectSavable(const Values& v, const content::GameContent& content) {
    SCOPED_TRACE(Describe(v));
    auto get = [&](const std::string& key, int32_t fallback) {
        auto it = v.find(key);
        return it == v.end() ? fallback : it->second;
    };
    EXPECT_GE(get("Coins", 0), 0);
    const int32_t levelNo = get("LevelNo", 0);
    const int32_t visible = get("VisibleLevelId", 0);
    const int32_t levels = static_cast<int32_t>(content.levels.size());
    EXPECT_GE(visible, 0);
    if (visible < levels) {
        EXPECT_EQ(levelNo, visible) << "the level counters move together";
    } else {
        EXPECT_GE(levelNo, levels - 5);  // past the end, a level is drawn from the last five
        EXPECT_LE(levelNo, levels);
    }
    EXPECT_TRUE(get("Tutorial", 0) == 0 || get("Tutorial", 0) == 1);

    std::set<std::string> cells;
    for (const auto& child : content.playerGrid->Children()) {
        cells.insert(child->Name());
    }
    for (const auto& [key, value] : v) {
        if (key.rfind("GridHasProjectile_", 0) == 0) {
            EXPECT_TRUE(cells.count(key.substr(18))) << key;
            EXPECT_TRUE(value == 0 || value == 1) << key;
        } else if (key.rfind("Grid_", 0) == 0) {
            EXPECT_TRUE(cells.count(key.substr(5))) << key;
            const bool projectile = get("GridHasProjectile_" + key.substr(5), 0) == 1;
            const size_t family =
                projectile ? content.catalogue.projectile.size() : content.catalogue.melee.size();
            EXPECT_GE(value, -1) << key;
            EXPECT_LT(value, static_cast<int32_t>(family)) << key;
        }
    }
}

int EnvInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

TEST(SaveCrashTest, KilledWhilePlayingTheSaveHoldsAStateTheGameCommitted) {
    auto loaded = content::GameContent::Load(TOYFRONT_SOURCE_DIR "/data");
    ASSERT_TRUE(loaded) << loaded.ErrorMessage();
    const std::shared_ptr<content::GameContent> content = *loaded;

    const int kills = EnvInt("TOYFRONT_SAVE_CRASH_KILLS", 36);
    std::mt19937 rng(static_cast<uint32_t>(EnvInt("TOYFRONT_SAVE_CRASH_SEED", 13)));
    std::uniform_int_distribution<int> delayMs(0, 400);
    std::uniform_int_distribution<int> oneIn4(0, 3);
    const fs::path dir =
        fs::temp_directory_path() / ("toyfront-save-crash-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const std::string path = (dir / "prefs.db").string();

    Values saved;  // what the file held before this round
    int exact = 0;
    int roundsWithFrames = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            PlayUntilKilled(content, path, static_cast<uint64_t>(round) + 1, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        Reports reports(pipeFds[0]);
        // Some kills are timed from the start, to land while the game opens its save and
        // loads its scene; the rest from the first frame that reached the file (a battle
        // writes nothing until it ends, so that wait is bounded).
        if (oneIn4(rng) != 0) {
            reports.ReadUntil(std::chrono::steady_clock::now() + std::chrono::seconds(3), true);
        }
        reports.ReadUntil(
            std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs(rng)), false);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game stopped by itself, status " << status;
        reports.ReadToEnd();
        ::close(pipeFds[0]);

        ASSERT_EQ(IntegrityCheck(path), "ok");
        engine::LogCapture log;
        Values found;
        {
            engine::PrefStore store;
            ASSERT_TRUE(store.Open(path).Ok());
            EXPECT_TRUE(store.DamagedCopyPath().empty());
            found = ToMap(store.All());
        }
        for (const engine::LogEntry& e : log.Entries()) {
            EXPECT_EQ(e.level, engine::LogLevel::Info) << e.message;
        }

        // The last frame the game committed, or the one it committed as it was killed.
        const std::vector<Values>& states = reports.States();
        const Values& last = states.empty() ? saved : states.back();
        if (found == last) {
            ++exact;
        } else {
            EXPECT_NE(found, saved) << "the frames this round committed were lost";
            for (const Values& earlier : states) {
                EXPECT_NE(found, earlier) << "a later committed frame was lost";
            }
        }
        ExpectSavable(found, *content);
        roundsWithFrames += states.empty() ? 0 : 1;
        saved = found;
    }
    // Most kills land between frames, on a state the pipe told about.
    EXPECT_GT(exact, kills / 2);
    EXPECT_GT(roundsWithFrames, kills / 2) << "the game should have played in most rounds";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
