// A played game recorded and replayed: the autoplayer plays in the offscreen window with a
// recording on; the recording (a scenario script) replays headless to the same world at every
// second and to the same trace, and on content that was changed it stops at the first second that differs, naming it.
// Every game records itself beside its store unless told where.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/play.h"
#include "app/runner.h"
#include "played.h"

namespace th::testing {
namespace {

namespace fs = std::filesystem;

// A folder of the temporary files' own for this test process: other builds' tests may run at the
// same time on the same machine.
fs::path OwnTempFolder(const std::string& name) {
    return fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The autoplayer's game of `frames` in a small offscreen window, on a store in `folder`.
PlayOptions BotGame(const fs::path& folder, int64_t frames) {
    UseOffscreenDrivers();
    PlayOptions o;
    o.contentDir = TH_CONTENT_DIR;
    o.fontFile = std::string(TH_FONT_DIR) + "/DejaVuSans.ttf";
    o.storeFile = (folder / "store.db").string();
    o.width = 320;
    o.height = 180;
    o.sound = false;
    o.bot = true;
    o.frames = frames;
    return o;
}

// The trace's lines (the JSON objects) of a run's output.
std::string TraceLines(const std::string& output) {
    std::istringstream lines(output);
    std::string trace;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with('{')) trace += line + "\n";
    return trace;
}

// The window's trace of the game that was recorded.
std::string& WindowTrace() {
    static std::string trace;
    return trace;
}

// The recording of 40 seconds of the autoplayer's game in a small window, made once.
const std::string& Recording() {
    static const std::string text = [] {
        const fs::path folder = OwnTempFolder("tigerhunt-recording-test");
        fs::remove_all(folder);
        fs::create_directories(folder);
        PlayOptions o = BotGame(folder, 40 * 60);
        o.record = (folder / "played.scn").string();
        o.trace = true;
        std::ostringstream out, err;
        const int status = Play(o, out, err);
        EXPECT_EQ(status, 0) << err.str();
        WindowTrace() = TraceLines(out.str());
        return ReadAll(folder / "played.scn");
    }();
    return text;
}

bool Replay(const std::string& contentDir, std::string& errors, std::string* trace = nullptr) {
    RunnerOptions options;
    options.contentDir = contentDir;
    options.trace = trace != nullptr;
    std::ostringstream out, err;
    Runner runner(options, out, err);
    const bool passed = runner.RunText("played.scn", Recording());
    errors = err.str();
    if (trace) *trace = TraceLines(out.str());
    return passed;
}

TEST(Recording, AnAutoplayedGameReplaysHeadlessToTheSameWorldEverySecond) {
    const std::string& text = Recording();
    // The header, the player's actions and a digest every second.
    EXPECT_NE(text.find("\nseed 1\n"), std::string::npos);
    EXPECT_NE(text.find("\nlaunch\n"), std::string::npos);
    EXPECT_GE(Count(text, "\nclick Canvas/"), 4u) << "the consent, the reward, Play";
    EXPECT_GE(Count(text, "\nsteer "), 10u) << "the autoplayer's stick";
    EXPECT_GE(Count(text, "\nexpect digest "), 39u);
    std::string errors, trace;
    EXPECT_TRUE(Replay(TH_CONTENT_DIR, errors, &trace)) << errors;
    // Every event and every second's digest, as the window saw them.
    EXPECT_GT(Count(WindowTrace(), "\"kind\":\"digest\""), 38u);
    EXPECT_EQ(trace, WindowTrace());
}

TEST(Recording, OnChangedContentTheReplayStopsAtTheFirstSecondThatDiffers) {
    // The same content but for one prey's speed: the menus play as recorded, the hunt does not.
    const fs::path changed = OwnTempFolder("tigerhunt-recording-content");
    fs::remove_all(changed);
    fs::copy(TH_CONTENT_DIR, changed, fs::copy_options::recursive);
    std::string hunting = ReadAll(changed / "hunting.json");
    const std::regex speed("\"moveSpeed\": 5\\.5");
    ASSERT_TRUE(std::regex_search(hunting, speed));
    hunting = std::regex_replace(hunting, speed, "\"moveSpeed\": 5.25", std::regex_constants::format_first_only);
    std::ofstream(changed / "hunting.json", std::ios::binary | std::ios::trunc) << hunting;
    std::string errors;
    EXPECT_FALSE(Replay(changed.string(), errors));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        errors, m,
        std::regex(
            R"(played\.scn:[0-9]+: expect digest [0-9a-f]{16}: got [0-9a-f]{16} \(second ([0-9]+), frame [0-9]+\))")))
        << errors;
    EXPECT_GT(std::stoi(m[1]), 1) << "the worlds differ from the start: " << errors;
    fs::remove_all(changed);
}

// Without --record the game records itself beside its store, keeping the last three games; the
// last one, played on a store the others had filled, replays from the copy of the store in its
// header.
TEST(Recording, EveryGameRecordsItselfBesideItsStoreAndTheLastThreeAreKept) {
    const fs::path folder = OwnTempFolder("tigerhunt-rolling-test");
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const int seconds : {5, 10, 15, 20}) {
        std::ostringstream out, err;
        ASSERT_EQ(Play(BotGame(folder, seconds * 60), out, err), 0) << err.str();
    }
    const fs::path recordings = folder / "recordings";
    EXPECT_NE(ReadAll(recordings / "last.scn").find("# the end: 1200 frames"), std::string::npos);
    EXPECT_NE(ReadAll(recordings / "last-1.scn").find("# the end: 900 frames"), std::string::npos);
    EXPECT_NE(ReadAll(recordings / "last-2.scn").find("# the end: 600 frames"), std::string::npos);
    EXPECT_FALSE(fs::exists(recordings / "last-3.scn"));
    const std::string last = ReadAll(recordings / "last.scn");
    EXPECT_NE(last.find("\nstore \"RateUsCounter\" int 3\n"), std::string::npos)
        << "the store the earlier games filled";
    RunnerOptions options;
    options.contentDir = TH_CONTENT_DIR;
    std::ostringstream out, err;
    Runner runner(options, out, err);
    EXPECT_TRUE(runner.RunText("last.scn", last)) << err.str();
    fs::remove_all(folder);
}

// F9 (or the game's "Report a problem") writes one file beside the store: the recording so far,
// the events, the store, a picture of the screen, the build and the platform. `tigerhunt run`
// plays a report as the recording it holds.
TEST(Recording, F9WritesAProblemReportThatReplays) {
    const fs::path folder = OwnTempFolder("tigerhunt-report-test");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const PlayOptions o = BotGame(folder, 300);  // the offscreen window's events are open from here
    Played::Key(SDLK_F9, true);                  // read by the first frame
    Played::Key(SDLK_F9, false);
    std::ostringstream out, err;
    ASSERT_EQ(Play(o, out, err), 0) << err.str();
    std::vector<fs::path> reports;
    for (const fs::directory_entry& e : fs::directory_iterator(folder / "reports")) reports.push_back(e.path());
    ASSERT_EQ(reports.size(), 1u);
    const nlohmann::json report = nlohmann::json::parse(ReadAll(reports[0]));
    EXPECT_EQ(report["kind"], "tigerhunt problem report");
    EXPECT_FALSE(report["build"].get<std::string>().empty());
    EXPECT_NE(report["platform"].get<std::string>().find("device desktop"), std::string::npos);
    EXPECT_EQ(report["frame"], 1);
    EXPECT_EQ(report["screenshot"].get<std::string>().rfind("iVBORw0KGgo", 0), 0u) << "a PNG";
    ASSERT_FALSE(report["store"].empty());
    EXPECT_EQ(report["store"][0]["name"], "store.db");
    EXPECT_NE(report["events"].get<std::string>().find("\"kind\":\"scene\""), std::string::npos);
    const std::string recording = report["recording"];
    EXPECT_NE(recording.find("\nlaunch\n"), std::string::npos);
    // QA replays the report as it came.
    RunnerOptions options;
    options.contentDir = TH_CONTENT_DIR;
    std::ostringstream replayed, errors;
    Runner runner(options, replayed, errors);
    EXPECT_EQ(runner.RunAll({reports[0].string()}), 0) << errors.str();
    fs::remove_all(folder);
}

}  // namespace
}  // namespace th::testing
