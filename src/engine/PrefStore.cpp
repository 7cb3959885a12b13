/*
 * Keeps integer settings by string key in memory and saves them to an SQLite file. Open loads and
 * checks an existing file or creates one, moves a damaged one aside, and falls back to reading
 * only when the file cannot be written. After that, getters and setters work on the in-memory
 * entries alone: a changed entry is queued, and Commit writes the queue in one transaction or
 * leaves it for the next try. WriteThrough is the exception and writes its key at once. While m_db
 * is null nothing is saved, and Commit just marks the queued changes as stored.
 */
#include "engine/PrefStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/Log.h"
#include "engine/Printable.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// Files SQLite keeps beside a database; they belong to it and move with it.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// Run once on an empty scratch file, so there is no IF NOT EXISTS: a table already there is an
// error. WAL mode is recorded in the file and lasts beyond this connection. LoadExisting compares
// the column names and key positions, so a change to this table needs a matching change there.
constexpr const char* kCreateSql =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;";

// Opening waits this long for another process holding the file; commits never wait.
constexpr int kOpenBusyTimeoutMs = 250;

// A statement used once during Open.
class Statement {
public:
    // A failed prepare leaves m_stmt null and does not throw; callers test Prepared() before they
    // step.
    Statement(sqlite3* db, const char* sql) {
        m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    }
    // Finalizing a null statement does nothing, so a failed prepare needs no special case. Copying
    // is deleted because two owners would finalize the same statement.
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Prepared() const { return m_rc == SQLITE_OK && m_stmt != nullptr; }
    int PrepareCode() const { return m_rc; }
    sqlite3_stmt* Get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

// Extended result codes keep the primary code in the low byte, so the mask lets one test cover all
// variants: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, which is SQLITE_BUSY.
bool IsBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Only these codes say something about the file's contents; every other failure (I/O,
// permissions, no handles, no space, no memory) is about this moment and this machine, and a
// healthy file must not be set aside for it.
bool IsContentDamage(int rc) {
    const int primary = rc & 0xff;
    // LoadExisting also passes some of these codes for its own findings: SQLITE_CORRUPT for a
    // failed integrity check, SQLITE_NOTADB for a wrong table layout, SQLITE_MISMATCH for a row of
    // the wrong type or range. Taking one of them out of this list would stop such a file from
    // being moved aside.
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT ||
           primary == SQLITE_MISMATCH || primary == SQLITE_ERROR || primary == SQLITE_SCHEMA ||
           primary == SQLITE_TOOBIG;
}

// A path as an SQLite URI, every byte that could mean something there percent-encoded.
std::string FileUri(const std::string& path, const char* query) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    // The bytes must be unsigned: a negative char would be invalid for isalnum and would index
    // before the hex table. With the query "mode=ro", the path "/a b?.db" becomes
    // "file:/a%20b%3F.db?mode=ro"; unescaped, its question mark would start the query too early.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?" + query;
}

// The first bytes of every SQLite database file.
constexpr char kSqliteHeader[] = "SQLite format 3";

// lstat looks at the name itself, so a symbolic link whose target is gone still counts as existing
// and is not taken for a free name.
bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool AnyCompanionExists(const std::string& path) {
    for (const char* suffix : kCompanionSuffixes) {
        if (Exists(path + suffix)) {
            return true;
        }
    }
    return false;
}

// Renames without ever replacing what is at `to`; false with errno-style code in err.
bool RenameNoReplace(const std::string& from, const std::string& to, int& err) {
#ifdef RENAME_NOREPLACE
    // The kernel does the check and the rename as one step, so no other process can slip a file in
    // between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // EINVAL and ENOSYS mean that this file system or kernel lacks the flag, and the fallback
    // below takes over. Any other error is a real answer, EEXIST for a taken name among them.
    if (errno != EINVAL && errno != ENOSYS) {
        err = errno;
        return false;
    }
#endif
    // The file system cannot refuse to replace; checking first is the best left.
    if (Exists(to)) {
        err = EEXIST;
        return false;
    }
    if (std::rename(from.c_str(), to.c_str()) == 0) {
        return true;
    }
    err = errno;
    return false;
}

// The error code overload keeps a file that is not there, the usual case for the companions, from
// throwing. Other failures are ignored as well, and show up when the name is used next.
void RemoveWithCompanions(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    for (const char* suffix : kCompanionSuffixes) {
        fs::remove(path + suffix, ec);
    }
}

// The reset makes the statement ready for its next run and ends its hold on the database. It must
// come before the result is returned on failure too, or the statement would stay in the middle of
// its run.
bool StepOnce(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

}  // namespace

PrefStore::PrefStore() = default;

// Changes queued since the last Commit get one more try before the object goes.
PrefStore::~PrefStore() {
    Close();
}

Status PrefStore::Open(const std::string& path) {
    // Must come before the clearing below: it commits the previous file's queue, whose pointers
    // lead into m_entries, and names m_path in its messages.
    Close();
    m_entries.clear();
    m_queue.clear();
    m_pendingCount = 0;
    m_failedCommitStreak = 0;
    m_damagedCopyPath.clear();
    m_readOnly = false;
    m_path = path;

    if (path.empty()) {
        return FailOpen("cannot open preferences: no path given");
    }
    const fs::path fsPath(path);
    std::error_code ec;
    if (fsPath.has_parent_path()) {
        fs::create_directories(fsPath.parent_path(), ec);
        if (ec) {
            return FailOpen("cannot create the directory for preferences at " +
                            Printable(path, 256) + ": " + ec.message());
        }
    }

    std::string why;
    bool loaded = false;
    if (Exists(path)) {
        // status follows links, so a link to a regular file passes, while a link that leads
        // nowhere is refused here.
        if (!fs::is_regular_file(fs::status(fsPath, ec))) {
            // Whatever it is (a folder, a device, a pipe), it is not ours to move.
            return FailOpen("preferences at " + Printable(path, 256) + " are not a regular file");
        }
        switch (LoadExisting(Access::ReadWrite, why)) {
            case LoadOutcome::Loaded:
                loaded = true;
                break;
            case LoadOutcome::Busy:
                // A healthy file someone else holds must not be moved aside.
                return FailOpen("preferences at " + Printable(path, 256) + " are in use: " + why);
            // Nothing was learned about the contents, so the file stays in place and only reading
            // is tried.
            case LoadOutcome::Unavailable:
                return LoadReadOnly(why);
            case LoadOutcome::Damaged:
                break;
        }
        if (!loaded) {
            std::string movedTo;
            std::string moveWhy;
            if (!MoveAside(true, movedTo, moveWhy)) {
                return FailOpen("preferences at " + Printable(path, 256) + " are damaged (" + why +
                                ") and cannot be moved aside: " + moveWhy);
            }
            m_damagedCopyPath = movedTo;
            Log::Error("preferences at " + Printable(path, 256) + " are damaged (" + why +
                       "); moved to " + Printable(movedTo, 256) + ", starting from defaults");
        }
    } else if (AnyCompanionExists(path)) {
        // A log without its database would be replayed into the new one.
        std::string movedTo;
        std::string moveWhy;
        // The leftovers are moved, not deleted, since they may hold changes that never reached the
        // lost database.
        if (!MoveAside(false, movedTo, moveWhy)) {
            return FailOpen("cannot move aside leftover journal files of " + Printable(path, 256) +
                            ": " + moveWhy);
        }
        Log::Warning("leftover journal files of missing preferences " + Printable(path, 256) +
                     " moved to " + Printable(movedTo, 256));
    }

    if (!loaded) {
        if (!CreateFresh(why)) {
            return FailOpen("cannot create preferences at " + Printable(path, 256) + ": " + why);
        }
        // Made a moment ago and empty: nothing to check or load.
        const int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK) {
            // A failed open can still hand back a connection that holds the message. It has to be
            // read here, because FailOpen closes that connection.
            why = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
            return FailOpen("cannot open new preferences at " + Printable(path, 256) + ": " + why);
        }
        sqlite3_extended_result_codes(m_db, 1);
    }
    // Asking for read and write access is no proof of getting it: SQLite quietly opens a
    // write-protected file for reading only. The entries loaded by then stay in memory and can be
    // read after the connection is closed.
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        // A read-only file: every commit would fail.
        CloseDatabase();
        m_readOnly = true;
        Log::Warning("preferences at " + Printable(path, 256) +
                     " are read-only; changes will not be saved");
        return Status::Success();
    }
    if (!PrepareForFrames(why)) {
        return FailOpen("cannot use preferences at " + Printable(path, 256) + ": " + why);
    }
    return Status::Success();
}

Status PrefStore::LoadReadOnly(const std::string& writeWhy) {
    // The file may still be readable: as a read-only connection (which needs the log's
    // companions or the right to create them), or, when no log is beside it, as an immutable
    // file. A log that cannot be read would be left out, so then nothing is loaded.
    std::string why;
    // Whatever the outcome here, the file is not moved aside, damaged or not: this path only
    // reads.
    LoadOutcome outcome = LoadExisting(Access::ReadOnly, why);
    if (outcome != LoadOutcome::Loaded && !AnyCompanionExists(m_path)) {
        outcome = LoadExisting(Access::Immutable, why);
    }
    if (outcome != LoadOutcome::Loaded) {
        return FailOpen("cannot open preferences at " + Printable(m_path, 256) + " (" + writeWhy +
                        "); the file is left as it is");
    }
    // Closing keeps m_entries. With m_db null, later changes live in memory only and Commit does
    // not try to write them.
    CloseDatabase();
    m_readOnly = true;
    Log::Warning("preferences at " + Printable(m_path, 256) + " cannot be written (" + writeWhy +
                 "); loaded read-only, changes will not be saved");
    return Status::Success();
}

// Judges a path without opening it as a database or changing anything on disk. It looks at the
// file type and header only, so a damaged store can pass here and still be found out by Open.
Status PrefStore::CheckPath(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // stat follows links and Exists does not. When both find nothing, the name is free; when
        // only stat fails, the path is a link to a missing target, which is reported as an error.
        if (errno == ENOENT && !Exists(path)) {
            return Status::Success();  // a new save
        }
        return Error{Printable(path, 256) + ": " + std::strerror(errno)};
    }
    if (!S_ISREG(st.st_mode)) {
        return Error{Printable(path, 256) + ": not a regular file"};
    }
    if (st.st_size == 0) {
        return Status::Success();
    }
    char header[sizeof kSqliteHeader] = {};
    // O_NONBLOCK keeps the open from hanging if a pipe has taken the file's place since the stat
    // above.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return Error{Printable(path, 256) + ": " + std::strerror(errno)};
    }
    const ssize_t n = ::read(fd, header, sizeof header);
    ::close(fd);
    // The array size counts the closing zero, which is part of the header on disk as well: 15
    // characters and the zero make 16 bytes. A shorter file fails on the length alone.
    if (n != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, kSqliteHeader, sizeof header) != 0) {
        return Error{Printable(path, 256) + ": not a save file (not an SQLite database)"};
    }
    return Status::Success();
}

// Opens the file, checks its integrity, table layout and rows, and fills m_entries. Only on Loaded
// does m_db take over the connection; on any other outcome the connection is closed, m_entries is
// empty and `why` holds the reason. One bad row rejects the whole file, so no partial set of
// values is ever used.
PrefStore::LoadOutcome PrefStore::LoadExisting(Access access, std::string& why) {
    sqlite3* db = nullptr;
    const std::string name =
        access == Access::Immutable ? FileUri(m_path, "mode=ro&immutable=1") : m_path;
    // None of the modes includes SQLITE_OPEN_CREATE, so a file that vanished since the check is an
    // error and not silently replaced by an empty one. Immutable makes SQLite skip locking and
    // ignore any log, which is why it is tried only when no companion exists.
    const int flags = access == Access::ReadWrite  ? SQLITE_OPEN_READWRITE
                      : access == Access::ReadOnly ? SQLITE_OPEN_READONLY
                                                   : SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    auto outcomeOf = [](int rc) {
        return IsBusy(rc)            ? LoadOutcome::Busy
               : IsContentDamage(rc) ? LoadOutcome::Damaged
                                     : LoadOutcome::Unavailable;
    };
    const int openRc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (openRc != SQLITE_OK) {
        why = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(openRc);
        const int rc = db != nullptr ? sqlite3_extended_errcode(db) : openRc;
        sqlite3_close_v2(db);
        return outcomeOf(rc);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);
    // Until the file is known good, closing must not fold its log into it: a damaged file is
    // kept exactly as it was found.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Callers return through this while their Statement is still alive. sqlite3_close_v2 allows
    // that and frees the connection once the statement is finalized, where sqlite3_close would
    // refuse. The message arrives as a string of its own, since SQLite's text goes away with the
    // connection.
    auto fail = [&](int rc, std::string message) {
        why = std::move(message);
        m_entries.clear();
        sqlite3_close_v2(db);
        return outcomeOf(rc);
    };

    {
        Statement check(db, "PRAGMA quick_check");
        if (!check.Prepared()) {
            return fail(check.PrepareCode(), sqlite3_errmsg(db));
        }
        // A sound database yields one row with the text "ok"; otherwise the rows describe
        // problems, and the first is enough to reject the file.
        const int rc = sqlite3_step(check.Get());
        if (rc != SQLITE_ROW) {
            return fail(rc, sqlite3_errmsg(db));
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.Get(), 0));
        const std::string verdict = text != nullptr ? text : "";
        if (verdict != "ok") {
            return fail(SQLITE_CORRUPT, "integrity check: " + Printable(verdict));
        }
    }
    {
        Statement columns(db, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid");
        if (!columns.Prepared()) {
            return fail(columns.PrepareCode(), sqlite3_errmsg(db));
        }
        std::string layout;
        int rc;
        while ((rc = sqlite3_step(columns.Get())) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.Get(), 0));
            layout += std::string(name != nullptr ? name : "") + ":" +
                      std::to_string(sqlite3_column_int(columns.Get(), 1)) + ",";
        }
        // The loop ends on the last row and on an error alike; only SQLITE_DONE means that every
        // column was seen.
        if (rc != SQLITE_DONE) {
            return fail(rc, sqlite3_errmsg(db));
        }
        if (layout.empty()) {
            return fail(SQLITE_NOTADB, "no prefs table");
        }
        // pk is a column's place in the primary key, or 0 when it has none. The table made by
        // kCreateSql gives "key:1," and then "value:0,", so extra, missing or reordered columns
        // all fail.
        if (layout != "key:1,value:0,") {
            return fail(SQLITE_NOTADB, "unexpected prefs table layout " + Printable(layout));
        }
    }
    {
        Statement rows(db, "SELECT key, value FROM prefs");
        if (!rows.Prepared()) {
            return fail(rows.PrepareCode(), sqlite3_errmsg(db));
        }
        int rc;
        while ((rc = sqlite3_step(rows.Get())) == SQLITE_ROW) {
            sqlite3_stmt* row = rows.Get();
            // The type is asked before the text is read, because reading a column as text can
            // convert it and blur its type.
            if (sqlite3_column_type(row, 0) != SQLITE_TEXT) {
                return fail(SQLITE_MISMATCH, "a key that is not text");
            }
            const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
            // The byte count is used so that a key with a zero byte inside keeps its full length.
            std::string key =
                keyText != nullptr
                    ? std::string(keyText, static_cast<size_t>(sqlite3_column_bytes(row, 0)))
                    : std::string();
            if (sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
                return fail(SQLITE_MISMATCH,
                            "key '" + Printable(key) + "' holds a value that is not an integer");
            }
            const sqlite3_int64 value = sqlite3_column_int64(row, 1);
            // SQLite integers have 64 bits. 2147483648 is refused here, where a plain cast would
            // turn it into -2147483648.
            if (value < std::numeric_limits<int32_t>::min() ||
                value > std::numeric_limits<int32_t>::max()) {
                return fail(SQLITE_MISMATCH, "key '" + Printable(key) + "' holds " +
                                                 std::to_string(value) + ", out of range");
            }
            Entry entry;
            entry.value = static_cast<int32_t>(value);
            // Value and stored value start equal, so a loaded entry is not dirty and setting it to
            // the same number writes nothing.
            entry.storedValue = entry.value;
            entry.present = true;
            entry.stored = true;
            m_entries.insert_or_assign(std::move(key), entry);
        }
        if (rc != SQLITE_DONE) {
            return fail(rc, sqlite3_errmsg(db));
        }
    }

    // The file has passed, so the last close may fold the log into it again.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    m_db = db;
    return LoadOutcome::Loaded;
}

bool PrefStore::CreateFresh(std::string& why) {
    // Built beside the target and renamed into place, so a crash mid-creation never leaves a
    // half-made store at path. The scratch name is ours alone; a leftover is from a crash.
    const std::string scratch = m_path + ".new";
    RemoveWithCompanions(scratch);

    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(scratch.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        RemoveWithCompanions(scratch);
        return false;
    }
    char* message = nullptr;
    rc = sqlite3_exec(db, kCreateSql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The text is copied before sqlite3_free releases it.
        why = message != nullptr ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        sqlite3_close_v2(db);
        RemoveWithCompanions(scratch);
        return false;
    }
    // The last close folds the log into the file and removes it, leaving one file to rename.
    rc = sqlite3_close(db);
    // sqlite3_close reports a connection that it cannot close, unlike sqlite3_close_v2. A log
    // still beside the scratch file could hold the new table, which renaming the main file alone
    // would leave behind.
    if (rc != SQLITE_OK || AnyCompanionExists(scratch)) {
        why = "cannot finish the new store: " + std::string(sqlite3_errstr(rc));
        RemoveWithCompanions(scratch);
        return false;
    }
    int err = 0;
    // If another process put a store at the path meanwhile, this fails and leaves that store
    // alone.
    if (!RenameNoReplace(scratch, m_path, err)) {
        why = "cannot move the new store into place: " + std::string(std::strerror(err));
        RemoveWithCompanions(scratch);
        return false;
    }
    return true;
}

// Gives the database and its companions one new base name, so that SQLite still pairs them:
// "prefs.db" and "prefs.db-wal" become "prefs.db.damaged-1" and "prefs.db.damaged-1-wal". With
// mainFileToo false only the companions move.
bool PrefStore::MoveAside(bool mainFileToo, std::string& movedTo, std::string& why) {
    for (int n = 1; n < 100000; ++n) {
        const std::string base = m_path + ".damaged-" + std::to_string(n);
        // Companions count as well: a name may be taken by a moved log that had no database, and a
        // database put beside it would be paired with that log.
        if (Exists(base) || AnyCompanionExists(base)) {
            continue;
        }
        int err = 0;
        if (mainFileToo && !RenameNoReplace(m_path, base, err)) {
            if (err == EEXIST || err == ENOTEMPTY) {
                continue;  // taken since the check; try the next name
            }
            why = std::strerror(err);
            return false;
        }
        for (const char* suffix : kCompanionSuffixes) {
            const std::string companion = m_path + suffix;
            if (Exists(companion) && !RenameNoReplace(companion, base + suffix, err)) {
                why = Printable(companion, 256) + ": " + std::strerror(err);
                return false;
            }
        }
        movedTo = base;
        return true;
    }
    why = "no free name";
    return false;
}

bool PrefStore::PrepareForFrames(std::string& why) {
    // WAL: a commit appends to the log, readers never see a half-written frame, and NORMAL
    // sync keeps every commit across a killed process (only power loss can drop the last few).
    {
        Statement mode(m_db, "PRAGMA journal_mode=WAL");
        const int rc = mode.Prepared() ? sqlite3_step(mode.Get()) : mode.PrepareCode();
        const auto* text = rc == SQLITE_ROW
                               ? reinterpret_cast<const char*>(sqlite3_column_text(mode.Get(), 0))
                               : nullptr;
        if (text == nullptr || std::strcmp(text, "wal") != 0) {
            Log::Warning("preferences at " + Printable(m_path, 256) +
                         " cannot use a write-ahead log (" +
                         (text != nullptr ? std::string(text) : sqlite3_errmsg(m_db)) + ")");
        }
    }
    if (sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        Log::Warning("preferences at " + Printable(m_path, 256) + ": " + sqlite3_errmsg(m_db));
    }
    // From here a locked file fails a commit at once and does not stall the frame. The changes
    // stay queued for the next Commit.
    sqlite3_busy_timeout(m_db, 0);

    // BEGIN IMMEDIATE takes the write lock at the start, so a busy file shows before any row is
    // written. The upsert covers new and existing keys with one statement.
    struct {
        sqlite3_stmt** slot;
        const char* sql;
    } const statements[] = {
        {&m_begin, "BEGIN IMMEDIATE"},
        {&m_commit, "COMMIT"},
        {&m_rollback, "ROLLBACK"},
        {&m_upsert,
         "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
         "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
    };
    for (const auto& s : statements) {
        if (sqlite3_prepare_v3(m_db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.slot, nullptr) !=
            SQLITE_OK) {
            // Statements prepared before the failing one are released by FailOpen through
            // CloseDatabase.
            why = sqlite3_errmsg(m_db);
            return false;
        }
    }
    return true;
}

// Leaves an empty store that still works in memory: getters return their defaults, and Commit
// settles changes without a file.
Status PrefStore::FailOpen(const std::string& message) {
    CloseDatabase();
    m_entries.clear();
    m_queue.clear();
    m_pendingCount = 0;
    Log::Error(message + "; changes will not be saved");
    return Error{message};
}

void PrefStore::Close() {
    if (m_db == nullptr) {
        return;
    }
    // Needs the prepared statements, so it runs before CloseDatabase finalizes them.
    Commit();
    if (m_pendingCount > 0) {
        Log::Error(std::to_string(m_pendingCount) + " preference changes could not be saved to " +
                   Printable(m_path, 256));
    }
    CloseDatabase();
}

// Finalizing and closing null do nothing, so this works at any stage of a failed Open and when
// repeated. Resetting the pointers matters because m_db decides elsewhere whether there is a file
// to write.
void PrefStore::CloseDatabase() {
    for (sqlite3_stmt** stmt : {&m_begin, &m_commit, &m_rollback, &m_upsert}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Reads insert an entry too, so that a key that was only asked for can be marked as touched. The
// string is built only when the key is new.
PrefStore::Node& PrefStore::FindOrInsert(std::string_view key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        it = m_entries.emplace(std::string(key), Entry{}).first;
    }
    return *it;
}

// A missing key yields the default without storing it, so the key stays absent and nothing is
// queued.
int32_t PrefStore::GetInt(std::string_view key, int32_t defaultValue) {
    Entry& entry = FindOrInsert(key).second;
    entry.touched = true;
    return entry.present ? entry.value : defaultValue;
}

bool PrefStore::HasKey(std::string_view key) {
    Entry& entry = FindOrInsert(key).second;
    entry.touched = true;
    return entry.present;
}

void PrefStore::SetInt(std::string_view key, int32_t value) {
    Node& node = FindOrInsert(key);
    node.second.touched = true;
    Assign(node, value);
}

// Keeps m_pendingCount equal to the number of dirty entries. With 5 stored, setting 7 makes the
// entry dirty and queues it; setting 5 again clears dirty and lowers the count but leaves it in
// the queue; setting 8 makes it dirty once more without a second queue entry.
void PrefStore::Assign(Node& node, int32_t value) {
    Entry& entry = node.second;
    if (entry.present && entry.value == value) {
        return;
    }
    entry.value = value;
    entry.present = true;
    // Changing a key and changing it back within a frame is no change either.
    const bool dirty = !(entry.stored && entry.storedValue == value);
    if (dirty != entry.dirty) {
        entry.dirty = dirty;
        if (dirty) {
            ++m_pendingCount;
        } else {
            --m_pendingCount;
        }
    }
    if (dirty && !entry.queued) {
        entry.queued = true;
        // The queue holds the entry's address, so entries must neither move nor be erased while
        // they are queued.
        m_queue.push_back(&node);
    }
}

// Leaves `queued` alone: after WriteThrough the node may still sit in m_queue, where Commit passes
// over it because it is no longer dirty.
void PrefStore::MarkStored(Entry& entry) {
    entry.stored = true;
    entry.storedValue = entry.value;
    if (entry.dirty) {
        entry.dirty = false;
        --m_pendingCount;
    }
}

void PrefStore::SettleAllInMemory() {
    for (Node* node : m_queue) {
        MarkStored(node->second);
        // Must be cleared along with the queue, or Assign would take the entry for queued and
        // never add it again.
        node->second.queued = false;
    }
    m_queue.clear();
}

bool PrefStore::WriteEntry(const Node& node) {
    // SQLITE_STATIC makes SQLite use the key's bytes in place. That holds because the node
    // outlives the step below.
    sqlite3_bind_text(m_upsert, 1, node.first.data(), static_cast<int>(node.first.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int(m_upsert, 2, node.second.value);
    return StepOnce(m_upsert);
}

void PrefStore::WriteThrough(std::string_view key, int32_t value) {
    Node& node = FindOrInsert(key);
    node.second.touched = true;
    // On a failed write the entry remains dirty and queued from here, so the next Commit tries it
    // again.
    Assign(node, value);
    if (m_db == nullptr) {
        MarkStored(node.second);
        return;
    }
    // A single statement is its own transaction.
    if (!WriteEntry(node)) {
        Log::Error("could not write preference '" + Printable(node.first) + "' to " +
                   Printable(m_path, 256) + ": " + sqlite3_errmsg(m_db) + "; it stays pending");
        return;
    }
    MarkStored(node.second);
    ++m_commitCount;
}

void PrefStore::Commit() {
    if (m_queue.empty()) {
        return;
    }
    if (m_pendingCount == 0 || m_db == nullptr) {
        // Everything queued was changed back, or there is no file: nothing to write.
        SettleAllInMemory();
        return;
    }
    // A failure at any stage returns with the queue and the dirty flags untouched, so the next
    // call repeats the whole batch.
    if (!StepOnce(m_begin)) {
        ReportCommitFailure("begin");
        return;
    }
    for (const Node* node : m_queue) {
        if (node->second.dirty && !WriteEntry(*node)) {
            ReportCommitFailure("write");
            return;
        }
    }
    if (!StepOnce(m_commit)) {
        ReportCommitFailure("commit");
        return;
    }
    // Entries are marked only after COMMIT succeeded. Marking them while writing would lose the
    // changes that a rollback undoes.
    SettleAllInMemory();
    ++m_commitCount;
    if (m_failedCommitStreak > 0) {
        Log::Info("preferences saved to " + Printable(m_path, 256) + " after " +
                  std::to_string(m_failedCommitStreak) + " failed attempts");
        m_failedCommitStreak = 0;
    }
}

void PrefStore::ReportCommitFailure(const char* what) {
    // Copied first, because the rollback below would replace the connection's message.
    const std::string message = sqlite3_errmsg(m_db);
    // Zero means that a transaction is still open. BEGIN may have failed, or SQLite may have
    // rolled back by itself, as it can on a full disk, and then there is nothing to undo.
    if (sqlite3_get_autocommit(m_db) == 0) {
        StepOnce(m_rollback);
    }
    // Once per run of failures: a full disk would otherwise log every frame.
    if (m_failedCommitStreak++ == 0) {
        Log::Error("could not save " + std::to_string(m_pendingCount) + " preference changes to " +
                   Printable(m_path, 256) + " (" + what + ": " + message +
                   "); retrying every frame");
    }
}

// A key that was asked for but has no value appears with an empty optional. Sorting by key makes
// the result independent of the container's order.
std::vector<std::pair<std::string, std::optional<int32_t>>> PrefStore::Touched() const {
    std::vector<std::pair<std::string, std::optional<int32_t>>> result;
    for (const auto& [key, entry] : m_entries) {
        if (entry.touched) {
            result.emplace_back(key,
                                entry.present ? std::optional<int32_t>(entry.value) : std::nullopt);
        }
    }
    std::sort(result.begin(), result.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return result;
}

void PrefStore::ClearTouched() {
    for (auto& [key, entry] : m_entries) {
        entry.touched = false;
    }
}

// Skips entries that exist only because a read inserted them.
std::vector<std::pair<std::string, int32_t>> PrefStore::All() const {
    std::vector<std::pair<std::string, int32_t>> result;
    for (const auto& [key, entry] : m_entries) {
        if (entry.present) {
            result.emplace_back(key, entry.value);
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

std::string PrefStore::DefaultPath() {
    // Relative XDG_DATA_HOME values are invalid and ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // An unset or empty variable fails this test too. HOME is tried next, and last a bare file
    // name in the working directory, for which Open has no parent directory to create.
    if (dataHome != nullptr && dataHome[0] == '/') {
        return (fs::path(dataHome) / "toyfront" / "prefs.db").string();
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return (fs::path(home) / ".local" / "share" / "toyfront" / "prefs.db").string();
    }
    return "prefs.db";
}

}  // namespace engine
