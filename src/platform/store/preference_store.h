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

class PreferenceStore {
public:
    using LogFn = std::function<void(std::string_view line)>;
    using WriteObserver = std::function<void(std::string_view key, const StoreValue& value)>;

    // An in-memory store (tests and scripts by default).
    PreferenceStore();
    // An SQLite-backed store at `path`. A damaged or unreadable file is moved aside with an error
    // line through `errorLog` and the store starts empty; it never throws for a bad file.
    static std::unique_ptr<PreferenceStore> OpenFile(const std::string& path, LogFn errorLog);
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

    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    // Commits the writes made since the last commit in one transaction (no-op when none).
    void Commit();
    // Orderly shutdown: commit, then close the backend.
    void Close();
    // The process dies: pending writes are dropped and nothing more is written.
    void Abandon();
    // The writes since the last commit are undone, as if the process had died and reopened the
    // store: reads again return what was last committed.
    void DiscardPending();

    // Called after every Set*, for tracing.
    void SetWriteObserver(WriteObserver observer);

    // The file store's default location: $XDG_DATA_HOME/tigerhunt/progress.db, or
    // ~/.local/share/tigerhunt/progress.db.
    static std::string DefaultPath();

private:
    explicit PreferenceStore(std::unique_ptr<StoreBackend> backend);
    void Set(std::string_view key, StoreValue value);

    std::map<std::string, StoreValue, std::less<>> values_;
    std::map<std::string, StoreValue, std::less<>> dirty_;
    // What each key written since the last commit held before (nothing: it was absent).
    std::map<std::string, std::optional<StoreValue>, std::less<>> before_;
    std::unique_ptr<StoreBackend> backend_;
    WriteObserver observer_;
    bool closed_ = false;
};

// Renders a value as the runner and the trace show it: 12, 0.5, or the string itself.
std::string FormatStoreValue(const StoreValue& value);

}  // namespace th
