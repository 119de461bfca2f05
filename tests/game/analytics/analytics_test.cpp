// The analytics façade and start-up on hand-built scenes, with the analytics SDK's local event log
// in a folder of the test's own: event names per operation, the log file's lines, the dependency
// check's outcomes per platform, and the worker thread of the check against the main thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/analytics/analytics_manager.h"
#include "game/analytics/analytics_start.h"
#include "sdk/analytics_sdk.h"

namespace th {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::pair<std::string, std::string>>;

// Yields an empty vector both for an empty file and for one that cannot be opened, so a test
// expecting no lines does not also prove that the file exists. Line ends are stripped by getline.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Sets an environment variable for the length of a test and puts the old value back.
class EnvGuard {
public:
    // Copies the old value into a string, because the pointer from getenv may stop being valid
    // once setenv changes the variable. The name itself is kept only as a pointer, so it has to
    // outlive the guard; the tests pass literals.
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) saved_ = v;
    }
    ~EnvGuard() { Set(saved_ ? saved_->c_str() : nullptr); }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    // A null value unsets the variable, which is different from setting it to "". The destructor
    // relies on this to bring back a variable that was not set before.
    void Set(const char* value) const {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    // Empty when the variable was unset at construction; holds "" when it was set but empty.
    std::optional<std::string> saved_;
};

// Shared ground of the tests: an engine whose event sink records into `events`, an SDK that a test
// creates only when it wants one, and a scratch folder. The usual order is MakeSdk, then any SDK
// settings, then Launch or LaunchFacade, because the start-up component asks for its check as the
// run begins.
class Analytics : public ::testing::Test {
protected:
    // The folder name joins the process id and the test name, so tests running in parallel
    // processes do not share a log. It is wiped first in case an earlier process with the same id
    // left files behind.
    void SetUp() override {
        dir =
            std::filesystem::temp_directory_path() / ("tigerhunt-analytics-test-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Only these three kinds are recorded. Tests compare `events` as a whole, so any other
        // kind the engine emits must be filtered out here or those comparisons would fail.
        engine.SetEventSink([this](const EngineEvent& e) {
            if (e.kind == "analytics" || e.kind == "engine-analytics" || e.kind == "error")
                events.emplace_back(std::string(e.kind), std::string(e.text));
        });
    }
    // The engine stops first, since start-up components may still be waiting on checks that the
    // SDK answers. The SDK goes next, ahead of the folder that may contain its log. The Running
    // test covers cases that never launched or that shut the engine down themselves.
    void TearDown() override {
        if (engine.Running()) engine.Shutdown();
        sdk.reset();
        std::filesystem::remove_all(dir);
    }

    // The run's SDK, provided to the engine as the game's owner does.
    AnalyticsSdk& MakeSdk(std::filesystem::path logPath = {}) {
        // Without this early reset, make_unique would build the new SDK while the old one was
        // still alive, and both could have the same log file open. References returned by earlier
        // calls dangle from here on.
        sdk.reset();
        sdk = std::make_unique<AnalyticsSdk>(engine, std::move(logPath));
        engine.ProvideService<AnalyticsSdk>(sdk.get());
        return *sdk;
    }

    // A new run of one scene, "Boot", built by `build`.
    void Launch(std::function<void(Engine&)> build) {
        // `build` is captured by value, so the scene definition stays usable after this function
        // has returned.
        engine.SetBuildList({SceneDef{"Boot", [build](Engine& e, Scene&) { build(e); }}});
        engine.Launch();
    }
    // A run whose scene holds one object carrying the façade and the start-up component.
    void LaunchFacade() {
        Launch([](Engine& e) {
            GameObject& o = e.CreateObject("Analytics");
            o.AddComponent<AnalyticsManager>();
            o.AddComponent<FirebaseAnalytics>();
        });
    }

    // Picks the texts of one kind in the order they arrived, so a test can check errors and events
    // separately.
    std::vector<std::string> Texts(std::string_view kind) const {
        std::vector<std::string> out;
        for (const auto& [k, text] : events)
            if (k == kind) out.push_back(text);
        return out;
    }

    std::filesystem::path dir;
    // Declared above the engine because members are initialised in order of declaration and the
    // engine is constructed from the device and the store. Tests change `device.platform` between
    // runs to switch between desktop and phone behaviour.
    Device device;
    PreferenceStore store;
    Engine engine{device, store, 1};
    std::unique_ptr<AnalyticsSdk> sdk;  // after the engine: goes first, as the contract asks
    Events events;
};

// ---- event names ------------------------------------------------------------------------------------

TEST_F(Analytics, EachOperationSendsItsEventNameToTheSdk) {
    MakeSdk();
    LaunchFacade();
    ASSERT_TRUE(AnalyticsManager::instance);
    // Being constexpr, these can be used inside the lambdas below, which capture nothing. The two
    // limits check that the number is written in full, sign included, at both ends of the 32-bit
    // range.
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // `call` is only the label printed on failure. The table shows where each operation puts its
    // parts: Levels(3, "banner_Request") gives "Level_3banner_Request" with no separator after the
    // number, while levels("banner_Request", 3) puts the number last.
    struct Case {
        const char* call;
        std::function<void(AnalyticsManager&)> op;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"ADS banner_Request", [](AnalyticsManager& m) { m.ADS("banner_Request"); }, "ADS_banner_Request"},
        {"ADS empty", [](AnalyticsManager& m) { m.ADS(""); }, "ADS_"},
        {"MainMenu Play", [](AnalyticsManager& m) { m.MainMenu("Play"); }, "MainMenu_Play"},
        {"Garage Skin_2", [](AnalyticsManager& m) { m.Garage("Skin_2"); }, "Garage_Skin_2"},
        {"Levels 3", [](AnalyticsManager& m) { m.Levels(3, "banner_Request"); }, "Level_3banner_Request"},
        {"Levels 0", [](AnalyticsManager& m) { m.Levels(0, "_start"); }, "Level_0_start"},
        {"Levels -15", [](AnalyticsManager& m) { m.Levels(-15, "x"); }, "Level_-15x"},
        {"Levels min", [](AnalyticsManager& m) { m.Levels(kMin, ""); }, "Level_-2147483648"},
        {"levels 3", [](AnalyticsManager& m) { m.levels("banner_Request", 3); }, "banner_Request3"},
        {"levels -2", [](AnalyticsManager& m) { m.levels("banner_Request", -2); }, "banner_Request-2"},
        {"levels 100", [](AnalyticsManager& m) { m.levels("n", 100); }, "n100"},
        {"levels max", [](AnalyticsManager& m) { m.levels("n", kMax); }, "n2147483647"},
        {"test", [](AnalyticsManager& m) { m.test("banner_Request"); }, "banner_Request1"},
        {"SendCustomMessage", [](AnalyticsManager& m) { m.SendCustomMessage("banner_Request"); }, "banner_Request"},
    };
    for (const Case& c : cases) {
        // Clearing before each call lets the comparison with a one-element list prove that the
        // call produced exactly one event and no error.
        events.clear();
        c.op(*AnalyticsManager::instance.Get());
        EXPECT_EQ(events, (Events{{"analytics", c.expected}})) << c.call;
    }
}

// Calls the operations through the type's reflection data instead of directly, so renaming a
// method or changing its argument kind without updating the binding shows up here.
TEST_F(Analytics, OneArgumentOperationsAreBoundByTheirNames) {
    MakeSdk();
    LaunchFacade();
    const TypeInfo& type = AnalyticsManager::StaticType();
    const std::vector<std::pair<std::string, std::string>> cases = {{"ADS", "ADS_v"},
                                                                    {"MainMenu", "MainMenu_v"},
                                                                    {"Garage", "Garage_v"},
                                                                    {"test", "v1"},
                                                                    {"SendCustomMessage", "v"}};
    for (const auto& [op, expected] : cases) {
        events.clear();
        const OpInfo* info = type.FindOp(op);
        // Stops the test on a missing name, because the lines below dereference `info`.
        ASSERT_NE(info, nullptr) << op;
        EXPECT_EQ(info->arg, ArgKind::String) << op;
        info->invoke(*AnalyticsManager::instance.Get(), OpArg{std::string("v")});
        EXPECT_EQ(events, (Events{{"analytics", expected}})) << op;
    }
}

// ZellAnalyticsEvent joins name and level, so "L" and -3 give "L-3", and the result appears under
// the kind "engine-analytics". An SDK with an open log is present so that the empty file at the
// end means something.
TEST_F(Analytics, ZellAnalyticsEventGoesToTheEngineCallAndNotToTheSdk) {
    const auto log = dir / "events.jsonl";
    MakeSdk(log);
    LaunchFacade();
    const std::vector<std::tuple<std::string, int32_t, std::string>> cases = {
        {"banner_Request", 12, "banner_Request12"}, {"L", -3, "L-3"}, {"L", 0, "L0"}};
    for (const auto& [name, level, expected] : cases) {
        events.clear();
        AnalyticsManager::instance->ZellAnalyticsEvent(name, level);
        EXPECT_EQ(events, (Events{{"engine-analytics", expected}})) << expected;
    }
    EXPECT_TRUE(ReadLines(log).empty()) << "nothing reached the SDK's event log";
}

TEST_F(Analytics, WithoutAnSdkEachEventIsOneErrorAndDropped) {
    LaunchFacade();  // no SDK provided
    // The start-up component reports the absent SDK once, at launch. The list is cleared
    // afterwards so that the errors counted below come from the façade's calls alone.
    EXPECT_EQ(Texts("error"), std::vector<std::string>{"FirebaseAnalytics: no analytics SDK in this run"});
    events.clear();
    AnalyticsManager::instance->ADS("banner_Request");
    AnalyticsManager::instance->levels("n", 4);
    EXPECT_TRUE(Texts("analytics").empty());
    const auto errors = Texts("error");
    // An ASSERT, because the next lines index both elements. Each error has to contain the full
    // event name, such as "n4" for levels("n", 4), so a dropped event can still be identified.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("ADS_banner_Request"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("n4"), std::string::npos) << errors[1];
    events.clear();
    AnalyticsManager::instance->ZellAnalyticsEvent("z", 1);  // needs no SDK
    EXPECT_EQ(events, (Events{{"engine-analytics", "z1"}}));
}

TEST_F(Analytics, InstanceIsSetWhenItsObjectFirstBecomesActive) {
    MakeSdk();
    Launch([](Engine& e) {
        GameObject& o = e.CreateObject("Analytics");
        // Deactivated before the component is added. In the other order the component would join
        // an active object, and `instance` could be set at once.
        o.SetActive(false);
        o.AddComponent<AnalyticsManager>();
    });
    EXPECT_FALSE(AnalyticsManager::instance) << "its object has not been active yet";
    AnalyticsManager* facade = engine.FindComponent<AnalyticsManager>();
    ASSERT_NE(facade, nullptr);
    // The first activation is what registers the façade, and `instance` must then refer to this
    // very component.
    facade->GetObject().SetActive(true);
    EXPECT_EQ(AnalyticsManager::instance.Get(), facade);

    // Launching again replaces the scene, so the handle left by the first run must read as empty
    // and not point at a component of the old scene.
    Launch([](Engine& e) { e.CreateObject("Empty"); });
    EXPECT_FALSE(AnalyticsManager::instance) << "a new run without a façade has none";
}

// ---- the event log file -----------------------------------------------------------------------------

TEST_F(Analytics, EventLogHoldsOneJsonObjectALineFlushedPerEvent) {
    // Neither "nested" nor "folders" exists yet, so the SDK has to create the missing parent
    // folders before it opens the file.
    const auto log = dir / "nested" / "folders" / "analytics-events.jsonl";
    AnalyticsSdk& s = MakeSdk(log);
    ASSERT_TRUE(s.LogFileOpen());
    Launch([](Engine& e) { e.CreateObject("Empty"); });
    struct Case {
        double stepBefore;  // real seconds of one frame before the event
        std::string name;
        std::string t;         // as written
        std::string readBack;  // the name parsed back from the line
    };
    // The times add up across rows: 1/3 is written as 0.333, 2/3 as 0.667, and 1.6667 as 1.667.
    // The last step of 0.0005 gives 1.66717, which still rounds to 1.667, so two events may carry
    // the same time.
    const std::vector<Case> cases = {
        {0.0, "ADS_banner_Request", "0.000", "ADS_banner_Request"},
        {1.0 / 3.0, "quote\" back\\slash /", "0.333", "quote\" back\\slash /"},
        {1.0 / 3.0, "tab\tnew\nline\x01", "0.667", "tab\tnew\nline\x01"},
        {1.0, "tigre \xc3\xa9 \xf0\x9f\x90\xaf", "1.667", "tigre \xc3\xa9 \xf0\x9f\x90\xaf"},
        {0.0005, "bad \xff byte", "1.667", "bad \xef\xbf\xbd byte"},  // invalid UTF-8 becomes U+FFFD
    };
    for (const Case& c : cases) {
        // The first row takes no step, so its event carries the time at which the run starts,
        // 0.000.
        if (c.stepBefore > 0) engine.Step(c.stepBefore);
        s.LogEvent(c.name);
    }
    // Read while the SDK still holds the file open: every line is already on disk.
    const auto lines = ReadLines(log);
    // One line per event also proves that the newline inside the third name was escaped; written
    // raw, it would split that event over two lines.
    ASSERT_EQ(lines.size(), cases.size());
    // Fixes the exact spacing, the key order and the three decimals, which parsing the JSON would
    // not notice.
    const std::regex shape(R"(^\{"t": ([0-9]+\.[0-9]{3}), "name": ".*"\}$)");
    for (size_t i = 0; i < cases.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, shape)) << lines[i];
        EXPECT_EQ(m[1].str(), cases[i].t) << lines[i];
        const auto j = nlohmann::json::parse(lines[i]);
        // Exactly two members, so an added field fails here even if it slips past the `.*` of the
        // pattern.
        ASSERT_EQ(j.size(), 2u) << lines[i];
        EXPECT_EQ(j.at("name").get<std::string>(), cases[i].readBack) << lines[i];
        EXPECT_DOUBLE_EQ(j.at("t").get<double>(), std::stod(cases[i].t)) << lines[i];
    }
    std::vector<std::string> emitted;
    for (const Case& c : cases) emitted.push_back(c.name);
    // The sink gets each name unchanged, including the invalid byte of the last row. The
    // replacement by U+FFFD applies to the log file only.
    EXPECT_EQ(Texts("analytics"), emitted);
    EXPECT_TRUE(Texts("error").empty());
}

TEST_F(Analytics, EventLogIsAppendedToByLaterRuns) {
    const auto log = dir / "analytics-events.jsonl";
    Launch([](Engine& e) { e.CreateObject("Empty"); });
    MakeSdk(log).LogEvent("first");
    // Closes the first log before the second SDK opens the same path. Opening must append: if it
    // truncated the file, only "second" would be left.
    sdk.reset();
    MakeSdk(log).LogEvent("second");
    const auto lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(lines[0]).at("name"), "first");
    EXPECT_EQ(nlohmann::json::parse(lines[1]).at("name"), "second");
}

TEST_F(Analytics, UnopenableEventLogIsOneErrorAndEventsGoOn) {
    std::ofstream(dir / "plain-file") << "not a folder";
    std::filesystem::create_directories(dir / "a-folder");
    // Two ways for opening to fail: a parent that is a regular file, so no folder can be created
    // below it, and a path that is itself a folder.
    const std::vector<std::filesystem::path> paths = {dir / "plain-file" / "analytics-events.jsonl", dir / "a-folder"};
    Launch([](Engine& e) { e.CreateObject("Empty"); });
    for (const auto& path : paths) {
        events.clear();
        AnalyticsSdk& s = MakeSdk(path);
        EXPECT_FALSE(s.LogFileOpen()) << path;
        const auto errors = Texts("error");
        ASSERT_EQ(errors.size(), 1u) << path;
        // The error must name the path, so that a user can tell which location failed.
        EXPECT_NE(errors[0].find(path.string()), std::string::npos) << errors[0];
        s.LogEvent("ADS_banner_Request");
        EXPECT_EQ(Texts("analytics"), std::vector<std::string>{"ADS_banner_Request"}) << path;
        // The count is still one after LogEvent, so the failure is reported when the SDK is
        // created and not again for each event.
        EXPECT_EQ(Texts("error").size(), 1u) << "no further error per event: " << path;
    }
}

TEST_F(Analytics, TheEventLogIsBoundedAndKeepsTheNewestEvents) {
    Launch([](Engine& e) { e.CreateObject("Empty"); });
    const std::filesystem::path log = dir / "events.jsonl";
    // The rotated file sits beside the log with ".1" added after the full name, giving
    // "events.jsonl.1".
    std::filesystem::path older = log;
    older += ".1";
    AnalyticsSdk& s = MakeSdk(log);
    const std::string name = "ADS_" + std::string(200, 'x');
    // The name has 204 characters, so a line is 18 + 5 + 204 + 2 = 229 bytes. This holds only
    // because no frame is stepped here and every event is therefore written with the time 0.000.
    const uint64_t kLine = 18 + 5 + name.size() + 2;  // `{"t": 0.000, "name": "..."}` and its end of line
    // Enough lines for about three times the size limit, so one rotation cannot be sufficient and
    // older events have to be given up.
    const int kEvents = static_cast<int>(3 * AnalyticsSdk::kMaxLogBytes / kLine);
    // The final event has a name of its own, so the check below can tell it from the identical
    // lines before it.
    for (int i = 0; i < kEvents; ++i) s.LogEvent(i + 1 == kEvents ? "ADS_the_last" : name);
    ASSERT_TRUE(std::filesystem::exists(older)) << "the log was rotated";
    // One line of slack, since a file may pass the limit by the line that fills it. Both files are
    // checked, which bounds the total as well as the current log.
    EXPECT_LE(std::filesystem::file_size(log), AnalyticsSdk::kMaxLogBytes + kLine);
    EXPECT_LE(std::filesystem::file_size(older), AnalyticsSdk::kMaxLogBytes + kLine);
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    EXPECT_NE(last.find("ADS_the_last"), std::string::npos) << "the newest event is kept: " << last;
    EXPECT_EQ(Texts("error").size(), 0u);
    EXPECT_EQ(Texts("analytics").size(), static_cast<size_t>(kEvents)) << "every event still reaches the SDK";
}

TEST_F(Analytics, DefaultEventLogPathFollowsTheUsersDataFolder) {
    // The guards put the real values back when the test ends, even after a failed check, so later
    // tests in this process see the environment they expect.
    EnvGuard xdg("XDG_DATA_HOME");
    EnvGuard home("HOME");
    struct Case {
        const char* xdg;
        const char* home;
        std::filesystem::path expected;
    };
    // XDG_DATA_HOME counts only when it is an absolute path; unset, empty and relative values all
    // fall back to .local/share under HOME. The last row shows that HOME is not needed when
    // XDG_DATA_HOME is usable.
    const std::vector<Case> cases = {
        {"/data", "/home/p", "/data/tigerhunt/analytics-events.jsonl"},
        {nullptr, "/home/p", "/home/p/.local/share/tigerhunt/analytics-events.jsonl"},
        {"", "/home/p", "/home/p/.local/share/tigerhunt/analytics-events.jsonl"},
        {"relative/data", "/home/p", "/home/p/.local/share/tigerhunt/analytics-events.jsonl"},
        {"/data", nullptr, "/data/tigerhunt/analytics-events.jsonl"},
    };
    for (const Case& c : cases) {
        xdg.Set(c.xdg);
        home.Set(c.home);
        EXPECT_EQ(AnalyticsSdk::DefaultLogPath(), c.expected)
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

// ---- the start-up check -------------------------------------------------------------------------------

TEST_F(Analytics, FailedCheckLogsOneErrorNamingTheStatusAndLeavesAppEmpty) {
    struct Case {
        std::function<void(AnalyticsSdk&)> configure;
        std::string line;
    };
    // Passing plain false stands for UnavailableOther. A value outside the enum, such as 42, has
    // no name and is printed as its number.
    const std::vector<Case> cases = {
        {[](AnalyticsSdk& s) { s.SetDependencyStatus(false); },
         "Could not resolve all Firebase dependencies: UnavailableOther"},
        {[](AnalyticsSdk& s) { s.SetDependencyStatus(DependencyStatus::UnavailableDisabled); },
         "Could not resolve all Firebase dependencies: UnavailableDisabled"},
        {[](AnalyticsSdk& s) { s.SetDependencyStatus(DependencyStatus::UnavailableInvalid); },
         "Could not resolve all Firebase dependencies: UnavailableInvalid"},
        {[](AnalyticsSdk& s) { s.SetDependencyStatus(DependencyStatus::UnavailableMissing); },
         "Could not resolve all Firebase dependencies: UnavailableMissing"},
        {[](AnalyticsSdk& s) { s.SetDependencyStatus(DependencyStatus::UnavailablePermission); },
         "Could not resolve all Firebase dependencies: UnavailablePermission"},
        {[](AnalyticsSdk& s) { s.SetDependencyStatus(DependencyStatus::UnavailableUpdating); },
         "Could not resolve all Firebase dependencies: UnavailableUpdating"},
        {[](AnalyticsSdk& s) { s.SetDependencyStatus(DependencyStatus::UnavailableUpdaterequired); },
         "Could not resolve all Firebase dependencies: UnavailableUpdaterequired"},
        {[](AnalyticsSdk& s) { s.SetDependencyStatus(static_cast<DependencyStatus>(42)); },
         "Could not resolve all Firebase dependencies: 42"},
    };
    for (const std::string platform : {"android", "desktop"}) {
        device.platform = platform;
        for (const Case& c : cases) {
            events.clear();
            AnalyticsSdk& s = MakeSdk();
            // Has to come before the launch: a check keeps the status that was set when it was
            // asked for, so a later setting would not reach it.
            c.configure(s);
            LaunchFacade();
            // Once the workers are done the error exists but is only queued. It reaches the engine
            // when the main thread calls DeliverPending.
            s.WaitForWorkers();
            EXPECT_TRUE(Texts("error").empty()) << "the worker never writes to the engine itself: " << c.line;
            s.DeliverPending();
            // A second delivery with nothing new queued, to show that a line is removed once
            // delivered and not repeated.
            s.DeliverPending();
            EXPECT_EQ(Texts("error"), std::vector<std::string>{c.line}) << platform;
            auto* startUp = engine.FindComponent<FirebaseAnalytics>();
            ASSERT_NE(startUp, nullptr);
            EXPECT_EQ(startUp->app.load(), nullptr) << c.line;
            // A failed check must not create an app as a side effect, neither the default one nor
            // a new one.
            EXPECT_EQ(s.AppCount(), 0u) << c.line;
            // The façade keeps handing events to the SDK after a failed check.
            AnalyticsManager::instance->ADS("banner_Request");
            EXPECT_EQ(Texts("analytics"), std::vector<std::string>{"ADS_banner_Request"}) << c.line;
        }
    }
}

TEST_F(Analytics, AvailableCheckStoresANewAppOnDesktopAndTheDefaultOneOnThePhone) {
    for (const bool desktop : {true, false}) {
        device.platform = desktop ? "desktop" : "android";
        events.clear();
        AnalyticsSdk& s = MakeSdk();
        s.SetDependencyStatus(true);
        LaunchFacade();
        s.WaitForWorkers();
        s.DeliverPending();
        EXPECT_TRUE(Texts("error").empty()) << device.platform;
        auto* startUp = engine.FindComponent<FirebaseAnalytics>();
        ASSERT_NE(startUp, nullptr);
        AnalyticsApp* app = startUp->app.load();
        ASSERT_NE(app, nullptr) << device.platform;
        // Counted before DefaultInstance is called, because that call creates the default app if
        // there is none yet. On the desktop the count therefore goes from 1 to 2 below, while on
        // the phone the default app already exists and the count stays at 1.
        EXPECT_EQ(s.AppCount(), 1u) << device.platform;
        if (desktop) {
            EXPECT_NE(app, s.DefaultInstance()) << "the desktop creates an app of its own";
            EXPECT_EQ(s.AppCount(), 2u);
        } else {
            EXPECT_EQ(app, s.DefaultInstance()) << "the phone takes the default app";
            EXPECT_EQ(s.AppCount(), 1u);
        }
    }
}

TEST_F(Analytics, StartUpDoesNotWaitForTheCheck) {
    AnalyticsSdk& s = MakeSdk();
    // Held before the launch, so the check cannot be answered while the frames below run. If
    // start-up waited for the answer, LaunchFacade or a step would never return.
    s.HoldChecks(true);
    LaunchFacade();
    for (int i = 0; i < 10; ++i) engine.Step(1.0 / 60.0);
    auto* startUp = engine.FindComponent<FirebaseAnalytics>();
    ASSERT_NE(startUp, nullptr);
    EXPECT_EQ(startUp->app.load(), nullptr);
    AnalyticsManager::instance->ADS("banner_Request");
    EXPECT_EQ(Texts("analytics"), std::vector<std::string>{"ADS_banner_Request"}) << "sent before the check completed";
    s.HoldChecks(false);
    s.WaitForWorkers();
    // There is no DeliverPending here: `app` is written by the continuation on the worker itself,
    // and only error lines go through the queue.
    EXPECT_NE(startUp->app.load(), nullptr);
}

TEST_F(Analytics, ContinuationRunsOnTheSdksWorkerWithTheStatusOfTheCall) {
    AnalyticsSdk& s = MakeSdk();
    s.SetDependencyStatus(DependencyStatus::UnavailableMissing);
    s.HoldChecks(true);
    // Atomic because the main thread reads it while the check is pending. `worker` and `got` are
    // plain variables and may be read only after `done.wait()`, which orders the worker's writes
    // before those reads.
    std::atomic<bool> ran{false};
    std::thread::id worker;
    DependencyStatus got = DependencyStatus::Available;
    auto done = s.CheckAndFixDependenciesAsync([&](DependencyStatus status) {
        worker = std::this_thread::get_id();
        got = status;
        ran = true;
    });
    s.SetDependencyStatus(true);  // a later setting does not change a check already asked for
    // Gives a check that ignored the hold time to answer wrongly. A slow machine cannot make this
    // fail, since a held check does not answer however long the wait is.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(ran.load()) << "a held check has not answered";
    // A wait of zero only polls the future, so this confirms that it is still pending without
    // blocking.
    EXPECT_EQ(done.wait_for(0s), std::future_status::timeout);
    s.HoldChecks(false);
    done.wait();
    EXPECT_TRUE(ran.load());
    // A default-constructed id belongs to no thread, so this shows that the continuation really
    // stored one. The next check rules out that it ran on the calling thread.
    EXPECT_NE(worker, std::thread::id{});
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(got, DependencyStatus::UnavailableMissing);
}

TEST_F(Analytics, DestroyedStartUpWaitsForItsContinuation) {
    device.platform = "desktop";
    AnalyticsSdk& s = MakeSdk();
    s.HoldChecks(true);
    LaunchFacade();
    auto* startUp = engine.FindComponent<FirebaseAnalytics>();
    ASSERT_NE(startUp, nullptr);
    // A handle is used because `startUp` dangles once the component is destroyed, while the handle
    // can still be asked whether its target is gone.
    Handle<FirebaseAnalytics> handle(startUp);
    // The check is answered only after the destroy has begun; the continuation writes `app` of
    // the destroyed component, which must still be there (the address sanitizer checks).
    std::thread releaser([&s] {
        // The delay lets the main thread get into the destroy first. The release needs a thread of
        // its own: the main thread is blocked waiting for the continuation, so a release placed
        // after Step would never be reached.
        std::this_thread::sleep_for(100ms);
        s.HoldChecks(false);
    });
    engine.Destroy(startUp->GetObject());
    engine.Step(1.0 / 60.0);
    // Checked before any WaitForWorkers. Had the destroy not waited, the check would still be held
    // at this point and the count would be 0.
    EXPECT_EQ(s.AppCount(), 1u) << "the continuation finished before the component went away";
    EXPECT_TRUE(handle.Empty());
    // Joined before the test ends, since destroying a joinable std::thread terminates the program
    // and the thread uses `s`.
    releaser.join();
    s.WaitForWorkers();
    s.DeliverPending();
    EXPECT_TRUE(Texts("error").empty());
}

TEST_F(Analytics, ManyStartUpsWhileTheMainThreadReadsApp) {
    // Start-ups per round. As a constexpr it can be used in the scene lambda, which captures
    // nothing.
    constexpr int kObjects = 32;
    struct Round {
        const char* platform;
        bool available;
    };
    // The rounds mix platforms and outcomes, so each one also checks that no app, error or setting
    // carries over from the round before.
    const std::vector<Round> rounds = {{"android", true}, {"desktop", true}, {"android", false},
                                       {"desktop", true}, {"android", true}, {"desktop", false}};
    for (const Round& r : rounds) {
        SCOPED_TRACE(std::string(r.platform) + (r.available ? " available" : " unavailable"));
        device.platform = r.platform;
        events.clear();
        AnalyticsSdk& s = MakeSdk();
        s.SetDependencyStatus(r.available);
        // Holding the checks during the launch makes all 32 pending together, so that the release
        // lets the workers compete with each other and with the reading loop.
        s.HoldChecks(true);
        Launch([](Engine& e) {
            for (int i = 0; i < kObjects; ++i)
                e.CreateObject("Analytics" + std::to_string(i)).AddComponent<FirebaseAnalytics>();
        });
        std::vector<FirebaseAnalytics*> startUps;
        // These raw pointers stay valid because nothing is destroyed until the Shutdown at the end
        // of the round.
        engine.ForEach<FirebaseAnalytics>([&](FirebaseAnalytics& f) { startUps.push_back(&f); });
        ASSERT_EQ(startUps.size(), static_cast<size_t>(kObjects));
        s.HoldChecks(false);
        // The main thread reads every `app` and delivers posted lines while the workers answer.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // A set, so equal pointers collapse: 32 start-ups sharing the default app give size 1 on
        // the phone, and 32 separate apps give size 32 on the desktop.
        std::set<AnalyticsApp*> apps;
        size_t errors = 0;
        // The time limit ends the polling if an answer goes missing, leaving the checks after the
        // loop to report what is wrong.
        while (std::chrono::steady_clock::now() < deadline) {
            // Rebuilt on each pass, so the set shows one sweep over the start-ups and not a
            // collection from earlier ones.
            apps.clear();
            for (FirebaseAnalytics* f : startUps)
                if (AnalyticsApp* a = f->app.load()) apps.insert(a);
            s.DeliverPending();
            errors = Texts("error").size();
            // The size alone is not enough on the phone, where it is 1 as soon as the first
            // start-up has its app, so every `app` must be non-null as well. A failed round stores
            // no apps, and there the 32 delivered errors mark the end.
            if (r.available ? apps.size() == (r.platform == std::string("desktop") ? static_cast<size_t>(kObjects)
                                                                                   : size_t{1}) &&
                                  std::all_of(startUps.begin(), startUps.end(), [](auto* f) { return f->app.load(); })
                            : errors == static_cast<size_t>(kObjects))
                break;
        }
        // Repeated after the loop so that the final counts do not depend on which pass ended it.
        s.WaitForWorkers();
        s.DeliverPending();
        if (!r.available) {
            EXPECT_TRUE(apps.empty());
            EXPECT_EQ(Texts("error"), std::vector<std::string>(
                                          kObjects, "Could not resolve all Firebase dependencies: UnavailableOther"));
            EXPECT_EQ(s.AppCount(), 0u);
        } else if (r.platform == std::string("desktop")) {
            EXPECT_EQ(apps.size(), static_cast<size_t>(kObjects)) << "each start-up created an app of its own";
            // Exactly 32, so the desktop path did not create the default app along the way.
            // DefaultInstance is not called in this branch because it would raise the count.
            EXPECT_EQ(s.AppCount(), static_cast<size_t>(kObjects));
            EXPECT_TRUE(Texts("error").empty());
        } else {
            EXPECT_EQ(apps, std::set<AnalyticsApp*>{s.DefaultInstance()});
            for (FirebaseAnalytics* f : startUps) EXPECT_EQ(f->app.load(), s.DefaultInstance());
            EXPECT_EQ(s.AppCount(), 1u);
            EXPECT_TRUE(Texts("error").empty());
        }
        engine.Shutdown();  // the start-ups are destroyed before their SDK
    }
}

}  // namespace
}  // namespace th
