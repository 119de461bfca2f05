/*
 * Writes the balance report to a directory and merges the reports of several slices into one.
 * WriteReport sorts and cleans the records, analyses them, and renders five files into a fresh
 * folder beside the destination, which is put in place only when they are all written. MergeSlices
 * reads run.json and players.jsonl from each directory through SliceFile, checks that the slices
 * belong to one run and do not overlap, and passes the joined records to the same WriteReport.
 * Failures travel as a false result with an error text; one overload of WriteReport throws
 * instead.
 */
#include "report/report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string_view>

#include <nlohmann/json.hpp>

#include "report/record_io.h"
#include "report/report_dir.h"
#include "report/report_html.h"
#include "report/report_stats.h"

namespace th::sim {

namespace {

using Json = nlohmann::ordered_json;

// A figure for summary.json: to four decimals, which is all a designer reads and keeps the file
// the same from one compiler to another.
double Round(double v) {
    // NaN and infinity have no JSON number, so they become 0.
    if (!std::isfinite(v)) return 0;
    // Large values are rounded to whole numbers without scaling: near the top of double's range, v
    // * 1e4 would overflow to infinity.
    if (std::abs(v) >= 1e11) return std::round(v);
    // 2.34567 becomes 23456.7, then 23457, then 2.3457. A value such as -0.00001 rounds to
    // negative zero, which the next line turns into plain 0.
    const double r = std::round(v * 1e4) / 1e4;
    return r == 0 ? 0.0 : r;  // never "-0.0"
}

// An empty value is written as null, so that a rate that does not exist is not read as a rate of
// 0.
Json Figure(const std::optional<double>& v) { return v ? Json(Round(*v)) : Json(nullptr); }

// The three percentile keys are present even when the count is 0, with null as their value;
// SummaryJson looks them up by name for the coin points.
Json SpreadJson(const Spread& s) {
    Json j;
    j["count"] = s.count;
    j["p10"] = s.count > 0 ? Json(Round(s.p10)) : Json(nullptr);
    j["median"] = s.count > 0 ? Json(Round(s.median)) : Json(nullptr);
    j["p90"] = s.count > 0 ? Json(Round(s.p90)) : Json(nullptr);
    return j;
}

// Builds summary.json from the analysis alone, without going back to the records. Keys appear in
// the file in the order they are set here. Measured figures pass through Round or Figure, while
// counts and coin amounts stay exact integers.
Json SummaryJson(const Analysis& a) {
    Json j;
    j["settings"] = SettingsJson(a.run);
    if (!a.slices.Whole())  // a report of some slices only: which, and how many there are
        j["partial"] = Json{{"slices", a.slices.present}, {"of", a.slices.count}};
    j["playerCount"] = a.players;
    j["hoursPlayed"] = Round(a.minutesPlayed / 60);

    Json totals;
    totals["sessions"] = a.sessions;
    totals["minutesPlayed"] = Round(a.minutesPlayed);
    totals["kills"] = Json::object();
    for (const Analysis::Species& s : a.species) totals["kills"][s.name] = s.kills;
    totals["killsAll"] = a.kills;
    totals["deaths"] = a.deaths;
    totals["interstitials"] = a.interstitials;
    totals["rewardedVideos"] = a.rewardedVideos;
    totals["rewardedOffers"] = a.rewardedOffers;
    totals["dailyClaims"] = a.dailyClaims;
    totals["purchases"] = a.purchases;
    totals["missions"] = a.missionsDone;
    totals["coinsPaid"] = a.coinsPaid;
    totals["coinsSpent"] = a.coinsSpent;
    j["totals"] = std::move(totals);

    // Kept apart from the totals because these values may be null, which PerHour signals with an
    // empty optional.
    Json perHour;
    perHour["kills"] = Json::object();
    for (const Analysis::Species& s : a.species) perHour["kills"][s.name] = Figure(a.PerHour(s.kills));
    perHour["killsAll"] = Figure(a.PerHour(a.kills));
    perHour["deaths"] = Figure(a.PerHour(a.deaths));
    perHour["interstitials"] = Figure(a.PerHour(a.interstitials));
    perHour["rewardedVideos"] = Figure(a.PerHour(a.rewardedVideos));
    perHour["rewardedOffers"] = Figure(a.PerHour(a.rewardedOffers));
    j["perHour"] = std::move(perHour);

    Json perPlayer;
    perPlayer["minMinutes"] = kMinutesForRates;
    perPlayer["players"] = a.ratedPlayers;
    perPlayer["deaths"] = SpreadJson(a.deathsPerHour);
    perPlayer["interstitials"] = SpreadJson(a.interstitialsPerHour);
    perPlayer["rewardedVideos"] = SpreadJson(a.rewardedVideosPerHour);
    j["perPlayerPerHour"] = std::move(perPlayer);

    j["endCoins"] = SpreadJson(a.endCoins);
    j["mostCoinsHeld"] = a.mostCoins ? Json(*a.mostCoins) : Json(nullptr);

    // Set to an empty array before the loop so that a report without items holds [] rather than no
    // key at all; the other lists below do the same.
    j["purchases"] = Json::array();
    for (const Analysis::Item& item : a.items) {
        Json p;
        p["item"] = item.id;
        p["name"] = item.name;
        p["price"] = item.price;
        p["inCatalogue"] = item.listed;
        p["buyers"] = item.buyers;
        p["share"] = Round(Share(item.buyers, a.players));
        p["bought"] = item.bought;
        p["firstPurchaseMinute"] = SpreadJson(item.firstAt);
        j["purchases"].push_back(std::move(p));
    }
    j["missions"] = Json::array();
    for (const Analysis::Mission& m : a.missions) {
        Json p;
        p["mission"] = m.index;
        p["name"] = m.name;
        p["inCatalogue"] = m.listed;
        p["finishers"] = m.finishers;
        p["share"] = Round(Share(m.finishers, a.players));
        p["completionMinute"] = SpreadJson(m.at);
        j["missions"].push_back(std::move(p));
    }

    Json coins;
    coins["stepMinutes"] = Round(a.coinsStep);
    coins["points"] = Json::array();
    for (const Analysis::CoinPoint& p : a.coinsOverTime) {
        Json point;
        point["minute"] = Round(p.minute);
        point["players"] = p.coins.count;
        // The object is const, and looking up an absent key in a const object is undefined, so
        // this relies on SpreadJson writing all three keys.
        const Json spread = SpreadJson(p.coins);
        point["p10"] = spread["p10"];
        point["median"] = spread["median"];
        point["p90"] = spread["p90"];
        coins["points"].push_back(std::move(point));
    }
    j["coinsOverTime"] = std::move(coins);

    // The distribution is added to the same object as the spread, so "longestStreak" holds count,
    // p10, median, p90 and distribution side by side.
    Json streak = SpreadJson(a.streak);
    streak["distribution"] = Json::array();
    for (const auto& [days, n] : a.streaks) streak["distribution"].push_back(Json{{"days", days}, {"players", n}});
    j["longestStreak"] = std::move(streak);

    j["rareMissions"] = Json::array();
    // rareMissions holds positions in a.missions, not mission numbers; the number written out is
    // m.index. The unbought list below points into a.items in the same way.
    for (const size_t i : a.rareMissions) {
        const Analysis::Mission& m = a.missions[i];
        j["rareMissions"].push_back(Json{{"mission", m.index},
                                         {"name", m.name},
                                         {"finishers", m.finishers},
                                         {"share", Round(Share(m.finishers, a.players))}});
    }
    j["unaffordable"] = Json::array();
    for (const size_t i : a.unbought) {
        const Analysis::Item& item = a.items[i];
        // The list comes from a.unbought, and belowPrice says whether price could be the reason.
        // With a price of 500 it is true when the most coins held were 450, and false at 500. With
        // no known balance it is true.
        j["unaffordable"].push_back(Json{{"item", item.id},
                                         {"name", item.name},
                                         {"price", item.price},
                                         {"mostCoinsHeld", a.mostCoins ? Json(*a.mostCoins) : Json(nullptr)},
                                         {"belowPrice", !a.mostCoins || *a.mostCoins < item.price}});
    }
    j["violationCount"] = static_cast<int64_t>(a.violations.size());
    j["playersWithViolations"] = a.playersWithViolations;
    j["violations"] = Json::array();
    for (const Analysis::Violation& v : a.violations)
        j["violations"].push_back(Json{{"player", v.player}, {"violation", v.text}});
    return j;
}

// One CSV field: quoted, with its quotes doubled, when it holds a comma, a quote, a line break or
// spaces at an end.
std::string CsvField(const std::string& s) {
    // Spaces at either end force quotes because some readers trim bare fields. The text a "b", c
    // comes out as "a ""b"", c".
    const bool quote =
        s.find_first_of(",\"\r\n") != std::string::npos || (!s.empty() && (s.front() == ' ' || s.back() == ' '));
    if (!quote) return s;
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string Shortest(double v) {
    return Json(v).dump();  // the shortest text that reads back as the same double
}

// Lists are reduced to their lengths and kills to one sum, so the table is for reading and cannot
// rebuild a record; players.jsonl is for that. The records should have been through Clean, since
// Shortest would give "null" for a number that is not finite.
std::string PlayersCsv(const std::vector<PlayerRecord>& players) {
    std::string out =
        "index,seed,profile,sessions,minutesPlayed,finalCoins,coinsPaid,coinsSpent,purchases,missions,kills,deaths,"
        "interstitials,"
        "rewardedVideos,rewardedOffers,dailyClaims,longestStreak,digest,violations\n";
    for (const PlayerRecord& r : players) {
        int64_t kills = 0;
        // The sum is clamped rather than left to wrap: overflow while adding a positive count
        // means the top was passed, and a negative one the bottom.
        for (const auto& [species, n] : r.kills)
            if (__builtin_add_overflow(kills, n, &kills)) kills = n > 0 ? INT64_MAX : INT64_MIN;
        // The balance at the end: the latest sample (the last of those at the latest minute).
        std::string finalCoins;
        if (!r.coins.empty()) {
            const CoinSample* last = &r.coins.front();
            // Using >= lets the later of two samples at the same minute win. Minutes and coins of
            // (0, 10), (5, 40), (5, 25) give 25. Samples need not be in time order, and a player
            // without any gets an empty field rather than 0.
            for (const CoinSample& c : r.coins)
                if (c.at >= last->at) last = &c;
            finalCoins = std::to_string(last->coins);
        }
        // The order must match the header line above, column for column; nothing else ties a value
        // to its name.
        const std::vector<std::string> row = {std::to_string(r.index),
                                              std::to_string(r.seed),
                                              r.profile,
                                              std::to_string(r.sessions),
                                              Shortest(r.minutesPlayed),
                                              finalCoins,
                                              std::to_string(r.coinsPaid),
                                              std::to_string(r.coinsSpent),
                                              std::to_string(r.purchases.size()),
                                              std::to_string(r.missions.size()),
                                              std::to_string(kills),
                                              std::to_string(r.deaths),
                                              std::to_string(r.interstitials),
                                              std::to_string(r.rewardedVideos),
                                              std::to_string(r.rewardedOffers),
                                              std::to_string(r.dailyClaims.size()),
                                              std::to_string(r.longestStreak),
                                              r.digest,
                                              std::to_string(r.violations.size())};
        for (size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + CsvField(row[i]);
        out += '\n';
    }
    return out;
}

// The records as the report keeps them: text made valid UTF-8 and every number finite (a value
// that is not a number counts as 0), so that what players.jsonl holds reads back as it is.
void Clean(PlayerRecord& r) {
    // Takes a reference and changes the value in place; a finite number is left as it is.
    auto number = [](double& d) {
        if (!std::isfinite(d)) d = 0;
    };
    r.profile = ValidUtf8(r.profile);
    r.digest = ValidUtf8(r.digest);
    number(r.minutesPlayed);
    for (CoinSample& c : r.coins) number(c.at);
    for (Purchase& p : r.purchases) {
        p.item = ValidUtf8(p.item);
        number(p.at);
    }
    for (MissionDone& m : r.missions) number(m.at);
    // Map keys cannot be changed in place, so a new map is built. Two names that differ only in
    // invalid bytes can become the same text, for instance the single bytes fe and ff, and their
    // counts are then added, clamped at the limits of int64_t.
    std::map<std::string, int64_t> kills;
    for (const auto& [species, n] : r.kills) {
        int64_t& k = kills[ValidUtf8(species)];
        if (__builtin_add_overflow(k, n, &k)) k = n > 0 ? INT64_MAX : INT64_MIN;
    }
    r.kills = std::move(kills);
    for (std::string& v : r.violations) v = ValidUtf8(v);
}

// Works on its own copy, taken by value, so the caller's catalogue is untouched. Item ids go
// through the same ValidUtf8 as those in the purchases, so ids that matched before still match.
ItemCatalogue Clean(ItemCatalogue c) {
    for (ItemCatalogue::Item& item : c.items) {
        item.id = ValidUtf8(item.id);
        item.name = ValidUtf8(item.name);
    }
    for (std::string& m : c.missions) m = ValidUtf8(m);
    for (std::string& s : c.species) s = ValidUtf8(s);
    return c;
}

// Writes file `name` of the report into the folder `at`; the error names it as `dir`'s.
bool WriteFile(const std::filesystem::path& at, const std::filesystem::path& dir, std::string_view name,
               const std::string& bytes, std::string& error) {
    // The bytes go to `at`, which is the temporary folder, while the error below names `dir`, the
    // place the caller asked for.
    std::ofstream file(at / name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check flushes the last bytes, so a disk that fills up only at that point
    // still counts as a failure.
    file.close();
    if (!file) {
        error = "cannot write " + (dir / name).string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string Bytes(uint64_t n) {
    if (n % (uint64_t{1} << 30) == 0) return std::to_string(n >> 30) + " GiB";
    if (n % (uint64_t{1} << 20) == 0) return std::to_string(n >> 20) + " MiB";
    return std::to_string(n) + " bytes";
}

// A file of a slice, read a block at a time: a regular file (never a link, which could lead to a
// device or a FIFO that never ends, nor a folder) of at most `most` bytes, however it grows while
// it is read.
class SliceFile : public std::streambuf {
public:
    // Only stores the path and the limit. The order of use is Open, then reading through a stream,
    // then Check.
    SliceFile(std::filesystem::path path, uint64_t most) : path_(std::move(path)), most_(most) {}
    ~SliceFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    // The object owns the descriptor, and a copy would close it a second time.
    SliceFile(const SliceFile&) = delete;
    SliceFile& operator=(const SliceFile&) = delete;

    bool Open(std::string& error) {
        // O_NONBLOCK: a FIFO opens at once, to be refused, rather than wait for a writer.
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            error = errno == ELOOP ? path_.string() + " is a link: a slice's files are read only as regular files"
                                   : "cannot read " + path_.string() + ": " + std::strerror(errno);
            return false;
        }
        struct stat st {};
        // Asks about the open descriptor rather than the path, so the answer is about the very
        // file that will be read, even if the path is replaced in between.
        if (::fstat(fd_, &st) != 0) {
            error = "cannot read " + path_.string() + ": " + std::strerror(errno);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            const char* what = S_ISDIR(st.st_mode)                          ? "a folder"
                               : S_ISFIFO(st.st_mode)                       ? "a FIFO"
                               : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                            : "not a regular file";
            error = path_.string() + " is " + what + ": a slice's files are read only as regular files";
            return false;
        }
        // Refuses a file already too large before reading any of it. The size may still change
        // afterwards, so underflow counts the bytes itself.
        if (static_cast<uint64_t>(st.st_size) > most_) return TooLarge(error);
        return true;
    }
    // After reading: false, with `error` set, when the file went past its most or a read failed.
    bool Check(std::string& error) const {
        // Needed because a streambuf can only say "end of file": without this call, a read that
        // was cut short looks like a shorter file.
        if (over_) return TooLarge(error);
        if (failed_ != 0) {
            error = "cannot read " + path_.string() + ": " + std::strerror(failed_);
            return false;
        }
        return true;
    }

protected:
    // Refills the buffer when the stream has used it up. Failure and excess are remembered in the
    // fields, so later calls keep returning the end of the file instead of reading on.
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (over_ || failed_ != 0) return traits_type::eof();
        // One byte past the most is enough to know the file is too large.
        const uint64_t want = std::min<uint64_t>(sizeof buffer_, most_ + 1 - read_);
        ssize_t n;
        // A signal can interrupt read before any data has arrived; that is not an error, and the
        // call is repeated.
        do n = ::read(fd_, buffer_, want);
        while (n < 0 && errno == EINTR);
        if (n < 0) failed_ = errno;
        if (n <= 0) return traits_type::eof();
        read_ += static_cast<uint64_t>(n);
        if (read_ > most_) {
            // The block just read is not handed on, since setg is skipped, so the reader sees the
            // file end before it.
            over_ = true;
            return traits_type::eof();
        }
        setg(buffer_, buffer_, buffer_ + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    // Always returns false, so that Open and Check can return its result directly.
    bool TooLarge(std::string& error) const {
        error = path_.string() + " is larger than " + Bytes(most_) +
                ", more than a slice's files hold: cut the run into more slices";
        return false;
    }

    std::filesystem::path path_;
    uint64_t most_;
    // -1 until Open succeeds in opening the path; the destructor closes only a real descriptor.
    int fd_ = -1;
    uint64_t read_ = 0;
    bool over_ = false;
    // The errno of the read that failed, kept because later calls may change errno before Check
    // turns it into text; 0 means no failure.
    int failed_ = 0;
    char buffer_[1 << 16];
};

// Gives "slice 3 of 8" for one slice and "slices 0, 2-4 of 8" for several.
std::string SlicesOf(const Slices& s) {
    return std::string(s.present.size() == 1 ? "slice " : "slices ") + SliceNumbers(s.present) + " of " +
           std::to_string(s.count);
}

}  // namespace

// A default Slices is slice 0 of 1, so these records are taken as the whole run.
bool WriteReport(const std::filesystem::path& dir, const RunSettings& run, const ItemCatalogue& catalogue,
                 std::vector<PlayerRecord> players, std::string& error) {
    return WriteReport(dir, run, Slices{}, catalogue, std::move(players), error);
}

bool WriteReport(const std::filesystem::path& dir, const RunSettings& run, const Slices& slices,
                 const ItemCatalogue& catalogue, std::vector<PlayerRecord> players, std::string& error) {
    error.clear();
    // Sorting by index makes the files independent of the order in which players finished or
    // slices were merged. Being stable, it keeps records with equal indexes in the order given.
    std::stable_sort(players.begin(), players.end(),
                     [](const PlayerRecord& a, const PlayerRecord& b) { return a.index < b.index; });
    // Cleaning comes before the analysis so that the summary and the records in players.jsonl
    // describe the same values.
    for (PlayerRecord& r : players) Clean(r);
    RunSettings settings = run;
    if (!std::isfinite(settings.minutes)) settings.minutes = 0;
    const ItemCatalogue cat = Clean(catalogue);
    Analysis analysis = Analyse(settings, cat, players);
    // Analyse is not given the slices, so they are set afterwards. SummaryJson reads them to
    // decide whether to write "partial", so this must come before it.
    analysis.slices = slices;

    const std::filesystem::path place = ReportPlace(dir);
    std::error_code ec;
    // Makes only the parent folders; the report's own folder is left to the steps below.
    std::filesystem::create_directories(place.parent_path(), ec);
    if (ec) {
        error = "cannot make " + dir.string() + ": " + ec.message();
        return false;
    }
    if (!MayHoldReport(place, error)) return false;
    // An empty path means the folder could not be made, with `error` already set. The five files
    // are written here first, so a failure halfway leaves no mix of old and new files at `place`.
    const std::filesystem::path ready = MakeBeside(place, "new", error);
    if (ready.empty()) return false;
    std::ostringstream records, runFile;
    WritePlayers(records, players);
    WriteRun(runFile, settings, slices, cat);
    // The && chain stops at the first file that fails, so `error` names that one and is not
    // overwritten by a later one.
    const bool written = WriteFile(ready, dir, "summary.json", SummaryJson(analysis).dump(2) + "\n", error) &&
                         WriteFile(ready, dir, "players.csv", PlayersCsv(players), error) &&
                         WriteFile(ready, dir, "players.jsonl", records.str(), error) &&
                         WriteFile(ready, dir, "run.json", runFile.str(), error) &&
                         WriteFile(ready, dir, "report.html", ReportHtml(analysis), error);
    if (!written) {
        // The overload with an error code does not throw, and its result is ignored, so the caller
        // still gets the write error and not one from the clean-up.
        std::filesystem::remove_all(ready, ec);
        return false;
    }
    return PutInPlace(ready, place, error);
}

// For callers that prefer an exception to a result; it covers whole runs only, as it goes through
// the overload without slices.
void WriteReport(const std::filesystem::path& dir, const RunSettings& run, const ItemCatalogue& catalogue,
                 std::vector<PlayerRecord> players) {
    std::string error;
    if (!WriteReport(dir, run, catalogue, std::move(players), error))
        throw std::runtime_error("the balance report: " + error);
}

// Joins slices in two stages: each directory is checked against the first and against those
// already read, then the set as a whole is checked for gaps. Nothing is written before all checks
// have passed, and the first problem ends the merge. Without `partial`, a missing slice is an
// error.
bool MergeSlices(const std::vector<std::filesystem::path>& sliceDirs, const std::filesystem::path& out,
                 std::string& error, bool partial) {
    error.clear();
    if (sliceDirs.empty()) {
        error = "no slices to merge";
        return false;
    }
    RunSettings run;
    ItemCatalogue catalogue;
    int32_t sliceCount = 0;
    Json settingsJson, catalogueJson;
    std::vector<PlayerRecord> players;
    std::map<int32_t, std::string> sliceFrom;  // slice -> the directory it came from
    std::map<int32_t, std::string> seen;       // player index -> the directory it came from
    for (size_t s = 0; s < sliceDirs.size(); ++s) {
        const std::filesystem::path& dir = sliceDirs[s];
        const std::filesystem::path runPath = dir / "run.json", recordsPath = dir / "players.jsonl";
        RunSettings sliceRun;
        Slices cut;
        ItemCatalogue sliceCatalogue;
        {
            // The inner block closes the file as soon as it has been read, so no descriptors pile
            // up over many directories.
            SliceFile file(runPath, kMostRunBytes);
            if (!file.Open(error)) return false;
            std::istream in(&file);
            const bool read = ReadRun(in, sliceRun, cut, sliceCatalogue, error);
            // Checked before the result of ReadRun: a file cut off by the limit or a read error
            // usually ends in the middle of its JSON, and the true cause would be hidden behind a
            // parse error.
            if (!file.Check(error)) return false;
            if (!read) {
                error = runPath.string() + ": " + error;
                return false;
            }
        }
        // The first directory sets the run, the catalogue and the slice count that the others are
        // held to.
        if (s == 0) {
            run = sliceRun;
            catalogue = sliceCatalogue;
            sliceCount = cut.count;
            settingsJson = SettingsJson(run);
            catalogueJson = CatalogueJson(catalogue);
        } else if (SettingsJson(sliceRun) != settingsJson) {
            error = dir.string() + " is a slice of another run: its settings " + SettingsJson(sliceRun).dump() +
                    " are not those of " + sliceDirs[0].string() + ", " + settingsJson.dump();
            return false;
        } else if (CatalogueJson(sliceCatalogue) != catalogueJson) {
            error = dir.string() + " was played against another catalogue (items, missions or species) than " +
                    sliceDirs[0].string();
            return false;
        } else if (cut.count != sliceCount) {
            error = runPath.string() + " cuts the run into " + std::to_string(cut.count) + " slices, and " +
                    (sliceDirs[0] / "run.json").string() + " into " + std::to_string(sliceCount);
            return false;
        }
        for (const int32_t k : cut.present) {
            // emplace leaves an existing entry alone, so on a clash it->second still names the
            // directory that brought the slice first.
            const auto [it, fresh] = sliceFrom.emplace(k, dir.string());
            if (!fresh) {
                error = "slice " + std::to_string(k) + " of " + std::to_string(sliceCount) + " is in both " +
                        it->second + " and " + dir.string();
                return false;
            }
        }
        std::vector<PlayerRecord> slice;
        {
            SliceFile file(recordsPath, kMostRecordBytes);
            if (!file.Open(error)) return false;
            std::istream in(&file);
            slice = ReadPlayers(in, error);
            // ReadPlayers has no separate result for failure; an empty error text is its sign of
            // success, also when the file holds no records.
            const bool read = error.empty();
            if (!file.Check(error)) return false;
            if (!read) {
                error = recordsPath.string() + ": " + error;
                return false;
            }
        }
        for (PlayerRecord& r : slice) {
            // The range is tested first so that Holds never takes the remainder of a negative
            // index. For slice 1 of 4, player 5 belongs (5 % 4 is 1) and player 6 does not.
            // ReadRun guarantees a count of at least 1, so the remainder is defined.
            if (r.index < 0 || r.index >= run.players || !cut.Holds(r.index)) {
                error = recordsPath.string() + ": player " + std::to_string(r.index) + " is not one of " +
                        SlicesOf(cut) + " of a run of " + std::to_string(run.players) + " players";
                return false;
            }
            // Also catches a player listed twice in the same file; the message then names the same
            // directory twice.
            const auto [it, fresh] = seen.emplace(r.index, dir.string());
            if (!fresh) {
                error = "player " + std::to_string(r.index) + " is in both " + it->second + " and " + dir.string();
                return false;
            }
            // Moving the records out empties them but not the vector, whose size is still used
            // below.
            players.push_back(std::move(r));
        }
        // The records are known to be distinct and to belong to these slices, so the right number
        // proves that none is missing. For 10 players in 4 slices, slice 1 has (10 - 1 + 3) / 4 =
        // 3 players: 1, 5 and 9.
        const int64_t expected = cut.PlayersOf(run.players);
        if (static_cast<int64_t>(slice.size()) != expected) {
            error = recordsPath.string() + " holds " + std::to_string(slice.size()) + " players, and " + SlicesOf(cut) +
                    " of a run of " + std::to_string(run.players) + " players has " + std::to_string(expected);
            return false;
        }
    }
    Slices merged;
    merged.count = sliceCount;
    // A new Slices already lists slice 0, which would otherwise be counted even if no directory
    // held it.
    merged.present.clear();
    // The map is ordered by slice number, so the list comes out ascending and without repeats, as
    // Slices requires.
    for (const auto& [k, from] : sliceFrom) merged.present.push_back(k);
    if (merged.Whole()) merged = Slices{};  // every slice: the whole run, as one run of it writes it
    if (!merged.Whole() && !partial) {
        std::vector<int32_t> missing;
        // Walks all slice numbers with `i` on the next one present. With 5 slices of which 0, 2
        // and 3 are present, 1 and 4 are collected as missing.
        for (int32_t k = 0, i = 0; k < sliceCount; ++k) {
            if (i < static_cast<int32_t>(merged.present.size()) && merged.present[static_cast<size_t>(i)] == k)
                ++i;
            else
                missing.push_back(k);
        }
        error = "these are " + std::to_string(merged.present.size()) + " of the run's " + std::to_string(sliceCount) +
                " slices: " + std::string(missing.size() == 1 ? "slice " : "slices ") + SliceNumbers(missing) +
                (missing.size() == 1 ? " is" : " are") +
                " missing (merge every slice, or pass --partial for a report that says it is partial)";
        return false;
    }
    // The records are still in directory order here; WriteReport sorts them, so the order of
    // `sliceDirs` does not affect the player files.
    return WriteReport(out, run, merged, catalogue, std::move(players), error);
}

}  // namespace th::sim
