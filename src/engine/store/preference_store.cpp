/*
 * Keeps typed values in a map that answers reads, and tracks what has changed since the last
 * commit. Each write changes values_ at once, puts the new value in dirty_ and the value from
 * before the first write in before_. Commit() hands dirty_ to the backend, while DiscardPending()
 * rolls values_ back from before_; both leave the two maps empty. Once closed_ is set, writes
 * change memory only. A store without a backend works the same way but saves nothing.
 */
#include "engine/store/preference_store.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/number_text.h"
#include "engine/store/sqlite_backend.h"

namespace th {

StoreInUse::StoreInUse(const std::string& path)
    : std::runtime_error("store: '" + path +
                         "' is in use by another copy of the game; one store has one running game") {}

PreferenceStore::PreferenceStore() = default;

PreferenceStore::PreferenceStore(std::unique_ptr<StoreBackend> backend) : backend_(std::move(backend)) {}

// A store dropped without Close() or Abandon() shuts down in order: its pending writes are kept.
PreferenceStore::~PreferenceStore() {
    if (!closed_) Close();
}

// A folder that cannot be created still yields a usable store, only without a backend. StoreInUse
// from the backend passes through to the caller.
std::unique_ptr<PreferenceStore> PreferenceStore::OpenFile(const std::string& path, LogFn errorLog, int busyTimeoutMs) {
    std::unique_ptr<PreferenceStore> store(new PreferenceStore());
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent, and there is no folder to create.
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        // The error code decides, not the return value, which is also false when the folder
        // already exists.
        if (ec) {
            if (errorLog) {
                errorLog("store: cannot create the folder '" + parent.string() + "' (" + ec.message() +
                         "); progress is kept in memory only");
            }
            return store;
        }
    }
    SqliteOpenResult opened = OpenSqliteBackend(path, errorLog, busyTimeoutMs);
    store->backend_ = std::move(opened.backend);
    // Loaded values bypass Set(), so they are not pending and the first Commit() does not write
    // them back.
    store->values_ = std::move(opened.values);
    return store;
}

namespace {
const char* TypeName(const StoreValue& value) {
    return std::holds_alternative<int32_t>(value) ? "an integer"
           : std::holds_alternative<float>(value) ? "a float"
                                                  : "a string";
}
}  // namespace

// Without a log the key is not marked, so the first mistyped read after SetErrorLog() is still
// reported.
void PreferenceStore::ReportMistyped(std::string_view key, const StoreValue& held, const char* wanted) const {
    if (!errorLog_ || mistyped_.find(key) != mistyped_.end()) return;
    mistyped_.emplace(key);
    errorLog_("store: \"" + std::string(key) + "\" holds " + TypeName(held) + " but is read as " + wanted +
              "; the read yields its default");
}

// Nothing is converted: when the key holds the float 2.0, GetInt(key, 7) returns 7.
int32_t PreferenceStore::GetInt(std::string_view key, int32_t def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const int32_t* value = std::get_if<int32_t>(&it->second)) return *value;
    ReportMistyped(key, it->second, "an integer");
    return def;
}

float PreferenceStore::GetFloat(std::string_view key, float def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const float* value = std::get_if<float>(&it->second)) return *value;
    ReportMistyped(key, it->second, "a float");
    return def;
}

// The fallback is static, so the reference is valid for an absent key too. Map nodes do not move,
// so writing other keys leaves a returned reference intact.
const std::string& PreferenceStore::GetString(std::string_view key) const {
    static const std::string empty;
    const auto it = values_.find(key);
    if (it == values_.end()) return empty;
    if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
    ReportMistyped(key, it->second, "a string");
    return empty;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::string(def);
    if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
    ReportMistyped(key, it->second, "a string");
    return std::string(def);
}

bool PreferenceStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PreferenceStore::SetInt(std::string_view key, int32_t value) { Set(key, StoreValue(value)); }

void PreferenceStore::SetFloat(std::string_view key, float value) { Set(key, StoreValue(value)); }

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    // The string is built in place because a string_view does not convert to std::string
    // implicitly.
    Set(key, StoreValue(std::in_place_type<std::string>, value));
}

void PreferenceStore::Set(std::string_view key, StoreValue value) {
    if (!mistyped_.empty()) {
        // A new value may have another type, so a later mismatch deserves its own report.
        if (auto reported = mistyped_.find(key); reported != mistyped_.end()) mistyped_.erase(reported);
    }
    auto it = values_.find(key);
    // Must run before values_ changes, and only for the first write since a commit. With 1
    // committed, then Set to 2 and to 3, before_ holds 1 and dirty_ holds 3. An empty optional
    // records that the key was absent.
    if (!closed_ && before_.find(key) == before_.end()) {
        before_.emplace(std::string(key),
                        it == values_.end() ? std::optional<StoreValue>() : std::optional<StoreValue>(it->second));
    }
    if (it == values_.end()) {
        it = values_.emplace(std::string(key), std::move(value)).first;
    } else {
        it->second = std::move(value);
    }
    // After Close() or Abandon() the value still reads back, but nothing is written any more.
    if (!closed_) {
        const auto pending = dirty_.find(key);
        if (pending == dirty_.end()) {
            dirty_.emplace(it->first, it->second);
        } else {
            pending->second = it->second;
        }
    }
    // Also called after Close() or Abandon(), when the write reaches memory only.
    if (observer_) observer_(it->first, it->second);
}

void PreferenceStore::Commit() {
    if (closed_ || dirty_.empty()) return;
    // Write() reports no result, so dirty_ is emptied either way; keeping values that failed to
    // save is up to the backend.
    if (backend_) backend_->Write(dirty_);
    dirty_.clear();
    before_.clear();
    // Counts for a store without a backend too, and when a key was set to the value it already
    // had.
    ++commits_;
}

// Restores keys that had a value and erases those that were absent. The observer is not told, and
// the commit count stays.
void PreferenceStore::DiscardPending() {
    for (auto& [key, previous] : before_) {
        if (previous) {
            values_[key] = std::move(*previous);
        } else {
            values_.erase(key);
        }
    }
    before_.clear();
    dirty_.clear();
}

// Unlike the getters, it reports no type mismatch; the caller looks at the variant itself.
const StoreValue* PreferenceStore::Find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

void PreferenceStore::Close() {
    if (closed_) return;
    // Has to come before closed_ is set, since Commit() does nothing on a closed store.
    Commit();
    closed_ = true;
    if (backend_) {
        backend_->Close();
        backend_.reset();
    }
}

// values_ keeps the uncommitted writes, so they still read back, unlike after DiscardPending().
void PreferenceStore::Abandon() {
    closed_ = true;
    dirty_.clear();
    before_.clear();
    // Destroying the backend without Close() releases the file and writes nothing more.
    backend_.reset();
}

void PreferenceStore::SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }

std::string PreferenceStore::DefaultPath() {
    std::filesystem::path base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Relative values of XDG_DATA_HOME are invalid and ignored, as the XDG base directory rules say.
    if (dataHome != nullptr && dataHome[0] == '/') {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        // With HOME unset or empty the base stays empty, and the result is a path relative to the
        // working directory.
        base = (home != nullptr && home[0] != '\0') ? std::filesystem::path(home) : std::filesystem::path();
        base /= ".local/share";
    }
    return (base / "tigerhunt" / "progress.db").string();
}

std::string FormatStoreValue(const StoreValue& value) {
    if (const int32_t* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
    if (const float* f = std::get_if<float>(&value)) {
        // The shortest text that reads back as the same float: 0.5, 12, 0.1, 1e+20.
        char buffer[32];
        const auto result = ShortestText(buffer, buffer + sizeof buffer, *f);
        // The length comes from result.ptr, the end of the written text, so no terminating zero is
        // needed.
        return std::string(buffer, result.ptr);
    }
    return std::get<std::string>(value);
}

}  // namespace th
