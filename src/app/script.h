// The scenario-script language of `tigerhunt run`: lexing and parsing into commands.
// Parsing is pure (no engine); the runner executes the parsed commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace th::script {

struct Token {
    std::string text;     // escapes resolved, quotes removed
    bool quoted = false;  // the token was written in double quotes
};

struct Line {
    int number = 0;             // 1-based line in the script
    std::vector<Token> tokens;  // never empty (blank and comment-only lines are dropped)
                                // on a `set` line, the text after `Type.field` is one token:
                                // the JSON as written (own strings and escapes), comment removed
    std::string raw;            // the line as written, comment not stripped
};

struct Error {
    int line = 0;
    std::string message;
};

// A literal: integer, float, string or boolean.
using Value = std::variant<int64_t, double, std::string, bool>;

// A local date and time to the second.
struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// A PATH: `Type.field` then further steps, each an index `[i]` or a name (a component type on
// the object reached, or a field), resolved by the runner.
struct Path {
    std::string type;
    std::string field;
    std::vector<std::variant<std::string, int64_t>> steps;
    std::string text;  // as written, for messages
};

// ---- expectations -----------------------------------------------------------------------------
namespace ex {
struct Scene {
    std::string name;
};
struct Store {
    std::string key;
    std::optional<Value> value;
};  // nullopt: `absent`
struct Text {
    Path path;
    std::string text;
};
struct Shown {
    Path path;
    bool shown;
};  // shown / hidden
struct Interactable {
    Path path;
    bool interactable;
};  // interactable / not-interactable
struct ValueAt {
    Path path;
    Value value;
};  // number or bool
struct Sprite {
    Path path;
    std::string name;
};
struct Count {
    std::string kind;
    int64_t n;
};  // prey | rival | player
struct Timescale {
    double x;
};
struct Quality {
    int64_t n;
};
struct Volume {
    double x;
};
struct Event {
    std::string kind;
    std::string text;
};  // text ending in * is a prefix
struct NoEvent {
    std::string kind;
    std::string text;
};
struct Events {
    std::string kind;
    std::string text;
    int64_t n;
};
struct Order {
    std::string kind;
    std::vector<std::string> texts;
};
struct Digest {
    std::string hex;  // empty: the digest at the last `mark`
};                    // 16 lowercase hex digits
}  // namespace ex

using Expectation =
    std::variant<ex::Scene, ex::Store, ex::Text, ex::Shown, ex::Interactable, ex::ValueAt, ex::Sprite, ex::Count,
                 ex::Timescale, ex::Quality, ex::Volume, ex::Event, ex::NoEvent, ex::Events, ex::Order, ex::Digest>;

// ---- commands ---------------------------------------------------------------------------------
namespace cmd {
// setting up
struct Seed {
    int64_t n;
};
struct DeviceMemory {
    int64_t mb;
};
struct DevicePlatform {
    std::string name;
};  // android | desktop
struct DeviceLoadtime {
    double seconds;
};
struct DevicePopulation {
    int64_t animals;
};
struct ClockSet {
    DateTime at;
};
struct ClockShift {
    double seconds;
};  // signed
struct StoreWrite {
    std::string key;
    Value value;
};  // value typed by the int|float|string word
struct Set {
    std::string type;
    std::string field;
    std::string json;
};  // json: raw text
struct AdsInit {
    std::string mode;
};  // ok | fail | never
struct AdsFill {
    std::string unit;
    bool fill;
};
struct AdsLatency {
    double seconds;
};
struct AdsStale {
    std::string unit;
};
struct AdsCap {
    bool on;
};
struct ConsentStatus {
    std::string status;
};  // unknown | notrequired | required | obtained
struct ConsentForm {
    bool available;
};
struct ConsentError {
    std::string call;
};  // update | load | show
struct AnalyticsStatus {
    bool available;
};
// running
struct Launch {
    std::optional<std::string> scene;
};
struct Quit {};
struct Crash {};
struct Advance {
    double seconds;
};
struct Frames {
    int64_t n;
};
struct Until {
    Expectation what;
    double within = 60.0;
};
// acting as the player
struct Tap {
    std::string type;
    std::string op;
    std::optional<Value> arg;
};
struct Call {
    std::string type;
    std::string op;
    std::vector<Value> args;
};
// A slider or an input field: by a Path (`Type.field...`), or by its object's place in its scene
// (`Canvas/SettingsPanel/VolumeSlider`, when `scenePath` is not empty: a recording writes these).
struct Slide {
    Path path;
    double value;
    std::string scenePath;
};
struct Type {
    Path path;
    std::string text;
    std::string scenePath;
};
// `click PATH`: the button of the object at PATH, its place in its scene, clicked as the player
// would (a recording writes these).
struct Click {
    std::string path;
};
// `steer X Z`: the stick held so from now on, as the window holds it (told to the tiger every
// frame while it is not 0 0).
struct Steer {
    float x, z;
};
// `consent answer yes|no`: the player's choice on the consent form on screen.
struct ConsentAnswer {
    bool yes;
};
struct AdClose {};
struct AdEarn {};
struct AdFail {};
struct ConsentDismiss {};
struct Kill {
    std::string species;
};  // a MissionType name or a word, as written
struct KillRival {};
struct KillPrey {};  // the oldest live prey
struct Die {};
struct MovePlayer {
    double x, y, z;
};
struct Focus {
    bool back;
};  // `focus lost` / `focus back`
struct Autoplay {
    bool on;
    bool novice = false;  // plays as a new player does
};                        // `bot on [novice]` / `bot off`
// the window
struct Screenshot {
    std::string file;
};
// expectations
struct Expect {
    Expectation what;
};
struct Mark {};
}  // namespace cmd

using Command = std::variant<
    cmd::Seed, cmd::DeviceMemory, cmd::DevicePlatform, cmd::DeviceLoadtime, cmd::DevicePopulation, cmd::ClockSet,
    cmd::ClockShift, cmd::StoreWrite, cmd::Set, cmd::AdsInit, cmd::AdsFill, cmd::AdsLatency, cmd::AdsStale, cmd::AdsCap,
    cmd::ConsentStatus, cmd::ConsentForm, cmd::ConsentError, cmd::AnalyticsStatus, cmd::Launch, cmd::Quit, cmd::Crash,
    cmd::Advance, cmd::Frames, cmd::Until, cmd::Tap, cmd::Call, cmd::Slide, cmd::Type, cmd::AdClose, cmd::AdEarn,
    cmd::AdFail, cmd::ConsentDismiss, cmd::Kill, cmd::KillRival, cmd::KillPrey, cmd::Die, cmd::MovePlayer,
    cmd::Autoplay, cmd::Screenshot, cmd::Expect, cmd::Mark, cmd::Focus, cmd::Click, cmd::Steer, cmd::ConsentAnswer>;

struct Statement {
    int line = 0;
    Command command;
};

struct Script {
    std::vector<Statement> statements;
};

// Splits a script into lines of tokens. Fails on an unterminated quote or a bad escape.
std::variant<std::vector<Line>, Error> Lex(std::string_view text);

// Lexes and parses a whole script. The first bad line is reported as an Error with its number.
std::variant<Script, Error> Parse(std::string_view text);

// Pieces, exposed for tests and for the runner.
std::optional<double> ParseDuration(std::string_view token);  // seconds; "2.5s", "23h", "500ms", "3"
std::optional<Value> ParseValue(const Token& token);          // quoted -> string; true/false; int; float
std::optional<Path> ParsePath(std::string_view token);
std::optional<DateTime> ParseDateTime(std::string_view date, std::string_view time);

}  // namespace th::script
