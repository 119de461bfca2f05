#include "engine/store/sqlite_backend.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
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

// Checks one row and adds it to `values`; returns why it is unusable, or "" when it is fine.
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
        while ((rc = sqlite3_step(select.Get())) == SQLITE_ROW) {
            std::string problem = ReadRow(select.Get(), attempt.values);
            if (!problem.empty()) return Fail(std::move(attempt), OpenStatus::kDamaged, std::move(problem));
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
// PATH.lock, held while the store lives and released by the system when the process dies.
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

    Result Take(const std::string& path) {
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) return Result::kUnavailable;  // a read-only folder: nothing can be written anyway
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return Result::kHeld;
        const bool taken = errno == EWOULDBLOCK;
        Release();
        return taken ? Result::kTaken : Result::kUnavailable;
    }

private:
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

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

    // Opens the file for writing again: true once it can be written.
    bool Reopen() {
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

}  // namespace

SqliteOpenResult OpenSqliteBackend(const std::string& path, const PreferenceStore::LogFn& errorLog, int busyTimeoutMs) {
    const auto log = [&errorLog](const std::string& line) {
        if (errorLog) errorLog(line);
    };
    const std::string memoryOnly = "; progress is kept in memory only";

    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    const bool existed = fs::exists(status);
    if (existed && !fs::is_regular_file(status)) {
        log("store: '" + path + "' is not a regular file" + memoryOnly);
        return {};
    }
    FileLock lock;
    if (lock.Take(path) == FileLock::Result::kTaken) throw StoreInUse(path);

    // An empty file (the game was killed between creating it and its first write) is a fresh store.
    Attempt attempt = TryOpen(path, busyTimeoutMs);
    switch (attempt.status) {
        case OpenStatus::kOk: return Opened(path, std::move(attempt), errorLog, std::move(lock), busyTimeoutMs);
        case OpenStatus::kBusy:
            log("store: '" + path + "' is in use by another process (" + attempt.reason + ")" + memoryOnly);
            return MemoryOnly(std::move(lock));
        case OpenStatus::kUnavailable:
            if (!existed) {
                log("store: cannot create '" + path + "' (" + attempt.reason + ")" + memoryOnly);
                return MemoryOnly(std::move(lock));
            }
            if (!attempt.read) {
                // A file that may not be written (a permission, read-only media) can often still
                // be read.
                Attempt reading = TryOpen(path, busyTimeoutMs, true);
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
                result.backend = SqliteBackend::WaitingFor(path, errorLog, std::move(lock), busyTimeoutMs);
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
    if (!MoveAside(path, target, moveError)) {
        log("store: '" + path + "' is damaged (" + attempt.reason + ") and cannot be moved aside (" + moveError + ")" +
            memoryOnly);
        return MemoryOnly(std::move(lock));
    }
    log("store: '" + path + "' is damaged (" + attempt.reason + "); moved aside to '" + target + "', starting empty");

    Attempt fresh = TryOpen(path, busyTimeoutMs);
    if (fresh.status == OpenStatus::kOk)
        return Opened(path, std::move(fresh), errorLog, std::move(lock), busyTimeoutMs);
    log("store: cannot create a fresh '" + path + "' (" + fresh.reason + ")" + memoryOnly);
    return MemoryOnly(std::move(lock));
}

}  // namespace th
