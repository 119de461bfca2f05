/*
 * Converts player records and run settings to JSON text and back. Writing builds ordered JSON
 * objects, passing their strings through ValidUtf8 first, because the library throws when it dumps
 * a string that is not UTF-8. Reading goes the other way through small typed readers that take a
 * value and its place in the document; Field and List combine them, and the first value that does
 * not fit throws BadValue. ReadPlayers and ReadRun catch that and the library's own exceptions and
 * turn them into an error text, so callers see no half-filled result. The key names in the writers
 * and the readers must stay the same.
 */
#include "report/record_io.h"

#include <cmath>
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace th::sim {

namespace {

using Json = nlohmann::ordered_json;

// What is wrong with one value of a file, with where it is ("coins[2].at").
struct BadValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being [[noreturn]] lets a reader such as Unsigned end in a call to this without a return value
// after it.
[[noreturn]] void Bad(const std::string& where, const std::string& what) { throw BadValue(where + " " + what); }

// An empty `where` is the top level of the document, so a key there gets no leading dot. For a
// coin sample the place grows from "coins" to "coins[2]" (Index) and then to "coins[2].at".
std::string Join(const std::string& where, std::string_view key) {
    return where.empty() ? std::string(key) : where + "." + std::string(key);
}

std::string Index(const std::string& where, size_t i) { return where + "[" + std::to_string(i) + "]"; }

// Hands back the same reference it was given, so the check can wrap an expression. The reference
// points into the parsed document and lives no longer than that.
const nlohmann::json& Object(const nlohmann::json& v, const std::string& where) {
    if (!v.is_object()) Bad(where.empty() ? "the line" : where, "must be an object");
    return v;
}

// The library's find gives end() for a value that is not an object, so callers check with Object
// first; otherwise a list or a number would be reported as missing a key.
const nlohmann::json& Member(const nlohmann::json& object, std::string_view key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) Bad(Join(where, key), "is missing");
    return *it;
}

const nlohmann::json& Array(const nlohmann::json& v, const std::string& where) {
    if (!v.is_array()) Bad(where, "must be a list");
    return v;
}

// Both ends of the range are allowed. The parser keeps a fraction, an exponent form or an integer
// beyond 64 bits as a floating-point number, so 3.0 and 1e2 are refused here even though their
// values are whole.
int64_t Whole(const nlohmann::json& v, const std::string& where, int64_t lo, int64_t hi) {
    const std::string range = "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    // Unsigned values are compared as unsigned first: read as int64_t, 18446744073709551615 would
    // become -1 and could pass the check. `lo` is compared only when positive, since a negative
    // one cast to uint64_t would be huge; `hi` must not be negative.
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(hi) || (lo > 0 && u < static_cast<uint64_t>(lo))) Bad(where, range);
        return static_cast<int64_t>(u);
    }
    if (!v.is_number_integer()) Bad(where, range);
    const int64_t i = v.get<int64_t>();
    if (i < lo || i > hi) Bad(where, range);
    return i;
}

int64_t Int64(const nlohmann::json& v, const std::string& where) {
    return Whole(v, where, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

int32_t Int32(const nlohmann::json& v, const std::string& where) {
    return static_cast<int32_t>(
        Whole(v, where, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Covers the whole uint64_t range, which Whole cannot, because a seed may be above the largest
// int64_t.
uint64_t Unsigned(const nlohmann::json& v, const std::string& where) {
    if (v.is_number_unsigned()) return v.get<uint64_t>();
    // The parser stores a number written with a minus sign as signed, so "-0" comes this way and
    // is read as 0.
    if (v.is_number_integer() && v.get<int64_t>() >= 0) return static_cast<uint64_t>(v.get<int64_t>());
    Bad(where, "must be a whole number from 0 to " + std::to_string(std::numeric_limits<uint64_t>::max()));
}

// Integers are accepted too and converted, so 30 and 30.0 read as the same double.
double Number(const nlohmann::json& v, const std::string& where) {
    if (!v.is_number()) Bad(where, "must be a number");
    const double d = v.get<double>();
    if (!std::isfinite(d)) Bad(where, "must be a finite number");
    return d;
}

std::string String(const nlohmann::json& v, const std::string& where) {
    if (!v.is_string()) Bad(where, "must be a string");
    return v.get<std::string>();
}

// Member `key` of `object` (at `where`), read by `read`.
template <class Read>
auto Field(const nlohmann::json& object, std::string_view key, const std::string& where, Read read) {
    // `read` is any callable taking a value and its place, so the typed readers above and the
    // lambdas below serve alike; its result type becomes that of the field.
    return read(Member(object, key, where), Join(where, key));
}

// Reads a list member by applying `read` to its elements in order; the first bad element throws
// and the partly filled vector is dropped.
template <class Read>
auto List(const nlohmann::json& object, std::string_view key, const std::string& where, Read read) {
    const std::string at = Join(where, key);
    const nlohmann::json& list = Array(Member(object, key, where), at);
    // The call inside decltype is never run: it only gives the element type, so the list itself is
    // not passed to `read`.
    std::vector<decltype(read(list, at))> out;
    out.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) out.push_back(read(list[i], Index(at, i)));
    return out;
}

std::vector<std::string> Strings(const nlohmann::json& object, std::string_view key, const std::string& where) {
    return List(object, key, where, String);
}

// Reads one line of players.jsonl. Values are checked for type and width but not against the run:
// a negative index passes here, and MergeSlices compares it with the run's size and slices.
PlayerRecord ReadPlayer(const nlohmann::json& j) {
    Object(j, "");
    PlayerRecord r;
    r.index = Field(j, "index", "", Int32);
    r.seed = Field(j, "seed", "", Unsigned);
    r.profile = Field(j, "profile", "", String);
    r.minutesPlayed = Field(j, "minutesPlayed", "", Number);
    r.sessions = Field(j, "sessions", "", Int32);
    r.coins = List(j, "coins", "", [](const nlohmann::json& v, const std::string& at) {
        Object(v, at);
        // Braced initialisers are evaluated from left to right, so when both fields are bad the
        // error names "at" first.
        return CoinSample{Field(v, "at", at, Number), Field(v, "coins", at, Int64)};
    });
    r.purchases = List(j, "purchases", "", [](const nlohmann::json& v, const std::string& at) {
        Object(v, at);
        Purchase p;
        p.item = Field(v, "item", at, String);
        p.at = Field(v, "at", at, Number);
        p.price = Field(v, "price", at, Int64);
        return p;
    });
    r.missions = List(j, "missions", "", [](const nlohmann::json& v, const std::string& at) {
        Object(v, at);
        return MissionDone{Field(v, "mission", at, Int32), Field(v, "at", at, Number)};
    });
    // The keys are species names from the data, not a fixed set, so the object is walked rather
    // than read with Field. A bad count is named as "kills." and its species.
    const nlohmann::json& kills = Object(Member(j, "kills", ""), "kills");
    for (auto it = kills.begin(); it != kills.end(); ++it)
        r.kills[it.key()] = Int64(it.value(), Join("kills", it.key()));
    r.deaths = Field(j, "deaths", "", Int64);
    r.interstitials = Field(j, "interstitials", "", Int64);
    r.rewardedVideos = Field(j, "rewardedVideos", "", Int64);
    r.rewardedOffers = Field(j, "rewardedOffers", "", Int64);
    r.dailyClaims = List(j, "dailyClaims", "", Int32);
    r.longestStreak = Field(j, "longestStreak", "", Int32);
    r.coinsPaid = Field(j, "coinsPaid", "", Int64);
    r.coinsSpent = Field(j, "coinsSpent", "", Int64);
    r.digest = Field(j, "digest", "", String);
    r.violations = Strings(j, "violations", "");
    return r;
}

// The message of a parse error without the library's "[json.exception.parse_error.101] " prefix.
std::string ParseMessage(const nlohmann::json::exception& e) {
    // The view points into the exception's own text, so the result is copied into a string before
    // it is returned. Messages without the bracketed prefix are kept whole.
    std::string_view m = e.what();
    if (!m.empty() && m.front() == '[') {
        const size_t close = m.find("] ");
        if (close != std::string_view::npos) m.remove_prefix(close + 2);
    }
    return std::string(m);
}

// Length of the UTF-8 sequence that starts `text` at `i`, or 0 when the bytes there are not one
// (a stray continuation byte, a cut sequence, an overlong form, a surrogate, above U+10FFFF).
size_t SequenceLength(std::string_view text, size_t i) {
    // The cast matters where char is signed: byte 0xe2 would otherwise be negative and match none
    // of the ranges below.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80) return 1;
    size_t n = 0;
    uint32_t cp = 0;
    // Lead bytes 0xc0 and 0xc1 could only start overlong forms of ASCII, and those from 0xf5 up
    // would pass U+10FFFF, so they are left out. That is why two-byte sequences need no overlong
    // check at the end.
    if (b >= 0xc2 && b <= 0xdf) {
        n = 2;
        cp = b & 0x1fu;
    } else if (b >= 0xe0 && b <= 0xef) {
        n = 3;
        cp = b & 0x0fu;
    } else if (b >= 0xf0 && b <= 0xf4) {
        n = 4;
        cp = b & 0x07u;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to n - 1 bytes past `i`.
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xc0u) != 0x80u) return 0;
        // Each continuation byte adds six bits. For e2 82 ac the value goes 0x2, 0x82, 0x20ac,
        // which is U+20AC.
        cp = (cp << 6) | (byte(i + k) & 0x3fu);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff))
        return 0;
    return n;
}

std::string Text(std::string_view s) { return ValidUtf8(s); }

}  // namespace

// After a bad byte only that one byte is skipped, so the text behind it gets its own chance to be
// valid. The bytes e2 82 41 give two U+FFFD and then "A": the sequence is cut by 41, and 82 alone
// is a stray continuation byte. Text that is already valid comes back unchanged, so cleaning twice
// does no harm.
std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = SequenceLength(text, i);
        if (n == 0) {
            out += "\xef\xbf\xbd";
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

// From `i`, `j` runs forward while the next number is one higher, and the stretch is written as
// one entry. For {0, 2, 3, 4, 7} the stretches are 0, 2 to 4, and 7. The input must be ascending;
// an empty list gives an empty string.
std::string SliceNumbers(const std::vector<int32_t>& slices) {
    std::string text;
    for (size_t i = 0; i < slices.size();) {
        size_t j = i;
        while (j + 1 < slices.size() && slices[j + 1] == slices[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(slices[i]);
        if (j > i) text += "-" + std::to_string(slices[j]);
        i = j + 1;
    }
    return text;
}

// Keys keep the order they are set in, in the file and in comparisons. MergeSlices compares these
// objects to tell whether two slices belong to the same run, so a setting left out here would not
// be compared.
Json SettingsJson(const RunSettings& run) {
    Json j;
    j["players"] = run.players;
    j["days"] = run.days;
    j["sessionsPerDay"] = run.sessionsPerDay;
    j["minutes"] = run.minutes;
    j["seed"] = run.seed;
    return j;
}

Json CatalogueJson(const ItemCatalogue& catalogue) {
    Json j;
    // The lists start as explicit empty arrays: an untouched member would be written as null,
    // which Array refuses on reading.
    j["items"] = Json::array();
    for (const ItemCatalogue::Item& item : catalogue.items)
        j["items"].push_back(Json{{"id", Text(item.id)}, {"name", Text(item.name)}, {"price", item.price}});
    j["missions"] = Json::array();
    for (const std::string& m : catalogue.missions) j["missions"].push_back(Text(m));
    j["species"] = Json::array();
    for (const std::string& s : catalogue.species) j["species"].push_back(Text(s));
    return j;
}

// Sets the keys that ReadPlayer asks for; a field added to one needs the other, since ReadPlayer
// treats an absent key as an error.
Json PlayerJson(const PlayerRecord& r) {
    Json j;
    j["index"] = r.index;
    j["seed"] = r.seed;
    j["profile"] = Text(r.profile);
    j["minutesPlayed"] = r.minutesPlayed;
    j["sessions"] = r.sessions;
    j["coins"] = Json::array();
    for (const CoinSample& c : r.coins) j["coins"].push_back(Json{{"at", c.at}, {"coins", c.coins}});
    j["purchases"] = Json::array();
    for (const Purchase& p : r.purchases)
        j["purchases"].push_back(Json{{"item", Text(p.item)}, {"at", p.at}, {"price", p.price}});
    j["missions"] = Json::array();
    for (const MissionDone& m : r.missions) j["missions"].push_back(Json{{"mission", m.mission}, {"at", m.at}});
    j["kills"] = Json::object();
    for (const auto& [species, n] : r.kills) j["kills"][Text(species)] = n;
    j["deaths"] = r.deaths;
    j["interstitials"] = r.interstitials;
    j["rewardedVideos"] = r.rewardedVideos;
    j["rewardedOffers"] = r.rewardedOffers;
    j["dailyClaims"] = r.dailyClaims;
    j["longestStreak"] = r.longestStreak;
    j["coinsPaid"] = r.coinsPaid;
    j["coinsSpent"] = r.coinsSpent;
    j["digest"] = Text(r.digest);
    j["violations"] = Json::array();
    for (const std::string& v : r.violations) j["violations"].push_back(Text(v));
    return j;
}

// dump() without an indent puts no line break between values and escapes those inside strings, so
// a record cannot spread over two lines.
void WritePlayers(std::ostream& out, const std::vector<PlayerRecord>& players) {
    // A number that is not finite has no JSON form: it is written as null, which ReadPlayers
    // refuses, rather than as a made-up value.
    for (const PlayerRecord& r : players) out << PlayerJson(r).dump() << '\n';
}

// The first bad line ends the reading and drops the players read so far. An empty result with an
// empty `error` is therefore a file without records, not a failure.
std::vector<PlayerRecord> ReadPlayers(std::istream& in, std::string& error) {
    error.clear();
    std::vector<PlayerRecord> players;
    std::string line;
    for (size_t number = 1; std::getline(in, line); ++number) {
        // '\r' counts as blank so that an empty line of a file with Windows line ends is skipped.
        // Skipped lines still advance `number`, keeping the error's line number that of the file.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        try {
            players.push_back(ReadPlayer(nlohmann::json::parse(line)));
        } catch (const nlohmann::json::parse_error& e) {
            error = "line " + std::to_string(number) + ": not JSON: " + ParseMessage(e);
        } catch (const nlohmann::json::exception& e) {
            error = "line " + std::to_string(number) + ": " + ParseMessage(e);
        } catch (const BadValue& e) {
            error = "line " + std::to_string(number) + ": " + e.what();
        }
        if (!error.empty()) return {};
    }
    // Catches only streams that go bad. SliceFile reports a failed or oversized read as the end of
    // the file, so its user has to call Check afterwards.
    if (in.bad()) {
        error = "the file could not be read";
        return {};
    }
    return players;
}

void WriteRun(std::ostream& out, const RunSettings& run, const Slices& slices, const ItemCatalogue& catalogue) {
    Json j;
    j["settings"] = SettingsJson(run);
    j["slices"] = Json{{"count", slices.count}, {"present", slices.present}};
    j["catalogue"] = CatalogueJson(catalogue);
    out << j.dump(2) << '\n';
}

// Everything is read into local objects, and the caller's are assigned only after the last check
// has passed.
bool ReadRun(std::istream& in, RunSettings& run, Slices& slices, ItemCatalogue& catalogue, std::string& error) {
    error.clear();
    try {
        // Parses the whole stream as one JSON value; anything but white space after it is a parse
        // error.
        const nlohmann::json j = nlohmann::json::parse(in);
        Object(j, "");
        const nlohmann::json& s = Object(Member(j, "settings", ""), "settings");
        // Builds a reader for Field or List limited to lo..hi. The bounds are captured by value
        // because the inner lambda outlives this call, and they must fit int32_t for the cast to
        // keep the value.
        const auto between = [](int64_t lo, int64_t hi) {
            return [lo, hi](const nlohmann::json& v, const std::string& at) {
                return static_cast<int32_t>(Whole(v, at, lo, hi));
            };
        };
        RunSettings r;
        r.players = Field(s, "players", "settings", between(1, kMostPlayers));
        r.days = Field(s, "days", "settings", between(1, kMostDays));
        r.sessionsPerDay = Field(s, "sessionsPerDay", "settings", between(1, kMostSessionsPerDay));
        r.minutes = Field(s, "minutes", "settings", Number);
        if (!(r.minutes > 0 && r.minutes <= kMostMinutes))
            Bad("settings.minutes", "must be above 0 and at most " + std::to_string(static_cast<int>(kMostMinutes)));
        r.seed = Field(s, "seed", "settings", Unsigned);
        const nlohmann::json& sl = Object(Member(j, "slices", ""), "slices");
        Slices cut;
        cut.count = Field(sl, "count", "slices", between(1, kMostSlices));
        // `count` has to be read first, as it sets the limit: with a count of 4 the numbers may be
        // 0 to 3.
        cut.present = List(sl, "present", "slices", between(0, cut.count - 1));
        if (cut.present.empty()) Bad("slices.present", "must name at least one slice");
        // Comparing neighbours is enough to prove order and uniqueness. [0, 2, 2] fails at
        // slices.present[2].
        for (size_t i = 1; i < cut.present.size(); ++i)
            if (cut.present[i] <= cut.present[i - 1])
                Bad(Index("slices.present", i), "must be above the slice before it (each slice once, in order)");
        const nlohmann::json& c = Object(Member(j, "catalogue", ""), "catalogue");
        ItemCatalogue cat;
        cat.items = List(c, "items", "catalogue", [](const nlohmann::json& v, const std::string& at) {
            Object(v, at);
            return ItemCatalogue::Item{Field(v, "id", at, String), Field(v, "name", at, String),
                                       Field(v, "price", at, Int64)};
        });
        cat.missions = Strings(c, "missions", "catalogue");
        cat.species = Strings(c, "species", "catalogue");
        run = std::move(r);
        slices = std::move(cut);
        catalogue = std::move(cat);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        error = "not JSON: " + ParseMessage(e);
    } catch (const nlohmann::json::exception& e) {
        error = ParseMessage(e);
    } catch (const BadValue& e) {
        error = e.what();
    }
    return false;
}

}  // namespace th::sim
