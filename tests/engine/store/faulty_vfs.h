// A file system for SQLite that fails on demand, for the store's tests: a shim over the system's
// own VFS, installed as the default while a FaultyFileSystem lives. It fails what a full disk, a
// permission or a failing disk would fail.
#pragma once

#include <sqlite3.h>

#include <cstring>

namespace th::testing_vfs {

// The shim looks these up on each call, so a test can set or clear them while a database is open
// and the next call already follows them.
struct Faults {
    bool openFails = false;  // opening a file fails (a permission the game does not have)
    bool readsFail = false;  // reading fails (a failing disk)
    // Writing, truncating, syncing and deleting fail with this code: SQLITE_FULL for a full disk,
    // SQLITE_READONLY for a file the game may read but not write; SQLITE_OK for none.
    int writeError = SQLITE_OK;
};

// SQLite calls the shim through plain function pointers that carry no FaultyFileSystem, so the
// faults live in one static object. Being inside an inline function, it is shared by all source
// files that include this header.
inline Faults& CurrentFaults() {
    static Faults faults;
    return faults;
}

// SQLite allocates the memory and knows only the leading sqlite3_file. `base` must stay the first
// member, or the casts between sqlite3_file* and ShimFile* would read the wrong bytes.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;  // the system VFS's file, right after this header
};

// The constructor of FaultyFileSystem fills this in before it registers the shim, because the
// functions below use it without a null check.
inline sqlite3_vfs*& RealVfs() {
    static sqlite3_vfs* real = nullptr;
    return real;
}

inline sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

inline int ShimClose(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
inline int ShimRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    if (CurrentFaults().readsFail) return SQLITE_IOERR_READ;
    return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
// A failing write returns before the real file is touched, so the bytes on disk stay exactly as
// they were rather than half written.
inline int ShimWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    if (CurrentFaults().writeError != SQLITE_OK) return CurrentFaults().writeError;
    return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
inline int ShimTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (CurrentFaults().writeError != SQLITE_OK) return CurrentFaults().writeError;
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
inline int ShimSync(sqlite3_file* f, int flags) {
    if (CurrentFaults().writeError != SQLITE_OK) return CurrentFaults().writeError;
    return Real(f)->pMethods->xSync(Real(f), flags);
}
inline int ShimFileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
inline int ShimLock(sqlite3_file* f, int lock) { return Real(f)->pMethods->xLock(Real(f), lock); }
inline int ShimUnlock(sqlite3_file* f, int lock) { return Real(f)->pMethods->xUnlock(Real(f), lock); }
inline int ShimCheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
inline int ShimFileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
inline int ShimSectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
inline int ShimDeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
inline int ShimShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
inline int ShimShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
inline void ShimShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
inline int ShimShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }

// The entries are positional and follow SQLite's own struct. Version 2 includes the shared-memory
// methods that a write-ahead log needs; the two nulls at the end are the fetch methods of version
// 3, which SQLite does not call at version 2.
inline const sqlite3_io_methods kShimMethods = {
    2,  // no memory-mapped reads: every read goes through ShimRead
    ShimClose,
    ShimRead,
    ShimWrite,
    ShimTruncate,
    ShimSync,
    ShimFileSize,
    ShimLock,
    ShimUnlock,
    ShimCheckReservedLock,
    ShimFileControl,
    ShimSectorSize,
    ShimDeviceCharacteristics,
    ShimShmMap,
    ShimShmLock,
    ShimShmBarrier,
    ShimShmUnmap,
    nullptr,
    nullptr,
};

inline int ShimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    // A null pMethods tells SQLite that there is nothing to close, so it must be set before the
    // first return.
    shim->base.pMethods = nullptr;
    if (CurrentFaults().openFails) return SQLITE_CANTOPEN;
    // `shim + 1` is the first byte after the header; szOsFile reserves room there for the real
    // file.
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    const int rc = RealVfs()->xOpen(RealVfs(), name, shim->real, flags, outFlags);
    // This follows the real file's pMethods and not `rc`: SQLite calls xClose whenever pMethods is
    // set, even after a failed open, and that call has to reach the real file.
    if (shim->real->pMethods) shim->base.pMethods = &kShimMethods;
    return rc;
}

// Whatever code writeError holds, a delete reports SQLITE_IOERR_DELETE.
inline int ShimDelete(sqlite3_vfs*, const char* name, int syncDir) {
    if (CurrentFaults().writeError != SQLITE_OK) return SQLITE_IOERR_DELETE;
    return RealVfs()->xDelete(RealVfs(), name, syncDir);
}
inline int ShimAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return RealVfs()->xAccess(RealVfs(), name, flags, out);
}
inline int ShimFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return RealVfs()->xFullPathname(RealVfs(), name, size, out);
}
inline void* ShimDlOpen(sqlite3_vfs*, const char* name) { return RealVfs()->xDlOpen(RealVfs(), name); }
inline void ShimDlError(sqlite3_vfs*, int size, char* out) { RealVfs()->xDlError(RealVfs(), size, out); }
inline void (*ShimDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return RealVfs()->xDlSym(RealVfs(), handle, symbol);
}
inline void ShimDlClose(sqlite3_vfs*, void* handle) { RealVfs()->xDlClose(RealVfs(), handle); }
inline int ShimRandomness(sqlite3_vfs*, int size, char* out) { return RealVfs()->xRandomness(RealVfs(), size, out); }
inline int ShimSleep(sqlite3_vfs*, int micros) { return RealVfs()->xSleep(RealVfs(), micros); }
inline int ShimCurrentTime(sqlite3_vfs*, double* out) { return RealVfs()->xCurrentTime(RealVfs(), out); }
inline int ShimGetLastError(sqlite3_vfs*, int size, char* out) {
    return RealVfs()->xGetLastError ? RealVfs()->xGetLastError(RealVfs(), size, out) : 0;
}
inline int ShimCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return RealVfs()->xCurrentTimeInt64(RealVfs(), out);
}

// Installs the failing file system as SQLite's default for its lifetime; the faults start off.
class FaultyFileSystem {
public:
    FaultyFileSystem() {
        CurrentFaults() = Faults{};
        // The system's VFS must be looked up before the shim is registered. Afterwards the default
        // would be the shim itself, and its calls would recurse without end.
        RealVfs() = sqlite3_vfs_find(nullptr);
        std::memset(&vfs_, 0, sizeof vfs_);
        vfs_.iVersion = 2;
        // SQLite makes one allocation of this size per open file, and it has to hold the shim's
        // header and the real file behind it.
        vfs_.szOsFile = static_cast<int>(sizeof(ShimFile)) + RealVfs()->szOsFile;
        vfs_.mxPathname = RealVfs()->mxPathname;
        vfs_.zName = "faulty";
        vfs_.xOpen = ShimOpen;
        vfs_.xDelete = ShimDelete;
        vfs_.xAccess = ShimAccess;
        vfs_.xFullPathname = ShimFullPathname;
        vfs_.xDlOpen = ShimDlOpen;
        vfs_.xDlError = ShimDlError;
        vfs_.xDlSym = ShimDlSym;
        vfs_.xDlClose = ShimDlClose;
        vfs_.xRandomness = ShimRandomness;
        vfs_.xSleep = ShimSleep;
        vfs_.xCurrentTime = ShimCurrentTime;
        vfs_.xGetLastError = ShimGetLastError;
        vfs_.xCurrentTimeInt64 = ShimCurrentTimeInt64;
        // The 1 makes the shim the default, so connections that name no VFS go through it.
        sqlite3_vfs_register(&vfs_, 1);
    }
    // SQLite refers to vfs_ by address, so connections opened through the shim must be closed
    // before this runs. Declare the FaultyFileSystem ahead of the stores that use it.
    ~FaultyFileSystem() {
        sqlite3_vfs_unregister(&vfs_);
        CurrentFaults() = Faults{};
    }
    // A copy would hold a vfs_ that SQLite has not registered, while its destructor would still
    // reset the shared faults.
    FaultyFileSystem(const FaultyFileSystem&) = delete;
    FaultyFileSystem& operator=(const FaultyFileSystem&) = delete;

    Faults& faults() { return CurrentFaults(); }

private:
    sqlite3_vfs vfs_;
};

}  // namespace th::testing_vfs
