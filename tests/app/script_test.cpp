// The scenario-script lexer and parser of `tigerhunt run`.
#include "app/script.h"

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace th::script {
namespace {

using ::testing::HasSubstr;

// ---- helpers ----------------------------------------------------------------------------------

std::vector<Line> LexOk(std::string_view text) {
    // Lex returns either the lines or an Error in one variant. A failure is recorded with its line
    // and message, and the caller then gets an empty list, so tests assert the size before they
    // index into it.
    auto lexed = Lex(text);
    if (const auto* error = std::get_if<Error>(&lexed)) {
        ADD_FAILURE() << "lex error at line " << error->line << ": " << error->message;
        return {};
    }
    // Moving the variant into std::get moves the vector out of it instead of copying every token.
    return std::get<std::vector<Line>>(std::move(lexed));
}

// The parser's counterpart of LexOk: an error becomes a test failure plus an empty Script. The
// test carries on after that, so callers check the number of statements before using one.
Script ParseOk(std::string_view text) {
    auto parsed = Parse(text);
    if (const auto* error = std::get_if<Error>(&parsed)) {
        ADD_FAILURE() << "parse error at line " << error->line << ": " << error->message;
        return {};
    }
    return std::get<Script>(std::move(parsed));
}

// The reverse of ParseOk: success is the failure here. The default Error returned in that case
// lets the caller's own comparisons run and report as well.
Error ParseFails(std::string_view text) {
    auto parsed = Parse(text);
    // Copied out, because the pointer refers into the local variant.
    if (const auto* error = std::get_if<Error>(&parsed)) return *error;
    ADD_FAILURE() << "parsed without error";
    return {};
}

// The single command of a one-line script.
std::optional<Command> ParseOne(std::string_view line) {
    Script script = ParseOk(line);
    // A script that failed to parse arrives here with no statements, so it is reported twice: once
    // with the parser's message and once with the count. Checking first also keeps the index below
    // in range.
    if (script.statements.size() != 1) {
        ADD_FAILURE() << "expected one statement, got " << script.statements.size();
        return std::nullopt;
    }
    // The command is moved into the optional, since the script it belongs to is destroyed on
    // return.
    return std::move(script.statements[0].command);
}

// Pairs each token's text with its quoted flag, because the same text means different things with
// and without quotes: 5 is an integer and "5" is a string.
std::vector<std::pair<std::string, bool>> Texts(const Line& line) {
    std::vector<std::pair<std::string, bool>> out;
    for (const Token& token : line.tokens) out.emplace_back(token.text, token.quoted);
    return out;
}

using Step = std::variant<std::string, int64_t>;

// ---- lexing -----------------------------------------------------------------------------------

TEST(ScriptLex, SplitsTokensResolvesQuotesAndDropsComments) {
    // One line of script and the tokens it must give. The expected text is what remains after
    // quotes and escapes are resolved, so the two quote marks around "Hello, hunter" are gone and
    // only the flag remembers them.
    struct Case {
        std::string_view text;
        std::vector<std::pair<std::string, bool>> tokens;  // text, quoted
    };
    const std::vector<Case> cases = {
        {"launch  GamePlay\tnow", {{"launch", false}, {"GamePlay", false}, {"now", false}}},
        {R"(expect text A.b "Hello, hunter")",
         {{"expect", false}, {"text", false}, {"A.b", false}, {"Hello, hunter", true}}},
        {R"(type A.b "say \"hi\" \\ ok")", {{"type", false}, {"A.b", false}, {R"(say "hi" \ ok)", true}}},
        {R"(expect text A.b "#1 # not a comment" # the comment)",
         {{"expect", false}, {"text", false}, {"A.b", false}, {"#1 # not a comment", true}}},
        {R"(expect text A.b "")", {{"expect", false}, {"text", false}, {"A.b", false}, {"", true}}},
        {"mark# glued comment", {{"mark", false}}},
        {R"("quoted"#glued)", {{"quoted", true}}},
        {R"(type A.b C:\dir it's)", {{"type", false}, {"A.b", false}, {R"(C:\dir)", false}, {"it's", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto lines = LexOk(c.text);
        // An assertion rather than an expectation, since the next checks read lines[0].
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(Texts(lines[0]), c.tokens);
        // raw keeps the line as it was written, with its quotes, repeated spaces and comment,
        // although the tokens have lost them.
        EXPECT_EQ(lines[0].raw, c.text);
    }
}

TEST(ScriptLex, NumbersLinesFromOneAndSkipsBlankAndCommentLines) {
    const auto lines = LexOk("# pausing\n\nseed 3\r\n   \t\n  # indented\nmark # done\n\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].number, 3);
    EXPECT_EQ(lines[0].raw, "seed 3");  // the CR of a CRLF line is not part of it
    EXPECT_EQ(Texts(lines[0]), (std::vector<std::pair<std::string, bool>>{{"seed", false}, {"3", false}}));
    EXPECT_EQ(lines[1].number, 6);
    // The comment stays in raw even though it gives no token.
    EXPECT_EQ(lines[1].raw, "mark # done");
    // Nothing to run is not an error: empty text and text with only comments both give an empty
    // list.
    EXPECT_TRUE(LexOk("").empty());
    EXPECT_TRUE(LexOk("\n# only\n").empty());
}

TEST(ScriptLex, RejectsBadQuotingWithItsLine) {
    // A bad line, the line number the error must carry and a part of its message. The rest of the
    // message is left free to change.
    struct Case {
        std::string_view text;
        int line;
        std::string_view message;
    };
    const std::vector<Case> cases = {
        {"mark\n\nexpect text A.b \"open\nmark", 3, "unterminated quote"},
        {R"(type A.b "ends in \)", 1, "unterminated quote"},
        {"mark\n"
         R"(type A.b "bad \n")",
         2, R"(bad escape '\n')"},
        {R"(type A.b "bad \t")", 1, R"(only \" and \\ are allowed)"},
        {R"(type A.b say"hi")", 1, "stray quote after 'say'"},
        {R"(type A.b "a"b)", 1, "expected a space after the closing quote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto lexed = Lex(c.text);
        // The next lines call std::get<Error>, which would throw if the lexer had accepted the
        // text.
        ASSERT_TRUE(std::holds_alternative<Error>(lexed));
        EXPECT_EQ(std::get<Error>(lexed).line, c.line);
        EXPECT_THAT(std::get<Error>(lexed).message, HasSubstr(c.message));
        // Parse reports the same lexing failure.
        const Error parsed = ParseFails(c.text);
        // Parse must hand on the lexer's line and message unchanged, so the user sees the same
        // error whichever stage finds it.
        EXPECT_EQ(parsed.line, c.line);
        EXPECT_EQ(parsed.message, std::get<Error>(lexed).message);
    }
}

// ---- durations, values, paths, dates ----------------------------------------------------------

TEST(ScriptPieces, Durations) {
    // Results are in seconds, and a number without a unit is already seconds. 23h is 23 * 3600 =
    // 82800, 1.5d is 1.5 * 86400 = 129600 and 500ms is 500 / 1000 = 0.5. The digit before the
    // decimal point may be left out, as in .5s.
    const std::vector<std::pair<std::string_view, double>> good = {
        {"2.5s", 2.5}, {"23h", 82800}, {"500ms", 0.5}, {"1.5d", 129600}, {"3", 3},
        {"2m", 120},   {"0", 0},       {".5s", 0.5},   {"10s", 10},      {"0.25", 0.25},
    };
    for (const auto& [text, seconds] : good) {
        SCOPED_TRACE(text);
        const auto parsed = ParseDuration(text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_DOUBLE_EQ(*parsed, seconds);
    }
    // A duration has no sign of its own; the clock command deals with + and - separately.
    // Exponents, a second decimal point, capital units, longer unit names and the words inf and
    // nan are refused too, although general number parsers accept some of them.
    for (const std::string_view bad : {"", "s", "ms", "-1s", "+1s", "2x", "2sec", "2S", "1e3", "1e3ms", "2.5.1s",
                                       "1..2", "m5", "inf", "nan", "soon"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseDuration(bad).has_value());
    }
}

TEST(ScriptPieces, Values) {
    // The input is a whole Token and not just text, because the quoted flag helps to decide the
    // type.
    struct Case {
        Token token;
        Value value;
    };
    // Quotes always make a string, even around 5 or true. Without quotes, a sign and digits make
    // an integer, and a decimal point or an exponent makes a float, so 3.0 stays a float. Both
    // ends of the int64_t range must fit; the lowest is taken from numeric_limits because C++
    // reads its literal as a minus applied to a number that is too large.
    const std::vector<Case> good = {
        {{"-5", false}, int64_t{-5}},
        {{"0", false}, int64_t{0}},
        {{"+7", false}, int64_t{7}},
        {{"9223372036854775807", false}, int64_t{9223372036854775807}},
        {{"-9223372036854775808", false}, std::numeric_limits<int64_t>::min()},
        {{"0.5", false}, 0.5},
        {{"1e3", false}, 1000.0},
        {{"-2.5E-1", false}, -0.25},
        {{".5", false}, 0.5},
        {{"3.0", false}, 3.0},
        {{"true", false}, true},
        {{"false", false}, false},
        {{"5", true}, std::string("5")},
        {{"true", true}, std::string("true")},
        {{"", true}, std::string()},
        {{"Kill Rats", true}, std::string("Kill Rats")},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.token.text);
        // Comparing Values compares the type held as well as the number, so an integer 3 in place
        // of the float 3.0 would fail.
        EXPECT_EQ(ParseValue(c.token), std::optional<Value>(c.value));
    }
    // Integers that do not fit are refused, not turned into floats: 9223372036854775808 is one
    // more than the largest int64_t. 1e999 is likewise too large for a double. Bare words such as
    // hello fail because strings need quotes, and the empty text fails here although the quoted
    // empty token above is valid.
    for (const std::string_view bad : {"hello", "True", "9223372036854775808", "1e", "1e+", "0x10", "1_000", "--1", "-",
                                       ".", "1.2.3", "1e999", "nan", "inf", "5s", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseValue(Token{std::string(bad), false}).has_value());
    }
}

TEST(ScriptPieces, Paths) {
    // The first two names of a path become type and field. Whatever follows goes into steps in
    // order, where an index is an int64_t and a further name is a string.
    struct Case {
        std::string_view text;
        std::string type, field;
        std::vector<Step> steps;
    };
    // For example, Zell_DailyRewards.rewardsButton[2].Zell_DailyRewardButton.dayText has type
    // Zell_DailyRewards, field rewardsButton and three steps: 2, Zell_DailyRewardButton and
    // dayText. Indexes may follow one another directly, so _t.f2[1][22] has the steps 1 and 22. A
    // path with just two names has no steps.
    const std::vector<Case> good = {
        {"A.b", "A", "b", {}},
        {"GameManager.spawnPoints[0]", "GameManager", "spawnPoints", {int64_t{0}}},
        {"Zell_DailyRewards.rewardsButton[2].Zell_DailyRewardButton.dayText",
         "Zell_DailyRewards",
         "rewardsButton",
         {int64_t{2}, std::string("Zell_DailyRewardButton"), std::string("dayText")}},
        {"FreeMode.questMissions[3].missionKill",
         "FreeMode",
         "questMissions",
         {int64_t{3}, std::string("missionKill")}},
        {"_t.f2[1][22]", "_t", "f2", {int64_t{1}, int64_t{22}}},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.text);
        const auto path = ParsePath(c.text);
        // The path is dereferenced below, so the test must stop here if parsing failed.
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(path->type, c.type);
        EXPECT_EQ(path->field, c.field);
        EXPECT_EQ(path->steps, c.steps);
        // The path also keeps its full spelling beside the parsed parts.
        EXPECT_EQ(path->text, c.text);
    }
    // At least a type and a field are needed, and the type itself cannot be indexed, so A[0].b
    // fails. Names may hold digits but not begin with one. An index must be plain digits inside
    // closed brackets and fit the integer type: the last entry is twenty nines, beyond the int64_t
    // range.
    for (const std::string_view bad :
         {"", "GameManager", "GameManager.", ".field", "A..b", "A.b.", "A.b[", "A.b[]", "A.b[-1]", "A.b[x]", "A.b[1",
          "A.b]", "A[0].b", "A.b[0]x", "1A.b", "A.b[1]]", "A.b-c", "A.b.2c", "A.b[99999999999999999999]"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParsePath(bad).has_value());
    }
}

TEST(ScriptPieces, DateTimes) {
    // 2024 is a leap year, so February 29 is valid, and each of the six fields has a different
    // value, which would expose any two being swapped.
    const auto at = ParseDateTime("2024-02-29", "23:59:58");
    ASSERT_TRUE(at.has_value());
    // Comparing the fields as one vector makes a failure print the whole date and time at once.
    EXPECT_EQ((std::vector<int>{at->year, at->month, at->day, at->hour, at->minute, at->second}),
              (std::vector<int>{2024, 2, 29, 23, 59, 58}));
    // The first date is the leap-year exception for centuries: 2000 is divisible by 400. The
    // others are the last days of a 31-day and a 30-day month.
    for (const auto& [date, time] : std::vector<std::pair<std::string_view, std::string_view>>{
             {"2000-02-29", "00:00:00"}, {"2023-12-31", "12:30:00"}, {"2023-04-30", "01:02:03"}}) {
        SCOPED_TRACE(std::string(date) + " " + std::string(time));
        EXPECT_TRUE(ParseDateTime(date, time).has_value());
    }
    // Besides the calendar, the layout is strict: fields have a fixed width, so 2024-1-01 and
    // 1:02:03 fail, and the separators must be - and :. In 2024-01-+1 the day is two characters
    // wide but not two digits. Months and days start at 1, year 0 is refused, and hour 24 and
    // second 60 are out of range.
    for (const auto& [date, time] : std::vector<std::pair<std::string_view, std::string_view>>{
             {"2023-02-29", "00:00:00"},  // not a leap year
             {"1900-02-29", "00:00:00"},  // centuries are not, unless divisible by 400
             {"2024-04-31", "00:00:00"},
             {"2024-13-01", "00:00:00"},
             {"2024-00-10", "00:00:00"},
             {"2024-01-00", "00:00:00"},
             {"0000-01-01", "00:00:00"},
             {"2024-01-01", "24:00:00"},
             {"2024-01-01", "12:60:00"},
             {"2024-01-01", "12:00:60"},
             {"2024-1-01", "00:00:00"},
             {"2024/01/01", "00:00:00"},
             {"2024-01-01x", "00:00:00"},
             {"2024-01-01", "1:02:03"},
             {"2024-01-01", "01-02-03"},
             {"2024-01-+1", "00:00:00"}}) {
        // A string_view cannot be joined with +, hence the conversions to std::string.
        SCOPED_TRACE(std::string(date) + " " + std::string(time));
        EXPECT_FALSE(ParseDateTime(date, time).has_value());
    }
}

// ---- set: the JSON remainder ------------------------------------------------------------------

TEST(ScriptSet, TakesTheRawJsonUpToACommentOutsideStrings) {
    struct Case {
        // The expected JSON is a piece of raw text, not a parsed value: set hands on what was
        // written and does not resolve it into tokens.
        std::string_view line;
        std::string_view json;
    };
    const std::vector<Case> cases = {
        {"set GameManager.playerMaxDistance 80", "80"},
        {R"(set GameManager.playerMaxDistance [{"missionMessage":"Kill Rats","missionType":"KilRat","missionReward":100,"missionKill":2}])",
         R"([{"missionMessage":"Kill Rats","missionType":"KilRat","missionReward":100,"missionKill":2}])"},
        {R"(set GameManager.playerMaxDistance [{"a":"x # y"}, {"b": 2}]   # tuned for the test)",
         R"([{"a":"x # y"}, {"b": 2}])"},
        {R"(set GameManager.playerMaxDistance "say \"hi\" # there" # comment)", R"("say \"hi\" # there")"},
        {R"(set GameManager.playerMaxDistance {"a":"q\"#x"}  # an escaped quote does not end the string)",
         R"({"a":"q\"#x"})"},
        {R"(set GameManager.playerMaxDistance {"dir":"C:\\maps\n\u00e9"})", R"({"dir":"C:\\maps\n\u00e9"})"},
        {"set\tGameManager.playerMaxDistance   [1, 2,  3]  \t", "[1, 2,  3]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto command = ParseOne(c.line);
        ASSERT_TRUE(command.has_value());
        // Checked before std::get, so that a line parsed as another command fails the assertion
        // instead of throwing.
        ASSERT_TRUE(std::holds_alternative<cmd::Set>(*command));
        const auto& set = std::get<cmd::Set>(*command);
        EXPECT_EQ(set.type, "GameManager");
        EXPECT_EQ(set.field, "playerMaxDistance");
        // An exact comparison of text, so a changed space or a decoded escape would be noticed.
        EXPECT_EQ(set.json, c.json);
    }
}

// ---- commands ---------------------------------------------------------------------------------

TEST(ScriptParse, EachCommandParsesToItsStruct) {
    using Check = std::function<void(const Command&)>;
    // Each line goes with a check that takes out the struct it expects, so the table fixes both
    // the choice of command and its fields. Signs belong to clock: "clock -1.5d" gives -(1.5 *
    // 86400) = -129600 even though a duration alone may not be negative. Where one word has
    // several forms, the following words choose between them: "kill rival" and "kill prey" have
    // their own structs, while other names are kept as a species, spelled as written.
    const std::vector<std::pair<std::string_view, Check>> cases = {
        {"seed 42", [](const Command& c) { EXPECT_EQ(std::get<cmd::Seed>(c).n, 42); }},
        {"device memory 4096", [](const Command& c) { EXPECT_EQ(std::get<cmd::DeviceMemory>(c).mb, 4096); }},
        {"device platform android",
         [](const Command& c) { EXPECT_EQ(std::get<cmd::DevicePlatform>(c).name, "android"); }},
        {"device loadtime 2.5s",
         [](const Command& c) { EXPECT_DOUBLE_EQ(std::get<cmd::DeviceLoadtime>(c).seconds, 2.5); }},
        {"clock 2024-02-29 13:45:06",
         [](const Command& c) {
             // Compared in the same order as the text, from year to second.
             const DateTime& at = std::get<cmd::ClockSet>(c).at;
             EXPECT_EQ((std::vector<int>{at.year, at.month, at.day, at.hour, at.minute, at.second}),
                       (std::vector<int>{2024, 2, 29, 13, 45, 6}));
         }},
        {"clock +23h", [](const Command& c) { EXPECT_DOUBLE_EQ(std::get<cmd::ClockShift>(c).seconds, 82800); }},
        {"clock -1.5d", [](const Command& c) { EXPECT_DOUBLE_EQ(std::get<cmd::ClockShift>(c).seconds, -129600); }},
        {"store coins int 250",
         [](const Command& c) {
             // The type word decides what is stored, not the look of the value: "int 250" holds an
             // integer, "float 3" holds 3.0 and "string 5" holds the text 5 without needing
             // quotes.
             const auto& s = std::get<cmd::StoreWrite>(c);
             EXPECT_EQ(s.key, "coins");
             EXPECT_EQ(s.value, Value(int64_t{250}));
         }},
        {"store ratio float 3", [](const Command& c) { EXPECT_EQ(std::get<cmd::StoreWrite>(c).value, Value(3.0)); }},
        {"store ratio float -0.5",
         [](const Command& c) { EXPECT_EQ(std::get<cmd::StoreWrite>(c).value, Value(-0.5)); }},
        {R"(store "player name" string "Shere Khan")",
         [](const Command& c) {
             // A quoted key may contain a space, and the quotes do not become part of it.
             const auto& s = std::get<cmd::StoreWrite>(c);
             EXPECT_EQ(s.key, "player name");
             EXPECT_EQ(s.value, Value(std::string("Shere Khan")));
         }},
        {"store level string 5",
         [](const Command& c) { EXPECT_EQ(std::get<cmd::StoreWrite>(c).value, Value(std::string("5"))); }},
        {"ads init never", [](const Command& c) { EXPECT_EQ(std::get<cmd::AdsInit>(c).mode, "never"); }},
        {"ads fill InterstitialID_HF_30 no",
         [](const Command& c) {
             // The unit's name is kept as text, and yes or no becomes a bool.
             const auto& f = std::get<cmd::AdsFill>(c);
             EXPECT_EQ(f.unit, "InterstitialID_HF_30");
             EXPECT_FALSE(f.fill);
         }},
        {"ads fill test/rewarded yes", [](const Command& c) { EXPECT_TRUE(std::get<cmd::AdsFill>(c).fill); }},
        {"ads cap on", [](const Command& c) { EXPECT_TRUE(std::get<cmd::AdsCap>(c).on); }},
        {"ads latency 500ms", [](const Command& c) { EXPECT_DOUBLE_EQ(std::get<cmd::AdsLatency>(c).seconds, 0.5); }},
        {"ads stale rewarded", [](const Command& c) { EXPECT_EQ(std::get<cmd::AdsStale>(c).unit, "rewarded"); }},
        {"consent status required",
         [](const Command& c) { EXPECT_EQ(std::get<cmd::ConsentStatus>(c).status, "required"); }},
        {"consent form yes", [](const Command& c) { EXPECT_TRUE(std::get<cmd::ConsentForm>(c).available); }},
        {"consent error show", [](const Command& c) { EXPECT_EQ(std::get<cmd::ConsentError>(c).call, "show"); }},
        {"consent dismiss", [](const Command& c) { (void)std::get<cmd::ConsentDismiss>(c); }},
        {"analytics status unavailable",
         [](const Command& c) { EXPECT_FALSE(std::get<cmd::AnalyticsStatus>(c).available); }},
        {"launch", [](const Command& c) { EXPECT_FALSE(std::get<cmd::Launch>(c).scene.has_value()); }},
        {"launch GamePlay",
         [](const Command& c) { EXPECT_EQ(std::get<cmd::Launch>(c).scene, std::optional<std::string>("GamePlay")); }},
        {"quit", [](const Command& c) { (void)std::get<cmd::Quit>(c); }},
        {"crash", [](const Command& c) { (void)std::get<cmd::Crash>(c); }},
        {"advance 10s", [](const Command& c) { EXPECT_DOUBLE_EQ(std::get<cmd::Advance>(c).seconds, 10); }},
        {"frames 0", [](const Command& c) { EXPECT_EQ(std::get<cmd::Frames>(c).n, 0); }},
        {"until scene MainMenu within 2s",
         [](const Command& c) {
             // until wraps the same Expectation type that expect uses, with a time limit in
             // seconds beside it.
             const auto& u = std::get<cmd::Until>(c);
             EXPECT_DOUBLE_EQ(u.within, 2);
             EXPECT_EQ(std::get<ex::Scene>(u.what).name, "MainMenu");
         }},
        {"tap GameManager.Pause",
         [](const Command& c) {
             // The operation is split off at the dot. Its argument is optional, and leaving it out
             // must be told apart from any value, so arg is empty here.
             const auto& t = std::get<cmd::Tap>(c);
             EXPECT_EQ(t.type, "GameManager");
             EXPECT_EQ(t.op, "Pause");
             EXPECT_FALSE(t.arg.has_value());
         }},
        {"tap Zell_DailyRewards.Claim 3",
         [](const Command& c) { EXPECT_EQ(std::get<cmd::Tap>(c).arg, std::optional<Value>(int64_t{3})); }},
        {R"(call GameManager.SetSpeed 1.5 "fast" true -2)",
         [](const Command& c) {
             // Unlike tap, which takes one argument at most, call gathers the rest of the line
             // into a list.
             const auto& call = std::get<cmd::Call>(c);
             EXPECT_EQ(call.type, "GameManager");
             EXPECT_EQ(call.op, "SetSpeed");
             // The arguments keep their order and follow the usual value rules: 1.5 is a float,
             // "fast" a string, true a bool and -2 an integer.
             EXPECT_EQ(call.args, (std::vector<Value>{1.5, std::string("fast"), true, int64_t{-2}}));
         }},
        {"call GameManager.Resume", [](const Command& c) { EXPECT_TRUE(std::get<cmd::Call>(c).args.empty()); }},
        {"slide SettingsMenu.volumeSlider 0.25",
         [](const Command& c) {
             // The target is written as Type.field here, so path is filled in. The slash form
             // further down goes to scenePath instead.
             const auto& s = std::get<cmd::Slide>(c);
             EXPECT_EQ(s.path.text, "SettingsMenu.volumeSlider");
             EXPECT_DOUBLE_EQ(s.value, 0.25);
         }},
        {"slide SettingsMenu.volumeSlider 1",
         [](const Command& c) { EXPECT_DOUBLE_EQ(std::get<cmd::Slide>(c).value, 1.0); }},
        // What a recording writes: a button, a slider and a field by their places in their scenes,
        // the stick to the bit, and the consent answer.
        {"click Canvas/MenuBar/PlayButton",
         [](const Command& c) { EXPECT_EQ(std::get<cmd::Click>(c).path, "Canvas/MenuBar/PlayButton"); }},
        {"slide Canvas/SettingsPanel/VolumeSlider 0.30000001192092896",
         [](const Command& c) {
             // A target written with slashes names an object by its place in the scene and is kept
             // whole in scenePath.
             const auto& s = std::get<cmd::Slide>(c);
             EXPECT_EQ(s.scenePath, "Canvas/SettingsPanel/VolumeSlider");
             // 0.30000001192092896 is the float 0.3 written out as a double, so narrowing it must
             // give exactly 0.3f again. EXPECT_EQ is used because even the smallest difference
             // would count.
             EXPECT_EQ(static_cast<float>(s.value), 0.3f);
         }},
        {R"(type Canvas/Profile/NameInput "Raja")",
         [](const Command& c) {
             // type accepts both ways of naming its target too, and the text always comes after
             // it.
             const auto& t = std::get<cmd::Type>(c);
             EXPECT_EQ(t.scenePath, "Canvas/Profile/NameInput");
             EXPECT_EQ(t.text, "Raja");
         }},
        {"steer 0.0018495259573683143 -0.99999827146530151",
         [](const Command& c) {
             // The comparisons are exact on purpose: the digits in the line are enough to bring
             // back the same float, and rounding on the way would make a replay differ from its
             // recording.
             const auto& s = std::get<cmd::Steer>(c);
             EXPECT_EQ(s.x, 0.0018495259573683143f);
             EXPECT_EQ(s.z, -0.99999827146530151f);
         }},
        {"consent answer no", [](const Command& c) { EXPECT_FALSE(std::get<cmd::ConsentAnswer>(c).yes); }},
        {R"(type Profile.nameInput "Raja the \"tiger\"")",
         [](const Command& c) {
             // With a Type.field target the parsed path is used, and the escapes in the text are
             // already resolved.
             const auto& t = std::get<cmd::Type>(c);
             EXPECT_EQ(t.path.field, "nameInput");
             EXPECT_EQ(t.text, R"(Raja the "tiger")");
         }},
        {"ad close", [](const Command& c) { (void)std::get<cmd::AdClose>(c); }},
        {"ad earn", [](const Command& c) { (void)std::get<cmd::AdEarn>(c); }},
        {"ad fail", [](const Command& c) { (void)std::get<cmd::AdFail>(c); }},
        {"kill KilWolf", [](const Command& c) { EXPECT_EQ(std::get<cmd::Kill>(c).species, "KilWolf"); }},
        {"kill crocodile", [](const Command& c) { EXPECT_EQ(std::get<cmd::Kill>(c).species, "crocodile"); }},
        {"kill rival", [](const Command& c) { (void)std::get<cmd::KillRival>(c); }},
        {"kill prey", [](const Command& c) { (void)std::get<cmd::KillPrey>(c); }},
        {"die", [](const Command& c) { (void)std::get<cmd::Die>(c); }},
        {"move player 1 -2.5 3e1",
         [](const Command& c) {
             // Coordinates use the number rules of other values, so a whole number, a negative one
             // and an exponent all work: 3e1 is 30.
             const auto& m = std::get<cmd::MovePlayer>(c);
             EXPECT_EQ((std::vector<double>{m.x, m.y, m.z}), (std::vector<double>{1, -2.5, 30}));
         }},
        {"expect scene MainMenu",
         [](const Command& c) { EXPECT_EQ(std::get<ex::Scene>(std::get<cmd::Expect>(c).what).name, "MainMenu"); }},
        {"mark", [](const Command& c) { (void)std::get<cmd::Mark>(c); }},
    };
    for (const auto& [line, check] : cases) {
        SCOPED_TRACE(line);
        // ParseOne has already recorded what went wrong if nothing comes back, so the assertion
        // only stops the test before the dereference.
        const auto command = ParseOne(line);
        ASSERT_TRUE(command.has_value());
        // std::get throws on the wrong alternative, which fails the test with the line traced.
        EXPECT_NO_THROW(check(*command)) << "parsed to alternative " << command->index();
    }
}

TEST(ScriptParse, EachExpectationParsesToItsStruct) {
    using Check = std::function<void(const Expectation&)>;
    // The forms as they stand after expect or until. Pairs such as shown and hidden share one
    // struct and differ in a bool, so both words are tested. The text after an event kind may be
    // left out, which gives an empty text, as in "event quit".
    const std::vector<std::pair<std::string_view, Check>> cases = {
        {"scene MainMenu", [](const Expectation& e) { EXPECT_EQ(std::get<ex::Scene>(e).name, "MainMenu"); }},
        {"store coins 5",
         [](const Expectation& e) {
             // An expected value follows the same rules as other values, so 5 and 5.0 are
             // different expectations: one holds an integer, the other a float.
             const auto& s = std::get<ex::Store>(e);
             EXPECT_EQ(s.key, "coins");
             EXPECT_EQ(s.value, std::optional<Value>(int64_t{5}));
         }},
        {"store coins 5.0",
         [](const Expectation& e) { EXPECT_EQ(std::get<ex::Store>(e).value, std::optional<Value>(5.0)); }},
        {R"(store name "5")",
         [](const Expectation& e) { EXPECT_EQ(std::get<ex::Store>(e).value, std::optional<Value>(std::string("5"))); }},
        {"store sound false",
         [](const Expectation& e) { EXPECT_EQ(std::get<ex::Store>(e).value, std::optional<Value>(false)); }},
        {"store coins absent", [](const Expectation& e) { EXPECT_FALSE(std::get<ex::Store>(e).value.has_value()); }},
        {R"(store word "absent")",
         [](const Expectation& e) {
             // Quotes make this the string absent. Without them the same word means that the key
             // must not exist, and value is then empty.
             EXPECT_EQ(std::get<ex::Store>(e).value, std::optional<Value>(std::string("absent")));
         }},
        {R"(text Zell_DailyRewards.rewardsButton[2].Zell_DailyRewardButton.dayText "Day 3")",
         [](const Expectation& e) {
             // The three steps are the index 2 and the two names after it; rewardsButton is the
             // field and is not counted among them.
             const auto& t = std::get<ex::Text>(e);
             EXPECT_EQ(t.path.steps.size(), 3u);
             EXPECT_EQ(t.text, "Day 3");
         }},
        {"shown Menu.panel", [](const Expectation& e) { EXPECT_TRUE(std::get<ex::Shown>(e).shown); }},
        {"hidden Menu.panel", [](const Expectation& e) { EXPECT_FALSE(std::get<ex::Shown>(e).shown); }},
        {"interactable Menu.play",
         [](const Expectation& e) { EXPECT_TRUE(std::get<ex::Interactable>(e).interactable); }},
        {"not-interactable Menu.play",
         [](const Expectation& e) { EXPECT_FALSE(std::get<ex::Interactable>(e).interactable); }},
        {"value GameManager.maxEnemiesinScene 15",
         [](const Expectation& e) { EXPECT_EQ(std::get<ex::ValueAt>(e).value, Value(int64_t{15})); }},
        {"value Loader.bar 0.9", [](const Expectation& e) { EXPECT_EQ(std::get<ex::ValueAt>(e).value, Value(0.9)); }},
        {"value GameManager.isPaused true",
         [](const Expectation& e) { EXPECT_EQ(std::get<ex::ValueAt>(e).value, Value(true)); }},
        {"sprite Menu.icon coin_gold",
         [](const Expectation& e) { EXPECT_EQ(std::get<ex::Sprite>(e).name, "coin_gold"); }},
        {"count rival 0",
         [](const Expectation& e) {
             // The count may be 0, which is how a script says that nothing of a kind is there.
             const auto& c = std::get<ex::Count>(e);
             EXPECT_EQ(c.kind, "rival");
             EXPECT_EQ(c.n, 0);
         }},
        {"timescale 0", [](const Expectation& e) { EXPECT_DOUBLE_EQ(std::get<ex::Timescale>(e).x, 0); }},
        {"quality 2", [](const Expectation& e) { EXPECT_EQ(std::get<ex::Quality>(e).n, 2); }},
        {"volume 0.8", [](const Expectation& e) { EXPECT_DOUBLE_EQ(std::get<ex::Volume>(e).x, 0.8); }},
        {"event toast \"Reward*\"",
         [](const Expectation& e) {
             // The star is kept as written: parsing does not interpret the pattern.
             const auto& ev = std::get<ex::Event>(e);
             EXPECT_EQ(ev.kind, "toast");
             EXPECT_EQ(ev.text, "Reward*");
         }},
        {"event quit", [](const Expectation& e) { EXPECT_EQ(std::get<ex::Event>(e).text, ""); }},
        {"event engine-analytics level_start",
         [](const Expectation& e) { EXPECT_EQ(std::get<ex::Event>(e).kind, "engine-analytics"); }},
        {R"(no-event ad "interstitial show*")",
         [](const Expectation& e) {
             // no-event has a struct of its own, unlike shown and hidden, which share one.
             const auto& ev = std::get<ex::NoEvent>(e);
             EXPECT_EQ(ev.kind, "ad");
             EXPECT_EQ(ev.text, "interstitial show*");
         }},
        {R"(events quit "" 1)",
         [](const Expectation& e) {
             // The count comes last, so the text cannot be left out as it can with event; an empty
             // one is written as "".
             const auto& ev = std::get<ex::Events>(e);
             EXPECT_EQ(ev.text, "");
             EXPECT_EQ(ev.n, 1);
         }},
        {"order scene Loading MainMenu GamePlay",
         [](const Expectation& e) {
             // The first word after order is the event kind. The remaining words are the texts,
             // kept in the order in which they are written.
             EXPECT_EQ(std::get<ex::Order>(e).texts, (std::vector<std::string>{"Loading", "MainMenu", "GamePlay"}));
         }},
    };
    for (const auto& [form, check] : cases) {
        // An expectation is not a command by itself, so the prefix is added to get it through the
        // full parser.
        const std::string line = "expect " + std::string(form);
        SCOPED_TRACE(line);
        const auto command = ParseOne(line);
        ASSERT_TRUE(command.has_value());
        ASSERT_TRUE(std::holds_alternative<cmd::Expect>(*command));
        // Refers into command, which lives until the end of this pass of the loop.
        const Expectation& what = std::get<cmd::Expect>(*command).what;
        EXPECT_NO_THROW(check(what)) << "parsed to alternative " << what.index();
    }
}

TEST(ScriptParse, UntilTakesWithinOnlyAsTheSecondToLastTokenBeforeADuration) {
    // The line, the time limit in seconds and a check on what is left for the expectation once the
    // limit has been taken off.
    struct Case {
        std::string_view line;
        double within;
        std::function<void(const Expectation&)> check;
    };
    // Without a limit the wait is 60 seconds. "until text Hud.label within" has no word after
    // within, so it is the expected text. In "within soon" the last word is not a duration, so
    // both words are event texts. In "a within b within 1m" only the second within starts the
    // limit. Since 1m equals the default of 60, the list a, within, b is what shows that the last
    // two words were taken away.
    const std::vector<Case> cases = {
        {"until scene MainMenu", 60, [](const Expectation& e) { EXPECT_EQ(std::get<ex::Scene>(e).name, "MainMenu"); }},
        {"until event log within 500ms", 0.5, [](const Expectation& e) { EXPECT_EQ(std::get<ex::Event>(e).text, ""); }},
        {"until text Hud.label within", 60,
         [](const Expectation& e) { EXPECT_EQ(std::get<ex::Text>(e).text, "within"); }},
        {"until order log within soon", 60,
         [](const Expectation& e) {
             EXPECT_EQ(std::get<ex::Order>(e).texts, (std::vector<std::string>{"within", "soon"}));
         }},
        {"until order log a within b within 1m", 60,
         [](const Expectation& e) {
             EXPECT_EQ(std::get<ex::Order>(e).texts, (std::vector<std::string>{"a", "within", "b"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto command = ParseOne(c.line);
        ASSERT_TRUE(command.has_value());
        ASSERT_TRUE(std::holds_alternative<cmd::Until>(*command));
        const auto& until = std::get<cmd::Until>(*command);
        // The limit is compared in seconds, so 500ms must arrive as 0.5.
        EXPECT_DOUBLE_EQ(until.within, c.within);
        EXPECT_NO_THROW(c.check(until.what)) << "parsed to alternative " << until.what.index();
    }
}

TEST(ScriptParse, TheRunnersExampleScript) {
    const Script script = ParseOk(R"(# pausing freezes the rival tigers' arrival; home returns to the menu at full speed
device memory 4096
launch GamePlay
frames 2
expect value GameManager.maxEnemiesinScene 15
tap GameManager.Pause
expect timescale 0
advance 10s
expect count rival 0
tap GameManager.Home
until scene MainMenu within 2s
expect timescale 1
)");
    // Eleven commands: the comment gives no statement, and neither does the empty end after the
    // last line break.
    ASSERT_EQ(script.statements.size(), 11u);
    for (size_t i = 0; i < script.statements.size(); ++i) {
        EXPECT_EQ(script.statements[i].line, static_cast<int>(i) + 2);
    }
    EXPECT_TRUE(std::holds_alternative<cmd::DeviceMemory>(script.statements.front().command));
    // Statement 9 is the tenth command, "until scene MainMenu within 2s"; together with the first
    // one it shows that the order is kept.
    EXPECT_TRUE(std::holds_alternative<cmd::Until>(script.statements[9].command));
}

// ---- errors -----------------------------------------------------------------------------------

TEST(ScriptParse, ErrorsNameTheLineAndWhatWasExpected) {
    // One bad script, the line to blame and what the message must say. Messages start with the
    // command, and with its subcommand where there is one, so the reader can tell which rule was
    // broken.
    struct Case {
        std::string_view text;
        int line;
        std::string_view message;  // contained in the error's message
    };
    // The message shows the offending token as it was written: single quotes around a plain word,
    // double quotes around a quoted one, "end of line" when nothing is left. A quoted word never
    // counts as a keyword, so "launch" is unknown and "within" is just a text. Durations stop at
    // 10000 days, which is 10000 * 86400 = 864000000 seconds, so 864000001 is one too many. The
    // limit also covers numbers far too large to be useful, and for clock it is checked after the
    // sign is removed.
    const std::vector<Case> cases = {
        {"launch\nadvanse 2s", 2, "unknown command 'advanse'"},
        {R"("launch")", 1, R"(unknown command "launch")"},
        {"advance soon", 1, "advance: expected a duration, got 'soon'"},
        {"advance", 1, "advance: expected a duration, got end of line"},
        {"advance -2s", 1, "advance: expected a duration, got '-2s'"},
        {R"(advance "2s")", 1, R"(advance: expected a duration, got "2s")"},
        {"advance 2s 3s", 1, "advance: unexpected extra argument '3s'"},
        {"frames -1", 1, "frames: expected a frame count (a non-negative integer), got '-1'"},
        {"frames 2.5", 1, "frames: expected a frame count"},
        {"seed x", 1, "seed: expected a seed (a non-negative integer), got 'x'"},
        {"seed -1", 1, "seed: expected a seed (a non-negative integer), got '-1'"},
        {"advance 100000000000000000000000000000000000000000000000000000000000d", 1,
         "advance: expected a duration of at most 10000d, got "
         "'100000000000000000000000000000000000000000000000000000000000d'"},
        {"clock +10001d", 1, "clock: expected a duration of at most 10000d, got '+10001d'"},
        {"until scene MainMenu within 864000001", 1, "until: expected a duration of at most 10000d, got '864000001'"},
        {"device memory 0", 1, "device memory: expected a memory size in MB (a positive integer)"},
        {"device memroy 4", 1, "device: expected memory, platform, loadtime or population, got 'memroy'"},
        {"device platform ios", 1, "device platform: expected android or desktop, got 'ios'"},
        {R"(device platform "android")", 1, R"(expected android or desktop, got "android")"},
        {"device loadtime fast", 1, "device loadtime: expected a duration, got 'fast'"},
        {"clock 2023-02-29 10:00:00", 1,
         "clock: expected a valid date and time YYYY-MM-DD HH:MM:SS, got '2023-02-29' '10:00:00'"},
        {"clock 2h", 1, "clock: expected YYYY-MM-DD HH:MM:SS, +DURATION or -DURATION, got '2h'"},
        {"clock +soon", 1, "clock: expected a duration after +, got '+soon'"},
        {"clock -+2s", 1, "clock: expected a duration after -, got '-+2s'"},
        {"clock 2024-01-01", 1, "clock: expected HH:MM:SS, got end of line"},
        {"clock +2s 3s", 1, "clock: unexpected extra argument '3s'"},
        {"store coins int 1.5", 1, "store coins int: expected an integer, got '1.5'"},
        {"store coins bool true", 1, "store: expected int, float or string, got 'bool'"},
        {"store ratio float half", 1, "store ratio float: expected a number, got 'half'"},
        {"store coins int", 1, "store coins int: expected an integer, got end of line"},
        {"set GameManager.playerMaxDistance", 1, "set: expected a JSON value, got end of line"},
        {"set GameManager.playerMaxDistance   # later", 1, "set: expected a JSON value"},
        {"set GameManager 80", 1, "set: expected Type.field, got 'GameManager'"},
        {"set GameManager.spawnPoints[0] 1", 1, "set: expected Type.field"},
        {"ads init later", 1, "ads init: expected ok, fail or never, got 'later'"},
        {"ads fill rewarded maybe", 1, "ads fill: expected yes or no, got 'maybe'"},
        {"ads stale", 1, "ads stale: expected an ad unit, got end of line"},
        {"consent status maybe", 1, "consent status: expected unknown, notrequired, required or obtained, got 'maybe'"},
        {"consent error save", 1, "consent error: expected update, load or show"},
        {"consent dismiss now", 1, "consent dismiss: unexpected extra argument 'now'"},
        {"consent answer maybe", 1, "consent answer: expected yes or no, got 'maybe'"},
        {"click", 1, "click: expected an object's place in its scene"},
        {R"(click "Canvas/MenuBar/PlayButton")", 1, "click: expected an object's place in its scene"},
        {"click Canvas/Play Button", 1, "click: unexpected extra argument 'Button'"},
        {"steer 0.5", 1, "steer: expected a number Z"},
        {"steer east north", 1, "steer: expected a number X"},
        {"analytics status up", 1, "analytics status: expected available or unavailable"},
        {"launch GamePlay MainMenu", 1, "launch: unexpected extra argument 'MainMenu'"},
        {"quit now", 1, "quit: unexpected extra argument 'now'"},
        {"mark 1", 1, "mark: unexpected extra argument '1'"},
        {"tap GameManager", 1, "tap: expected Type.Operation, got 'GameManager'"},
        {"tap GameManager.Pause.Now", 1, "tap: expected Type.Operation"},
        {"tap A.B 1 2", 1, "tap: unexpected extra argument '2'"},
        {"tap A.B hello", 1, R"(tap: expected a value (integer, float, "string", true or false), got 'hello')"},
        {"call A.B 1 soon", 1, "call: expected a value"},
        {"slide Menu.volume loud", 1, "slide: expected a number, got 'loud'"},
        {R"(slide Menu.volume "0.5")", 1, R"(slide: expected a number, got "0.5")"},
        {"slide Menu..volume 1", 1, "slide: expected a path"},
        {"type Profile.nameInput", 1, "type: expected the text, got end of line"},
        {"ad skip", 1, "ad: expected close, earn or fail, got 'skip'"},
        {"kill", 1, "kill: expected a species"},
        {"kill wolf bear", 1, "kill: unexpected extra argument 'bear'"},
        {"move player 1 2", 1, "move player: expected a number Z, got end of line"},
        {"move rival 1 2 3", 1, "move: expected player, got 'rival'"},
        {"expect", 1, "expect: expected an expectation"},
        {"expect colour Menu.icon red", 1, "expect: unknown expectation 'colour'"},
        {"expect store coins lots", 1, "expect store: expected a value"},
        {"expect store coins", 1, "expect store: expected a value"},
        {R"(expect value Menu.volume "x")", 1, R"(expect value: expected a number, true or false, got "x")"},
        {"expect count tigers 2", 1, "expect count: expected prey, rival, player or corpses, got 'tigers'"},
        {"expect count prey -1", 1, "expect count: expected a count (a non-negative integer), got '-1'"},
        {"expect quality high", 1, "expect quality: expected a quality level"},
        {"expect timescale slow", 1, "expect timescale: expected a number, got 'slow'"},
        {"expect event chat hello", 1, "expect event: expected an event kind (log, error, scene"},
        {"expect event", 1, "expect event: expected an event kind"},
        {"expect event log a b", 1, "expect event: unexpected extra argument 'b'"},
        {"expect events log hello", 1, "expect events: expected a count (a non-negative integer), got end of line"},
        {"expect events log", 1, "expect events: expected the event text"},
        {"expect order scene MainMenu", 1, "expect order: expected at least two event texts, got 1"},
        {"expect shown Menu.panel extra", 1, "expect shown: unexpected extra argument 'extra'"},
        {"expect hidden Menu", 1, "expect hidden: expected a path"},
        {"expect text Menu.title", 1, "expect text: expected the text, got end of line"},
        {"until", 1, "until: expected an expectation"},
        {"until within 2s", 1, "until: expected an expectation"},
        {R"(until text Hud.label "within" 2s)", 1, "until text: unexpected extra argument '2s'"},
        {"until scene MainMenu soon", 1, "until scene: unexpected extra argument 'soon'"},
        // Parsing stops at the first bad line.
        {"seed 1\n# warm up\nframes x\nadvance soon", 3, "frames: expected a frame count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // If the script parses after all, this records a failure and gives back a default Error,
        // so the two checks below add their own reports.
        const Error error = ParseFails(c.text);
        EXPECT_EQ(error.line, c.line);
        // Only a part is compared, which lets the table leave out the ends of long messages, such
        // as the full list of event kinds.
        EXPECT_THAT(error.message, HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace th::script
