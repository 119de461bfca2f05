// The balance simulation end to end: small runs of `tigerhunt sim` on the real game and content.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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
