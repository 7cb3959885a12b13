/*
 * Runs the preference store against real SQLite files in temporary directories, through reopening,
 * failing commits, damaged input, machine faults and folders that cannot be written. A test
 * typically prepares a file, opens the store on it while capturing the log, and then compares
 * status, values, log entries and the bytes on disk. A second connection shows what has reached
 * the file, as opposed to what the store holds in memory. Block scopes matter: a store saves and
 * closes when it is destroyed, and later steps read what it left behind.
 */
#include "engine/PrefStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "FaultyVfs.h"
#include "engine/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Owns a fresh directory for one test or one table case and deletes it with all its contents at
// the end. Stores and connections using it should be declared later, so that they are closed
// before the directory goes.
class TempDir {
public:
    TempDir() {
        // The process id keeps test processes running side by side apart, the counter separates
        // directories within one process, and the random part avoids a directory left by an
        // earlier process with the same id.
        static std::atomic<int> counter{0};
        m_path = fs::temp_directory_path() /
                 ("toyfront-prefs-test-" + std::to_string(::getpid()) + "-" +
                  std::to_string(counter++) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_path);
    }
    ~TempDir() {
        // With an error code remove_all reports trouble instead of throwing, which must not happen
        // in a destructor. A directory that cannot be removed is simply left.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // A copy would delete the directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

std::string ReadBytes(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, just like an empty file. Tests
    // comparing two reads therefore first check that the file or its contents exist.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // Replaces whatever the file held, but does not create missing parent directories.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compares file contents without dumping kilobytes of binary into the failure message.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    // Stops at the end of the shorter string, so when one is a prefix of the other the reported
    // position is the shorter size: 3 for "abc" against "abcd".
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure()
           << "sizes " << actual.size() << " and " << expected.size() << ", first difference at "
           << (diff.first - actual.begin());
}

// A database made outside the store, left in rollback mode so it is one self-contained file.
void MakeDatabase(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // The message is null when the statements succeed. It is copied because SQLite's own buffer is
    // freed on the next line.
    const std::string error = message != nullptr ? message : "";
    sqlite3_free(message);
    // Closed before the check, since a failing ASSERT returns from the function and would leave
    // the connection open.
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << error;
}

// SQLite's column types are preferences, not limits: an INTEGER column still stores text that is
// no number, or 1.5 as a real. The damaged cases below use this to put wrong values into a table
// of the right shape.
constexpr const char* kPrefsTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;";

// Another connection to the file, as a tester with the file open would have.
class Peer {
public:
    explicit Peer(const fs::path& path) { sqlite3_open(path.c_str(), &m_db); }
    ~Peer() { sqlite3_close(m_db); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == 0; }
    // Returns nullopt when the key has no row, which keeps a missing key apart from a stored 0.
    std::optional<int64_t> Value(const std::string& key) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT value FROM prefs WHERE key = ?1", -1, &stmt, nullptr);
        // The key is bound with its length, so a NUL byte inside it does not end it, and
        // SQLITE_TRANSIENT makes SQLite take its own copy.
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        std::optional<int64_t> value;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            value = sqlite3_column_int64(stmt, 0);
        }
        // Finalizing also ends the read. A statement left open would hold its view of the file and
        // keep sqlite3_close from closing the connection.
        sqlite3_finalize(stmt);
        return value;
    }
    // Gives the first column of the first row as text, or an empty string when there is no row or
    // the value is NULL.
    std::string Text(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        std::string text;
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr) {
            text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return text;
    }

private:
    sqlite3* m_db = nullptr;
};

// Counts errors only; warnings pass. ProblemCount further down is the stricter one, which counts
// both.
size_t ErrorCount(const LogCapture& log) {
    size_t count = 0;
    for (const LogEntry& e : log.Entries()) {
        count += e.level == LogLevel::Error ? 1 : 0;
    }
    return count;
}

class PrefStoreTest : public ::testing::Test {
protected:
    // Nested, so that every Open also has to create the directories.
    fs::path StorePath() const { return dir.Path() / "save" / "prefs.db"; }

    TempDir dir;
};

TEST_F(PrefStoreTest, ValuesSurviveCloseAndReopen) {
    // The length is given because the constructor would otherwise stop at the NUL and make the key
    // "nul". The ten characters are 3 + 1 + 6.
    const std::string keyWithNul("nul\0inside", 10);
    {
        PrefStore store;
        ASSERT_TRUE(store.Open(StorePath().string()).Ok());
        EXPECT_TRUE(store.IsOpen());
        EXPECT_EQ(store.Path(), StorePath().string());
        store.SetInt("gold", 120);
        store.SetInt("min", std::numeric_limits<int32_t>::min());
        store.SetInt("max", std::numeric_limits<int32_t>::max());
        store.SetInt("", -1);
        store.SetInt(keyWithNul, 7);
        store.Commit();
        // Changed after the commit and not committed again, so the 130 expected after reopening
        // can only have been saved by Close.
        store.SetInt("gold", 130);
        store.Close();
        EXPECT_FALSE(store.IsOpen());
        EXPECT_EQ(store.GetInt("gold"), 130) << "values stay readable after Close";
    }
    {
        // Left pending on purpose: the destructor has to save it.
        PrefStore store;
        ASSERT_TRUE(store.Open(StorePath().string()).Ok());
        store.SetInt("level", 3);
    }
    {
        Peer peer(StorePath());
        // WAL mode is recorded in the database file, so a new connection sees it without setting
        // it.
        EXPECT_EQ(peer.Text("PRAGMA journal_mode"), "wal");
    }
    LogCapture log;
    PrefStore store;
    ASSERT_TRUE(store.Open(StorePath().string()).Ok());
    // Listed in key order, not in the order of writing: the empty key comes first and the key with
    // the NUL last, as n follows m.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"", -1},
        {"gold", 130},
        {"level", 3},
        {"max", std::numeric_limits<int32_t>::max()},
        {"min", std::numeric_limits<int32_t>::min()},
        {keyWithNul, 7},
    };
    EXPECT_EQ(store.All(), expected);
    EXPECT_EQ(store.PendingCount(), 0u);
    EXPECT_EQ(ErrorCount(log), 0u);
    EXPECT_TRUE(store.DamagedCopyPath().empty());
}

// The time is compared along with the bytes, so that rewriting a file with the same contents still
// shows as a change.
struct FileState {
    std::string bytes;
    fs::file_time_type mtime;
    bool operator==(const FileState&) const = default;
};

// A missing file gives nullopt, so comparing two states also notices a file that was created or
// deleted in between.
std::optional<FileState> StateOf(const fs::path& path) {
    if (!fs::exists(path)) {
        return std::nullopt;
    }
    return FileState{ReadBytes(path), fs::last_write_time(path)};
}

TEST_F(PrefStoreTest, FrameWithoutChangesTouchesNothing) {
    PrefStore store;
    ASSERT_TRUE(store.Open(StorePath().string()).Ok());
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    store.Commit();
    const uint64_t commits = store.CommitCount();
    // In WAL mode SQLite appends commits to this file before they move into the main one, so both
    // have to be watched.
    const fs::path wal = StorePath().string() + "-wal";
    const auto dbBefore = StateOf(StorePath());
    const auto walBefore = StateOf(wal);
    ASSERT_TRUE(walBefore.has_value()) << "the store should be writing through its log";

    // Same values, a change undone within the frame, reads: none of it is a change.
    store.SetInt("a", 1);
    store.SetInt("b", 5);
    // Back to the saved value: b went 2, 5, 2, so it must drop out of the pending changes rather
    // than be written as 2 again.
    store.SetInt("b", 2);
    EXPECT_EQ(store.GetInt("a"), 1);
    EXPECT_EQ(store.PendingCount(), 0u);
    store.Commit();
    store.Commit();

    EXPECT_EQ(store.CommitCount(), commits);
    EXPECT_TRUE(StateOf(StorePath()) == dbBefore);
    EXPECT_TRUE(StateOf(wal) == walBefore);

    // The same observation notices a real change.
    store.SetInt("a", 2);
    store.Commit();
    EXPECT_EQ(store.CommitCount(), commits + 1);
    EXPECT_FALSE(StateOf(wal) == walBefore);
}

TEST_F(PrefStoreTest, FrameOfChangesIsOneTransaction) {
    PrefStore store;
    ASSERT_TRUE(store.Open(StorePath().string()).Ok());
    // With k0 already in the file, the frame below mixes one update with nine inserts.
    store.SetInt("k0", -5);
    store.Commit();
    const uint64_t commits = store.CommitCount();

    for (int i = 0; i < 10; ++i) {
        store.SetInt("k" + std::to_string(i), i);
        store.SetInt("k" + std::to_string(i), 100 + i);  // a key changed twice is pending once
    }
    EXPECT_EQ(store.PendingCount(), 10u);
    store.Commit();
    EXPECT_EQ(store.CommitCount(), commits + 1);
    EXPECT_EQ(store.PendingCount(), 0u);

    Peer peer(StorePath());
    for (int i = 0; i < 10; ++i) {
        // Expects the second value set for each key, so k3 must read 103 and not 3.
        EXPECT_EQ(peer.Value("k" + std::to_string(i)), 100 + i);
    }
}

TEST_F(PrefStoreTest, FailedCommitKeepsTheFramePendingAndRetries) {
    PrefStore store;
    ASSERT_TRUE(store.Open(StorePath().string()).Ok());
    store.SetInt("a", 1);
    store.Commit();
    const uint64_t commits = store.CommitCount();

    Peer peer(StorePath());
    // In WAL mode this blocks other writers but not readers, so the store's commits fail while its
    // earlier data stays readable.
    ASSERT_TRUE(peer.Exec("BEGIN IMMEDIATE"));  // holds the write lock

    LogCapture log;
    store.SetInt("a", 2);
    store.SetInt("b", 3);
    store.Commit();
    // The second attempt has nothing new to save. It retries the same two keys, and its failure
    // must not add another error.
    store.Commit();
    EXPECT_EQ(ErrorCount(log), 1u) << "a run of failures is reported once";
    EXPECT_EQ(store.PendingCount(), 2u);
    EXPECT_EQ(store.CommitCount(), commits);
    EXPECT_EQ(store.GetInt("a"), 2) << "memory keeps the new values";

    ASSERT_TRUE(peer.Exec("COMMIT"));
    // The peer's transaction wrote nothing, so its COMMIT only releases the lock and the file
    // still holds the value from before.
    EXPECT_EQ(peer.Value("a"), 1) << "nothing of the failed frame reached the file";
    EXPECT_EQ(peer.Value("b"), std::nullopt);

    // No key is set again here: the two pending ones must go out by themselves. The message then
    // counts both failures, and the whole recovery is one commit.
    store.Commit();
    EXPECT_EQ(store.PendingCount(), 0u);
    EXPECT_EQ(store.CommitCount(), commits + 1);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "after 2 failed attempts"));
    EXPECT_EQ(peer.Value("a"), 2);
    EXPECT_EQ(peer.Value("b"), 3);
}

TEST_F(PrefStoreTest, ClosedStoreWorksInMemory) {
    PrefStore store;
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(store.GetInt("x", 9), 9);
    store.SetInt("x", 4);
    EXPECT_EQ(store.PendingCount(), 1u);
    store.Commit();
    EXPECT_EQ(store.GetInt("x", 9), 4);
    EXPECT_EQ(store.PendingCount(), 0u);
    // Commit empties the pending list even without a file, but the count covers only transactions
    // that were really written, so it stays at 0.
    EXPECT_EQ(store.CommitCount(), 0u);
}

TEST_F(PrefStoreTest, StoreThatCannotBeCreatedKeepsWorkingInMemory) {
    // A regular file in place of the parent directory makes creation fail for every user.
    // Permission bits would not stop tests that run as root.
    WriteBytes(dir.Path() / "blocker", "a file where a directory is needed");
    LogCapture log;
    PrefStore store;
    const Status status = store.Open((dir.Path() / "blocker" / "prefs.db").string());
    EXPECT_FALSE(status.Ok());
    EXPECT_FALSE(status.ErrorMessage().empty());
    EXPECT_EQ(ErrorCount(log), 1u);
    EXPECT_FALSE(store.IsOpen());
    store.SetInt("x", 4);
    store.Commit();
    EXPECT_EQ(store.GetInt("x"), 4);
    EXPECT_EQ(ReadBytes(dir.Path() / "blocker"), "a file where a directory is needed");
}

TEST_F(PrefStoreTest, MissingFileStartsFreshWithoutComplaint) {
    LogCapture log;
    PrefStore store;
    ASSERT_TRUE(store.Open(StorePath().string()).Ok());
    EXPECT_TRUE(fs::is_regular_file(StorePath()));
    EXPECT_TRUE(store.All().empty());
    EXPECT_TRUE(store.DamagedCopyPath().empty());
    EXPECT_TRUE(log.Entries().empty());
    // No scratch file may remain under this name once the store has been created.
    EXPECT_FALSE(fs::exists(StorePath().string() + ".new"));
}

TEST_F(PrefStoreTest, TouchedListsReadsAndWritesByKey) {
    {
        PrefStore store;
        ASSERT_TRUE(store.Open(StorePath().string()).Ok());
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        store.SetInt("c", 3);
    }
    PrefStore store;
    ASSERT_TRUE(store.Open(StorePath().string()).Ok());
    EXPECT_TRUE(store.Touched().empty()) << "loading is not reading";

    EXPECT_EQ(store.GetInt("b"), 2);
    EXPECT_EQ(store.GetInt("missing", 7), 7);
    EXPECT_FALSE(store.HasKey("zz"));
    EXPECT_TRUE(store.HasKey("c"));
    store.SetInt("new", 5);
    // The list is sorted by key, not by time of use. Reads, HasKey and writes all count, and
    // nullopt marks a key that does not exist, whatever default was asked for. The key a is absent
    // because it was only loaded.
    const std::vector<std::pair<std::string, std::optional<int32_t>>> expected = {
        {"b", 2}, {"c", 3}, {"missing", std::nullopt}, {"new", 5}, {"zz", std::nullopt}};
    EXPECT_EQ(store.Touched(), expected);

    // Reading a missing key must not invent it.
    const std::vector<std::pair<std::string, int32_t>> all = {
        {"a", 1}, {"b", 2}, {"c", 3}, {"new", 5}};
    EXPECT_EQ(store.All(), all);
    // Only the new key is pending. The reads of missing keys must not have queued anything to
    // save.
    EXPECT_EQ(store.PendingCount(), 1u);

    store.ClearTouched();
    EXPECT_TRUE(store.Touched().empty());
    // A different default from before shows that the 7 given earlier was not remembered as a
    // value.
    EXPECT_EQ(store.GetInt("missing", 8), 8);
    EXPECT_EQ(store.Touched().size(), 1u);
    // Saves what is pending, so the peer below looks at the final file.
    store.Close();
    Peer peer(StorePath());
    EXPECT_EQ(peer.Value("missing"), std::nullopt);
    EXPECT_EQ(peer.Value("zz"), std::nullopt);
}

TEST_F(PrefStoreTest, WriteThroughSavesOnlyThatKeyAtOnce) {
    PrefStore store;
    ASSERT_TRUE(store.Open(StorePath().string()).Ok());
    store.SetInt("frame", 1);
    store.WriteThrough("tool", 5);
    EXPECT_EQ(store.GetInt("tool"), 5);
    // The one pending key is frame. The key written through went straight to the file and took
    // nothing else with it.
    EXPECT_EQ(store.PendingCount(), 1u);

    Peer peer(StorePath());
    EXPECT_EQ(peer.Value("tool"), 5);
    EXPECT_EQ(peer.Value("frame"), std::nullopt);

    // A pending key written through is no longer pending.
    store.SetInt("tool", 6);
    store.WriteThrough("tool", 7);
    // Still only frame: the pending 6 for tool was replaced by 7 and dropped, so the later commit
    // cannot put the older value back.
    EXPECT_EQ(store.PendingCount(), 1u);
    EXPECT_EQ(peer.Value("tool"), 7);
    store.Commit();
    EXPECT_EQ(peer.Value("frame"), 1);
}

// What lies at the store's path before Open; every case must be recognised as damaged.
struct BadInput {
    const char* name;
    std::function<void(const fs::path&)> make;
};

std::string GarbageBytes() {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(42);
    std::string bytes(4096, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(rng());
    }
    return bytes;
}

void MakeTruncatedStore(const fs::path& path) {
    // One transaction around all 3000 rows, because otherwise SQLite would commit each insert
    // separately, which is far slower.
    std::string sql = std::string(kPrefsTable) + "BEGIN;";
    for (int i = 0; i < 3000; ++i) {
        sql += "INSERT INTO prefs VALUES('a fairly long key to fill pages " + std::to_string(i) +
               "', " + std::to_string(i) + ");";
    }
    MakeDatabase(path, sql + "COMMIT;");
    // The first half keeps the SQLite header, so the file still looks like a database while pages
    // that it refers to are gone.
    fs::resize_file(path, fs::file_size(path) / 2);
}

const std::vector<BadInput>& BadInputs() {
    static const std::vector<BadInput> cases = {
        {"garbage bytes", [](const fs::path& p) { WriteBytes(p, GarbageBytes()); }},
        {"empty file", [](const fs::path& p) { WriteBytes(p, ""); }},
        {"text file", [](const fs::path& p) { WriteBytes(p, "gold=100\nlevel=3\n"); }},
        {"database without the table",
         [](const fs::path& p) { MakeDatabase(p, "CREATE TABLE scores(x INTEGER);"); }},
        {"table with other columns",
         [](const fs::path& p) {
             // The table has the expected name but other columns, so checking for the name alone
             // is not enough.
             MakeDatabase(p, "CREATE TABLE prefs(name TEXT PRIMARY KEY, amount INTEGER);");
         }},
        {"text value",
         [](const fs::path& p) {
             MakeDatabase(p, std::string(kPrefsTable) + "INSERT INTO prefs VALUES('a', 'abc');");
         }},
        {"real value",
         [](const fs::path& p) {
             // 1.5 cannot become an integer without loss, so SQLite keeps it as a real. Reading it
             // as an integer would quietly give 1.
             MakeDatabase(p, std::string(kPrefsTable) + "INSERT INTO prefs VALUES('a', 1.5);");
         }},
        {"huge value",
         [](const fs::path& p) {
             // The row before the bad one is valid, which checks that nothing is kept from a file
             // that turns out damaged halfway through loading.
             MakeDatabase(p, std::string(kPrefsTable) +
                                 "INSERT INTO prefs VALUES('a', 1), ('b', 1099511627776);");
         }},
        {"value one above int32",
         [](const fs::path& p) {
             // The largest int32 is 2147483647. One more, cut to 32 bits, would turn into
             // -2147483648, so the range has to be checked before narrowing.
             MakeDatabase(p,
                          std::string(kPrefsTable) + "INSERT INTO prefs VALUES('a', 2147483648);");
         }},
        {"value one below int32",
         [](const fs::path& p) {
             // The same at the lower end, where cutting to 32 bits would give 2147483647.
             MakeDatabase(p,
                          std::string(kPrefsTable) + "INSERT INTO prefs VALUES('a', -2147483649);");
         }},
        {"blob key",
         [](const fs::path& p) {
             // SQLite does not convert blobs to a column's type, so the key stays a blob even in a
             // TEXT column.
             MakeDatabase(p, std::string(kPrefsTable) + "INSERT INTO prefs VALUES(X'00ff', 1);");
         }},
        {"truncated store", MakeTruncatedStore},
    };
    return cases;
}

TEST_F(PrefStoreTest, DamagedInputIsMovedAsideAndReplacedByAFreshStore) {
    for (const BadInput& input : BadInputs()) {
        SCOPED_TRACE(input.name);
        TempDir caseDir;
        const fs::path path = caseDir.Path() / "prefs.db";
        input.make(path);
        // Read before Open, which moves the file away and puts a new one in its place.
        const std::string original = ReadBytes(path);

        {
            LogCapture log;
            PrefStore store;
            ASSERT_TRUE(store.Open(path.string()).Ok());
            EXPECT_TRUE(store.IsOpen());
            EXPECT_TRUE(log.Contains(LogLevel::Error, "damaged"));
            const std::string aside = store.DamagedCopyPath();
            // This has to stop the test: with no copy the read below would give an empty string,
            // which equals the original in the empty file case.
            ASSERT_FALSE(aside.empty());
            EXPECT_NE(aside, path.string());
            EXPECT_TRUE(SameBytes(ReadBytes(aside), original))
                << "the damaged bytes are kept as found";
            EXPECT_TRUE(store.All().empty());
            // Several inputs hold a key a. Getting the default back shows that none of their
            // values was carried over.
            EXPECT_EQ(store.GetInt("a", -3), -3);
            // Saved by the destructor at the end of the block. The second Open must then find 11
            // in a sound store, without an error and without setting anything aside again.
            store.SetInt("a", 11);
        }

        LogCapture log;
        PrefStore store;
        ASSERT_TRUE(store.Open(path.string()).Ok());
        EXPECT_EQ(ErrorCount(log), 0u);
        EXPECT_TRUE(store.DamagedCopyPath().empty());
        EXPECT_EQ(store.GetInt("a"), 11);
    }
}

// Copies a store while a connection still has its last frames only in the log, as a crash
// leaves it.
void CopyWithLiveLog(const std::string& sql, const fs::path& workDir, const fs::path& target,
                     bool copyMainFile) {
    const fs::path source = workDir / "source.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(source.c_str(), &db), SQLITE_OK);
    const std::string all = "PRAGMA journal_mode=WAL;" + std::string(kPrefsTable) + sql;
    ASSERT_EQ(sqlite3_exec(db, all.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Without the main file the target is left with a log that belongs to no store.
    if (copyMainFile) {
        fs::copy_file(source, target);
    }
    // Copied while the connection is open, because closing the last connection moves the log into
    // the main file and deletes it.
    fs::copy_file(source.string() + "-wal", target.string() + "-wal");
    sqlite3_close(db);
}

TEST_F(PrefStoreTest, DamagedStoreMovesAsideWithItsLog) {
    const fs::path path = dir.Path() / "prefs.db";
    // The bad row is only in the log, so the main file alone would not preserve what was found.
    // Both have to be set aside, under names that still belong together.
    CopyWithLiveLog("INSERT INTO prefs VALUES('a', 'text');", dir.Path(), path, true);
    const std::string mainBytes = ReadBytes(path);
    const std::string walBytes = ReadBytes(path.string() + "-wal");
    // An empty read could mean that there was no log, and the comparison below would then hold
    // even if none had been set aside.
    ASSERT_FALSE(walBytes.empty());

    LogCapture log;
    PrefStore store;
    ASSERT_TRUE(store.Open(path.string()).Ok());
    const std::string aside = store.DamagedCopyPath();
    ASSERT_FALSE(aside.empty());
    EXPECT_TRUE(SameBytes(ReadBytes(aside), mainBytes));
    EXPECT_TRUE(SameBytes(ReadBytes(aside + "-wal"), walBytes));
    EXPECT_TRUE(store.All().empty());
}

TEST_F(PrefStoreTest, LeftoverLogOfAMissingStoreIsNotReplayed) {
    const fs::path path = dir.Path() / "prefs.db";
    CopyWithLiveLog("INSERT INTO prefs VALUES('stale', 42);", dir.Path(), path, false);
    const std::string walBytes = ReadBytes(path.string() + "-wal");

    LogCapture log;
    PrefStore store;
    ASSERT_TRUE(store.Open(path.string()).Ok());
    // SQLite could apply a log it finds beside a new database. The old value must not come back
    // that way, so the log has to be moved before the store is created.
    EXPECT_FALSE(store.HasKey("stale"));
    EXPECT_EQ(ErrorCount(log), 0u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "leftover"));
    // The log gets the same numbered name as a damaged store would, though there is no main file
    // to go with it.
    EXPECT_TRUE(SameBytes(ReadBytes(path.string() + ".damaged-1-wal"), walBytes));
}

TEST_F(PrefStoreTest, EarlierDamagedCopiesAreNeverOverwritten) {
    const fs::path path = dir.Path() / "prefs.db";
    const std::string first = path.string() + ".damaged-1";
    // Takes the first number in advance, so the store has to look for a free one instead of
    // assuming that it is the first to set a file aside.
    WriteBytes(first, "an earlier copy");
    std::vector<std::string> asides;
    // Two rounds, so that a copy the store made itself is protected as well as the one planted
    // above.
    for (int round = 0; round < 2; ++round) {
        WriteBytes(path, "broken " + std::to_string(round));
        PrefStore store;
        ASSERT_TRUE(store.Open(path.string()).Ok());
        asides.push_back(store.DamagedCopyPath());
    }
    EXPECT_EQ(ReadBytes(first), "an earlier copy");
    ASSERT_EQ(asides.size(), 2u);
    EXPECT_NE(asides[0], first);
    EXPECT_NE(asides[1], first);
    EXPECT_NE(asides[0], asides[1]);
    EXPECT_EQ(ReadBytes(asides[0]), "broken 0");
    EXPECT_EQ(ReadBytes(asides[1]), "broken 1");
}

TEST_F(PrefStoreTest, StoreLockedByAnotherProcessIsNotTreatedAsDamaged) {
    const fs::path path = dir.Path() / "prefs.db";
    // Made directly rather than through the store, which would switch the file to WAL, where
    // readers are not shut out in this way.
    MakeDatabase(path, std::string(kPrefsTable) + "INSERT INTO prefs VALUES('a', 1);");
    {
        // A rollback-journal database under an exclusive lock cannot even be read.
        Peer peer(path);
        ASSERT_TRUE(peer.Exec("BEGIN EXCLUSIVE"));
        LogCapture log;
        PrefStore store;
        // A busy file says nothing about its contents, so Open has to fail without moving it.
        EXPECT_FALSE(store.Open(path.string()).Ok());
        EXPECT_FALSE(store.IsOpen());
        EXPECT_TRUE(store.DamagedCopyPath().empty());
        EXPECT_FALSE(fs::exists(path.string() + ".damaged-1"));
        ASSERT_TRUE(peer.Exec("ROLLBACK"));
    }
    PrefStore store;
    ASSERT_TRUE(store.Open(path.string()).Ok());
    // With the lock gone the same file loads, which also shows that a rollback mode database with
    // the right table is accepted.
    EXPECT_EQ(store.GetInt("a"), 1);
}

// Files in dir other than the store itself: a copy set aside, a leftover scratch file.
std::vector<std::string> OtherFiles(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // The -wal and -shm files are SQLite's own companions of an open WAL database, so they do
        // not count as leftovers.
        if (name != "prefs.db" && name != "prefs.db-wal" && name != "prefs.db-shm") {
            names.push_back(name);
        }
    }
    return names;
}

// Counts warnings and errors together, for tests that allow one complaint of either kind.
size_t ProblemCount(const LogCapture& log) {
    size_t count = 0;
    for (const LogEntry& e : log.Entries()) {
        count += e.level != LogLevel::Info ? 1 : 0;
    }
    return count;
}

// The values are saved as the store goes out of scope, so callers get a closed file they can read
// and compare.
void MakeHealthyStore(const fs::path& path) {
    PrefStore store;
    ASSERT_TRUE(store.Open(path.string()).Ok());
    store.SetInt("Coins", 1200);
    store.SetInt("LevelNo", 4);
}

const std::vector<std::pair<std::string, int32_t>> kHealthyValues = {{"Coins", 1200},
                                                                     {"LevelNo", 4}};

// A healthy save must outlive any trouble the machine has at the moment it is opened.
TEST_F(PrefStoreTest, HealthyStoreMeetingAnIoFaultIsLeftWhereItIs) {
    struct Case {
        const char* name;
        FaultyVfs::Fault fault;
        bool loadsReadOnly;  // the values can still be read, only not written
    };
    const Case cases[] = {
        {"no file handles", FaultyVfs::Fault::NoFileHandles, false},
        {"disk I/O error", FaultyVfs::Fault::ReadError, false},
        {"no permission to create the log", FaultyVfs::Fault::NoPermission, true},
        {"full disk", FaultyVfs::Fault::DiskFull, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        const fs::path path = caseDir.Path() / "prefs.db";
        MakeHealthyStore(path);
        const std::string saved = ReadBytes(path);
        {
            // Declared before the store, so the fault also covers the store's destruction. It ends
            // with this block, and the reopening below runs without it.
            FaultyVfs vfs(c.fault);
            LogCapture log;
            PrefStore store;
            const Status status = store.Open(path.string());
            EXPECT_EQ(status.Ok(), c.loadsReadOnly) << status.ErrorMessage();
            // IsOpen means that changes reach the file, so it is false even when the values could
            // be loaded read-only.
            EXPECT_FALSE(store.IsOpen());
            EXPECT_EQ(store.IsReadOnly(), c.loadsReadOnly);
            EXPECT_TRUE(store.DamagedCopyPath().empty());
            if (c.loadsReadOnly) {
                EXPECT_EQ(store.All(), kHealthyValues);
            } else {
                EXPECT_TRUE(store.All().empty());
            }
            // The game plays on; saying so once is enough.
            store.SetInt("Coins", 5);
            store.Commit();
            store.SetInt("Coins", 6);
            store.Close();
            EXPECT_EQ(store.GetInt("Coins"), 6);
            // The failed or read-only Open has already said it, so the commit, the later change
            // and the Close must add nothing.
            EXPECT_EQ(ProblemCount(log), 1u);
            EXPECT_TRUE(log.Contains("will not be saved"));
        }
        EXPECT_TRUE(OtherFiles(caseDir.Path()).empty()) << "nothing was set aside";
        EXPECT_TRUE(SameBytes(ReadBytes(path), saved)) << "the save is as it was";

        // With the trouble gone, the next start has its progress back.
        LogCapture log;
        PrefStore store;
        ASSERT_TRUE(store.Open(path.string()).Ok());
        EXPECT_EQ(store.All(), kHealthyValues);
        EXPECT_EQ(ProblemCount(log), 0u);
    }
}

// Runs body in a child process that cannot write dir (as a user without the right, when
// the tests run as root); returns the child's exit code.
int RunWithoutWriteAccess(const fs::path& dir, const std::function<int()>& body) {
    // Permission bits do not hold root back, so as root the child also has to become another user
    // for the folder to be unwritable.
    const bool root = ::geteuid() == 0;
    if (root) {
        // The child's user owns the files but not the folder.
        for (const auto& e : fs::directory_iterator(dir)) {
            if (::chown(e.path().c_str(), 65534, 65534) != 0) {
                return 100;
            }
        }
        // The other user needs search permission on the parent directory to reach the folder at
        // all.
        fs::permissions(dir.parent_path(), fs::perms::others_exec, fs::perm_options::add);
    }
    // Without write permission on the folder no file can be created in it, the log included,
    // although the store's own file may still be writable.
    fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const pid_t child = ::fork();
    // The child leaves through _exit, so it runs neither the test framework's shutdown nor
    // destructors such as the one that deletes the temporary directory, which the parent still
    // needs.
    if (child == 0) {
        // The group has to change first, since after giving up root the process may no longer
        // change it.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(101);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Gives the owner write access again, without which the temporary directory could not be
    // emptied.
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
    // 100 to 102 stand for a failed preparation or a child that did not exit normally, apart from
    // the small codes that the body returns.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 102;
}

TEST_F(PrefStoreTest, HealthyStoreInAReadOnlyFolderLoadsReadOnly) {
    const fs::path folder = dir.Path() / "readonly";
    const fs::path path = folder / "prefs.db";
    fs::create_directories(folder);
    MakeHealthyStore(path);
    const std::string saved = ReadBytes(path);

    // The body reports by return code, because a failed expectation in the child would not be
    // counted in the parent process.
    const int rc = RunWithoutWriteAccess(folder, [&] {
        LogCapture log;
        PrefStore store;
        if (!store.Open(path.string()).Ok()) {
            return 1;
        }
        if (!store.IsReadOnly() || store.All() != kHealthyValues) {
            return 2;
        }
        store.SetInt("Coins", 7);
        store.Commit();
        store.Close();
        if (store.GetInt("Coins") != 7) {
            return 3;
        }
        // Exactly one complaint, and a warning rather than an error, as the values did load.
        return ProblemCount(log) == 1 && log.Contains(LogLevel::Warning, "read-only") ? 0 : 4;
    });
    EXPECT_EQ(rc, 0) << "1: not opened, 2: not loaded read-only, 3: memory lost, 4: log";
    EXPECT_TRUE(OtherFiles(folder).empty());
    EXPECT_TRUE(SameBytes(ReadBytes(path), saved));
}

// Only damaged saves are moved: whatever else is at the path stays as it is.
TEST_F(PrefStoreTest, WhatIsNotARegularFileIsLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"folder with files",
         [](const fs::path& p) {
             fs::create_directories(p);
             WriteBytes(p / "inside.txt", "kept");
         }},
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
        {"dangling link", [](const fs::path& p) { fs::create_symlink("nowhere", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        const fs::path path = caseDir.Path() / "prefs.db";
        c.make(path);
        // symlink_status looks at the link itself. Following it would report a dangling link as
        // missing and hide whether the link is still there.
        const auto type = fs::symlink_status(path).type();

        LogCapture log;
        PrefStore store;
        // Opening a pipe for reading normally waits for a writer, so the type has to be known
        // before the path is opened or the test would hang here.
        const Status status = store.Open(path.string());
        EXPECT_FALSE(status.Ok());
        EXPECT_NE(status.ErrorMessage().find("not a regular file"), std::string::npos)
            << status.ErrorMessage();
        EXPECT_FALSE(store.IsOpen());
        store.SetInt("a", 1);
        store.Commit();
        // Only Open complains; the commit after it stays silent.
        EXPECT_EQ(ProblemCount(log), 1u);
        EXPECT_EQ(fs::symlink_status(path).type(), type);
        EXPECT_TRUE(OtherFiles(caseDir.Path()).empty());
        EXPECT_FALSE(PrefStore::CheckPath(path.string()).Ok());
    }
}

TEST_F(PrefStoreTest, CheckPathAcceptsOnlyWhatCanBeASave) {
    const fs::path store = dir.Path() / "store.db";
    MakeHealthyStore(store);
    WriteBytes(dir.Path() / "empty", "");
    WriteBytes(dir.Path() / "notes.txt", "gold=100\n");
    // The first nine bytes of the header that SQLite files begin with. A file too short for the
    // whole header must be refused even though these bytes match.
    WriteBytes(dir.Path() / "short", "SQLite fo");
    fs::create_directories(dir.Path() / "folder");
    struct Case {
        fs::path path;
        const char* problem;  // nullptr: accepted
    };
    // A missing file is accepted along with its missing folder, since Open creates both. An empty
    // file is accepted here too, although Open would set it aside as damaged.
    const Case cases[] = {
        {dir.Path() / "new" / "prefs.db", nullptr},
        {store, nullptr},
        {dir.Path() / "empty", nullptr},
        {dir.Path() / "notes.txt", "not a save file (not an SQLite database)"},
        {dir.Path() / "short", "not a save file (not an SQLite database)"},
        {dir.Path() / "folder", "not a regular file"},
        {"/dev/null", "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const Status status = PrefStore::CheckPath(c.path.string());
        if (c.problem == nullptr) {
            EXPECT_TRUE(status.Ok()) << status.ErrorMessage();
        } else {
            // The message names the path first, so it can be shown to the user without adding
            // anything.
            EXPECT_EQ(status.ErrorMessage(), c.path.string() + ": " + c.problem);
        }
    }
    EXPECT_EQ(ReadBytes(dir.Path() / "notes.txt"), "gold=100\n");
}

// Puts an environment variable back as it was when the test ends, also when a failing ASSERT ends
// it early. The environment belongs to the whole process, so a changed value would reach later
// tests.
class ScopedEnv {
public:
    explicit ScopedEnv(const char* name) : m_name(name) {
        const char* value = std::getenv(name);
        if (value != nullptr) {
            // Copied, because the pointer from getenv may become invalid once the variable is
            // changed. No saved value means it was not set, which is not the same as set to an
            // empty string.
            m_saved = value;
        }
    }
    ~ScopedEnv() {
        if (m_saved) {
            ::setenv(m_name, m_saved->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void Set(const char* value) {
        if (value != nullptr) {
            ::setenv(m_name, value, 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    // Only the pointer is kept, so the name has to outlive the object, as a string literal does.
    const char* m_name;
    std::optional<std::string> m_saved;
};

TEST(PrefStoreDefaultPathTest, FollowsXdgDataHomeThenHome) {
    struct Case {
        const char* dataHome;
        const char* home;
        const char* expected;
    };
    // An absolute data directory wins, with or without a final slash. Unset, empty or relative
    // ones fall back to the home directory, and with neither the file name alone is left, relative
    // to the working directory.
    const Case cases[] = {
        {"/data", "/home/u", "/data/toyfront/prefs.db"},
        {"/data/", "/home/u", "/data/toyfront/prefs.db"},
        {nullptr, "/home/u", "/home/u/.local/share/toyfront/prefs.db"},
        {"", "/home/u", "/home/u/.local/share/toyfront/prefs.db"},
        {"relative/data", "/home/u", "/home/u/.local/share/toyfront/prefs.db"},
        {nullptr, nullptr, "prefs.db"},
    };
    ScopedEnv dataHome("XDG_DATA_HOME");
    ScopedEnv home("HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dataHome ? c.dataHome : "(unset)") + " / " +
                     (c.home ? c.home : "(unset)"));
        // Both variables are set or removed for every case, so nothing carries over from the case
        // before.
        dataHome.Set(c.dataHome);
        home.Set(c.home);
        EXPECT_EQ(PrefStore::DefaultPath(), c.expected);
    }
}

}  // namespace
}  // namespace engine
