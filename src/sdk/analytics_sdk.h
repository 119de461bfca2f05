// The analytics SDK, our local stand-in for the analytics service's SDK.
//
// Events are appended to a local event log file, one JSON object a line
// ({"t": <real seconds since the run's launch>, "name": "<event>"}), and reported to the engine
// as events of kind "analytics". The dependency check answers on a worker thread of the SDK's
// own, with the status the owner configured (the runner's `analytics status`).
//
// Threads. Everything is called on the engine's main thread except what is marked "any thread":
// the app objects and PostError, which a check's continuation uses from the worker. A line posted
// from the worker waits in the SDK until the main thread calls DeliverPending(), which hands it to
// Engine::LogError; the worker never touches the engine.
//
// Lifetime. One SDK serves one Engine: create it after the engine, give it to the engine with
// ProvideService<AnalyticsSdk>, and destroy it before the engine. Its destructor joins every
// worker (no thread outlives it), drops undelivered lines and withdraws it from the engine's
// services.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace th {

class Engine;

// The result of the dependency check; 0 means available.
enum class DependencyStatus : int32_t {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdating = 5,
    UnavailableUpdaterequired = 6,
    UnavailableOther = 7,
};

// The status's name as the SDK spells it ("UnavailableMissing"); a value outside the enumeration
// is written as its decimal number.
std::string DependencyStatusName(DependencyStatus status);

// An app object of the SDK. The SDK owns it; it lives as long as the SDK.
class AnalyticsApp {
public:
    explicit AnalyticsApp(std::string name) : name_(std::move(name)) {}
    AnalyticsApp(const AnalyticsApp&) = delete;
    AnalyticsApp& operator=(const AnalyticsApp&) = delete;
    const std::string& Name() const { return name_; }

private:
    const std::string name_;
};

class AnalyticsSdk {
public:
    // $XDG_DATA_HOME/tigerhunt/analytics-events.jsonl (an absolute XDG_DATA_HOME only), else
    // $HOME/.local/share/tigerhunt/analytics-events.jsonl, else tigerhunt/analytics-events.jsonl
    // in the working folder.
    static std::filesystem::path DefaultLogPath();

    // Opens `logPath` for appending, creating its folder. An empty path keeps no file; a file that
    // cannot be opened is one error line, and events go on without it.
    explicit AnalyticsSdk(Engine& engine, std::filesystem::path logPath = DefaultLogPath());
    ~AnalyticsSdk();
    AnalyticsSdk(const AnalyticsSdk&) = delete;
    AnalyticsSdk& operator=(const AnalyticsSdk&) = delete;

    // ---- events -----------------------------------------------------------------------------------
    // The event log's bound: past it the log moves to FILE.1 (replacing the older one) and starts
    // again, so at most about twice this stays on disk, the newest events.
    static constexpr uint64_t kMaxLogBytes = 1024 * 1024;

    // Appends the event to the log file (flushed at once) and emits it as kind "analytics".
    void LogEvent(std::string_view name);
    const std::filesystem::path& LogPath() const { return logPath_; }
    bool LogFileOpen() const { return log_.is_open(); }

    // ---- the dependency check -----------------------------------------------------------------------
    // What the next checks answer. `available` false stands for UnavailableOther.
    void SetDependencyStatus(bool available);
    void SetDependencyStatus(DependencyStatus status);
    DependencyStatus ConfiguredDependencyStatus() const { return status_; }

    // Starts a worker thread that runs `continuation` with the status configured at this call.
    // The returned future is ready once the continuation has returned and everything it captured
    // is destroyed, so an owner of what it captured may wait on it before going away.
    std::shared_future<void> CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation);
    // Any thread. While held, started workers wait before running their continuations. The
    // destructor releases them.
    void HoldChecks(bool hold);
    // Joins every worker started so far (release held checks first, from another thread if need be).
    void WaitForWorkers();

    // ---- app objects (any thread) -----------------------------------------------------------------
    // The default app object: made on first use, the same one afterwards.
    AnalyticsApp* DefaultInstance();
    // A new app object on every call.
    AnalyticsApp* Create();
    std::size_t AppCount() const;

    // ---- the log of the workers -------------------------------------------------------------------
    // Any thread: queues an error line for the engine's log.
    void PostError(std::string line);
    // Main thread, once a frame (after Engine::Step): hands the queued lines to Engine::LogError in
    // the order they were posted. For a reproducible frame, call WaitForWorkers() first.
    void DeliverPending();

private:
    Engine& engine_;
    void RotateLog();

    std::filesystem::path logPath_;
    std::ofstream log_;
    uint64_t logBytes_ = 0;  // what the current log file holds
    DependencyStatus status_ = DependencyStatus::Available;

    std::vector<std::thread> workers_;  // main thread only

    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    bool held_ = false;

    mutable std::mutex appsMutex_;
    AnalyticsApp* default_ = nullptr;
    std::vector<std::unique_ptr<AnalyticsApp>> apps_;

    std::mutex pendingMutex_;
    std::vector<std::string> pending_;
};

}  // namespace th
