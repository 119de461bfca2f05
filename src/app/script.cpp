// The scenario-script language of `tigerhunt run`: lexer and parser.
#include "app/script.h"

#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <span>
#include <system_error>
#include <utility>

#include "engine/number_text.h"

namespace th::script {
namespace {

// The words TakeEventKind accepts, matched exactly and unquoted. They are also joined into its
// error message in this order. The size is written out, so a count larger than the list would
// leave empty entries at the end of that message.
constexpr std::array<std::string_view, 18> kEventKinds = {
    "log",   "error",   "scene",   "toast",  "url",       "quit",
    "sound", "store",   "quality", "volume", "analytics", "engine-analytics",
    "ad",    "consent", "bridge",  "hunt",   "platform",  "report"};

constexpr std::string_view kValueWanted = "a value (integer, float, \"string\", true or false)";
constexpr std::string_view kPathWanted = "a path such as Type.field or Type.field[0].Name";

// Newlines and carriage returns are not blanks here: Lex cuts lines at the newline and drops one
// trailing carriage return before a line reaches these tests.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Returns 0 when `from` is at or past the end, so callers may pass the index just after a '.' or
// '[' without checking that anything follows it.
size_t CountDigits(std::string_view s, size_t from) {
    size_t n = 0;
    while (from + n < s.size() && IsDigit(s[from + n])) ++n;
    return n;
}

// ---- lexing -----------------------------------------------------------------------------------

// The JSON of a `set` line: the text up to a `#` that stands outside JSON strings, trimmed.
std::string_view JsonRemainder(std::string_view rest) {
    // Tracks only whether the scan is inside a JSON string; nothing here checks that the JSON is
    // valid. For `{"c": "#fff"} # red` the first '#' is inside a string and is kept, the second
    // ends the text, and the result is `{"c": "#fff"}`.
    bool inString = false;
    for (size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that `\"` does not look like the end of the
                // string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '#') {
            rest = rest.substr(0, i);
            break;
        }
    }
    return Trim(rest);
}

// Appends the tokens of one line and returns nothing on success. After an error `tokens` may hold
// the part read so far, and Lex then discards it. A blank or comment-only line succeeds with no
// tokens.
std::optional<Error> LexLine(std::string_view raw, int number, std::vector<Token>& tokens) {
    size_t i = 0;
    while (true) {
        while (i < raw.size() && IsBlank(raw[i])) ++i;
        // A '#' ends the line wherever a bare token could go on or a new one begin, so `foo#bar`
        // is just `foo`. Inside quotes it is ordinary text.
        if (i == raw.size() || raw[i] == '#') return std::nullopt;
        Token token;
        if (raw[i] == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < raw.size()) {
                char c = raw[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    // A backslash as the last character has nothing to escape; leaving with
                    // `closed` still false reports it as an unterminated quote.
                    if (i == raw.size()) break;
                    c = raw[i++];
                    if (c != '"' && c != '\\') {
                        return Error{number,
                                     std::string("bad escape '\\") + c + "' in quotes: only \\\" and \\\\ are allowed"};
                    }
                }
                token.text += c;
            }
            if (!closed) return Error{number, "unterminated quote"};
            // Keeps `"a"b` from silently becoming two tokens. A '#' directly after the closing
            // quote is fine, since it starts a comment.
            if (i < raw.size() && !IsBlank(raw[i]) && raw[i] != '#') {
                return Error{number, "expected a space after the closing quote of \"" + token.text + "\""};
            }
        } else {
            while (i < raw.size() && !IsBlank(raw[i]) && raw[i] != '#') {
                if (raw[i] == '"') {
                    return Error{number,
                                 "stray quote after '" + token.text + "': a quoted token must start with the quote"};
                }
                token.text += raw[i++];
            }
        }
        tokens.push_back(std::move(token));
        // `set Type.field JSON`: the JSON has its own strings and escapes; keep it as written.
        if (tokens.size() == 2 && !tokens[0].quoted && tokens[0].text == "set") {
            const std::string_view json = JsonRemainder(raw.substr(i));
            // With no JSON on the line no token is added, and ParseSet then reports the missing
            // value as an end of line.
            if (!json.empty()) tokens.push_back(Token{std::string(json), false});
            return std::nullopt;
        }
    }
}

// ---- parsing helpers --------------------------------------------------------------------------

struct Failure {
    // Carries a message without a line number up through the parsing helpers. Parse catches it and
    // adds the number, so it does not leave this file by that route.
    std::string message;
};

// Being marked as never returning lets value-returning functions end in Fail or Cursor::Bad
// without a return statement.
[[noreturn]] void Fail(std::string message) { throw Failure{std::move(message)}; }

// A token as the script author wrote it, for messages.
std::string Show(const Token& token) {
    // Bare tokens appear in single quotes and quoted ones in double quotes with their escapes put
    // back, so a message tells `true` from `"true"`.
    if (!token.quoted) return "'" + token.text + "'";
    std::string out = "\"";
    for (const char c : token.text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A quoted token is never a keyword. Quoting is how a script passes text that would otherwise be
// read as a language word.
bool IsKeyword(const Token& token, std::string_view word) { return !token.quoted && token.text == word; }

// The arguments of one command or expectation, consumed left to right. `context` names the
// command ("advance", "device memory", "expect text") at the start of every message.
class Cursor {
public:
    // Holds a view of the tokens, not a copy, so the line's token vector must outlive the cursor.
    // Parse keeps the lexed lines alive until every command is built.
    Cursor(std::span<const Token> tokens, std::string context) : tokens_(tokens), context_(std::move(context)) {}

    bool Done() const { return pos_ == tokens_.size(); }
    const std::string& Context() const { return context_; }
    // Lengthens the message prefix once a subcommand is known: after `device memory`, errors start
    // with "device memory:" instead of "device:".
    void Narrow(std::string_view word) { context_ += " " + std::string(word); }

    // The returned reference points into the line's tokens, not into the cursor, so it stays valid
    // across later calls. ParseClock relies on this to hold two tokens at once.
    const Token& Take(std::string_view expected) {
        if (Done()) Fail(context_ + ": expected " + std::string(expected) + ", got end of line");
        return tokens_[pos_++];
    }
    // The next token, not taken (Done() must be false).
    const Token& Peek() const { return tokens_[pos_]; }
    // Leaves the cursor at its end, so a parser that uses it has no leftovers of its own to check
    // with Finish.
    std::span<const Token> TakeRest() {
        const auto rest = tokens_.subspan(pos_);
        pos_ = tokens_.size();
        return rest;
    }
    // Takes the offending token as an argument because by now it has normally been consumed and
    // the position already points past it.
    [[noreturn]] void Bad(std::string_view expected, const Token& got) const {
        Fail(context_ + ": expected " + std::string(expected) + ", got " + Show(got));
    }
    // Every parser must either end with this check or consume all tokens itself; otherwise surplus
    // arguments would be accepted in silence. Only the first extra one is named.
    void Finish() const {
        if (!Done()) Fail(context_ + ": unexpected extra argument " + Show(tokens_[pos_]));
    }

private:
    std::span<const Token> tokens_;
    size_t pos_ = 0;
    std::string context_;
};

// Puts " or " before the last entry and commas before the others: update, load, show becomes
// "update, load or show".
std::string Choices(std::span<const std::string_view> choices) {
    std::string out;
    for (size_t i = 0; i < choices.size(); ++i) {
        if (i > 0) out += i + 1 == choices.size() ? " or " : ", ";
        out += choices[i];
    }
    return out;
}

// Returns the matching entry of `choices`, not the token's text. These entries view string
// literals, so the result remains usable after the call. A nonempty `what` replaces the list of
// choices in the error message.
std::string_view TakeKeyword(Cursor& c, std::span<const std::string_view> choices, std::string_view what = {}) {
    const std::string expected = what.empty() ? Choices(choices) : std::string(what);
    const Token& token = c.Take(expected);
    for (const std::string_view choice : choices) {
        if (IsKeyword(token, choice)) return choice;
    }
    c.Bad(expected, token);
}

std::string_view TakeKeyword(Cursor& c, std::initializer_list<std::string_view> choices) {
    return TakeKeyword(c, std::span(choices.begin(), choices.size()));
}

bool TakeYesNo(Cursor& c) { return TakeKeyword(c, {"yes", "no"}) == "yes"; }

// Accepts a token of either kind, quoted or bare, without looking at its content, so `5`, `yes`
// and `""` all pass as text.
std::string TakeName(Cursor& c, std::string_view what) { return c.Take(what).text; }

// A duration within the language's bound (10000 days): longer ones are refused rather than
// turned into a frame count or a clock that no integer holds.
constexpr double kMaxDurationSeconds = 10000.0 * 86400.0;
constexpr std::string_view kLongestDuration = "a duration of at most 10000d";

// The limit is inclusive: `10000d` is 864000000 seconds and passes. ParseDuration reads no sign,
// so there is no lower bound to test.
double Bounded(Cursor& c, double seconds, const Token& token) {
    if (seconds > kMaxDurationSeconds) c.Bad(kLongestDuration, token);
    return seconds;
}

// A quoted `"5s"` is refused: durations must be bare words.
double TakeDuration(Cursor& c) {
    constexpr std::string_view kWanted = "a duration";
    const Token& token = c.Take(kWanted);
    const auto seconds = token.quoted ? std::nullopt : ParseDuration(token.text);
    if (!seconds) c.Bad(kWanted, token);
    return Bounded(c, *seconds, token);
}

// `min` is inclusive, and `what` should state the same range, since it is all the author of a bad
// script gets to see. Anything ParseValue reads as a float is refused even when whole, so `5.0`
// and `1e3` fail while `+5` passes.
int64_t TakeInteger(Cursor& c, std::string_view what, std::optional<int64_t> min = std::nullopt) {
    const Token& token = c.Take(what);
    const auto value = ParseValue(token);
    const int64_t* n = value ? std::get_if<int64_t>(&*value) : nullptr;
    if (n == nullptr || token.quoted || (min && *n < *min)) c.Bad(what, token);
    return *n;
}

// Accepts an integer or a float and gives a double either way; integers beyond 2^53 may be
// rounded. Booleans and quoted text are refused.
double TakeNumber(Cursor& c, std::string_view what = "a number") {
    const Token& token = c.Take(what);
    const auto value = token.quoted ? std::nullopt : ParseValue(token);
    if (value) {
        if (const auto* n = std::get_if<int64_t>(&*value)) return static_cast<double>(*n);
        if (const auto* x = std::get_if<double>(&*value)) return *x;
    }
    c.Bad(what, token);
}

// The type follows from the spelling: `5` is an integer, `5.0` a float, `"5"` a string. A bare
// word other than true or false is refused.
Value TakeValue(Cursor& c) {
    const Token& token = c.Take(kValueWanted);
    auto value = ParseValue(token);
    if (!value) c.Bad(kValueWanted, token);
    return *std::move(value);
}

Path TakePath(Cursor& c) {
    const Token& token = c.Take(kPathWanted);
    auto path = token.quoted ? std::nullopt : ParsePath(token.text);
    if (!path) c.Bad(kPathWanted, token);
    return *std::move(path);
}

// `Type.name`: exactly two identifiers.
std::pair<std::string, std::string> TakeQualified(Cursor& c, std::string_view what) {
    const Token& token = c.Take(what);
    auto path = token.quoted ? std::nullopt : ParsePath(token.text);
    // ParsePath already demands a type and a field, so only further steps need refusing here:
    // `A.b` passes, `A.b.c` and `A.b[0]` do not.
    if (!path || !path->steps.empty()) c.Bad(what, token);
    return {std::move(path->type), std::move(path->field)};
}

std::string TakeEventKind(Cursor& c) {
    return std::string(TakeKeyword(c, kEventKinds, "an event kind (" + Choices(kEventKinds) + ")"));
}

// ---- expectations -----------------------------------------------------------------------------

using ExpectationParser = Expectation (*)(Cursor&);

// One row of kForms: the word after `expect` or `until`, and the function that reads the arguments
// after it. The lambdas capture nothing, which lets them convert to plain function pointers.
struct Form {
    std::string_view name;
    ExpectationParser parse;
};

template <class T>
Expectation EndExpectation(Cursor& c, T what) {
    // By the time this runs the argument `what` has been built, so a missing or bad argument is
    // reported before any surplus one.
    c.Finish();
    return what;
}

Expectation ParseShown(Cursor& c, bool shown) {
    auto path = TakePath(c);
    return EndExpectation(c, ex::Shown{std::move(path), shown});
}

Expectation ParseInteractable(Cursor& c, bool interactable) {
    auto path = TakePath(c);
    return EndExpectation(c, ex::Interactable{std::move(path), interactable});
}

// ParseExpectation searches this table in order by exact name. A new expectation needs a row here
// and the array size raised to match.
const std::array<Form, 18> kForms = {{
    {"scene", [](Cursor& c) { return EndExpectation(c, ex::Scene{TakeName(c, "a scene name")}); }},
    {"store",
     [](Cursor& c) {
         auto key = TakeName(c, "a store key");
         constexpr std::string_view kWanted = "a value (integer, float, \"string\", true or false) or absent";
         const Token& token = c.Take(kWanted);
         std::optional<Value> value;
         // Bare `absent` leaves `value` empty, which is distinct from each real value. Quoted
         // `"absent"` goes through ParseValue and means a string with that text.
         if (!IsKeyword(token, "absent")) {
             value = ParseValue(token);
             if (!value) c.Bad(kWanted, token);
         }
         return EndExpectation(c, ex::Store{std::move(key), std::move(value)});
     }},
    {"text",
     [](Cursor& c) {
         auto path = TakePath(c);
         auto text = TakeName(c, "the text");
         return EndExpectation(c, ex::Text{std::move(path), std::move(text)});
     }},
    {"shown", [](Cursor& c) { return ParseShown(c, true); }},
    {"hidden", [](Cursor& c) { return ParseShown(c, false); }},
    {"interactable", [](Cursor& c) { return ParseInteractable(c, true); }},
    {"not-interactable", [](Cursor& c) { return ParseInteractable(c, false); }},
    {"value",
     [](Cursor& c) {
         auto path = TakePath(c);
         constexpr std::string_view kWanted = "a number, true or false";
         const Token& token = c.Take(kWanted);
         // Refusing quoted tokens is what keeps strings out, because ParseValue turns each quoted
         // token into a string.
         auto value = token.quoted ? std::nullopt : ParseValue(token);
         if (!value) c.Bad(kWanted, token);
         return EndExpectation(c, ex::ValueAt{std::move(path), *std::move(value)});
     }},
    {"sprite",
     [](Cursor& c) {
         auto path = TakePath(c);
         auto name = TakeName(c, "a sprite name");
         return EndExpectation(c, ex::Sprite{std::move(path), std::move(name)});
     }},
    {"count",
     [](Cursor& c) {
         auto kind = std::string(TakeKeyword(c, {"prey", "rival", "player", "corpses"}));
         const int64_t n = TakeInteger(c, "a count (a non-negative integer)", 0);
         return EndExpectation(c, ex::Count{std::move(kind), n});
     }},
    {"timescale", [](Cursor& c) { return EndExpectation(c, ex::Timescale{TakeNumber(c)}); }},
    {"quality",
     [](Cursor& c) {
         return EndExpectation(c, ex::Quality{TakeInteger(c, "a quality level (a non-negative integer)", 0)});
     }},
    {"volume", [](Cursor& c) { return EndExpectation(c, ex::Volume{TakeNumber(c)}); }},
    {"event",
     [](Cursor& c) {
         auto kind = TakeEventKind(c);
         // Leaving the text out and writing `""` give the same empty string.
         auto text = c.Done() ? std::string() : TakeName(c, "the event text");
         return EndExpectation(c, ex::Event{std::move(kind), std::move(text)});
     }},
    {"no-event",
     [](Cursor& c) {
         auto kind = TakeEventKind(c);
         auto text = c.Done() ? std::string() : TakeName(c, "the event text");
         return EndExpectation(c, ex::NoEvent{std::move(kind), std::move(text)});
     }},
    {"events",
     [](Cursor& c) {
         auto kind = TakeEventKind(c);
         // The text can't be optional here, because a count follows it. `events log 3` takes 3 as
         // the text and then fails for want of a count; `events log "" 3` is the form with an
         // empty text.
         auto text = TakeName(c, "the event text (\"\" for an empty text)");
         const int64_t n = TakeInteger(c, "a count (a non-negative integer)", 0);
         return EndExpectation(c, ex::Events{std::move(kind), std::move(text), n});
     }},
    {"order",
     [](Cursor& c) {
         // Takes all remaining tokens as texts, so no check for extra arguments is needed.
         // Repeated texts are kept, in the order written.
         ex::Order order{TakeEventKind(c), {}};
         while (!c.Done()) order.texts.push_back(TakeName(c, "an event text"));
         if (order.texts.size() < 2) {
             Fail(c.Context() + ": expected at least two event texts, got " + std::to_string(order.texts.size()));
         }
         return Expectation(std::move(order));
     }},
    {"digest",
     [](Cursor& c) {
         constexpr std::string_view kWanted = "a world digest (16 hexadecimal digits) or marked";
         const Token& token = c.Take(kWanted);
         // The empty string stands for `marked`. It can't collide with a written digest, which is
         // 16 characters long.
         if (IsKeyword(token, "marked")) return EndExpectation(c, ex::Digest{""});
         if (token.quoted || token.text.size() != 16) c.Bad(kWanted, token);
         std::string hex = token.text;
         for (char& ch : hex) {
             // Capital letters are folded to lower case before the check, so the stored digest has
             // one spelling whichever way it was typed.
             if (ch >= 'A' && ch <= 'F') ch = static_cast<char>(ch - 'A' + 'a');
             if (!IsDigit(ch) && !(ch >= 'a' && ch <= 'f')) c.Bad(kWanted, token);
         }
         return EndExpectation(c, ex::Digest{std::move(hex)});
     }},
}};

// Shared by `expect` and `until`; `verb` only starts the messages. With no tokens at all, the Take
// below reports the end of the line.
Expectation ParseExpectation(std::span<const Token> tokens, std::string_view verb) {
    Cursor c(tokens, std::string(verb));
    const Token& head = c.Take("an expectation such as scene NAME or text PATH TEXT");
    for (const Form& form : kForms) {
        if (IsKeyword(head, form.name)) {
            // From here on errors name both words, as in "expect digest: expected ...".
            c.Narrow(form.name);
            return form.parse(c);
        }
    }
    Fail(std::string(verb) + ": unknown expectation " + Show(head));
}

// ---- commands ---------------------------------------------------------------------------------

using CommandParser = Command (*)(Cursor&);

// One row of kVerbs: the first word of a line and the parser for what follows it.
struct Verb {
    std::string_view name;
    CommandParser parse;
};

template <class T>
Command EndCommand(Cursor& c, T command) {
    c.Finish();
    return command;
}

// Words are handled by elimination: what reaches the last return is `loadtime`. A word added to
// the list needs its own branch above, or it would be read as a load time.
Command ParseDevice(Cursor& c) {
    const auto what = TakeKeyword(c, {"memory", "platform", "loadtime", "population"});
    c.Narrow(what);
    if (what == "memory") {
        return EndCommand(c, cmd::DeviceMemory{TakeInteger(c, "a memory size in MB (a positive integer)", 1)});
    }
    if (what == "population") {
        return EndCommand(c, cmd::DevicePopulation{TakeInteger(c, "a number of animals (a positive integer)", 1)});
    }
    if (what == "platform") {
        return EndCommand(c, cmd::DevicePlatform{std::string(TakeKeyword(c, {"android", "desktop"}))});
    }
    return EndCommand(c, cmd::DeviceLoadtime{TakeDuration(c)});
}

Command ParseClock(Cursor& c) {
    constexpr std::string_view kWanted = "YYYY-MM-DD HH:MM:SS, +DURATION or -DURATION";
    const Token& first = c.Take(kWanted);
    // A leading sign marks a relative shift. The sign is cut off because ParseDuration takes none,
    // and is put back at the end: `-90m` reads as 5400 and becomes a shift of -5400 seconds.
    if (!first.quoted && !first.text.empty() && (first.text[0] == '+' || first.text[0] == '-')) {
        const auto seconds = ParseDuration(std::string_view(first.text).substr(1));
        if (!seconds) c.Bad("a duration after " + first.text.substr(0, 1), first);
        // The bound applies to the size of the shift, so it is the same in both directions.
        const double shift = Bounded(c, *seconds, first);
        return EndCommand(c, cmd::ClockShift{first.text[0] == '-' ? -shift : shift});
    }
    // Only chooses the better message for a lone argument. `clock noon` is told all the accepted
    // forms, while `clock 2024-01-05` goes on to the next Take and is told that HH:MM:SS is
    // missing. The real check is ParseDateTime.
    const bool looksLikeDate = first.text.size() == 10 && first.text[4] == '-' && first.text[7] == '-';
    if (c.Done() && !looksLikeDate) c.Bad(kWanted, first);
    const Token& second = c.Take("HH:MM:SS");
    const auto at = first.quoted || second.quoted ? std::nullopt : ParseDateTime(first.text, second.text);
    if (!at) {
        Fail(c.Context() + ": expected a valid date and time YYYY-MM-DD HH:MM:SS, got " + Show(first) + " " +
             Show(second));
    }
    return EndCommand(c, cmd::ClockSet{*at});
}

Command ParseStoreWrite(Cursor& c) {
    auto key = TakeName(c, "a store key");
    const auto type = TakeKeyword(c, {"int", "float", "string"});
    // Puts the key and type into the messages, such as "store gold int: expected an integer, got
    // ...".
    c.Narrow(key + " " + std::string(type));
    Value value;
    if (type == "int") {
        value = TakeInteger(c, "an integer");
    } else if (type == "float") {
        // The result is a double even for a whole number, so `float 3` and `int 3` store different
        // types.
        value = TakeNumber(c);
    } else {
        value = TakeName(c, "a string");
    }
    return EndCommand(c, cmd::StoreWrite{std::move(key), std::move(value)});
}

Command ParseSet(Cursor& c) {
    // The JSON that follows is only carried along here, not checked.
    auto [type, field] = TakeQualified(c, "Type.field");
    // The lexer keeps the rest of a `set` line as one token: the JSON as written.
    const std::string json = TakeName(c, "a JSON value");
    return EndCommand(c, cmd::Set{std::move(type), std::move(field), json});
}

Command ParseAds(Cursor& c) {
    const auto what = TakeKeyword(c, {"init", "fill", "latency", "stale", "cap"});
    c.Narrow(what);
    if (what == "cap") return EndCommand(c, cmd::AdsCap{TakeKeyword(c, {"on", "off"}) == "on"});
    if (what == "init") return EndCommand(c, cmd::AdsInit{std::string(TakeKeyword(c, {"ok", "fail", "never"}))});
    if (what == "fill") {
        auto unit = TakeName(c, "an ad unit");
        return EndCommand(c, cmd::AdsFill{std::move(unit), TakeYesNo(c)});
    }
    if (what == "latency") return EndCommand(c, cmd::AdsLatency{TakeDuration(c)});
    // Reached only for `stale`, the one word left after the branches above.
    return EndCommand(c, cmd::AdsStale{TakeName(c, "an ad unit")});
}

Command ParseConsent(Cursor& c) {
    const auto what = TakeKeyword(c, {"status", "form", "error", "dismiss", "answer"});
    c.Narrow(what);
    if (what == "answer") return EndCommand(c, cmd::ConsentAnswer{TakeYesNo(c)});
    if (what == "status") {
        return EndCommand(
            c, cmd::ConsentStatus{std::string(TakeKeyword(c, {"unknown", "notrequired", "required", "obtained"}))});
    }
    if (what == "form") return EndCommand(c, cmd::ConsentForm{TakeYesNo(c)});
    if (what == "error") {
        return EndCommand(c, cmd::ConsentError{std::string(TakeKeyword(c, {"update", "load", "show"}))});
    }
    // Reached only for `dismiss`, which takes no arguments.
    return EndCommand(c, cmd::ConsentDismiss{});
}

Command ParseAnalytics(Cursor& c) {
    c.Narrow(TakeKeyword(c, {"status"}));
    return EndCommand(c, cmd::AnalyticsStatus{TakeKeyword(c, {"available", "unavailable"}) == "available"});
}

Command ParseLaunch(Cursor& c) {
    cmd::Launch launch;
    // Without an argument the scene keeps its default.
    if (!c.Done()) launch.scene = TakeName(c, "a scene name");
    return EndCommand(c, std::move(launch));
}

Command ParseUntil(Cursor& c) {
    // The time limit sits at the end of the line, after an expectation of varying length, so all
    // tokens are taken first and examined from the back.
    auto rest = c.TakeRest();
    double within = 60.0;
    const size_t n = rest.size();
    // Cuts a trailing `within DURATION` off the expectation; without one the limit stays at 60
    // seconds. A bare `within` in next-to-last place wins over any other reading: `until events
    // log within 3` loses its text and count, while `until events log "within" 3` keeps them.
    if (n >= 2 && IsKeyword(rest[n - 2], "within") && !rest[n - 1].quoted) {
        // If the last token is no duration, both tokens stay in the expectation, and its own
        // parser accepts or refuses them.
        if (const auto seconds = ParseDuration(rest[n - 1].text)) {
            within = Bounded(c, *seconds, rest[n - 1]);
            // Must follow the use of `rest[n - 1]` above, because the shortened span no longer
            // contains that token.
            rest = rest.first(n - 2);
        }
    }
    // Needs no EndCommand: this cursor is already drained, and the expectation checks its own
    // tokens for leftovers.
    return cmd::Until{ParseExpectation(rest, "until"), within};
}

Command ParseTap(Cursor& c) {
    auto [type, op] = TakeQualified(c, "Type.Operation");
    cmd::Tap tap{std::move(type), std::move(op), std::nullopt};
    // Takes at most one value; a second is refused by EndCommand.
    if (!c.Done()) tap.arg = TakeValue(c);
    return EndCommand(c, std::move(tap));
}

Command ParseCall(Cursor& c) {
    auto [type, op] = TakeQualified(c, "Type.Operation");
    // Takes any number of values, including none, until the line is used up.
    cmd::Call call{std::move(type), std::move(op), {}};
    while (!c.Done()) call.args.push_back(TakeValue(c));
    return call;
}

// A token that is an object's place in its scene: names joined by '/'.
bool IsScenePath(const Token& token) {
    // Needs at least one '/' and no empty name: `Canvas/Play` passes, while `/Canvas`, `Canvas/`
    // and `A//B` do not. Those then go to ParsePath, which refuses them because '/' belongs to no
    // identifier.
    return !token.quoted && token.text.find('/') != std::string::npos && !token.text.starts_with('/') &&
           !token.text.ends_with('/') && token.text.find("//") == std::string::npos;
}

Command ParseSlide(Cursor& c) {
    // The target is written either as a scene place or as a Type.field path, and the shape of the
    // first token decides. The half of the command that does not apply is left empty. Peek needs
    // the Done test before it.
    if (!c.Done() && IsScenePath(c.Peek())) {
        std::string at = c.Take(kPathWanted).text;
        const double value = TakeNumber(c);
        return EndCommand(c, cmd::Slide{{}, value, std::move(at)});
    }
    auto path = TakePath(c);
    return EndCommand(c, cmd::Slide{std::move(path), TakeNumber(c), {}});
}

Command ParseType(Cursor& c) {
    // Makes the same choice between scene place and path as ParseSlide.
    if (!c.Done() && IsScenePath(c.Peek())) {
        std::string at = c.Take(kPathWanted).text;
        return EndCommand(c, cmd::Type{{}, TakeName(c, "the text"), std::move(at)});
    }
    auto path = TakePath(c);
    return EndCommand(c, cmd::Type{std::move(path), TakeName(c, "the text"), {}});
}

Command ParseClick(Cursor& c) {
    const Token& token = c.Take("an object's place in its scene (Canvas/MenuBar/PlayButton)");
    // Looser than IsScenePath: a single name without '/' is accepted, because there is no
    // Type.field form here to tell it apart from.
    if (token.quoted || token.text.empty()) c.Bad("an object's place in its scene (Canvas/MenuBar/PlayButton)", token);
    return EndCommand(c, cmd::Click{token.text});
}

Command ParseSteer(Cursor& c) {
    const double x = TakeNumber(c, "a number X (east, -1 to 1)");
    const double z = TakeNumber(c, "a number Z (north, -1 to 1)");
    return EndCommand(c, cmd::Steer{static_cast<float>(x), static_cast<float>(z)});
}

Command ParseAd(Cursor& c) {
    const auto what = TakeKeyword(c, {"close", "earn", "fail"});
    // The subcommand is not added to the context, so messages for surplus arguments begin with
    // just "ad:".
    if (what == "close") return EndCommand(c, cmd::AdClose{});
    if (what == "earn") return EndCommand(c, cmd::AdEarn{});
    return EndCommand(c, cmd::AdFail{});
}

Command ParseKill(Cursor& c) {
    const Token& token = c.Take("a species (a MissionType name or a word such as wolf), prey or rival");
    // Only the bare words are special; a quoted `"prey"` falls through and is passed on as a
    // species. The species text is not checked here.
    if (IsKeyword(token, "rival")) return EndCommand(c, cmd::KillRival{});
    if (IsKeyword(token, "prey")) return EndCommand(c, cmd::KillPrey{});
    return EndCommand(c, cmd::Kill{token.text});
}

Command ParseMove(Cursor& c) {
    TakeKeyword(c, {"player"});
    c.Narrow("player");
    const double x = TakeNumber(c, "a number X");
    const double y = TakeNumber(c, "a number Y");
    const double z = TakeNumber(c, "a number Z");
    return EndCommand(c, cmd::MovePlayer{x, y, z});
}

// ParseCommand searches this table by exact name and uses the name as the start of every message
// for that command. Parsers must consume or refuse all their arguments.
const std::array<Verb, 29> kVerbs = {{
    {"seed", [](Cursor& c) { return EndCommand(c, cmd::Seed{TakeInteger(c, "a seed (a non-negative integer)", 0)}); }},
    {"device", ParseDevice},
    {"clock", ParseClock},
    {"store", ParseStoreWrite},
    {"set", ParseSet},
    {"ads", ParseAds},
    {"consent", ParseConsent},
    {"analytics", ParseAnalytics},
    {"launch", ParseLaunch},
    {"quit", [](Cursor& c) { return EndCommand(c, cmd::Quit{}); }},
    {"crash", [](Cursor& c) { return EndCommand(c, cmd::Crash{}); }},
    {"advance", [](Cursor& c) { return EndCommand(c, cmd::Advance{TakeDuration(c)}); }},
    {"frames",
     [](Cursor& c) { return EndCommand(c, cmd::Frames{TakeInteger(c, "a frame count (a non-negative integer)", 0)}); }},
    {"until", ParseUntil},
    {"tap", ParseTap},
    {"call", ParseCall},
    {"slide", ParseSlide},
    {"click", ParseClick},
    {"steer", ParseSteer},
    {"type", ParseType},
    {"ad", ParseAd},
    {"kill", ParseKill},
    {"die", [](Cursor& c) { return EndCommand(c, cmd::Die{}); }},
    {"move", ParseMove},
    {"bot",
     [](Cursor& c) {
         const bool on = TakeKeyword(c, {"on", "off"}) == "on";
         // The keyword is looked for only after `on`. In `bot off novice` the last word is left
         // over and EndCommand refuses it.
         const bool novice = on && !c.Done() && TakeKeyword(c, {"novice"}) == "novice";
         return EndCommand(c, cmd::Autoplay{on, novice});
     }},
    {"focus",
     [](Cursor& c) {
         return EndCommand(c, cmd::Focus{TakeKeyword(c, {"lost", "back"}) == "back"});
     }},
    {"screenshot", [](Cursor& c) { return EndCommand(c, cmd::Screenshot{TakeName(c, "a PNG file name")}); }},
    {"expect", [](Cursor& c) { return Command(cmd::Expect{ParseExpectation(c.TakeRest(), "expect")}); }},
    {"mark", [](Cursor& c) { return EndCommand(c, cmd::Mark{}); }},
}};

Command ParseCommand(std::span<const Token> tokens) {
    // `tokens` must not be empty. Lex guarantees this by dropping lines without tokens.
    const Token& head = tokens.front();
    for (const Verb& verb : kVerbs) {
        if (IsKeyword(head, verb.name)) {
            Cursor c(tokens.subspan(1), std::string(verb.name));
            return verb.parse(c);
        }
    }
    Fail("unknown command " + Show(head));
}

}  // namespace

// ---- public pieces ----------------------------------------------------------------------------

std::variant<std::vector<Line>, Error> Lex(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 byte-order mark
    std::vector<Line> lines;
    int number = 0;
    // On a last line without a newline `end` is the text size, so `start` passes it and the loop
    // stops. A newline at the very end adds no extra empty line.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (raw.ends_with('\r')) raw.remove_suffix(1);
        Line line{number, {}, std::string(raw)};
        // The first bad line ends lexing, and the lines before it are not returned.
        if (auto error = LexLine(raw, number, line.tokens)) return *std::move(error);
        if (!line.tokens.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

std::variant<Script, Error> Parse(std::string_view text) {
    auto lexed = Lex(text);
    if (auto* error = std::get_if<Error>(&lexed)) return *std::move(error);
    Script script;
    for (const Line& line : std::get<std::vector<Line>>(lexed)) {
        // The handler sits inside the loop because this is where the line number missing from
        // Failure is known.
        try {
            script.statements.push_back(Statement{line.number, ParseCommand(line.tokens)});
        } catch (const Failure& failure) {
            return Error{line.number, failure.message};
        }
    }
    return script;
}

// Takes no sign, no spaces and no exponent: `1e3s` fails because `e3s` is not a unit. There is no
// upper limit here except that the result must be finite; the parser's limit is in Bounded.
std::optional<double> ParseDuration(std::string_view token) {
    // digits [. digits] (or . digits), then an optional unit
    size_t i = CountDigits(token, 0);
    // `i` is the position reached and `digits` the number of digits seen. They part at the '.', so
    // `.5` has one digit and passes while a lone `.` has none and is refused.
    size_t digits = i;
    if (i < token.size() && token[i] == '.') {
        const size_t fraction = CountDigits(token, i + 1);
        digits += fraction;
        i += 1 + fraction;
    }
    if (digits == 0) return std::nullopt;
    double number = 0;
    const auto [end, ec] = ReadDouble(token.data(), token.data() + i, number);
    if (ec != std::errc() || end != token.data() + i) return std::nullopt;
    const std::string_view unit = token.substr(i);
    double scale = 0;
    // The whole remainder is compared, so `ms` is not mistaken for `m`. No unit means seconds:
    // `90`, `90s` and `1.5m` are all 90.
    if (unit.empty() || unit == "s") {
        scale = 1;
    } else if (unit == "ms") {
        scale = 0.001;
    } else if (unit == "m") {
        scale = 60;
    } else if (unit == "h") {
        scale = 3600;
    } else if (unit == "d") {
        scale = 86400;
    } else {
        return std::nullopt;
    }
    const double seconds = number * scale;
    // A very long number can be finite by itself and still overflow when multiplied by the unit.
    if (!std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

std::optional<Value> ParseValue(const Token& token) {
    // Quotes always give a string, so `"true"` and `"5"` are not converted.
    if (token.quoted) return Value(token.text);
    const std::string_view s = token.text;
    // The lexer makes no empty bare token, but any caller may pass one, and the code below reads
    // `s[0]`.
    if (s.empty()) return std::nullopt;
    if (s == "true") return Value(true);
    if (s == "false") return Value(false);
    // [+-] digits [. digits] [e [+-] digits], at least one mantissa digit
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t begin = s[0] == '+' ? 1 : 0;  // from_chars takes no leading '+'
    size_t digits = CountDigits(s, i);
    i += digits;
    bool isFloat = false;
    if (i < s.size() && s[i] == '.') {
        isFloat = true;
        const size_t fraction = CountDigits(s, i + 1);
        digits += fraction;
        i += 1 + fraction;
    }
    // Refuses a sign or point standing alone, and `e5`, which has no mantissa.
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // An exponent makes the value a float even when it is whole: `1e3` is 1000.0.
        isFloat = true;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const size_t exponent = CountDigits(s, i);
        if (exponent == 0) return std::nullopt;
        i += exponent;
    }
    // Anything after the number makes it no value at all, as in `5s`.
    if (i != s.size()) return std::nullopt;
    const char* first = s.data() + begin;
    const char* last = s.data() + s.size();
    if (isFloat) {
        double x = 0;
        const auto [end, ec] = ReadDouble(first, last, x);
        if (ec != std::errc() || end != last || !std::isfinite(x)) return std::nullopt;
        return Value(x);
    }
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(first, last, n);
    // An integer beyond 64 bits is refused, not turned into a float: 9223372036854775807 is
    // accepted, one more is not.
    if (ec != std::errc() || end != last) return std::nullopt;
    return Value(n);
}

std::optional<Path> ParsePath(std::string_view token) {
    size_t i = 0;
    // Reads one name at `i` and moves `i` past it; the steps below share that position. On failure
    // `i` stays put, and every caller gives up.
    const auto identifier = [&]() -> std::optional<std::string> {
        if (i >= token.size() || !IsIdentStart(token[i])) return std::nullopt;
        const size_t start = i;
        while (i < token.size() && IsIdentChar(token[i])) ++i;
        return std::string(token.substr(start, i - start));
    };
    Path path;
    path.text = std::string(token);
    auto type = identifier();
    if (!type || i >= token.size() || token[i] != '.') return std::nullopt;
    ++i;
    auto field = identifier();
    if (!field) return std::nullopt;
    path.type = *std::move(type);
    path.field = *std::move(field);
    // Each turn adds one step, a name or an index. `Menu.rows[2].Label` has type Menu, field rows,
    // and the steps 2 and "Label".
    while (i < token.size()) {
        if (token[i] == '.') {
            ++i;
            auto name = identifier();
            if (!name) return std::nullopt;
            path.steps.emplace_back(*std::move(name));
        } else if (token[i] == '[') {
            ++i;
            const size_t digits = CountDigits(token, i);
            // Refuses `[]`, `[-1]` and an unclosed `[2`. The length test comes before the read of
            // the closing bracket, so that read stays inside the token.
            if (digits == 0 || i + digits >= token.size() || token[i + digits] != ']') {
                return std::nullopt;
            }
            int64_t index = 0;
            const auto [end, ec] = std::from_chars(token.data() + i, token.data() + i + digits, index);
            // The digits are known to be there, so this catches an index too large for 64 bits.
            if (ec != std::errc()) return std::nullopt;
            path.steps.emplace_back(index);
            i += digits + 1;
        } else {
            return std::nullopt;
        }
    }
    return path;
}

std::optional<DateTime> ParseDateTime(std::string_view date, std::string_view time) {
    const auto field = [](std::string_view s, size_t pos, size_t len, int& out) {
        // Demands at least `len` digits at `pos` before reading them. At most four are ever read,
        // so `out` can't overflow.
        if (CountDigits(s, pos) < len) return false;
        out = 0;
        for (size_t k = 0; k < len; ++k) out = out * 10 + (s[pos + k] - '0');
        return true;
    };
    DateTime at;
    // The length is tested first, so the fixed positions that follow are within the text. Leading
    // zeros are required: `2024-1-5` is refused.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || !field(date, 0, 4, at.year) ||
        !field(date, 5, 2, at.month) || !field(date, 8, 2, at.day)) {
        return std::nullopt;
    }
    if (time.size() != 8 || time[2] != ':' || time[5] != ':' || !field(time, 0, 2, at.hour) ||
        !field(time, 3, 2, at.minute) || !field(time, 6, 2, at.second)) {
        return std::nullopt;
    }
    // The month must be checked before it is used to index kDays below.
    if (at.year < 1 || at.month < 1 || at.month > 12) return std::nullopt;
    const bool leap = (at.year % 4 == 0 && at.year % 100 != 0) || at.year % 400 == 0;
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February gets its 29th day here: 2024 and 2000 are leap years, 1900 is not because it
    // divides by 100 but not by 400.
    const int days = kDays[static_cast<size_t>(at.month - 1)] + (at.month == 2 && leap ? 1 : 0);
    // Hours stop at 23 and seconds at 59, so `24:00:00` and a leap second are refused.
    if (at.day < 1 || at.day > days || at.hour > 23 || at.minute > 59 || at.second > 59) {
        return std::nullopt;
    }
    return at;
}

}  // namespace th::script
