/*
 * Appends named events to a size-bounded file and emits them on the engine, and runs dependency
 * checks on worker threads. Events go to the engine directly from the main thread, while a
 * worker's errors go through PostError into a queue that DeliverPending empties. Separate mutexes
 * guard the hold flag, the app list and that queue; the log and the configured status have no lock
 * and rely on main-thread use.
 */
#include "sdk/analytics_sdk.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <utility>

#include "engine/engine.h"
#include "engine/json_text.h"
#include "engine/number_text.h"

namespace th {

std::string DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    // Reached only by a value cast from outside the enumeration, such as 9, which gives "9".
    return std::to_string(static_cast<int32_t>(status));
}

std::filesystem::path AnalyticsSdk::DefaultLogPath() {
    const std::filesystem::path file = std::filesystem::path("tigerhunt") / "analytics-events.jsonl";
    // A variable that is set but empty counts as unset, here and for HOME below.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        std::filesystem::path base(data);
        if (base.is_absolute()) return base / file;  // a relative XDG_DATA_HOME is ignored
    }
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / file;
    return file;
}

AnalyticsSdk::AnalyticsSdk(Engine& engine, std::filesystem::path logPath)
    : engine_(engine), logPath_(std::move(logPath)) {
    if (logPath_.empty()) return;
    std::error_code ec;
    // A failure here does not stop the open; its reason stays in ec for the error line below.
    if (logPath_.has_parent_path()) std::filesystem::create_directories(logPath_.parent_path(), ec);
    log_.open(logPath_, std::ios::out | std::ios::app);
    if (log_.is_open()) {
        const auto size = std::filesystem::file_size(logPath_, ec);
        // Appending continues an earlier run's file, so its present size counts towards the bound.
        // An unreadable size counts as 0.
        logBytes_ = ec ? 0 : static_cast<uint64_t>(size);
    } else {
        engine_.LogError("analytics: cannot open the event log " + logPath_.string() +
                         (ec ? " (" + ec.message() + ")" : std::string()) + "; events are not written to it");
    }
}

AnalyticsSdk::~AnalyticsSdk() {
    // Held workers must be released before the join, or it would wait for them forever.
    HoldChecks(false);
    WaitForWorkers();
    // Withdraws the service only if it is still this object, so that another SDK registered since
    // stays in place.
    if (engine_.GetService<AnalyticsSdk>() == this) engine_.ProvideService<AnalyticsSdk>(nullptr);
}

void AnalyticsSdk::LogEvent(std::string_view name) {
    if (log_.is_open()) {
        std::array<char, 32> t{};
        const auto written = FixedText(t.data(), t.data() + t.size(), engine_.RealtimeSinceStartup(), 3);
        // Invalid UTF-8 in a name is replaced (U+FFFD) so that every line stays valid JSON.
        const std::string quoted = JsonString(name);
        const std::string_view time(t.data(), static_cast<size_t>(written.ptr - t.data()));
        // The flush makes a failed write show in the stream's state at once, where the check below
        // finds it.
        log_ << "{\"t\": " << time << ", \"name\": " << quoted << "}\n" << std::flush;
        // The 18 bytes are the fixed text: 6 before the time, 10 between time and name, 2 for the
        // brace and newline. A 5-character time and a 6-character quoted name make a line of 29.
        logBytes_ += time.size() + quoted.size() + 18;  // the line as written
        if (!log_) {
            engine_.LogError("analytics: writing the event log " + logPath_.string() +
                             " failed; events are no longer written to it");
            log_.close();
        } else if (logBytes_ > kMaxLogBytes) {
            RotateLog();
        }
    }
    // Runs whether or not the file took the event, so listeners on the engine do not depend on the
    // log.
    engine_.Emit("analytics", name);
}

void AnalyticsSdk::RotateLog() {
    // As a queue of an SDK would be bounded: the older half goes to FILE.1 (replacing the one
    // before), the log starts again; at most twice the bound stays on disk, the newest events.
    log_.close();
    std::error_code ec;
    std::filesystem::path older = logPath_;
    older += ".1";
    // The log is closed first, so everything buffered is in the file before it takes its new name.
    std::filesystem::rename(logPath_, older, ec);
    log_.open(logPath_, std::ios::out | std::ios::trunc);
    logBytes_ = 0;
    if (ec || !log_.is_open()) {
        engine_.LogError("analytics: the event log " + logPath_.string() + " cannot be rotated" +
                         (ec ? " (" + ec.message() + ")" : std::string()) + "; events are no longer written to it");
        // With the log closed, LogEvent skips the file from now on and this error is reported
        // once.
        log_.close();
    }
}

void AnalyticsSdk::SetDependencyStatus(bool available) {
    status_ = available ? DependencyStatus::Available : DependencyStatus::UnavailableOther;
}

void AnalyticsSdk::SetDependencyStatus(DependencyStatus status) { status_ = status; }

std::shared_future<void> AnalyticsSdk::CheckAndFixDependenciesAsync(
    std::function<void(DependencyStatus)> continuation) {
    std::promise<void> finished;
    std::shared_future<void> done = finished.get_future().share();
    // The status is copied on the calling thread, so a later SetDependencyStatus does not alter a
    // check already started, even a held one. The lambda is mutable because it moves the
    // continuation and the promise out of its captures or changes them.
    workers_.emplace_back(
        [this, status = status_, continuation = std::move(continuation), finished = std::move(finished)]() mutable {
            {
                std::unique_lock lock(holdMutex_);
                holdChanged_.wait(lock, [this] { return !held_; });
            }
            {
                // Moved into a local so that its captures die at the end of this block rather than
                // with the thread's own state, which may outlast the future becoming ready.
                auto run = std::move(continuation);
                try {
                    if (run) run(status);
                } catch (const std::exception& e) {
                    PostError(std::string("analytics: the dependency check's continuation failed: ") + e.what());
                } catch (...) {
                    PostError("analytics: the dependency check's continuation failed");
                }
            }  // what the continuation captured is destroyed here, before `done` becomes ready
            finished.set_value();
        });
    return done;
}

void AnalyticsSdk::HoldChecks(bool hold) {
    {
        // The flag changes under the mutex, so a worker between testing it and going to sleep
        // cannot miss the notification.
        std::lock_guard lock(holdMutex_);
        held_ = hold;
    }
    holdChanged_.notify_all();
}

void AnalyticsSdk::WaitForWorkers() {
    std::vector<std::thread> workers;
    // The swap leaves workers_ empty, so a second call finds nothing to join. Until then finished
    // threads stay in the list too.
    workers.swap(workers_);
    for (std::thread& w : workers)
        if (w.joinable()) w.join();
}

AnalyticsApp* AnalyticsSdk::DefaultInstance() {
    std::lock_guard lock(appsMutex_);
    if (!default_) {
        apps_.push_back(std::make_unique<AnalyticsApp>("default"));
        // The pointer is to the object the unique_ptr owns, so it stays valid when the vector
        // grows.
        default_ = apps_.back().get();
    }
    return default_;
}

AnalyticsApp* AnalyticsSdk::Create() {
    std::lock_guard lock(appsMutex_);
    // The number is the new count of apps, the default one included: after DefaultInstance alone,
    // the first call here makes "app-2".
    apps_.push_back(std::make_unique<AnalyticsApp>("app-" + std::to_string(apps_.size() + 1)));
    return apps_.back().get();
}

std::size_t AnalyticsSdk::AppCount() const {
    std::lock_guard lock(appsMutex_);
    return apps_.size();
}

void AnalyticsSdk::PostError(std::string line) {
    std::lock_guard lock(pendingMutex_);
    pending_.push_back(std::move(line));
}

void AnalyticsSdk::DeliverPending() {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(pendingMutex_);
        if (pending_.empty()) return;
        // Taking the whole queue keeps the lock short: the engine is called without it, and a line
        // posted meanwhile waits for the next call.
        lines.swap(pending_);
    }
    for (const std::string& line : lines) engine_.LogError(line);
}

}  // namespace th
