// The balance simulation end to end: small runs of `tigerhunt sim` on the real game and content.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/sim.h"
#include "engine/content/content.h"

namespace th::sim {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `tigerhunt sim ARGS`; returns the exit status.
int Command(std::vector<std::string> args, std::string* errors = nullptr) {
    args.insert(args.begin(), {"tigerhunt", "sim"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::ostringstream o, e;
    const int status = SimCommand(static_cast<int>(argv.size()), argv.data(), 2, TH_CONTENT_DIR, o, e);
    if (errors) *errors = e.str();
    return status;
}

// Runs `tigerhunt sim ARGS --out DIR`.
int Sim(std::vector<std::string> args, const fs::path& out, std::string* errors = nullptr) {
    args.insert(args.end(), {"--quiet", "--out", out.string()});
    return Command(std::move(args), errors);
}

// The files and folders beside `out` that are its run's (the lock, the scratch, a report being written).
std::vector<std::string> Beside(const fs::path& out) {
    std::vector<std::string> found;
    const std::string prefix = "." + out.filename().string() + ".";
    for (const auto& e : fs::directory_iterator(out.parent_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// Waits, a little at a time for at most a minute, until a run into `out` plays: its scratch beside
// `out` holds a player's store.
bool Playing(const fs::path& out) {
    for (int i = 0; i < 6000; ++i) {
        for (const std::string& name : Beside(out))
            if (name.find(".work-") != std::string::npos && !fs::is_empty(out.parent_path() / name)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = Slurp(e.path());
    return files;
}

class SimRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Of this process alone: another run of the tests may be working beside it.
        root = fs::path(::testing::TempDir()) / ("sim-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    // 20 players, 2 days of one short sitting each: enough for purchases, missions and rewards.
    const std::vector<std::string> small = {"--players", "20",        "--days", "2",      "--sessions-per-day",
                                            "1",         "--minutes", "2",      "--seed", "5"};
    // Fewer and shorter, for the runs that are compared with each other.
    const std::vector<std::string> tiny = {"--players", "7",         "--days", "2",      "--sessions-per-day",
                                           "1",         "--minutes", "1",      "--seed", "3"};
    fs::path root;
};

TEST_F(SimRun, WritesTheReportAndKeepsEveryPlayersBooks) {
    std::string errors;
    ASSERT_EQ(Sim(small, root / "a", &errors), 0) << errors;
    for (const char* file : {"report.html", "summary.json", "players.csv", "players.jsonl", "run.json"})
        EXPECT_TRUE(fs::is_regular_file(root / "a" / file)) << file;
    const nlohmann::json summary = nlohmann::json::parse(Slurp(root / "a" / "summary.json"));
    EXPECT_EQ(summary.at("violationCount").get<int>(), 0) << summary.at("violations").dump();
    // One header and a row per player.
    const std::string csv = Slurp(root / "a" / "players.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 21);
    // The players played, earned and spent: the books are not empty.
    std::ifstream lines(root / "a" / "players.jsonl");
    int players = 0, spenders = 0, missions = 0, sittings = 0;
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json p = nlohmann::json::parse(line);
        ++players;
        sittings += p.at("sessions").get<int>();
        spenders += p.at("purchases").empty() ? 0 : 1;
        missions += static_cast<int>(p.at("missions").size());
    }
    EXPECT_EQ(players, 20);
    EXPECT_EQ(sittings, 40);
    EXPECT_GT(missions, 10);  // 18 with this seed: one in the first few minutes of most players
    EXPECT_GT(spenders, 0);
}

TEST_F(SimRun, TheSameSeedGivesTheSameReportWhateverTheJobsAndSlices) {
    std::vector<std::string> one = tiny, four = tiny;
    one.insert(one.end(), {"--jobs", "1"});
    four.insert(four.end(), {"--jobs", "4"});
    ASSERT_EQ(Sim(one, root / "one"), 0);
    ASSERT_EQ(Sim(four, root / "four"), 0);
    for (const char* file : {"summary.json", "players.csv", "report.html"})
        EXPECT_EQ(Slurp(root / "one" / file), Slurp(root / "four" / file)) << file;

    // Two slices, merged, are the whole run.
    std::vector<std::string> first = tiny, second = tiny;
    first.insert(first.end(), {"--shard", "0/2", "--jobs", "2"});
    second.insert(second.end(), {"--shard", "1/2", "--jobs", "3"});
    ASSERT_EQ(Sim(first, root / "s0"), 0);
    ASSERT_EQ(Sim(second, root / "s1"), 0);
    const std::string s0 = (root / "s0").string(), s1 = (root / "s1").string();
    std::string errors;
    ASSERT_EQ(Command({"merge", s0, s1, "--out", (root / "merged").string()}, &errors), 0) << errors;
    for (const char* file : {"summary.json", "players.csv", "report.html", "run.json"})
        EXPECT_EQ(Slurp(root / "one" / file), Slurp(root / "merged" / file)) << file;

    // A slice is not the whole: one slice twice, or one alone, is refused.
    EXPECT_EQ(Command({"merge", s0, s0, "--out", (root / "bad").string()}, &errors), 1);
    EXPECT_THAT(errors, ::testing::HasSubstr("slice 0 of 2 is in both"));
    EXPECT_EQ(Command({"merge", s1, "--out", (root / "bad").string()}, &errors), 1);
    EXPECT_THAT(errors, ::testing::HasSubstr("slice 0 is missing"));
    EXPECT_FALSE(fs::exists(root / "bad"));
    // Unless asked: the report of one slice then says it is partial.
    ASSERT_EQ(Command({"merge", "--partial", s1, "--out", (root / "part").string()}, &errors), 0) << errors;
    const nlohmann::json part = nlohmann::json::parse(Slurp(root / "part" / "summary.json"));
    EXPECT_EQ(part.at("playerCount"), 3);
    EXPECT_EQ(part.at("partial"), nlohmann::json::parse(R"({"slices": [1], "of": 2})"));
    EXPECT_THAT(Slurp(root / "part" / "report.html"), ::testing::HasSubstr("partial: 1 of 2 slices"));
}

// A run stopped by a signal stops within a frame, writes nothing, and leaves the report before it
// as it was.
TEST_F(SimRun, AStoppedRunLeavesTheReportBeforeItAsItWas) {
    const fs::path out = root / "out";
    ASSERT_EQ(Sim(tiny, out), 0);
    const std::map<std::string, std::string> before = Files(out);
    int status = -1;
    std::string errors;
    // Long enough that it is stopped long before its end.
    std::thread run([&] {
        status = Sim({"--players", "400", "--days", "1", "--sessions-per-day", "1", "--minutes", "10", "--jobs", "2"},
                     out, &errors);
    });
    const bool playing = Playing(out);
    if (playing) ::kill(::getpid(), SIGINT);
    run.join();
    ASSERT_TRUE(playing);
    EXPECT_EQ(status, 128 + SIGINT);
    EXPECT_THAT(errors,
                ::testing::MatchesRegex("tigerhunt sim: stopped by SIGINT with [0-9]+ of 400 players played: no "
                                        "report written; .*out still holds the report of an earlier run\n"));
    EXPECT_EQ(Files(out), before);
    EXPECT_EQ(Beside(out), std::vector<std::string>{".out.lock"});  // the scratch is gone
    // SIGINT does again what it did before the run.
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// Two runs into one --out: the second is refused while the first plays, and the first's books
// are its own.
TEST_F(SimRun, ASecondRunIntoTheSameOutIsRefusedWhileTheFirstPlays) {
    const fs::path out = root / "out";
    int status = -1;
    std::string errors;
    std::thread first([&] {
        status = Sim({"--players", "16", "--days", "1", "--sessions-per-day", "1", "--minutes", "1", "--jobs", "1"},
                     out, &errors);
    });
    const bool playing = Playing(out);
    std::string second;
    const int secondStatus = playing ? Sim(tiny, out, &second) : -1;
    first.join();
    ASSERT_TRUE(playing);
    EXPECT_EQ(secondStatus, 2);
    EXPECT_EQ(second, "tigerhunt sim: " + out.string() + " is being written by another run or merge (process " +
                          std::to_string(::getpid()) + "); wait for it to end, or choose another --out\n");
    ASSERT_EQ(status, 0) << errors;
    const nlohmann::json summary = nlohmann::json::parse(Slurp(out / "summary.json"));
    EXPECT_EQ(summary.at("playerCount"), 16);
    EXPECT_EQ(summary.at("violationCount"), 0) << summary.at("violations").dump();
    // The lock is let go as the run ends: the next run writes.
    ASSERT_EQ(Sim(tiny, out, &errors), 0) << errors;
    EXPECT_EQ(nlohmann::json::parse(Slurp(out / "summary.json")).at("playerCount"), 7);
}

// --out is a report's own folder: one that holds anything else is not replaced.
TEST_F(SimRun, RefusesAnOutThatHoldsOtherThings) {
    fs::create_directories(root / "home");
    std::ofstream(root / "home" / "notes.txt") << "mine";
    std::string errors;
    EXPECT_EQ(Sim(tiny, root / "home", &errors), 2);
    EXPECT_THAT(errors, ::testing::HasSubstr("holds notes.txt, which is not part of a balance report"));
    EXPECT_EQ(Slurp(root / "home" / "notes.txt"), "mine");
}

TEST_F(SimRun, RefusesWhatItCannotRun) {
    const std::vector<std::vector<std::string>> bad = {
        {"--players", "0"}, {"--days", "-1"}, {"--minutes", "0"}, {"--shard", "2/2"},
        {"--shard", "1"},   {"--jobs", "x"},  {"--frobnicate"},
    };
    for (const auto& args : bad) EXPECT_EQ(Sim(args, root / "x"), 2) << args[0];
    // Profiles from content are checked.
    Content content = Content::FromTexts({{"players.json", R"({"profiles": [{"name": "odd", "watchRewarded": 2}]})"}});
    std::string error;
    EXPECT_TRUE(ReadProfiles(content, error).empty());
    EXPECT_THAT(error, ::testing::HasSubstr("odd"));
}

TEST(Profiles, AreReadWithTheirDefaultsForWhatTheyLeaveOut) {
    const Content content = Content::FromTexts({{"players.json", R"({"profiles": [
        {"name": "collector", "share": 3, "watchRewarded": 0.7, "claimDaily": 0.25, "sessionLength": 0.5, "buyFirst": ["skin:1", "skill:2"]},
        {"name": "plain"}]})"}});
    std::string error;
    const std::vector<Profile> profiles = ReadProfiles(content, error);
    ASSERT_EQ(profiles.size(), 2u) << error;
    EXPECT_EQ(profiles[0].name, "collector");
    EXPECT_EQ(profiles[0].share, 3.0);
    EXPECT_EQ(profiles[0].watchRewarded, 0.7);
    EXPECT_EQ(profiles[0].claimDaily, 0.25);
    EXPECT_EQ(profiles[0].sessionLength, 0.5);
    EXPECT_EQ(profiles[0].buyFirst, (std::vector<std::string>{"skin:1", "skill:2"}));
    const Profile defaults;
    EXPECT_EQ(profiles[1].name, "plain");
    EXPECT_EQ(profiles[1].share, defaults.share);
    EXPECT_EQ(profiles[1].watchRewarded, defaults.watchRewarded);
    EXPECT_EQ(profiles[1].claimDaily, defaults.claimDaily);
    EXPECT_EQ(profiles[1].sessionLength, defaults.sessionLength);
    EXPECT_TRUE(profiles[1].buyFirst.empty());
}

// A profile file the sim cannot take is refused with the file, the place in it and what was expected.
TEST(Profiles, ABadFileSaysWhereAndWhat) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {R"({"profiles": [{"name": "odd", "shares": 2}]})",
         "players.json: /profiles/0/shares: expected no such field: nothing here takes it"},
        {R"({"profiles": [{"name": "odd"}], "players": 5})",
         "players.json: /players: expected no such field: nothing here takes it"},
        {R"({"profiles": [{"name": "odd", "share": "2"}]})",
         R"(players.json: /profiles/0/share: expected a number, got "2")"},
        {R"({"profiles": [{"name": "odd", "claimDaily": true}]})",
         "players.json: /profiles/0/claimDaily: expected a number, got true"},
        {R"({"profiles": [{"name": "odd", "buyFirst": ["skin:1", 2]}]})",
         "players.json: /profiles/0/buyFirst/1: expected a string, got 2"},
        {R"({"profiles": [{"name": 7}]})", "players.json: /profiles/0/name: expected a string, got 7"},
        {R"({"profiles": [{"share": 1}]})", "players.json: /profiles/0/name: expected a value, found none"},
        {R"({"profiles": ["odd"]})", R"(players.json: /profiles/0: expected an object, got "odd")"},
        {R"({"profiles": {"name": "odd"}})", R"(players.json: /profiles: expected a list, got {"name":"odd"})"},
        {R"({"profile": []})", "players.json: /profiles: expected a value, found none"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(ReadProfiles(Content::FromTexts({{"players.json", c.text}}), error).empty()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
}  // namespace th::sim
