// The files of the balance run's records: players.jsonl and run.json keep every field exactly,
// and a bad line is refused with its number and the field at fault.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "report/record_io.h"
#include "report/sample_players.h"

namespace th::sim {
namespace {

// Doubles compared bit for bit: a round trip must give the very same double.
void ExpectSameDouble(double a, double b, const std::string& what) {
    // Comparing the bits tells -0.0 from 0.0, which == treats as equal, and lets a NaN match an
    // identical NaN, which == never does.
    EXPECT_EQ(std::bit_cast<uint64_t>(a), std::bit_cast<uint64_t>(b)) << what << ": " << a << " vs " << b;
}

void ExpectSame(const PlayerRecord& a, const PlayerRecord& b) {
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.profile, b.profile);
    ExpectSameDouble(a.minutesPlayed, b.minutesPlayed, "minutesPlayed");
    EXPECT_EQ(a.sessions, b.sessions);
    // The sizes are asserted before the loop indexes both lists. A mismatch leaves this function
    // only, so the caller goes on to its next player.
    ASSERT_EQ(a.coins.size(), b.coins.size());
    for (size_t i = 0; i < a.coins.size(); ++i) {
        ExpectSameDouble(a.coins[i].at, b.coins[i].at, "coins.at");
        EXPECT_EQ(a.coins[i].coins, b.coins[i].coins);
    }
    ASSERT_EQ(a.purchases.size(), b.purchases.size());
    for (size_t i = 0; i < a.purchases.size(); ++i) {
        EXPECT_EQ(a.purchases[i].item, b.purchases[i].item);
        ExpectSameDouble(a.purchases[i].at, b.purchases[i].at, "purchases.at");
        EXPECT_EQ(a.purchases[i].price, b.purchases[i].price);
    }
    ASSERT_EQ(a.missions.size(), b.missions.size());
    for (size_t i = 0; i < a.missions.size(); ++i) {
        EXPECT_EQ(a.missions[i].mission, b.missions[i].mission);
        ExpectSameDouble(a.missions[i].at, b.missions[i].at, "missions.at");
    }
    EXPECT_EQ(a.kills, b.kills);
    EXPECT_EQ(a.deaths, b.deaths);
    EXPECT_EQ(a.interstitials, b.interstitials);
    EXPECT_EQ(a.rewardedVideos, b.rewardedVideos);
    EXPECT_EQ(a.rewardedOffers, b.rewardedOffers);
    EXPECT_EQ(a.dailyClaims, b.dailyClaims);
    EXPECT_EQ(a.longestStreak, b.longestStreak);
    EXPECT_EQ(a.coinsPaid, b.coinsPaid);
    EXPECT_EQ(a.coinsSpent, b.coinsSpent);
    EXPECT_EQ(a.digest, b.digest);
    EXPECT_EQ(a.violations, b.violations);
}

// A record with text a file format trips on and numbers at the ends of their types.
PlayerRecord Awkward() {
    PlayerRecord r;
    r.index = std::numeric_limits<int32_t>::max();
    // 18446744073709551615 fits neither a signed 64-bit integer nor, exactly, a double, so a
    // reader passing through either would change it.
    r.seed = std::numeric_limits<uint64_t>::max();
    // The raw newline is the dangerous one in a file with one record per line: unescaped, it would
    // cut the record in two.
    r.profile = "say \"hi\", then\nleave\ttab \\ back\\slash";
    r.minutesPlayed = 1.0 / 3.0;
    r.sessions = -1;
    // The times include the smallest positive double, which 5e-324 rounds to, and the largest
    // finite one; the amounts include both ends of int64_t.
    r.coins = {{0.1, std::numeric_limits<int64_t>::min()},
               {5e-324, std::numeric_limits<int64_t>::max()},
               {1.7976931348623157e308, 0}};
    r.purchases = {{"skin:\u00e9t\u00e9 \U0001F405", 123456789.123456789, -7}};
    // The sign of -0.0 survives only if the writer keeps it, and ExpectSameDouble is what notices.
    r.missions = {{-3, -0.0}, {2, 1e-300}};
    // Species names become object keys in the file, so quotes, commas, non-ASCII text and even an
    // empty name have to work as keys.
    r.kills = {{"snow \"leopard\", old", std::numeric_limits<int64_t>::max()}, {"\u864e", 0}, {"", -1}};
    r.deaths = std::numeric_limits<int64_t>::min();
    r.interstitials = 1;
    r.rewardedVideos = 2;
    r.rewardedOffers = 3;
    r.dailyClaims = {0, 1, 2, std::numeric_limits<int32_t>::min()};
    r.longestStreak = 3;
    r.coinsPaid = 4;
    r.coinsSpent = 5;
    // The space after \x1f is needed: a hex escape takes every hex digit that follows, so an "e"
    // directly behind it would become part of the escape.
    r.digest = "\r\n\x01\x1f end";
    r.violations = {"coins went below 0 (\"-5\")", "", "line one\nline two"};
    return r;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the newline and yields no extra empty line after a final one, so the count
    // equals the number of records written.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(PlayerFile, EveryFieldComesBackExactly) {
    // Three kinds of record: extreme values, everything at its default with empty lists, and an
    // ordinary sample.
    const std::vector<PlayerRecord> players = {Awkward(), PlayerRecord{}, sample::Player(5)};
    std::ostringstream out;
    WritePlayers(out, players);
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 3u) << "one line per player, newlines inside strings escaped";
    // Without exceptions turned off, parse throws on bad JSON, so a broken line fails the test
    // even before the object check.
    for (const std::string& line : lines) EXPECT_TRUE(nlohmann::json::parse(line).is_object()) << line;

    std::istringstream in(out.str());
    // Starts non-empty so the test shows that a successful read clears an old message.
    std::string error = "stale";
    const std::vector<PlayerRecord> back = ReadPlayers(in, error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(back.size(), players.size());
    for (size_t i = 0; i < players.size(); ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        ExpectSame(players[i], back[i]);
    }
}

TEST(PlayerFile, DoublesKeepEveryBit) {
    // Values that short decimal output would spoil: 0.2 + 0.1 is 0.30000000000000004, not 0.3, and
    // the nextafter value is the first double above 60, about 60.000000000000007. Each is written
    // both as a top-level field and inside a list entry.
    for (const double d : {0.1, 0.2 + 0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-300, 4.9e-324, 1.7976931348623157e308, -2.5,
                           123456789.123456789, std::nextafter(60.0, 61.0)}) {
        PlayerRecord r;
        r.minutesPlayed = d;
        r.coins = {{d, 1}};
        std::stringstream file;
        WritePlayers(file, {r});
        std::string error;
        const std::vector<PlayerRecord> back = ReadPlayers(file, error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(back.size(), 1u);
        ExpectSameDouble(d, back[0].minutesPlayed, "minutesPlayed");
        ExpectSameDouble(d, back[0].coins[0].at, "coins.at");
    }
}

TEST(PlayerFile, BlankLinesAndCarriageReturnsAreFine) {
    std::ostringstream out;
    WritePlayers(out, {sample::Player(1), sample::Player(2)});
    std::string text = out.str();
    std::string crlf;
    // Newlines inside strings are escaped by the writer, so each raw one here ends a record. It
    // becomes a CRLF ending, an empty line and a line of spaces, and the input below opens with a
    // blank line as well.
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n\n   \n") : std::string(1, c);
    std::istringstream in("\n" + crlf);
    std::string error;
    const std::vector<PlayerRecord> back = ReadPlayers(in, error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].index, 2);

    // An input with no lines is a valid file of no players, not an error.
    std::istringstream empty("");
    EXPECT_TRUE(ReadPlayers(empty, error).empty());
    EXPECT_EQ(error, "");
}

TEST(PlayerFile, TextThatIsNotUtf8IsWrittenAsReplacementCharacters) {
    PlayerRecord r;
    // A stray continuation byte, an overlong '/', a surrogate, a cut sequence; then valid 2-, 3- and 4-byte ones.
    r.profile = std::string(
                    "a\x80"
                    "b\xc0\xaf"
                    "c\xed\xa0\x80"
                    "d\xe8\x99") +
                "\u00e9\u864e\U0001F405";
    std::stringstream file;
    WritePlayers(file, {r});
    std::string error;
    const std::vector<PlayerRecord> back = ReadPlayers(file, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(back.size(), 1u);
    const std::string bad = "\ufffd";
    // Each bad byte gives one replacement character, not each bad sequence: 1 after a, 2 after b,
    // 3 after c and 2 after d. The valid characters behind the cut sequence come through whole.
    EXPECT_EQ(back[0].profile,
              "a" + bad + "b" + bad + bad + "c" + bad + bad + bad + "d" + bad + bad + "\u00e9\u864e\U0001F405");
}

// A good player's line, changed by `edit`.
std::string Edited(const std::function<void(nlohmann::ordered_json&)>& edit) {
    // Edits go through parsed JSON, so the line stays well formed and just the edited value is at
    // fault. No newline is added; the reader takes a last line without one.
    nlohmann::ordered_json j = PlayerJson(sample::Player(3));
    edit(j);
    return j.dump();
}

// A good player's line with the text of one value replaced (for numbers JSON cannot hold).
std::string WithRaw(const std::string& key, const std::string& raw) {
    std::string line = PlayerJson(sample::Player(3)).dump();
    // Skips the key, its two quotes and the colon, hence size + 3: for seed that is 7 characters.
    // This relies on dump() writing no space after the colon, and the key must be present, since
    // the result of find is not checked.
    const size_t at = line.find("\"" + key + "\":") + key.size() + 3;
    // The old value is taken to end at the first comma or brace, which holds for plain numbers but
    // not for strings or lists containing one.
    const size_t end = line.find_first_of(",}", at);
    return line.substr(0, at) + raw + line.substr(end);
}

TEST(PlayerFile, BadLinesAreRefusedWithTheirNumber) {
    const std::string good = PlayerJson(sample::Player(1)).dump();
    struct Case {
        std::string text;
        std::string expected;  // the start of the error
    };
    const Case cases[] = {
        {"not json\n", "line 1: not JSON"},
        {good + "\n" + good.substr(0, good.size() / 2) + "\n", "line 2: not JSON"},
        {"\n\n" + good + "\n[1, 2]\n", "line 4: the line must be an object"},
        {"null\n", "line 1: the line must be an object"},
        {good + "\n" + Edited([](auto& j) { j.erase("coins"); }), "line 2: coins is missing"},
        {Edited([](auto& j) { j["index"] = "3"; }), "line 1: index must be a whole number"},
        {Edited([](auto& j) { j["index"] = 3000000000LL; }),
         "line 1: index must be a whole number from -2147483648 to 2147483647"},
        {Edited([](auto& j) { j["sessions"] = 2.5; }), "line 1: sessions must be a whole number"},
        {Edited([](auto& j) { j["seed"] = -1; }), "line 1: seed must be a whole number from 0"},
        {WithRaw("seed", "18446744073709551616"), "line 1: seed must be a whole number from 0"},
        {WithRaw("deaths", "9223372036854775808"), "line 1: deaths must be a whole number"},
        {WithRaw("deaths", "-99999999999999999999999"), "line 1: deaths must be a whole number"},
        {Edited([](auto& j) { j["minutesPlayed"] = nullptr; }), "line 1: minutesPlayed must be a number"},
        {Edited([](auto& j) { j["coins"][1]["at"] = "soon"; }), "line 1: coins[1].at must be a number"},
        {Edited([](auto& j) { j["coins"][0] = 7; }), "line 1: coins[0] must be an object"},
        {Edited([](auto& j) { j["purchases"][0].erase("price"); }), "line 1: purchases[0].price is missing"},
        {Edited([](auto& j) { j["missions"] = nlohmann::ordered_json::object(); }), "line 1: missions must be a list"},
        {Edited([](auto& j) { j["kills"]["rat"] = "many"; }), "line 1: kills.rat must be a whole number"},
        {Edited([](auto& j) {
             j["dailyClaims"] = {0, true};
         }),
         "line 1: dailyClaims[1] must be a whole number"},
        {Edited([](auto& j) {
             // nlohmann::json turns a braced list into an object only if each element is a pair
             // starting with a string; these elements are not pairs, so this is an array.
             j["violations"] = {"ok", 3};
         }),
         "line 1: violations[1] must be a string"},
        {Edited([](auto& j) { j["profile"] = 12; }), "line 1: profile must be a string"},
        {"{\"index\": 1, \"profile\": \"\xff\"}", "line 1: not JSON"},
        {std::string(100000, '['), "line 1: not JSON"},
    };
    for (const Case& c : cases) {
        // Cut to 200 characters because one case is 100000 brackets long.
        SCOPED_TRACE(c.text.substr(0, 200));
        std::istringstream in(c.text);
        std::string error;
        const std::vector<PlayerRecord> players = ReadPlayers(in, error);
        // A refused line discards the whole read: even cases with a good first line return no
        // players.
        EXPECT_TRUE(players.empty());
        // Only the start is compared, so a case may leave out the tail of a message, such as the
        // allowed range.
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << error;
    }
}

TEST(PlayerFile, NumbersBeyondADoubleAreRefused) {
    // JSON has no bound on a number's size; one beyond a double's range must not slip in as infinity.
    for (const std::string& raw : std::vector<std::string>{"1e400", "-1e400", "1" + std::string(400, '0')}) {
        std::istringstream in(WithRaw("minutesPlayed", raw));
        std::string error;
        EXPECT_TRUE(ReadPlayers(in, error).empty()) << raw;
        // rfind with position 0 can match only at the very start, so this checks the prefix.
        EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << raw << ": " << error;
        EXPECT_NE(error.find("overflow"), std::string::npos) << raw << ": " << error;
    }
}

TEST(RunFile, SettingsAndCatalogueComeBack) {
    // The fields in order are players, days, sessionsPerDay, minutes and seed, as the checks below
    // show.
    RunSettings run{1000, 7, 3, 12.5, std::numeric_limits<uint64_t>::max()};
    ItemCatalogue catalogue = sample::Catalogue();
    catalogue.missions.push_back("a \"quoted\"\nmission");
    Slices slices;
    slices.count = 20;
    // A run may hold only some of its slices. The numbers count from 0 and ascend, so 19 is the
    // highest that a count of 20 allows.
    slices.present = {0, 3, 19};
    std::stringstream file;
    WriteRun(file, run, slices, catalogue);
    RunSettings r;
    Slices sl;
    ItemCatalogue c;
    std::string error = "stale";
    ASSERT_TRUE(ReadRun(file, r, sl, c, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(sl.count, 20);
    EXPECT_EQ(sl.present, slices.present);
    EXPECT_EQ(r.players, 1000);
    EXPECT_EQ(r.days, 7);
    EXPECT_EQ(r.sessionsPerDay, 3);
    EXPECT_EQ(r.minutes, 12.5);
    EXPECT_EQ(r.seed, run.seed);
    ASSERT_EQ(c.items.size(), catalogue.items.size());
    for (size_t i = 0; i < c.items.size(); ++i) {
        EXPECT_EQ(c.items[i].id, catalogue.items[i].id);
        EXPECT_EQ(c.items[i].name, catalogue.items[i].name);
        EXPECT_EQ(c.items[i].price, catalogue.items[i].price);
    }
    EXPECT_EQ(c.missions, catalogue.missions);
    EXPECT_EQ(c.species, catalogue.species);
}

TEST(RunFile, BadFilesAreRefusedAndChangeNothing) {
    std::stringstream good;
    WriteRun(good, sample::Run(10), Slices{}, sample::Catalogue());
    const nlohmann::json j = nlohmann::json::parse(good.str());
    auto edited = [&](const std::function<void(nlohmann::json&)>& edit) {
        // Each case edits a fresh copy of the good file, so its one change is the sole reason for
        // the refusal.
        nlohmann::json k = j;
        edit(k);
        return k.dump();
    };
    // Range limits are part of the messages. A slice number must be below the count: the default
    // file has a count of 1, so a present slice of 1 is refused with the range 0 to 0. Repeated
    // numbers such as 2, 2 are refused too, because each must be above the one before.
    const std::pair<std::string, std::string> cases[] = {
        {"", "not JSON"},
        {"[]", "the line must be an object"},
        {edited([](auto& k) { k.erase("catalogue"); }), "catalogue is missing"},
        {edited([](auto& k) { k["settings"]["days"] = "7"; }), "settings.days must be a whole number"},
        {edited([](auto& k) { k["settings"]["minutes"] = nullptr; }), "settings.minutes must be a number"},
        {edited([](auto& k) { k["catalogue"]["items"][2]["price"] = 1.5; }),
         "catalogue.items[2].price must be a whole number"},
        {edited([](auto& k) { k["catalogue"]["species"] = "rat"; }), "catalogue.species must be a list"},
        // Settings no run of the sim has.
        {edited([](auto& k) { k["settings"]["players"] = 0; }),
         "settings.players must be a whole number from 1 to 10000000"},
        {edited([](auto& k) { k["settings"]["players"] = 2147483647; }),
         "settings.players must be a whole number from 1 to 10000000"},
        {edited([](auto& k) { k["settings"]["days"] = -3; }), "settings.days must be a whole number from 1 to 365"},
        {edited([](auto& k) { k["settings"]["sessionsPerDay"] = 25; }),
         "settings.sessionsPerDay must be a whole number from 1 to 24"},
        {edited([](auto& k) { k["settings"]["minutes"] = 0; }), "settings.minutes must be above 0 and at most 1440"},
        {edited([](auto& k) { k["settings"]["minutes"] = 1e9; }), "settings.minutes must be above 0 and at most 1440"},
        // Slices that do not cut a run.
        {edited([](auto& k) { k.erase("slices"); }), "slices is missing"},
        {edited([](auto& k) { k["slices"]["count"] = 0; }), "slices.count must be a whole number from 1 to 100000"},
        {edited([](auto& k) { k["slices"]["present"] = {1}; }), "slices.present[0] must be a whole number from 0 to 0"},
        {edited([](auto& k) {
             k["slices"] = {{"count", 3}, {"present", {2, 2}}};
         }),
         "slices.present[1] must be above the slice before it"},
        {edited([](auto& k) { k["slices"]["present"] = nlohmann::json::array(); }),
         "slices.present must name at least one slice"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.substr(0, 200));
        std::istringstream in(text);
        // The outputs start with recognisable values so that a partial write shows. This matters
        // most for the slice cases, where the settings are valid and must still not be handed out.
        RunSettings run{1, 2, 3, 4, 5};
        Slices slices;
        slices.count = 7;
        ItemCatalogue catalogue;
        catalogue.missions = {"kept"};
        std::string error;
        EXPECT_FALSE(ReadRun(in, run, slices, catalogue, error));
        // Searches the whole message, unlike the player file cases, so text ahead of the expected
        // part is allowed.
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        EXPECT_EQ(run.players, 1);
        EXPECT_EQ(run.seed, 5u);
        EXPECT_EQ(slices.count, 7);
        EXPECT_EQ(catalogue.missions, std::vector<std::string>{"kept"});
    }
}

}  // namespace
}  // namespace th::sim
