/*
 * Wraps SQLite's default file system so that a chosen fault shows up as an ordinary SQLite error
 * code. Open puts a small header before the real file's storage, and the file methods find the
 * real file through that header and forward to it unless the current fault applies. The fault and
 * the real system are static, so two instances must not overlap. Connections opened through an
 * instance have to be closed before it goes, as SQLite keeps using its m_vfs until then.
 */
#pragma once

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace engine {

// An SQLite file system over the real one that fails on purpose, installed as the default
// for its lifetime: the store meets a disk I/O error, a full disk, a missing permission or
// no free file handle exactly where a test wants it.
class FaultyVfs {
public:
    enum class Fault {
        None,
        NoFileHandles,  // every open fails as with EMFILE
        ReadError,      // every read of the database fails
        NoPermission,   // the database opens, its log and shared memory cannot be created
        DiskFull,       // every write, growth and shared-memory mapping fails for lack of space
    };

    explicit FaultyVfs(Fault fault) {
        s_fault = fault;
        s_real = sqlite3_vfs_find(nullptr);
        // Copying the whole record keeps the real system's other entries, such as deleting files
        // or telling the time, in force; only opening is replaced below.
        m_vfs = *s_real;
        m_vfs.zName = "toyfront-faulty";
        // SQLite allocates this many bytes for each file it opens, so the size must cover the
        // header and the real file right behind it.
        m_vfs.szOsFile = static_cast<int>(sizeof(File)) + s_real->szOsFile;
        m_vfs.pNext = nullptr;
        m_vfs.xOpen = &Open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~FaultyVfs() {
        sqlite3_vfs_unregister(&m_vfs);
        // Registering the real system again with 1 makes it the default; unregistering alone does
        // not say which system takes over.
        sqlite3_vfs_register(s_real, 1);
        s_fault = Fault::None;
    }
    // SQLite's list holds the address of m_vfs, so an instance must stay where it was registered.
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

private:
    struct File {
        // Must stay the first member: SQLite hands back a pointer to base, and Real and MainDb
        // cast it to File.
        sqlite3_file base;
        sqlite3_file* real;
        bool mainDb;
    };

    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static bool MainDb(sqlite3_file* f) { return reinterpret_cast<File*>(f)->mainDb; }

    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags) {
        File* f = reinterpret_cast<File*>(file);
        // SQLite calls xClose even after a failed open if the methods are set, so they stay null
        // until the real file is open.
        f->base.pMethods = nullptr;
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        f->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        if (s_fault == Fault::NoFileHandles) {
            // Both open faults return SQLITE_CANTOPEN; only errno tells them apart.
            errno = EMFILE;
            return SQLITE_CANTOPEN;
        }
        if (s_fault == Fault::NoPermission && !f->mainDb) {
            errno = EACCES;
            return SQLITE_CANTOPEN;
        }
        const int rc = s_real->xOpen(s_real, name, f->real, flags, outFlags);
        if (rc == SQLITE_OK && f->real->pMethods != nullptr) {
            f->base.pMethods = &kMethods;
        }
        return rc;
    }

    static int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
    static int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
        // Only the main database fails here; reads of a log or journal still reach the real file.
        if (s_fault == Fault::ReadError && MainDb(f)) {
            return SQLITE_IOERR_READ;
        }
        return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
    }
    static int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        if (s_fault == Fault::DiskFull) {
            return SQLITE_FULL;
        }
        return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
        if (s_fault == Fault::DiskFull) {
            return SQLITE_FULL;
        }
        return Real(f)->pMethods->xTruncate(Real(f), size);
    }
    static int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
    static int FileSize(sqlite3_file* f, sqlite3_int64* size) {
        return Real(f)->pMethods->xFileSize(Real(f), size);
    }
    static int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
    static int Unlock(sqlite3_file* f, int level) {
        return Real(f)->pMethods->xUnlock(Real(f), level);
    }
    static int CheckReservedLock(sqlite3_file* f, int* out) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
    }
    static int FileControl(sqlite3_file* f, int op, void* arg) {
        return Real(f)->pMethods->xFileControl(Real(f), op, arg);
    }
    static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
    static int DeviceCharacteristics(sqlite3_file* f) {
        return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
    }
    static int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        // SQLite reaches shared memory through this method, not through xOpen, so the faults need
        // their own answer here.
        if (s_fault == Fault::NoPermission) {
            return SQLITE_READONLY_CANTINIT;
        }
        if (s_fault == Fault::DiskFull) {
            return SQLITE_IOERR_SHMSIZE;
        }
        return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
    }
    static int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
        return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
    }
    static void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
    static int ShmUnmap(sqlite3_file* f, int deleteFlag) {
        return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
    }
    // Memory mapping is left out, so that every read goes through Read.
    static int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
        *out = nullptr;
        // A null pointer with SQLITE_OK is no error: it tells SQLite to read the page through
        // xRead.
        return SQLITE_OK;
    }
    static int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

    // The entries go by position, in the order SQLite declares them. Version 3 promises the
    // shared-memory methods as well as Fetch and Unfetch.
    static constexpr sqlite3_io_methods kMethods = {
        3,
        &Close,
        &Read,
        &Write,
        &Truncate,
        &Sync,
        &FileSize,
        &Lock,
        &Unlock,
        &CheckReservedLock,
        &FileControl,
        &SectorSize,
        &DeviceCharacteristics,
        &ShmMap,
        &ShmLock,
        &ShmBarrier,
        &ShmUnmap,
        &Fetch,
        &Unfetch,
    };

    // Static because the file methods get only a sqlite3_file and no FaultyVfs. A second live
    // instance would find the first as the default, and Open would then call itself without end.
    static inline Fault s_fault = Fault::None;
    static inline sqlite3_vfs* s_real = nullptr;
    sqlite3_vfs m_vfs{};
};

}  // namespace engine
