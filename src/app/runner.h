// `tigerhunt run`: plays scenario scripts on the deterministic headless runtime and checks their
// expectations.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/script.h"
#include "app/trace_ring.h"
#include "engine/content/content.h"
#include "engine/engine.h"
#include "engine/store/preference_store.h"

namespace th {

namespace run {
class Session;
}

// Something that shows a run as it goes (the game's window): told of every launch, every event and
// every frame stepped. It only reads the game, so a run is the same with it as without it.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual void Launched(run::Session& session) = 0;
    virtual void Event(run::Session& session, std::string_view kind, std::string_view text, std::string_view extra) = 0;
    virtual void Stepped(run::Session& session) = 0;
    // The script is over; the game is still as it left it.
    virtual void Ended(run::Session& session) = 0;
    // The `screenshot FILE` command: a picture of the frame as it stands; an error message or nothing.
    virtual std::optional<std::string> Screenshot(run::Session& session, const std::string& file) = 0;
};

struct RunnerOptions {
    std::optional<std::string> storeFile;  // an SQLite store carried across scripts and runs
    uint64_t seed = 1;
    bool trace = false;    // every event as a JSON line on standard output
    bool narrate = false;  // a readable account of commands and events on standard output
    // The world's digest is taken after each second of a launch (for the trace and the session's
    // last digest); a tool that reads neither (the simulator) turns it off. Expectations on the
    // digest take their own.
    bool secondDigests = true;
    std::string contentDir;
    std::string analyticsLog;        // where the analytics SDK writes its event log; empty: none
    int32_t populationCap = 0;       // benchmarks: the hunt's population whatever the memory (0: by memory)
    Presenter* presenter = nullptr;  // a window that shows the run, if any
    // Keeps the trace's last lines, with or without `trace` (the played game's, for a crash report).
    TraceRing* traceRing = nullptr;
    // Runs on each launch's new engine before it starts: where a tool that watches the game (the
    // simulation's books, a benchmark, a test) sets its hooks, which belong to that engine.
    std::function<void(Engine&)> prepareEngine;
};

class Runner {
public:
    Runner(RunnerOptions options, std::ostream& out, std::ostream& err);
    ~Runner();

    // Runs every script, prints "N passed, M failed" last; returns the exit status.
    int RunAll(const std::vector<std::string>& scripts);
    // Runs one script from its text; false when it failed (the reason is on `err`).
    bool RunText(const std::string& name, const std::string& text);

private:
    RunnerOptions options_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<PreferenceStore> fileStore_;  // with --store, shared by all scripts
    std::shared_ptr<const Content> baseContent_;
};

}  // namespace th
