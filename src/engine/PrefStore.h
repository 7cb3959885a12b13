#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Integer preferences by string key, kept in memory and saved to an SQLite file.
//
// Reads and writes only touch memory. Commit(), called once at the end of a frame, writes the
// keys changed during that frame in one transaction, so a crash loses at most that frame and
// the file is never left half-written. A frame that changed nothing costs no I/O at all.
class PrefStore {
public:
    // A closed store: works purely in memory and Commit() writes nothing.
    PrefStore();
    // Commits pending writes and closes.
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // Opens the store at path, creating it (and its parent directories) if missing. Memory is
    // replaced by what the file holds. Only damaged contents (not a database, malformed, a
    // failed integrity check, values of the wrong kind) are logged, moved aside under a fresh
    // "<path>.damaged-<n>" name and replaced by an empty store. A file that can be read but
    // not written (a read-only file or folder) is loaded read-only. When the file cannot be
    // used at all (an I/O or permission error, no file handles, a full disk, a path that is
    // not a regular file), it is left where it is, the failure is logged once and the store
    // works in memory only, so that a later start can load it again.
    Status Open(const std::string& path);
    // Commits pending writes and closes the file; values stay readable in memory.
    void Close();
    // A file is open and takes the frames' commits.
    bool IsOpen() const { return m_db != nullptr; }
    // The last Open loaded a file it cannot write: changes stay in memory.
    bool IsReadOnly() const { return m_readOnly; }
    const std::string& Path() const { return m_path; }
    // Where the last Open moved a damaged file, empty if it found none.
    std::string DamagedCopyPath() const { return m_damagedCopyPath; }

    // Whether path may be handed to Open as a store chosen by the user: missing, an empty
    // file, or a regular file that starts as an SQLite database. Anything else (a folder, a
    // device, a text file) is refused with the reason, so that Open never sets it aside.
    static Status CheckPath(const std::string& path);

    // Both record the key as read, for Touched().
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    bool HasKey(std::string_view key);
    // Setting the value a key already holds is not a change.
    void SetInt(std::string_view key, int32_t value);
    // Sets the value and writes it to the file immediately, as someone editing the file would;
    // other pending keys stay pending. For tools and script commands, not for frames.
    void WriteThrough(std::string_view key, int32_t value);

    // End of frame: writes every changed key in one transaction. On failure the keys stay
    // pending and the next Commit retries. Returns at once when nothing changed.
    void Commit();
    // Keys whose value in memory differs from the file.
    size_t PendingCount() const { return m_pendingCount; }
    // Transactions written to the file since construction.
    uint64_t CommitCount() const { return m_commitCount; }

    // Every key read or written since Open (or ClearTouched), with its value, or nullopt when
    // it has none; ordered by key.
    std::vector<std::pair<std::string, std::optional<int32_t>>> Touched() const;
    void ClearTouched();
    // Every key holding a value, ordered by key.
    std::vector<std::pair<std::string, int32_t>> All() const;

    // $XDG_DATA_HOME/toyfront/prefs.db, else $HOME/.local/share/toyfront/prefs.db.
    static std::string DefaultPath();

private:
    struct Entry {
        int32_t value = 0;
        int32_t storedValue = 0;
        bool present = false;  // has a value (a read of a missing key leaves an absent entry)
        bool stored = false;   // storedValue is what the file holds
        bool dirty = false;    // value differs from the file
        bool queued = false;   // listed in m_queue
        bool touched = false;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept {
            return std::hash<std::string_view>{}(key);
        }
    };
    using EntryMap = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;
    using Node = EntryMap::value_type;

    // Damaged: the contents are broken. Busy: another process holds the file. Unavailable: the
    // file could not be read or written as asked (I/O, permissions, handles, space).
    enum class LoadOutcome { Loaded, Damaged, Busy, Unavailable };
    enum class Access { ReadWrite, ReadOnly, Immutable };

    Node& FindOrInsert(std::string_view key);
    void Assign(Node& node, int32_t value);
    void MarkStored(Entry& entry);
    void SettleAllInMemory();
    bool WriteEntry(const Node& node);
    void ReportCommitFailure(const char* what);

    LoadOutcome LoadExisting(Access access, std::string& why);
    Status LoadReadOnly(const std::string& why);
    bool CreateFresh(std::string& why);
    bool MoveAside(bool mainFileToo, std::string& movedTo, std::string& why);
    bool PrepareForFrames(std::string& why);
    Status FailOpen(const std::string& message);
    void CloseDatabase();

    std::string m_path;
    std::string m_damagedCopyPath;
    bool m_readOnly = false;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    sqlite3_stmt* m_rollback = nullptr;
    sqlite3_stmt* m_upsert = nullptr;

    EntryMap m_entries;
    // Entries changed since the last commit; node pointers stay valid across rehashing.
    std::vector<Node*> m_queue;
    size_t m_pendingCount = 0;
    uint64_t m_commitCount = 0;
    uint64_t m_failedCommitStreak = 0;
};

}  // namespace engine
