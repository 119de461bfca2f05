// The SQLite file behind PreferenceStore::OpenFile. Private to the store.
//
// On disk: one table, store_values(key TEXT PRIMARY KEY, type TEXT, value), in WAL mode. `type` is
// 'int' (value INTEGER), 'float' (value REAL; NULL stands for NaN, which SQLite cannot hold) or
// 'string' (value TEXT).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/store/preference_store.h"

namespace th {

struct SqliteOpenResult {
    // Null when no file could be used: the store then keeps its values in memory only.
    std::unique_ptr<StoreBackend> backend;
    // Every value the file held.
    std::map<std::string, StoreValue, std::less<>> values;
};

// Opens (or creates) the store file at `path` and loads it, holding the lock REAL.lock for as long as
// the backend lives, where REAL is the file's real path: every path to one store, through links or
// not, meets the same lock. A link to a missing file is not followed: nothing is created through it,
// and the store keeps this run's progress in memory only. When the lock cannot be taken or checked
// (REAL.lock is a folder, a link, another user's file, or cannot be made in a read-only folder), the
// file is read but not written until a commit finds the lock free again. A file that SQLite reports
// as corrupt or not a database (or that holds another program's tables) is moved aside to
// PATH.damaged (PATH.damaged-N when taken), together with its -wal, -shm and -journal files, with an
// error line; the store then starts empty on a fresh file. A row the store cannot read (a type of a
// newer version, a value that does not fit its type) is skipped with one line and left in the file
// as it is. An empty file is a fresh store. A file that cannot be read or written where it lies
// (disk full, permission, read-only folder, I/O error) is left untouched with an error line: it and
// its write-ahead log are read from a copy in memory, and the backend keeps the writes and tries the
// file again at each commit; when even that fails, the store keeps this run's progress in memory
// only. Throws StoreInUse when another store holds the lock. Destroying the returned backend without
// Close() releases the file and writes nothing. `busyTimeoutMs` is how long an open or a commit
// waits for another process's lock on the file before it counts as failed.
SqliteOpenResult OpenSqliteBackend(const std::string& path, const PreferenceStore::LogFn& errorLog, int busyTimeoutMs);

}  // namespace th
