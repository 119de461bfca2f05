#include "engine/store/sqlite_backend.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace th {
namespace {

namespace fs = std::filesystem;
using ValueMap = std::map<std::string, StoreValue, std::less<>>;

constexpr const char* kTable = "store_values";
constexpr const char* kCreateTable =
    "CREATE TABLE store_values(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT key, type, value FROM store_values";
constexpr const char* kUpsert = "INSERT OR REPLACE INTO store_values(key, type, value) VALUES(?1, ?2, ?3)";
constexpr std::string_view kIntTag = "int";
constexpr std::string_view kFloatTag = "float";
constexpr std::string_view kStringTag = "string";

// The files SQLite keeps next to the database; they belong to it and move with it.
constexpr const char* kSiblings[] = {"-wal", "-shm", "-journal"};

enum class OpenStatus {
    kOk,
    kBusy,         // another process holds the file: leave it alone
    kDamaged,      // corrupt, not a database, or not ours: moved aside
    kUnavailable,  // it cannot be read or written now (disk full, permission, I/O): left untouched
};

struct Attempt {
    OpenStatus status = OpenStatus::kDamaged;
    std::string reason;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    ValueMap values;
    bool read = false;  // every value of the file was read (it failed only when writing)
    // Rows that could not be read (a type of a newer version, a value that does not fit its type):
    // each says why. They are left in the file as they are.
    std::vector<std::string> skipped;
};

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Prepared() const { return rc_ == SQLITE_OK; }
    int PrepareCode() const { return rc_; }
    sqlite3_stmt* Get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    const int bytes = sqlite3_column_bytes(stmt, column);
    return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

// Only a file that SQLite finds corrupt or not a database is damaged; a full disk, a permission,
// a read-only file system or an I/O error says nothing about the file itself.
OpenStatus Classify(int rc) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return OpenStatus::kBusy;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return OpenStatus::kDamaged;
    return OpenStatus::kUnavailable;
}

Attempt Fail(Attempt attempt, OpenStatus status, std::string reason) {
    sqlite3_finalize(attempt.upsert);
    sqlite3_close_v2(attempt.db);
    Attempt failed;
    failed.status = status;
    failed.reason = std::move(reason);
    if (attempt.read && status == OpenStatus::kUnavailable) {
        failed.read = true;
        failed.values = std::move(attempt.values);
        failed.skipped = std::move(attempt.skipped);
    }
    return failed;
}

Attempt FailSqlite(Attempt attempt, int rc) {
    std::string reason = attempt.db ? sqlite3_errmsg(attempt.db) : sqlite3_errstr(rc);
    return Fail(std::move(attempt), Classify(rc), std::move(reason));
}

// Runs `sql` and collects the first column of every row.
int QueryColumn(sqlite3* db, const char* sql, std::vector<std::string>& rows) {
    Statement stmt(db, sql);
    if (!stmt.Prepared()) return stmt.PrepareCode();
    int rc;
    while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW) rows.push_back(ColumnText(stmt.Get(), 0));
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Checks one row and adds it to `values`; returns why it cannot be read, or "" when it is fine.
std::string ReadRow(sqlite3_stmt* stmt, ValueMap& values) {
    if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) return "a row has a key that is not text";
    std::string key = ColumnText(stmt, 0);
    if (sqlite3_column_type(stmt, 1) != SQLITE_TEXT) return "the row '" + key + "' has no type";
    const std::string tag = ColumnText(stmt, 1);
    const int valueType = sqlite3_column_type(stmt, 2);
    StoreValue value;
    if (tag == kIntTag) {
        if (valueType != SQLITE_INTEGER) return "the int row '" + key + "' holds no integer";
        const sqlite3_int64 i = sqlite3_column_int64(stmt, 2);
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
            return "the int row '" + key + "' is out of range";
        }
        value = static_cast<int32_t>(i);
    } else if (tag == kFloatTag) {
        if (valueType == SQLITE_NULL) {
            value = std::numeric_limits<float>::quiet_NaN();
        } else if (valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER) {
            const double d = sqlite3_column_double(stmt, 2);
            if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
                return "the float row '" + key + "' is out of range";
            }
            value = static_cast<float>(d);
        } else {
            return "the float row '" + key + "' holds no number";
        }
    } else if (tag == kStringTag) {
        if (valueType != SQLITE_TEXT) return "the string row '" + key + "' holds no text";
        value = ColumnText(stmt, 2);
    } else {
        return "the row '" + key + "' has the unknown type '" + tag + "'";
    }
    values.insert_or_assign(std::move(key), std::move(value));
    return {};
}

// Switches a checked connection to the log and durability the store writes with, creates the table
// of a fresh file and prepares the statement that writes a value.
int PrepareForWriting(sqlite3* db, bool fresh, sqlite3_stmt*& upsert) {
    std::vector<std::string> rows;
    int rc = QueryColumn(db, "PRAGMA journal_mode=WAL", rows);
    if (rc == SQLITE_OK && (rows.size() != 1 || rows[0] != "wal")) rc = SQLITE_READONLY;  // it stayed in another mode
    // Every commit is durable once Commit() returns, so a crash loses at most the frame in flight.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && fresh) {
        // A fresh file: create the table and move it into the main file, so that the file is
        // never left empty with its only content in the write-ahead log.
        rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    // From now on an orderly close folds the log into the file and leaves one tidy file.
    if (rc == SQLITE_OK) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return rc;
}

// Opens the file at `path` (creating it when absent), checks it and loads every row; then makes it
// ready for writing. With `readOnly` the file is only opened for reading, checked and loaded, and
// the attempt ends there (its status says the file is not writable).
Attempt TryOpen(const std::string& path, int busyTimeoutMs, bool readOnly = false) {
    Attempt attempt;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &attempt.db, flags, nullptr);
    if (rc != SQLITE_OK) return FailSqlite(std::move(attempt), rc);
    sqlite3_extended_result_codes(attempt.db, 1);
    sqlite3_busy_timeout(attempt.db, busyTimeoutMs);
    // Until the file has passed every check, closing must not fold or delete a write-ahead log
    // found beside it: that log goes aside with the file.
    sqlite3_db_config(attempt.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Everything is checked before anything is written, so a file that turns out to be damaged or
    // another program's is moved aside exactly as it was found. The first read fails for a file
    // that is not a database at all.
    std::vector<std::string> rows;
    if ((rc = QueryColumn(attempt.db, "PRAGMA quick_check", rows)) != SQLITE_OK) {
        return FailSqlite(std::move(attempt), rc);
    }
    if (rows.size() != 1 || rows[0] != "ok") {
        std::string first = rows.empty() ? std::string("no result") : rows[0];
        return Fail(std::move(attempt), OpenStatus::kDamaged, "it fails the integrity check: " + first);
    }

    rows.clear();
    if ((rc = QueryColumn(attempt.db, "SELECT name FROM sqlite_schema WHERE type = 'table'", rows)) != SQLITE_OK) {
        return FailSqlite(std::move(attempt), rc);
    }
    bool hasTable = false;
    for (const std::string& name : rows) hasTable = hasTable || name == kTable;
    if (!hasTable && !rows.empty()) {
        return Fail(std::move(attempt), OpenStatus::kDamaged, "it holds other tables ('" + rows[0] + "', ...)");
    }
    if (hasTable) {
        Statement columns(attempt.db, "PRAGMA table_info(store_values)");
        if (!columns.Prepared()) return FailSqlite(std::move(attempt), columns.PrepareCode());
        std::vector<std::string> names;
        bool keyIsPrimary = false;
        while ((rc = sqlite3_step(columns.Get())) == SQLITE_ROW) {
            names.push_back(ColumnText(columns.Get(), 1));
            if (names.back() == "key") keyIsPrimary = sqlite3_column_int(columns.Get(), 5) == 1;
        }
        if (rc != SQLITE_DONE) return FailSqlite(std::move(attempt), rc);
        if (names != std::vector<std::string>{"key", "type", "value"} || !keyIsPrimary) {
            return Fail(std::move(attempt), OpenStatus::kDamaged, "its table store_values has other columns");
        }
        Statement select(attempt.db, kSelectAll);
        if (!select.Prepared()) return FailSqlite(std::move(attempt), select.PrepareCode());
        // A row the store cannot read is skipped, not the file: it may come from a newer version
        // of the game, and the player's other values are good. It stays in the file untouched.
        while ((rc = sqlite3_step(select.Get())) == SQLITE_ROW) {
            std::string problem = ReadRow(select.Get(), attempt.values);
            if (!problem.empty()) attempt.skipped.push_back(std::move(problem));
        }
        if (rc != SQLITE_DONE) return FailSqlite(std::move(attempt), rc);
    }
    // Everything the file holds is read: a failure from here on is one of writing.
    attempt.read = true;
    if (readOnly) return Fail(std::move(attempt), OpenStatus::kUnavailable, "opened for reading only");
    if ((rc = PrepareForWriting(attempt.db, !hasTable, attempt.upsert)) != SQLITE_OK)
        return FailSqlite(std::move(attempt), rc);
    attempt.status = OpenStatus::kOk;
    return attempt;
}

bool PathTaken(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Renames `path` and its sibling files to the first free PATH.damaged, PATH.damaged-1, ...
bool MoveAside(const std::string& path, std::string& target, std::string& error) {
    constexpr int kMaxCopies = 10000;
    int n = 0;
    for (; n < kMaxCopies; ++n) {
        target = path + ".damaged" + (n == 0 ? std::string() : "-" + std::to_string(n));
        bool taken = PathTaken(target);
        for (const char* sibling : kSiblings) taken = taken || PathTaken(target + sibling);
        if (!taken) break;
    }
    if (n == kMaxCopies) {
        error = "too many damaged copies already";
        return false;
    }
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    for (const char* sibling : kSiblings) {
        const std::string from = path + sibling;
        if (!PathTaken(from)) continue;
        fs::rename(from, target + sibling, ec);
        // A log left behind would be replayed into the fresh file: if it cannot move, it goes.
        if (ec && !fs::remove(from, ec)) {
            error = "cannot move " + from + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// The lock beside a store file that keeps a second copy of the game off it. An advisory lock on
// FILE.lock, where FILE is the store's real path (every link to a store reaches the same lock), held
// while the store lives and released by the system when the process dies. The lock file is never
// created through a link, and only a regular file counts: anything else means the lock cannot be
// taken, and then the store is not written.
class FileLock {
public:
    enum class Result { kHeld, kTaken, kUnavailable };

    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileLock& operator=(FileLock&& other) noexcept {
        if (this != &other) {
            Release();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }

    bool Held() const { return fd_ >= 0; }

    // Takes the lock of the store at the real path `path`; when it cannot be taken, `problem` says why.
    Result Take(const std::string& path, std::string& problem) {
        Release();
        const std::string lockPath = path + ".lock";
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (fd < 0) {
            const int error = errno;
            problem = error == ELOOP ? "it is a link, and the game does not create or follow one there"
                                     : std::system_category().message(error);
            return Result::kUnavailable;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            problem = "it is not a regular file";
            return Result::kUnavailable;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return Result::kHeld;
        }
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Result::kTaken;
        problem = "it cannot be locked (" + std::system_category().message(error) + ")";
        return Result::kUnavailable;
    }

private:
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

// A private folder in memory (tmpfs) where a copy of a store file is read, removed with what it
// holds when it goes.
class ScratchFolder {
public:
    ScratchFolder() {
        std::vector<std::string> bases = {"/dev/shm"};
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) bases.emplace_back(runtime);
        std::error_code ec;
        if (const fs::path temp = fs::temp_directory_path(ec); !ec) bases.push_back(temp.string());
        for (const std::string& base : bases) {
            std::string pattern = base + "/tigerhunt-store-XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr) {
                path_ = pattern;
                return;
            }
        }
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Copies the regular file `from` to a new file `to`, at most `limit` bytes; false (with `problem`)
// when it cannot. A missing `from` copies nothing and is no failure when `optional`.
bool CopyFile(const std::string& from, const std::string& to, bool optional, std::string& problem) {
    constexpr off_t kLimit = 64 << 20;  // a store holds a few kilobytes
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0) {
        if (optional && errno == ENOENT) return true;
        problem = "cannot read " + from + ": " + std::system_category().message(errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(in, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLimit;
    if (!ok) problem = from + " is not a regular file of at most 64 MiB";
    const int out = ok ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    if (ok && out < 0) {
        problem = "cannot copy to " + to + ": " + std::system_category().message(errno);
        ok = false;
    }
    char buffer[1 << 16];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0 && ::write(out, buffer, static_cast<size_t>(n)) == n;
        if (!ok) problem = "cannot copy " + from + ": " + std::system_category().message(errno);
    }
    if (out >= 0) ::close(out);
    ::close(in);
    return ok;
}

// Reads a store file that cannot be opened where it lies (its folder is read-only, the disk is
// full, its lock cannot be taken): the file and its write-ahead log are copied into memory and
// read there, so commits still in the log count, and nothing is written beside the file.
Attempt ReadThroughCopy(const std::string& path, int busyTimeoutMs) {
    Attempt failed;
    failed.status = OpenStatus::kUnavailable;
    ScratchFolder scratch;
    if (scratch.Path().empty()) {
        failed.reason = "no folder in memory to read a copy in";
        return failed;
    }
    const std::string copy = scratch.Path() + "/store.db";
    if (!CopyFile(path, copy, false, failed.reason) || !CopyFile(path + "-wal", copy + "-wal", true, failed.reason)) {
        return failed;
    }
    Attempt attempt = TryOpen(copy, busyTimeoutMs, true);
    return attempt;
}

class SqliteBackend final : public StoreBackend {
public:
    SqliteBackend(std::string path, sqlite3* db, sqlite3_stmt* upsert, PreferenceStore::LogFn errorLog, FileLock lock,
                  int busyTimeoutMs)
        : path_(std::move(path)),
          db_(db),
          upsert_(upsert),
          errorLog_(std::move(errorLog)),
          lock_(std::move(lock)),
          busyTimeoutMs_(busyTimeoutMs) {}

    // A file that was read but cannot be written now: every write waits in memory, and each commit
    // tries the file again.
    static std::unique_ptr<SqliteBackend> WaitingFor(std::string path, PreferenceStore::LogFn errorLog, FileLock lock,
                                                     int busyTimeoutMs) {
        auto backend = std::make_unique<SqliteBackend>(std::move(path), nullptr, nullptr, std::move(errorLog),
                                                       std::move(lock), busyTimeoutMs);
        backend->waiting_ = true;
        return backend;
    }

    ~SqliteBackend() override { Release(false); }

    SqliteBackend(const SqliteBackend&) = delete;
    SqliteBackend& operator=(const SqliteBackend&) = delete;

    void Write(const ValueMap& dirty) override {
        if (dirty.empty()) return;
        if (waiting_ && !Reopen()) {
            for (const auto& [key, value] : dirty) unsaved_.insert_or_assign(key, value);
            return;
        }
        if (db_ == nullptr) return;
        if (unsaved_.empty()) {
            if (!WriteAll(dirty)) unsaved_ = dirty;
            return;
        }
        for (const auto& [key, value] : dirty) unsaved_.insert_or_assign(key, value);
        if (WriteAll(unsaved_)) unsaved_.clear();
    }

    void Close() override {
        if (waiting_ && !unsaved_.empty()) Reopen();
        if (db_ == nullptr) {
            if (!unsaved_.empty()) {
                Log("store: " + std::to_string(unsaved_.size()) + " value(s) could not be saved to '" + path_ + "'");
            }
            unsaved_.clear();
            return;
        }
        if (!unsaved_.empty() && !WriteAll(unsaved_)) {
            Log("store: " + std::to_string(unsaved_.size()) + " value(s) could not be saved to '" + path_ + "'");
        }
        unsaved_.clear();
        Release(true);
    }

private:
    void Log(const std::string& line) const {
        if (errorLog_) errorLog_(line);
    }

    // Opens the file for writing again, taking its lock first when it is not held: true once it
    // can be written.
    bool Reopen() {
        if (!lock_.Held()) {
            std::string problem;
            const FileLock::Result taken = lock_.Take(path_, problem);
            if (taken == FileLock::Result::kTaken && !reportedTakenLock_) {
                reportedTakenLock_ = true;
                Log("store: another copy of the game now holds '" + path_ +
                    "'; this game's progress is not saved while it runs");
            }
            if (taken != FileLock::Result::kHeld) return false;
        }
        sqlite3* db = nullptr;
        sqlite3_stmt* upsert = nullptr;
        int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, busyTimeoutMs_);
            std::vector<std::string> tables;
            rc = QueryColumn(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", tables);
            const bool fresh = tables.empty();
            if (rc == SQLITE_OK) rc = PrepareForWriting(db, fresh, upsert);
        }
        if (rc != SQLITE_OK) {
            sqlite3_finalize(upsert);
            sqlite3_close_v2(db);
            return false;
        }
        db_ = db;
        upsert_ = upsert;
        waiting_ = false;
        Log("store: '" + path_ + "' can be written again; the progress kept in memory is saved now");
        return true;
    }

    // Writes `values` in one transaction. A failure is logged once until a commit succeeds again.
    bool WriteAll(const ValueMap& values) {
        std::string error;
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
        }
        for (auto it = values.begin(); error.empty() && it != values.end(); ++it) {
            if (!WriteRow(it->first, it->second)) error = sqlite3_errmsg(db_);
        }
        if (error.empty() && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
        }
        if (error.empty()) {
            failing_ = false;
            return true;
        }
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (!failing_) {
            Log("store: cannot commit to '" + path_ + "' (" + error +
                "); the values are kept and retried with the next commit");
        }
        failing_ = true;
        return false;
    }

    bool WriteRow(const std::string& key, const StoreValue& value) {
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        int rc = sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        std::string_view tag;
        if (const int32_t* i = std::get_if<int32_t>(&value)) {
            tag = kIntTag;
            if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert_, 3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            tag = kFloatTag;
            // SQLite turns NaN into NULL; say so plainly.
            if (rc == SQLITE_OK) {
                rc = std::isnan(*f) ? sqlite3_bind_null(upsert_, 3)
                                    : sqlite3_bind_double(upsert_, 3, static_cast<double>(*f));
            }
        } else {
            const std::string& s = std::get<std::string>(value);
            tag = kStringTag;
            if (rc == SQLITE_OK) rc = sqlite3_bind_text64(upsert_, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_bind_text(upsert_, 2, tag.data(), static_cast<int>(tag.size()), SQLITE_STATIC);
        }
        if (rc == SQLITE_OK) rc = sqlite3_step(upsert_) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        sqlite3_reset(upsert_);
        return rc == SQLITE_OK;
    }

    // `orderly` is false when the process is treated as gone: then not even the write-ahead log is
    // folded into the file, and the file is left as a killed process would leave it.
    void Release(bool orderly) {
        if (db_ == nullptr) return;
        if (!orderly) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_finalize(upsert_);
        upsert_ = nullptr;
        const int rc = sqlite3_close_v2(db_);
        if (rc != SQLITE_OK && orderly) Log("store: closing '" + path_ + "' failed (" + sqlite3_errstr(rc) + ")");
        db_ = nullptr;
    }

    std::string path_;
    sqlite3* db_;
    sqlite3_stmt* upsert_;
    PreferenceStore::LogFn errorLog_;
    FileLock lock_;
    // Values whose commit failed, retried with the next commit and at Close().
    ValueMap unsaved_;
    bool failing_ = false;
    bool waiting_ = false;  // the file has not been writable since the store opened
    bool reportedTakenLock_ = false;
    int busyTimeoutMs_;
};

SqliteOpenResult Opened(const std::string& path, Attempt attempt, const PreferenceStore::LogFn& errorLog, FileLock lock,
                        int busyTimeoutMs) {
    SqliteOpenResult result;
    result.backend =
        std::make_unique<SqliteBackend>(path, attempt.db, attempt.upsert, errorLog, std::move(lock), busyTimeoutMs);
    result.values = std::move(attempt.values);
    return result;
}

// A backend that holds only the lock: the file is left alone, and no second copy takes it.
class LockOnly final : public StoreBackend {
public:
    explicit LockOnly(FileLock lock) : lock_(std::move(lock)) {}
    void Write(const ValueMap&) override {}
    void Close() override {}

private:
    FileLock lock_;
};

SqliteOpenResult MemoryOnly(FileLock lock) {
    SqliteOpenResult result;
    result.backend = std::make_unique<LockOnly>(std::move(lock));
    return result;
}

// One line for each row that was skipped (the first few; then how many more).
template <class Log>
void LogSkipped(const std::string& path, const std::vector<std::string>& skipped, const Log& log) {
    constexpr size_t kShown = 10;
    for (size_t i = 0; i < skipped.size() && i < kShown; ++i) {
        log("store: '" + path + "': " + skipped[i] + "; the row is skipped and kept in the file as it is");
    }
    if (skipped.size() > kShown) {
        log("store: '" + path + "': " + std::to_string(skipped.size() - kShown) +
            " more rows are skipped and kept in the file as they are");
    }
}

}  // namespace

SqliteOpenResult OpenSqliteBackend(const std::string& path, const PreferenceStore::LogFn& errorLog, int busyTimeoutMs) {
    const auto log = [&errorLog](const std::string& line) {
        if (errorLog) errorLog(line);
    };
    const std::string memoryOnly = "; progress is kept in memory only";

    // Every path to a store, through links or not, comes to its real file: that is the file the
    // lock guards. A link whose file is missing is not followed: the store is not created there.
    std::error_code ec;
    std::string file;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        const fs::path real = fs::canonical(path, ec);
        if (ec) {
            log("store: '" + path + "' is a link to a file that is missing; the store is not created through it" +
                memoryOnly);
            return {};
        }
        file = real.string();
    } else {
        const fs::path real = fs::weakly_canonical(path, ec);
        file = ec ? path : real.string();
    }

    const fs::file_status status = fs::status(file, ec);
    const bool existed = fs::exists(status);
    if (existed && !fs::is_regular_file(status)) {
        log("store: '" + path + "' is not a regular file" + memoryOnly);
        return {};
    }
    FileLock lock;
    std::string lockProblem;
    switch (lock.Take(file, lockProblem)) {
        case FileLock::Result::kHeld: break;
        case FileLock::Result::kTaken: throw StoreInUse(path);
        case FileLock::Result::kUnavailable: {
            // Without the lock no second copy can be kept off the file, so this game does not
            // write it: it plays on what the file holds and saves once the lock can be taken.
            const std::string cannotLock = "store: cannot take the lock '" + file + ".lock' (" + lockProblem + ")";
            Attempt reading = existed ? ReadThroughCopy(file, busyTimeoutMs) : Attempt{};
            if (!reading.read) {
                log(cannotLock + (existed ? "; '" + path + "' cannot be read either (" + reading.reason + ")" : "") +
                    "; the store is not written" + memoryOnly);
                return {};
            }
            log(cannotLock + "; '" + path + "' is read but not written until the lock can be taken");
            LogSkipped(path, reading.skipped, log);
            SqliteOpenResult result;
            result.backend = SqliteBackend::WaitingFor(file, errorLog, FileLock{}, busyTimeoutMs);
            result.values = std::move(reading.values);
            return result;
        }
    }

    // An empty file (the game was killed between creating it and its first write) is a fresh store.
    Attempt attempt = TryOpen(file, busyTimeoutMs);
    LogSkipped(path, attempt.skipped, log);
    switch (attempt.status) {
        case OpenStatus::kOk: return Opened(file, std::move(attempt), errorLog, std::move(lock), busyTimeoutMs);
        case OpenStatus::kBusy:
            log("store: '" + path + "' is in use by another process (" + attempt.reason + ")" + memoryOnly);
            return MemoryOnly(std::move(lock));
        case OpenStatus::kUnavailable:
            if (!existed) {
                log("store: cannot create '" + path + "' (" + attempt.reason + ")" + memoryOnly);
                return MemoryOnly(std::move(lock));
            }
            if (!attempt.read) {
                // A file that may not be written (a permission, a read-only folder or media, a
                // full disk) can often still be read: a copy of it and its log, in memory.
                Attempt reading = ReadThroughCopy(file, busyTimeoutMs);
                LogSkipped(path, reading.skipped, log);
                if (reading.read) {
                    attempt.read = true;
                    attempt.values = std::move(reading.values);
                }
            }
            if (attempt.read) {
                // Its values are known: play goes on with them, and what is stored now is written
                // once the file takes writes again.
                log("store: cannot write to '" + path + "' (" + attempt.reason +
                    "); the file is left as it is and the progress is saved once it can be written");
                SqliteOpenResult result;
                result.backend = SqliteBackend::WaitingFor(file, errorLog, std::move(lock), busyTimeoutMs);
                result.values = std::move(attempt.values);
                return result;
            }
            // Nothing of it could be read: writing this run's progress over it later could only
            // lose the player's own.
            log("store: cannot read '" + path + "' (" + attempt.reason + "); the file is left as it is" + memoryOnly);
            return MemoryOnly(std::move(lock));
        case OpenStatus::kDamaged: break;
    }

    std::string target;
    std::string moveError;
    if (!MoveAside(file, target, moveError)) {
        log("store: '" + path + "' is damaged (" + attempt.reason + ") and cannot be moved aside (" + moveError + ")" +
            memoryOnly);
        return MemoryOnly(std::move(lock));
    }
    log("store: '" + path + "' is damaged (" + attempt.reason + "); moved aside to '" + target + "', starting empty");

    Attempt fresh = TryOpen(file, busyTimeoutMs);
    if (fresh.status == OpenStatus::kOk)
        return Opened(file, std::move(fresh), errorLog, std::move(lock), busyTimeoutMs);
    log("store: cannot create a fresh '" + path + "' (" + fresh.reason + ")" + memoryOnly);
    return MemoryOnly(std::move(lock));
}

}  // namespace th
