// The balance report: its figures on small hand-made runs worked out by hand, the lists of rare
// missions and unbought items, byte-identical files from a merge of slices and from a second
// writing, and sound files for runs with nothing in them.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "report/record_io.h"
#include "report/report.h"
#include "report/report_stats.h"
#include "report/sample_players.h"
#include "report/svg_chart.h"

namespace th::sim {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A report folder holds exactly these five names: the byte comparisons below loop over them, and
// one test compares the number of entries in a report's folder with the size of this array. A file
// added to the report has to be added here too, or that count no longer matches.
const char* const kFiles[] = {"summary.json", "players.csv", "players.jsonl", "run.json", "report.html"};

// A directory of the test's own, removed afterwards.
class ReportTest : public ::testing::Test {
protected:
    // The process id and the test's name together make the folder unique, so test processes
    // running side by side do not write into each other's files. The remove_all before the
    // creation clears what an earlier process with the same id may have left after a crash.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() / ("th-sim-report-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    // GoogleTest runs this after a failed ASSERT as well. remove_all deletes symbolic links and
    // not what they point to, so the link to /dev/zero made by the merge test goes without harm.
    void TearDown() override { fs::remove_all(root_); }
    // Only puts the path together; nothing is created. A test that needs the folder to exist
    // beforehand creates it itself.
    fs::path Dir(const std::string& name) const { return root_ / name; }

    fs::path root_;
};

// Binary mode keeps every byte as it is on disk, which the comparisons of whole files rely on. A
// file that cannot be opened gives an empty string and no error, so two missing files would
// compare equal.
std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream s;
    s << file.rdbuf();
    return s.str();
}

// json::parse throws on empty or broken text, so a summary that was never written ends the test
// with an exception.
json Summary(const fs::path& dir) { return json::parse(Read(dir / "summary.json")); }

// The report of slice `k` of `count` of a run, as `--shard k/count` writes it: those of `players`
// that are in it.
void WriteSlice(const fs::path& dir, const RunSettings& run, const ItemCatalogue& catalogue,
                const std::vector<PlayerRecord>& players, int32_t k, int32_t count) {
    Slices slices;
    slices.count = count;
    slices.present = {k};
    std::vector<PlayerRecord> mine;
    // Membership goes by the record's own index and not by its place in the vector, so `players`
    // may be in any order. Of 50 players cut in three, slices 0 and 1 get 17 each and slice 2 gets
    // 16.
    for (const PlayerRecord& p : players)
        if (p.index % count == k) mine.push_back(p);
    std::string error;
    // A helper that returns nothing can only record the failure; the calling test runs on after
    // it.
    if (!WriteReport(dir, run, slices, catalogue, mine, error)) ADD_FAILURE() << error;
}

// Splits at every newline, with no regard to CSV quoting: a quoted field with a line break in it
// comes out as two entries. The newline that ends the last row adds no empty entry.
std::vector<std::string> CsvLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The rank is p * (n - 1), counted from 0, and the result lies between the two values around it.
// For the 10th percentile of {10, 20, 30, 40, 50} the rank is 0.1 * 4 = 0.4, so the figure is 10 +
// 0.4 * 10 = 14. The input has to be sorted already; an empty one gives 0.
TEST(Percentile, InterpolatesBetweenTheNearestRanks) {
    struct Case {
        std::vector<double> sorted;
        double p, expected;
    };
    const Case cases[] = {
        {{}, 0.5, 0},
        {{7}, 0.1, 7},
        {{7}, 0.9, 7},
        {{1, 2, 3, 4}, 0.5, 2.5},  // halfway between the 2nd and 3rd
        {{1, 2, 3, 4}, 0.1, 1.3},  // rank 0.3
        {{1, 2, 3, 4}, 0.9, 3.7},  // rank 2.7
        {{1, 2, 3, 4}, 0.0, 1},
        {{1, 2, 3, 4}, 1.0, 4},
        {{10, 20, 30, 40, 50}, 0.5, 30},
        {{10, 20, 30, 40, 50}, 0.1, 14},  // rank 0.4
        {{5, 5, 5}, 0.9, 5},
        {{-3, 0, 9}, 0.25, -1.5},  // rank 0.5
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Percentile(c.sorted, c.p), c.expected, 1e-12) << "p " << c.p << " of " << c.sorted.size();
}

TEST(Percentile, SpreadSortsItsValues) {
    // Given out of order on purpose: sorting is SpreadOf's task, unlike Percentile's. The 90th
    // percentile has rank 0.9 * 4 = 3.6, which gives 40 + 0.6 * 10 = 46.
    const Spread s = SpreadOf({50, 10, 40, 20, 30});
    EXPECT_EQ(s.count, 5);
    EXPECT_NEAR(s.p10, 14, 1e-12);
    EXPECT_NEAR(s.median, 30, 1e-12);
    EXPECT_NEAR(s.p90, 46, 1e-12);
    // Many values with repeats: the same figures as the percentiles of the sorted values.
    std::vector<double> many;
    // The two remainders repeat together every 37 * 3 = 111 steps, so each value turns up at least
    // nine times in 1001. The product stays below eight million and fits an int.
    for (int i = 0; i < 1001; ++i) many.push_back((i * 7919) % 37 + (i % 3) * 0.5);
    const Spread m = SpreadOf(many);
    std::sort(many.begin(), many.end());
    // Compared exactly, unlike the figures above: in whatever way SpreadOf finds its ranks, it
    // must arrive at the same doubles as Percentile does on the sorted values.
    EXPECT_EQ(m.p10, Percentile(many, 0.1));
    EXPECT_EQ(m.median, Percentile(many, 0.5));
    EXPECT_EQ(m.p90, Percentile(many, 0.9));
    // An empty spread has a median of 0, which a real one can have too; only the count of 0 tells
    // them apart. In summary.json such a median is written as null.
    const Spread none = SpreadOf({});
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.median, 0);
}

// The expected step is the range over the wanted number of ticks, raised to a round number. From
// -12 to 41 is 53, and 53 / 5 = 10.6 becomes 20, so the ticks run from -20 to 60. In each case the
// axis takes in 0, even for 3 to 3, and a range of 0 to 0 is drawn as 0 to 1.
TEST(ChartAxis, TicksAreRoundAndCoverTheRange) {
    struct Case {
        double lo, hi;
        int ticks;
        double minStep;
        double step, first, last;
    };
    const Case cases[] = {
        {0, 87, 5, 0, 20, 0, 100},    {0, 100, 5, 0, 20, 0, 100}, {0, 0.37, 4, 0, 0.1, 0, 0.4},
        {-12, 41, 5, 0, 20, -20, 60}, {0, 0, 5, 0, 0.2, 0, 1},    {3, 3, 5, 0, 1, 0, 3},
        {-4, -4, 4, 0, 1, -4, 0},     {0, 3, 5, 1, 1, 0, 3},      {0, 1234567, 8, 0, 200000, 0, 1400000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lo) + " to " + std::to_string(c.hi));
        const svg::Axis a = svg::NiceAxis(c.lo, c.hi, c.ticks, c.minStep);
        EXPECT_NEAR(a.step, c.step, 1e-12);
        // Fatal, since front() and back() below are undefined on an empty vector.
        ASSERT_FALSE(a.ticks.empty());
        EXPECT_NEAR(a.ticks.front(), c.first, 1e-9);
        EXPECT_NEAR(a.ticks.back(), c.last, 1e-9);
        EXPECT_LT(a.lo, a.hi);
        // std::remainder measures to the nearest multiple, on either side. std::fmod would give
        // almost a whole step for a tick a hair below its multiple, such as 0.3 with a step of
        // 0.1.
        for (const double t : a.ticks) EXPECT_NEAR(std::remainder(t, a.step), 0, 1e-9) << t;
    }
}

TEST(ChartText, NumbersAndEscapes) {
    EXPECT_EQ(svg::Grouped(1234567.891, 1), "1,234,567.9");
    EXPECT_EQ(svg::Grouped(-1234, 0), "-1,234");
    // A negative number that rounds to zero loses its sign, so no label reads "-0.00".
    EXPECT_EQ(svg::Grouped(-0.0001, 2), "0.00");
    // Not a number is written as zero, which keeps "nan" out of the page; a later test searches
    // the whole page for it.
    EXPECT_EQ(svg::Fixed(std::numeric_limits<double>::quiet_NaN(), 1), "0.0");
    EXPECT_EQ(svg::Short(2500000, 0), "2.5M");
    // The control character becomes a space, hence two spaces before Jerry in the expected text:
    // the real one and the replaced one. The hex escape ends before the J because that is no hex
    // digit.
    EXPECT_EQ(svg::Escape("<a href='x'>\"Tom\" & \x01Jerry</a>"),
              "&lt;a href=&#39;x&#39;&gt;&quot;Tom&quot; &amp;  Jerry&lt;/a&gt;");
    EXPECT_EQ(svg::Shorten("Kill 3 Rats", 20), "Kill 3 Rats");
    // The limit counts characters, and the ellipsis is one of them: a limit of 3 leaves two of the
    // four and the mark. Each of these characters takes three bytes in UTF-8, so a cut by bytes
    // could split one.
    EXPECT_EQ(svg::Shorten("\u864e\u864e\u864e\u864e", 3),
              "\u864e\u864e\u2026");  // cut between characters, not inside one
}

// Three players, worked out by hand in the test below.
ItemCatalogue SmallCatalogue() {
    // Each item is its key, its name and its price. Missions have no key: the players' records
    // refer to them by their place in this list, so reordering it changes what the records mean.
    // Nobody in SmallPlayers buys skin:2 or skill:1, and nobody finishes mission 2.
    ItemCatalogue c;
    c.items = {{"skin:1", "skin Amber", 20},
               {"attribute:health", "health level", 20},
               {"skin:2", "skin Snow", 500},
               {"skill:1", "skill Pounce", 90}};
    c.missions = {"Kill 3 Rats", "Kill 2 Deer", "Kill 9 Wolves"};
    c.species = {"rat", "deer"};
    return c;
}

// Coin samples are a minute and the coins held then, purchases an item, a minute and a price, and
// finished missions a mission's place in the catalogue and a minute. The expected figures of
// several tests are worked out from these numbers, so a change here means working them out again.
std::vector<PlayerRecord> SmallPlayers() {
    PlayerRecord p0;
    p0.index = 0;
    p0.profile = "casual";
    p0.minutesPlayed = 60;
    p0.sessions = 2;
    p0.coins = {{0, 0}, {10, 50}, {20, 30}, {60, 80}};
    p0.purchases = {{"skin:1", 20, 20}};
    p0.missions = {{0, 5}};
    p0.kills = {{"rat", 6}, {"deer", 2}};
    p0.deaths = 3;
    p0.interstitials = 4;
    p0.rewardedVideos = 2;
    p0.rewardedOffers = 4;
    p0.dailyClaims = {0, 1};
    p0.longestStreak = 2;

    PlayerRecord p1;
    p1.index = 1;
    p1.profile = "grinder";
    p1.minutesPlayed = 120;
    p1.sessions = 4;
    p1.coins = {{0, 0}, {30, 100}, {120, 10}};
    p1.purchases = {{"skin:1", 40, 20}, {"attribute:health", 70, 20}, {"attribute:health", 50, 20}};
    p1.missions = {{0, 15}, {1, 100}};
    p1.kills = {{"rat", 12}};
    // Deaths are left unset and count as 0 for this player, who still takes part in the spread of
    // deaths per hour.
    p1.interstitials = 10;
    p1.rewardedVideos = 6;
    p1.rewardedOffers = 6;
    p1.dailyClaims = {0};
    p1.longestStreak = 1;
    p1.violations = {"coins went below 0"};

    PlayerRecord p2;  // no coin samples, and a species the catalogue does not list
    p2.index = 2;
    p2.profile = "ad lover";
    p2.minutesPlayed = 30;
    p2.sessions = 1;
    p2.missions = {{0, 25}};
    p2.kills = {{"deer", 1}, {"wolf", 3}};
    p2.deaths = 1;
    p2.interstitials = 2;
    p2.rewardedOffers = 1;
    // Places and indexes differ here: [0] is player 2, [1] is player 0 and [2] is player 1. Tests
    // that alter one record by its place depend on this order.
    return {p2, p0, p1};  // out of order: the report sorts them
}

// Finds the first element of `list` whose `key` equals `value`; as `value` is itself JSON, item
// names and mission numbers both work. The result refers into `list`, which has to outlive it.
const json& Named(const json& list, const char* key, const json& value) {
    for (const json& e : list)
        if (e.at(key) == value) return e;
    ADD_FAILURE() << "no " << key << " " << value;
    // Static, so that the returned reference stays valid after a miss. Looking up a key in this
    // null value then throws, which ends the test.
    static const json none;
    return none;
}

TEST_F(ReportTest, SummaryFiguresOfASmallRun) {
    WriteReport(Dir("r"), RunSettings{3, 2, 2, 30, 7}, SmallCatalogue(), SmallPlayers());
    const json s = Summary(Dir("r"));
    // The settings tell what the run asked for and playerCount how many records are in the report.
    // They agree here and differ in a partial merge.
    EXPECT_EQ(s["settings"]["players"], 3);
    EXPECT_EQ(s["settings"]["seed"], 7);
    EXPECT_EQ(s["playerCount"], 3);
    EXPECT_EQ(s["hoursPlayed"], 3.5);  // 60 + 120 + 30 minutes

    // Per hour, all players together: 18 rats, 3 deer, 3 wolves, 16 interstitials, 8 rewarded
    // videos and 4 deaths in 3.5 hours.
    EXPECT_EQ(s["totals"]["kills"]["rat"], 18);
    EXPECT_EQ(s["totals"]["killsAll"], 24);
    // Figures are rounded to four decimals before they are written: 18 / 3.5 is 5.142857..., and
    // EXPECT_DOUBLE_EQ would not take that for 5.1429. The rates divide the total by the total
    // hours and are no average of the players' own rates.
    EXPECT_DOUBLE_EQ(s["perHour"]["kills"]["rat"].get<double>(), 5.1429);   // 18 / 3.5
    EXPECT_DOUBLE_EQ(s["perHour"]["kills"]["deer"].get<double>(), 0.8571);  // 3 / 3.5
    EXPECT_DOUBLE_EQ(s["perHour"]["kills"]["wolf"].get<double>(), 0.8571);  // a species only the records name
    EXPECT_DOUBLE_EQ(s["perHour"]["interstitials"].get<double>(), 4.5714);  // 16 / 3.5
    EXPECT_DOUBLE_EQ(s["perHour"]["rewardedVideos"].get<double>(), 2.2857);
    EXPECT_DOUBLE_EQ(s["perHour"]["deaths"].get<double>(), 1.1429);
    std::vector<std::string> species;
    // Plain json keeps its keys sorted by name and would give deer, rat, wolf whatever the file
    // says. ordered_json keeps the order of the file, which is what is being checked.
    const nlohmann::ordered_json inOrder = nlohmann::ordered_json::parse(Read(Dir("r") / "summary.json"));
    for (const auto& [name, n] : inOrder["totals"]["kills"].items()) species.push_back(name);
    EXPECT_EQ(species, (std::vector<std::string>{"rat", "deer", "wolf"}));  // the catalogue's order, then the others

    // Each player's own deaths per hour: 3 (3 in 1 h), 0 (0 in 2 h), 2 (1 in 0.5 h); of {0, 2, 3}
    // the median is 2, the 10th percentile 0.4 (rank 0.2) and the 90th 2.8 (rank 1.8).
    EXPECT_EQ(s["perPlayerPerHour"]["deaths"]["count"], 3);
    EXPECT_DOUBLE_EQ(s["perPlayerPerHour"]["deaths"]["median"].get<double>(), 2);
    EXPECT_DOUBLE_EQ(s["perPlayerPerHour"]["deaths"]["p10"].get<double>(), 0.4);
    EXPECT_DOUBLE_EQ(s["perPlayerPerHour"]["deaths"]["p90"].get<double>(), 2.8);

    // skin:1 first bought at minutes 20 and 40: median 30, p10 22, p90 38, by 2 of 3 players.
    const json& skin = Named(s["purchases"], "item", "skin:1");
    EXPECT_EQ(skin["buyers"], 2);
    // Two buyers among all three players, 2 / 3 rounded to four decimals; the share counts buyers,
    // so a second purchase by the same player does not raise it.
    EXPECT_DOUBLE_EQ(skin["share"].get<double>(), 0.6667);
    EXPECT_DOUBLE_EQ(skin["firstPurchaseMinute"]["median"].get<double>(), 30);
    EXPECT_DOUBLE_EQ(skin["firstPurchaseMinute"]["p10"].get<double>(), 22);
    EXPECT_DOUBLE_EQ(skin["firstPurchaseMinute"]["p90"].get<double>(), 38);
    // Health bought twice by one player, first at minute 50 (the records list the later one first).
    const json& health = Named(s["purchases"], "item", "attribute:health");
    EXPECT_EQ(health["buyers"], 1);
    EXPECT_EQ(health["bought"], 2);
    EXPECT_DOUBLE_EQ(health["firstPurchaseMinute"]["median"].get<double>(), 50);
    // An item that nobody bought is still listed, with null in place of a minute, so it cannot be
    // mistaken for one bought at minute 0.
    EXPECT_TRUE(Named(s["purchases"], "item", "skin:2")["firstPurchaseMinute"]["median"].is_null());

    // Mission 0 finished at minutes 5, 15 and 25: median 15, p10 7, p90 23.
    const json& first = Named(s["missions"], "mission", 0);
    EXPECT_EQ(first["finishers"], 3);
    EXPECT_DOUBLE_EQ(first["share"].get<double>(), 1);
    EXPECT_DOUBLE_EQ(first["completionMinute"]["p10"].get<double>(), 7);
    EXPECT_DOUBLE_EQ(first["completionMinute"]["median"].get<double>(), 15);
    EXPECT_DOUBLE_EQ(first["completionMinute"]["p90"].get<double>(), 23);
    EXPECT_DOUBLE_EQ(Named(s["missions"], "mission", 1)["share"].get<double>(), 0.3333);

    // Coins over time, a grid of 1 minute up to 120. At minute 25: player 0 has 30 (its sample
    // at 20), player 1 has 0 (at 0), player 2 has no samples: median 15. At 60, player 0's last
    // minute, 80 and 100: median 90. At 90 player 0 has stopped: 100 alone.
    const json& coins = s["coinsOverTime"];
    EXPECT_EQ(coins["stepMinutes"], 1);
    // Both ends of the grid count: minutes 0 to 120 are 121 points. Fatal, since the checks below
    // reach into the array by number, and indexing a const JSON array past its end is undefined.
    ASSERT_EQ(coins["points"].size(), 121u);
    const json& at25 = coins["points"][25];
    EXPECT_EQ(at25["minute"], 25);
    EXPECT_EQ(at25["players"], 2);
    EXPECT_DOUBLE_EQ(at25["median"].get<double>(), 15);
    // The two values are 0 and 30, so the rank of the 10th percentile is 0.1 and the figure 0.1 *
    // 30 = 3; in the same way the 90th is 27.
    EXPECT_DOUBLE_EQ(at25["p10"].get<double>(), 3);
    EXPECT_DOUBLE_EQ(at25["p90"].get<double>(), 27);
    EXPECT_DOUBLE_EQ(coins["points"][60]["median"].get<double>(), 90);
    EXPECT_EQ(coins["points"][90]["players"], 1);
    EXPECT_DOUBLE_EQ(coins["points"][90]["median"].get<double>(), 100);
    EXPECT_DOUBLE_EQ(coins["points"][120]["median"].get<double>(), 10);

    // Player 2 has no samples and is left out; counted as holding 0 coins, it would pull the
    // median from 45 down to 10.
    EXPECT_EQ(s["endCoins"]["count"], 2);
    EXPECT_DOUBLE_EQ(s["endCoins"]["median"].get<double>(), 45);  // 80 and 10
    // The peak over all samples, here player 1's at minute 30, and not the highest amount at the
    // end, which is 80.
    EXPECT_EQ(s["mostCoinsHeld"], 100);
    // A streak of 0 has its own entry: player 2 never claimed a daily reward and is counted all
    // the same.
    EXPECT_EQ(s["longestStreak"]["distribution"],
              json::parse(R"([{"days":0,"players":1},{"days":1,"players":1},{"days":2,"players":1}])"));

    EXPECT_EQ(s["violationCount"], 1);
    EXPECT_EQ(s["violations"], json::parse(R"([{"player":1,"violation":"coins went below 0"}])"));
}

TEST_F(ReportTest, PlayersCsvHasARowPerPlayerInIndexOrder) {
    std::vector<PlayerRecord> players = SmallPlayers();
    players[0].profile = "says \"hi\", then\nleaves";  // player 2
    WriteReport(Dir("r"), RunSettings{3, 2, 2, 30, 7}, SmallCatalogue(), players);
    const std::string csv = Read(Dir("r") / "players.csv");
    const std::vector<std::string> lines = CsvLines(csv);
    ASSERT_EQ(lines.size(), 5u);  // the header, three players, the second line of the quoted profile
    EXPECT_EQ(lines[0],
              "index,seed,profile,sessions,minutesPlayed,finalCoins,coinsPaid,coinsSpent,purchases,missions,kills,"
              "deaths,interstitials,"
              "rewardedVideos,rewardedOffers,dailyClaims,longestStreak,digest,violations");
    // The 8 kills are 6 rats and 2 deer, and 80 is the last coin sample. coinsPaid and coinsSpent
    // stay 0 although this player bought something for 20: they are fields of the record, unset
    // here, and not sums over the purchases. The empty column before the last is the digest, unset
    // as well.
    EXPECT_EQ(lines[1], "0,0,casual,2,60.0,80,0,0,1,1,8,3,4,2,4,2,2,,0");
    EXPECT_EQ(lines[2], "1,0,grinder,4,120.0,10,0,0,3,2,12,0,10,6,6,1,1,,1");
    // Joining the two lines puts back the newline that getline took out of the quoted profile.
    // Quotes inside the field are doubled, and finalCoins is empty, not 0, for a player without
    // samples.
    EXPECT_EQ(lines[3] + "\n" + lines[4], "2,0,\"says \"\"hi\"\", then\nleaves\",1,30.0,,0,0,0,1,4,1,2,0,1,0,0,,0");
}

TEST_F(ReportTest, RareMissionsAndUnaffordableItems) {
    // Twenty players: mission 0 finished by all, mission 1 by two (10%: not rare), mission 2 by
    // one (5%), mission 3 by nobody. The most coins anyone held is 300.
    ItemCatalogue catalogue;
    catalogue.items = {{"skin:1", "skin Amber", 20}, {"skin:2", "skin <Snow>", 300}, {"skin:3", "skin Gold", 301}};
    catalogue.missions = {"everybody", "two", "one", "none"};
    std::vector<PlayerRecord> players(20);
    for (int32_t i = 0; i < 20; ++i) {
        PlayerRecord& p = players[static_cast<size_t>(i)];
        p.index = i;
        p.minutesPlayed = 10;
        // Player 7 alone reaches 300, exactly the price of skin:2 and one short of skin:3, which
        // sets the two items apart below.
        p.coins = {{0, 0}, {5, i == 7 ? 300 : 40}};
        p.purchases = {{"skin:1", 6, 20}};
        p.missions = {{0, 1}};
        // Players 0 and 1 finish mission 1, a share of 2 / 20 = 0.1 that sits right at the limit
        // and must not be listed; the single finisher of mission 2 makes 0.05, which must.
        if (i < 2) p.missions.push_back({1, 2});
        if (i == 5) p.missions.push_back({2, 3});
    }
    WriteReport(Dir("r"), RunSettings{20, 1, 1, 10, 1}, catalogue, players);
    const json s = Summary(Dir("r"));
    EXPECT_EQ(s["rareMissions"], json::parse(R"([{"mission":2,"name":"one","finishers":1,"share":0.05},
                                                  {"mission":3,"name":"none","finishers":0,"share":0.0}])"));
    // The list is of items nobody bought, whether or not they were within reach. Holding 300 is
    // enough for a price of 300, so belowPrice is false there and true only from 301 on. skin:1,
    // bought by everyone, is absent.
    EXPECT_EQ(s["unaffordable"],
              json::parse(R"([{"item":"skin:2","name":"skin <Snow>","price":300,"mostCoinsHeld":300,"belowPrice":false},
                                                  {"item":"skin:3","name":"skin Gold","price":301,"mostCoinsHeld":300,"belowPrice":true}])"));
    const std::string html = Read(Dir("r") / "report.html");
    // The page has the name escaped, while the summary above has it as it is: the escaping belongs
    // to the HTML and not to the data.
    EXPECT_NE(html.find("skin &lt;Snow&gt;"), std::string::npos);
    EXPECT_EQ(html.find("skin <Snow>"), std::string::npos);
    EXPECT_NE(html.find("Every invariant held for every player"), std::string::npos);
}

TEST_F(ReportTest, TextFromContentIsEscapedInThePage) {
    ItemCatalogue catalogue = SmallCatalogue();
    catalogue.items[0].name = "<script>alert('x')</script>";
    catalogue.missions[0] = "Kill \"3\" <b>Rats</b> & run";
    std::vector<PlayerRecord> players = SmallPlayers();
    // By its place in the vector this is player 0; player 1 has a violation of its own from
    // SmallPlayers.
    players[1].violations = {"coins </td><img src=x> broke"};
    WriteReport(Dir("r"), RunSettings{3, 2, 2, 30, 7}, catalogue, players);
    const std::string html = Read(Dir("r") / "report.html");
    // Searched for in the whole page, so the report's own markup may not contain a script or an
    // image element either, or these checks fail.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<b>Rats"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("Kill &quot;3&quot; &lt;b&gt;Rats&lt;/b&gt; &amp; run"), std::string::npos);
    EXPECT_NE(html.find("coins &lt;/td&gt;&lt;img src=x&gt; broke"), std::string::npos);
    // The sentence that all is well must give way as soon as one player has a violation.
    EXPECT_EQ(html.find("Every invariant held"), std::string::npos);
}

TEST_F(ReportTest, SameRecordsGiveTheSameBytes) {
    std::vector<PlayerRecord> players = sample::Players(60);
    WriteReport(Dir("a"), sample::Run(60), sample::Catalogue(), players);
    // The order in which records arrive must leave no trace in any file, as a merge hands them
    // over in another order than a single run does.
    std::reverse(players.begin(), players.end());
    WriteReport(Dir("b"), sample::Run(60), sample::Catalogue(), players);
    for (const char* f : kFiles) {
        const std::string a = Read(Dir("a") / f);
        // Guards the comparison below, which would also hold for two files that are both missing
        // or empty.
        EXPECT_FALSE(a.empty()) << f;
        EXPECT_EQ(a, Read(Dir("b") / f)) << f;
    }
}

TEST_F(ReportTest, MergedSlicesGiveTheReportOfTheWholeRun) {
    const RunSettings run = sample::Run(50);
    const ItemCatalogue catalogue = sample::Catalogue();
    std::vector<PlayerRecord> players = sample::Players(50);
    // Player 9 falls into slice 0, as 9 % 3 is 0, so a violation too has to survive the way
    // through the slice's files.
    players[9].violations = {"a purchase was charged twice"};
    WriteReport(Dir("whole"), run, catalogue, players);
    // Three slices as `--shard I/3` makes them: every third player.
    std::vector<fs::path> slices;
    for (int32_t k = 0; k < 3; ++k) {
        slices.push_back(Dir("slice" + std::to_string(k)));
        WriteSlice(slices.back(), run, catalogue, players, k, 3);
    }
    std::string error;
    // The slices are named out of order; the result may not depend on how the caller lists them.
    ASSERT_TRUE(MergeSlices({slices[2], slices[0], slices[1]}, Dir("merged"), error)) << error;
    EXPECT_EQ(error, "");
    for (const char* f : kFiles) EXPECT_EQ(Read(Dir("whole") / f), Read(Dir("merged") / f)) << f;
    EXPECT_EQ(Summary(Dir("merged"))["playerCount"], 50);
    // A slice's own summary has to differ from the whole run's, which shows that the slices really
    // hold less and the equality above is not there from the start.
    EXPECT_NE(Read(Dir("slice0") / "summary.json"), Read(Dir("whole") / "summary.json"));
}

// The folders beside `dir` that a writing of its report leaves behind (none, once it is done).
std::vector<std::string> Leftovers(const fs::path& dir) {
    std::vector<std::string> found;
    const std::string prefix = "." + dir.filename().string() + ".";
    for (const auto& e : fs::directory_iterator(dir.parent_path())) {
        const std::string name = e.path().filename().string();
        // Searching backwards from position 0 can match only at the start, so this is a test for a
        // prefix that does not scan the rest of the name.
        if (name.rfind(prefix, 0) == 0) found.push_back(name);
    }
    return found;
}

TEST_F(ReportTest, MergeRefusesSlicesThatDoNotMakeOneRun) {
    const ItemCatalogue catalogue = sample::Catalogue();
    const RunSettings run = sample::Run(6);
    const std::vector<PlayerRecord> players = sample::Players(6);
    // Six players cut in two: slice 0 holds players 0, 2 and 4, and slice 1 holds 1, 3 and 5. Each
    // broken variant below stands in for slice 1 and differs from it in one respect, so that one
    // particular check has to catch it.
    WriteSlice(Dir("s0"), run, catalogue, players, 0, 2);
    WriteSlice(Dir("s1"), run, catalogue, players, 1, 2);
    RunSettings reseeded = run;
    reseeded.seed += 1;
    WriteSlice(Dir("reseeded"), reseeded, catalogue, players, 1, 2);
    ItemCatalogue repriced = catalogue;
    repriced.items[0].price += 1;
    WriteSlice(Dir("repriced"), run, repriced, players, 1, 2);
    WriteSlice(Dir("thirds"), run, catalogue, players, 1, 3);
    // Slice 1's records, one short; one of slice 0's among them.
    WriteSlice(Dir("short"), run, catalogue, {players[1], players[3]}, 1, 2);
    Slices second;
    second.count = 2;
    second.present = {1};
    std::string written;
    // Calls WriteReport directly because WriteSlice would drop player 4, whose index is even. With
    // three records the count is right, so only the check of each player's index can refuse it.
    ASSERT_TRUE(WriteReport(Dir("stray"), run, second, catalogue, {players[1], players[3], players[4]}, written));
    // A copy of slice 1 with one of its files edited or replaced.
    auto copy = [&](const std::string& name) {
        fs::copy(Dir("s1"), Dir(name));
        return Dir(name);
    };
    auto settings = [&](const std::string& name, const std::string& key, const json& value) {
        json j = json::parse(Read(copy(name) / "run.json"));
        j["settings"][key] = value;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the merge reads it.
        std::ofstream(Dir(name) / "run.json") << j.dump();
    };
    settings("none", "players", 0);
    // The largest 32-bit signed number: it fits the type, so only the check of the range can turn
    // it down.
    settings("most", "players", 2147483647);
    settings("backwards", "days", -3);
    std::ofstream(copy("broken") / "players.jsonl", std::ios::app) << "{\"index\": 9}\n";
    fs::remove(copy("zero") / "players.jsonl");
    // Reading /dev/zero never comes to an end, so the merge has to turn the link down before it
    // reads through it; otherwise this test would not finish.
    fs::create_symlink("/dev/zero", Dir("zero") / "players.jsonl");
    fs::remove(copy("linked") / "run.json");
    // The target is slice 1's own sound run.json, so the file is refused for being a link and not
    // for its content.
    fs::create_symlink(Dir("s1") / "run.json", Dir("linked") / "run.json");
    fs::remove(copy("fifo") / "players.jsonl");
    // Opening a FIFO for reading normally waits until somebody opens it for writing, which nobody
    // does here. The kind of file has to be checked without such an open, or the test hangs.
    ASSERT_EQ(::mkfifo((Dir("fifo") / "players.jsonl").c_str(), 0600), 0);
    fs::remove(copy("folder") / "players.jsonl");
    fs::create_directory(Dir("folder") / "players.jsonl");
    // Larger than a slice's files are, without taking the room: the size is a hole.
    fs::resize_file(copy("huge") / "players.jsonl", kMostRecordBytes + 1);
    fs::resize_file(copy("hugerun") / "run.json", kMostRunBytes + 1);
    const std::string s1 = Dir("s1").string();

    // Each case gives the folders to merge and a text that must occur somewhere in the error. The
    // texts name the folder or file at fault, so a refusal for another reason than the intended
    // one does not pass.
    const std::pair<std::vector<fs::path>, std::string> cases[] = {
        {{Dir("s0")},
         "these are 1 of the run's 2 slices: slice 1 is missing (merge every slice, or pass --partial for a report "
         "that says it is partial)"},
        {{Dir("s0"), Dir("s0")}, "slice 0 of 2 is in both " + Dir("s0").string() + " and " + Dir("s0").string()},
        {{Dir("s0"), Dir("reseeded")}, Dir("reseeded").string() + " is a slice of another run"},
        {{Dir("s0"), Dir("repriced")}, Dir("repriced").string() + " was played against another catalogue"},
        {{Dir("s0"), Dir("thirds")},
         (Dir("thirds") / "run.json").string() + " cuts the run into 3 slices, and " +
             (Dir("s0") / "run.json").string() + " into 2"},
        {{Dir("s0"), Dir("short")},
         (Dir("short") / "players.jsonl").string() + " holds 2 players, and slice 1 of 2 of a run of 6 players has 3"},
        {{Dir("s0"), Dir("stray")},
         (Dir("stray") / "players.jsonl").string() + ": player 4 is not one of slice 1 of 2 of a run of 6 players"},
        {{Dir("s0"), Dir("none")},
         (Dir("none") / "run.json").string() + ": settings.players must be a whole number from 1 to 10000000"},
        {{Dir("s0"), Dir("most")},
         (Dir("most") / "run.json").string() + ": settings.players must be a whole number from 1 to 10000000"},
        {{Dir("backwards")},
         (Dir("backwards") / "run.json").string() + ": settings.days must be a whole number from 1 to 365"},
        {{Dir("s0"), Dir("missing")}, "cannot read " + (Dir("missing") / "run.json").string()},
        {{Dir("s0"), Dir("broken")}, (Dir("broken") / "players.jsonl").string() + ": line 4: seed is missing"},
        {{Dir("s0"), Dir("zero")},
         (Dir("zero") / "players.jsonl").string() + " is a link: a slice's files are read only as regular files"},
        {{Dir("s0"), Dir("linked")},
         (Dir("linked") / "run.json").string() + " is a link: a slice's files are read only as regular files"},
        {{Dir("s0"), Dir("fifo")},
         (Dir("fifo") / "players.jsonl").string() + " is a FIFO: a slice's files are read only as regular files"},
        {{Dir("s0"), Dir("folder")},
         (Dir("folder") / "players.jsonl").string() + " is a folder: a slice's files are read only as regular files"},
        {{Dir("s0"), Dir("huge")},
         (Dir("huge") / "players.jsonl").string() +
             " is larger than 1 GiB, more than a slice's files hold: cut the run into more slices"},
        {{Dir("hugerun")}, (Dir("hugerun") / "run.json").string() + " is larger than 16 MiB"},
        {{}, "no slices"},
    };
    for (const auto& [dirs, expected] : cases) {
        std::string error;
        EXPECT_FALSE(MergeSlices(dirs, Dir("out"), error)) << expected;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        // A refused merge leaves no output folder. The cases share this one path, so the check
        // also shows that each starts without remains of the one before.
        EXPECT_FALSE(fs::exists(Dir("out"))) << expected;
    }
    std::string error;
    // The two sound slices still merge, into the very path that was refused so often: neither the
    // refusals nor the damaged copies changed them or left anything in the way.
    EXPECT_TRUE(MergeSlices({Dir("s1"), Dir("s0")}, Dir("out"), error)) << error;
    EXPECT_EQ(Summary(Dir("out"))["playerCount"], 6);
    EXPECT_TRUE(Leftovers(Dir("out")).empty());
}

// Asked for, a merge of some slices is a report of those, and says so plainly.
TEST_F(ReportTest, APartialMergeSaysItIsPartial) {
    const RunSettings run = sample::Run(6);
    const std::vector<PlayerRecord> players = sample::Players(6);
    WriteSlice(Dir("s1"), run, sample::Catalogue(), players, 1, 2);
    WriteSlice(Dir("s0"), run, sample::Catalogue(), players, 0, 2);
    std::string error;
    // The last argument allows slices to be missing; without it the same call is refused, as the
    // first case of the test above shows for slice 0.
    ASSERT_TRUE(MergeSlices({Dir("s1")}, Dir("part"), error, true)) << error;
    const json s = Summary(Dir("part"));
    // Slice 1 holds players 1, 3 and 5. The settings keep the 6 that the run asked for, which is
    // how a reader can tell how much is missing.
    EXPECT_EQ(s["playerCount"], 3);
    EXPECT_EQ(s["settings"]["players"], 6);
    EXPECT_EQ(s["partial"], json::parse(R"({"slices": [1], "of": 2})"));
    const std::string html = Read(Dir("part") / "report.html");
    EXPECT_NE(html.find("<h1>Balance report: 3 players, their first 7 days \u2014 partial: 1 of 2 slices</h1>"),
              std::string::npos);
    EXPECT_NE(html.find("Partial: slice 1 of 2 only, 3 of the 6 players the run asked for."), std::string::npos);
    // Every slice, with or without the asking, is the whole run's report.
    ASSERT_TRUE(MergeSlices({Dir("s1"), Dir("s0")}, Dir("all"), error, true)) << error;
    // The mark depends on what is missing and not on the argument: with both slices present the
    // key is absent altogether.
    EXPECT_FALSE(Summary(Dir("all")).contains("partial"));
    const std::string whole = Read(Dir("all") / "report.html");
    // Both spellings are searched for because find minds the case: the heading has "partial:" and
    // the notice in the page "Partial:".
    EXPECT_EQ(whole.find("partial:"), std::string::npos);
    EXPECT_EQ(whole.find("Partial:"), std::string::npos);
}

// The most bytes a file this process writes may have, while it lives (a write past it fails).
class FileSizeLimit {
public:
    // The limit holds for the whole process and not just for the report, so an object of this
    // class should live no longer than the write it is meant to stop.
    explicit FileSizeLimit(rlim_t bytes) {
        // Going past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write return an error instead, and that is the path under test.
        ignored_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before_);
        // Starts from the present limits so that the hard one is kept. Only the soft limit is
        // lowered, and an unprivileged process may raise that again up to the hard one, which the
        // destructor needs.
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back before the signal's handler does; the other way round there would be
        // a moment in which a write too long could end the process.
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, ignored_);
    }

private:
    rlimit before_{};
    // The handler that was in place before, as std::signal returned it, kept for the destructor.
    void (*ignored_)(int);
};

TEST_F(ReportTest, AReportReplacesTheOneBeforeWholeOrNotAtAll) {
    WriteReport(Dir("r"), sample::Run(6), sample::Catalogue(), sample::Players(6));
    std::map<std::string, std::string> before;
    for (const char* f : kFiles) before[f] = Read(Dir("r") / f);
    // Written elsewhere first for its file sizes, from which the limit is taken, and later as the
    // model of what the replaced folder must contain.
    WriteReport(Dir("larger"), sample::Run(60), sample::Catalogue(), sample::Players(60));
    // A writing that fails part of the way: summary.json and players.csv fit, players.jsonl does not.
    const uintmax_t fits =
        std::max(fs::file_size(Dir("larger") / "summary.json"), fs::file_size(Dir("larger") / "players.csv"));
    // The larger of the two sizes lets both of those files through whole. Were players.jsonl no
    // bigger, the limit would not stop it and the test would show nothing.
    ASSERT_GT(fs::file_size(Dir("larger") / "players.jsonl"), fits);
    {
        // The block ends the limit before the checks and the full write that follow; left in
        // force, it would make that second write fail too.
        const FileSizeLimit limit(fits);
        std::string error;
        EXPECT_FALSE(WriteReport(Dir("r"), sample::Run(60), sample::Catalogue(), sample::Players(60), error));
        // The error names the path the caller asked for, and not that of a folder used on the way.
        EXPECT_NE(error.find("cannot write " + (Dir("r") / "players.jsonl").string()), std::string::npos) << error;
    }
    for (const char* f : kFiles) EXPECT_EQ(Read(Dir("r") / f), before[f]) << f;
    // Counts the entries as well, since comparing the five known files would not notice an extra
    // one beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir("r")), fs::directory_iterator()), std::size(kFiles));
    EXPECT_TRUE(Leftovers(Dir("r")).empty());
    // Written whole, the new report replaces every file of the old.
    WriteReport(Dir("r"), sample::Run(60), sample::Catalogue(), sample::Players(60));
    for (const char* f : kFiles) EXPECT_EQ(Read(Dir("r") / f), Read(Dir("larger") / f)) << f;
    EXPECT_TRUE(Leftovers(Dir("r")).empty());
}

TEST_F(ReportTest, AFolderOfOtherThingsIsNotTakenForAReport) {
    // WriteReport replaces a report that is already there, so it has to tell one from a folder
    // with other content. A single foreign file is enough for a refusal, which names that file and
    // adds nothing to the folder.
    fs::create_directories(Dir("home"));
    std::ofstream(Dir("home") / "notes.txt") << "mine";
    std::string error;
    EXPECT_FALSE(WriteReport(Dir("home"), sample::Run(1), sample::Catalogue(), sample::Players(1), error));
    EXPECT_NE(error.find(Dir("home").string() + " holds notes.txt, which is not part of a balance report"),
              std::string::npos)
        << error;
    EXPECT_EQ(Read(Dir("home") / "notes.txt"), "mine");
    EXPECT_FALSE(fs::exists(Dir("home") / "summary.json"));
}

// No "nan" or "inf" anywhere in a file (the page's own words contain neither).
void ExpectOnlyFiniteNumbers(const std::string& text, const std::string& what) {
    std::string lower = text;
    // Lower case first, so that NaN and Infinity are found in any spelling. The lambda takes an
    // unsigned char because std::tolower is undefined for negative values, which the bytes of
    // UTF-8 text can be where char is signed. As the whole text is searched, names in the sample
    // catalogue may not contain these letters either.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(lower.find("nan"), std::string::npos) << what;
    EXPECT_EQ(lower.find("inf"), std::string::npos) << what;
}

TEST_F(ReportTest, RunsWithLittleInThemGiveSoundFiles) {
    PlayerRecord silent;  // no samples, no play
    // An index beyond the size of the run, which here is 1: a report that is not a slice is
    // written for it all the same.
    silent.index = 4;
    PlayerRecord same = sample::Player(1);
    PlayerRecord odd = sample::Player(2);  // numbers that are not numbers, and numbers at their ends
    odd.minutesPlayed = std::numeric_limits<double>::quiet_NaN();
    odd.coins = {{std::numeric_limits<double>::infinity(), std::numeric_limits<int64_t>::max()},
                 {0, std::numeric_limits<int64_t>::min()}};
    // Each count is the largest a signed 64-bit number holds, so the sum over species does not fit
    // one.
    odd.kills = {{"rat", std::numeric_limits<int64_t>::max()}, {"deer", std::numeric_limits<int64_t>::max()}};
    odd.longestStreak = std::numeric_limits<int32_t>::max();
    // The mission's number lies far outside both catalogues, and its minute is finite but absurdly
    // large.
    odd.missions = {{std::numeric_limits<int32_t>::max(), 1e300}};
    odd.deaths = std::numeric_limits<int64_t>::max();
    // Players alike in all but their index, so each spread collapses to one value and a chart has
    // no width of its own to scale by.
    auto equal = [&](int32_t n) {
        std::vector<PlayerRecord> v;
        for (int32_t i = 0; i < n; ++i) {
            PlayerRecord p = same;
            p.index = i;
            v.push_back(p);
        }
        return v;
    };
    const std::pair<std::string, std::vector<PlayerRecord>> cases[] = {
        {"no players", {}},           {"one silent player", {silent}},
        {"one player", {same}},       {"three equal players", equal(3)},
        {"odd numbers", {odd, same}},
    };
    ItemCatalogue empty;
    for (const auto& [name, players] : cases) {
        for (const ItemCatalogue& catalogue : {sample::Catalogue(), empty}) {
            SCOPED_TRACE(name + (catalogue.items.empty() ? ", empty catalogue" : ""));
            const fs::path dir = Dir("r");
            // Each case starts without a folder, so no file of the case before can stand in for
            // one that was not written.
            fs::remove_all(dir);
            WriteReport(dir, sample::Run(static_cast<int32_t>(players.size())), catalogue, players);
            const std::string summary = Read(dir / "summary.json"), html = Read(dir / "report.html");
            json s;
            ASSERT_NO_THROW(s = json::parse(summary));
            EXPECT_EQ(s["playerCount"], players.size());
            ExpectOnlyFiniteNumbers(summary, "summary.json");
            ExpectOnlyFiniteNumbers(html, "report.html");
            size_t charts = 0;
            for (size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 1)) ++charts;
            // The charts are drawn whatever there is to show: no players, or an empty catalogue,
            // still gives all seven.
            EXPECT_EQ(charts, 7u);
            // The closing tag and its newline are 8 characters; finding them at the very end shows
            // the page was written to its end.
            EXPECT_EQ(html.substr(html.size() - 8), "</html>\n");
            // What the report keeps reads back, so that a merge of it works.
            std::ifstream records(dir / "players.jsonl");
            std::string error;
            EXPECT_EQ(ReadPlayers(records, error).size(), players.size());
            EXPECT_EQ(error, "");
            // The header and one line for each player. This holds because the profiles used here
            // contain no line break; CsvLines would count a quoted one twice.
            EXPECT_EQ(CsvLines(Read(dir / "players.csv")).size(), players.size() + 1);
        }
    }
}

TEST_F(ReportTest, NoPlayersMeansNoRatesRatherThanZeroes) {
    WriteReport(Dir("r"), sample::Run(0), sample::Catalogue(), {});
    const json s = Summary(Dir("r"));
    // No hours were played, so there is nothing to divide by; null says that the rate is unknown,
    // where 0 would claim that no ad was shown in the time played.
    EXPECT_TRUE(s["perHour"]["interstitials"].is_null());
    EXPECT_TRUE(s["endCoins"]["median"].is_null());
    EXPECT_TRUE(s["mostCoinsHeld"].is_null());
    EXPECT_EQ(s["rareMissions"].size(), 0u);  // nothing is rare among nobody
    // With nobody to buy anything, each item of the catalogue is unbought and therefore listed.
    EXPECT_EQ(s["unaffordable"].size(), sample::Catalogue().items.size());
    // True although mostCoinsHeld is null: where no coins were ever held, a price counts as out of
    // reach.
    EXPECT_TRUE(s["unaffordable"][0]["belowPrice"].get<bool>());
    // The grid keeps its first point even without any play, in line with the 121 points for 120
    // minutes.
    EXPECT_EQ(s["coinsOverTime"]["points"].size(), 1u);
}

TEST_F(ReportTest, AWriteThatFailsSaysSo) {
    // A regular file where a folder would have to be. Nothing can be created below it, not even by
    // root, whom a folder without write permission would not stop.
    std::ofstream(Dir("file")) << "not a directory";
    std::string error;
    EXPECT_FALSE(WriteReport(Dir("file") / "report", sample::Run(1), sample::Catalogue(), sample::Players(1), error));
    EXPECT_NE(error.find("report"), std::string::npos) << error;
    // Without the error argument the same failure is thrown. The tests that call this shorter form
    // and ignore its result rely on that: a write that fails ends them.
    EXPECT_THROW(WriteReport(Dir("file") / "report", sample::Run(1), sample::Catalogue(), sample::Players(1)),
                 std::runtime_error);
}

}  // namespace
}  // namespace th::sim
