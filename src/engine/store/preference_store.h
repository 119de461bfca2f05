// The game's persistent key-value store: int, float and string values by case-sensitive key.
//
// Reads are served from memory. Writes made during a frame are collected and committed together
// in one transaction by Commit() (called by the frame loop at the end of every frame, and at quit),
// so a crash loses at most the frame in flight and never leaves a half-written state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace th {

// One stored value. A value keeps its type: reading a key as another type yields the default.
using StoreValue = std::variant<int32_t, float, std::string>;

// Where committed values go. The in-memory store has none.
class StoreBackend {
public:
    virtual ~StoreBackend() = default;
    // Writes every entry of `dirty` (key -> value) in one transaction.
    virtual void Write(const std::map<std::string, StoreValue, std::less<>>& dirty) = 0;
    virtual void Close() = 0;
};

// Another copy of the game runs on the same store file: one store has one running game.
class StoreInUse : public std::runtime_error {
public:
    explicit StoreInUse(const std::string& path);
};

class PreferenceStore {
public:
    using LogFn = std::function<void(std::string_view line)>;
    using WriteObserver = std::function<void(std::string_view key, const StoreValue& value)>;

    // An in-memory store (tests and scripts by default).
    PreferenceStore();
    // An SQLite-backed store at `path`, held for this store alone (a lock beside the file) until it
    // is closed or dropped. A file that SQLite reports as corrupt or not a database is moved aside
    // with an error line through `errorLog` and the store starts empty. A file that cannot be read or
    // written now (a full disk, a permission, an I/O error) is left untouched, with an error line; a
    // readable one keeps its values and is written once it can be. Never throws for a bad file;
    // throws StoreInUse when another store (another copy of the game) holds the file.
    // `busyTimeoutMs`: how long an open or a commit waits for another process that holds the file
    // (another copy of the game may, for a moment; waiting longer would stall a frame).
    static constexpr int kBusyTimeoutMs = 250;
    static std::unique_ptr<PreferenceStore> OpenFile(const std::string& path, LogFn errorLog,
                                                     int busyTimeoutMs = kBusyTimeoutMs);
    ~PreferenceStore();

    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    int32_t GetInt(std::string_view key, int32_t def = 0) const;
    float GetFloat(std::string_view key, float def = 0.0f) const;
    // Returns a reference valid until the next write of that key; `def` when absent or mistyped.
    const std::string& GetString(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view def) const;
    bool HasKey(std::string_view key) const;
    // The value under `key` with its type, or null when absent.
    const StoreValue* Find(std::string_view key) const;
    // Every key and its value, in the keys' order (what the game holds now, written or not).
    const std::map<std::string, StoreValue, std::less<>>& Values() const { return values_; }

    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    // Commits the writes made since the last commit in one transaction (no-op when none).
    void Commit();
    // How many commits had writes to make: a change tells that the store's file changed.
    uint64_t Commits() const { return commits_; }
    // Orderly shutdown: commit, then close the backend.
    void Close();
    // The process dies: pending writes are dropped and nothing more is written.
    void Abandon();
    // The writes since the last commit are undone, as if the process had died and reopened the
    // store: reads again return what was last committed.
    void DiscardPending();

    // Called after every Set*, for tracing.
    void SetWriteObserver(WriteObserver observer);
    // Where a read of a key stored with another type is reported (once per key until the key is
    // written again): the read still yields the default.
    // `owner` tells whose log it is, so that an owner that goes takes only its own log with it.
    void SetErrorLog(LogFn errorLog, const void* owner = nullptr) {
        errorLog_ = std::move(errorLog);
        errorLogOwner_ = owner;
    }
    void ClearErrorLog(const void* owner) {
        if (errorLogOwner_ == owner) SetErrorLog({});
    }

    // The file store's default location: $XDG_DATA_HOME/tigerhunt/progress.db, or
    // ~/.local/share/tigerhunt/progress.db.
    static std::string DefaultPath();

private:
    explicit PreferenceStore(std::unique_ptr<StoreBackend> backend);
    void Set(std::string_view key, StoreValue value);
    // Reports that `key` holds `held` where a read wanted `wanted`, once until the key is written.
    void ReportMistyped(std::string_view key, const StoreValue& held, const char* wanted) const;

    std::map<std::string, StoreValue, std::less<>> values_;
    std::map<std::string, StoreValue, std::less<>> dirty_;
    // What each key written since the last commit held before (nothing: it was absent).
    std::map<std::string, std::optional<StoreValue>, std::less<>> before_;
    std::unique_ptr<StoreBackend> backend_;
    WriteObserver observer_;
    LogFn errorLog_;
    const void* errorLogOwner_ = nullptr;
    mutable std::set<std::string, std::less<>> mistyped_;  // keys whose mistyped read was reported
    uint64_t commits_ = 0;
    bool closed_ = false;
};

// Renders a value as the runner and the trace show it: 12, 0.5, or the string itself.
std::string FormatStoreValue(const StoreValue& value);

}  // namespace th
