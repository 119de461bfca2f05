#include "report/report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "report/record_io.h"
#include "report/report_html.h"
#include "report/report_stats.h"

namespace th::sim {

namespace {

using Json = nlohmann::ordered_json;

// A figure for summary.json: to four decimals, which is all a designer reads and keeps the file
// the same from one compiler to another.
double Round(double v) {
    if (!std::isfinite(v)) return 0;
    if (std::abs(v) >= 1e11) return std::round(v);
    const double r = std::round(v * 1e4) / 1e4;
    return r == 0 ? 0.0 : r;  // never "-0.0"
}

Json Figure(const std::optional<double>& v) { return v ? Json(Round(*v)) : Json(nullptr); }

Json SpreadJson(const Spread& s) {
    Json j;
    j["count"] = s.count;
    j["p10"] = s.count > 0 ? Json(Round(s.p10)) : Json(nullptr);
    j["median"] = s.count > 0 ? Json(Round(s.median)) : Json(nullptr);
    j["p90"] = s.count > 0 ? Json(Round(s.p90)) : Json(nullptr);
    return j;
}

Json SummaryJson(const Analysis& a) {
    Json j;
    j["settings"] = SettingsJson(a.run);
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
        const Json spread = SpreadJson(p.coins);
        point["p10"] = spread["p10"];
        point["median"] = spread["median"];
        point["p90"] = spread["p90"];
        coins["points"].push_back(std::move(point));
    }
    j["coinsOverTime"] = std::move(coins);

    Json streak = SpreadJson(a.streak);
    streak["distribution"] = Json::array();
    for (const auto& [days, n] : a.streaks) streak["distribution"].push_back(Json{{"days", days}, {"players", n}});
    j["longestStreak"] = std::move(streak);

    j["rareMissions"] = Json::array();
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

std::string PlayersCsv(const std::vector<PlayerRecord>& players) {
    std::string out =
        "index,seed,profile,sessions,minutesPlayed,finalCoins,coinsPaid,coinsSpent,purchases,missions,kills,deaths,"
        "interstitials,"
        "rewardedVideos,rewardedOffers,dailyClaims,longestStreak,digest,violations\n";
    for (const PlayerRecord& r : players) {
        int64_t kills = 0;
        for (const auto& [species, n] : r.kills)
            if (__builtin_add_overflow(kills, n, &kills)) kills = n > 0 ? INT64_MAX : INT64_MIN;
        // The balance at the end: the latest sample (the last of those at the latest minute).
        std::string finalCoins;
        if (!r.coins.empty()) {
            const CoinSample* last = &r.coins.front();
            for (const CoinSample& c : r.coins)
                if (c.at >= last->at) last = &c;
            finalCoins = std::to_string(last->coins);
        }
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
    std::map<std::string, int64_t> kills;
    for (const auto& [species, n] : r.kills) {
        int64_t& k = kills[ValidUtf8(species)];
        if (__builtin_add_overflow(k, n, &k)) k = n > 0 ? INT64_MAX : INT64_MIN;
    }
    r.kills = std::move(kills);
    for (std::string& v : r.violations) v = ValidUtf8(v);
}

ItemCatalogue Clean(ItemCatalogue c) {
    for (ItemCatalogue::Item& item : c.items) {
        item.id = ValidUtf8(item.id);
        item.name = ValidUtf8(item.name);
    }
    for (std::string& m : c.missions) m = ValidUtf8(m);
    for (std::string& s : c.species) s = ValidUtf8(s);
    return c;
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

bool WriteReport(const std::filesystem::path& dir, const RunSettings& run, const ItemCatalogue& catalogue,
                 std::vector<PlayerRecord> players, std::string& error) {
    error.clear();
    std::stable_sort(players.begin(), players.end(),
                     [](const PlayerRecord& a, const PlayerRecord& b) { return a.index < b.index; });
    for (PlayerRecord& r : players) Clean(r);
    RunSettings settings = run;
    if (!std::isfinite(settings.minutes)) settings.minutes = 0;
    const ItemCatalogue cat = Clean(catalogue);
    const Analysis analysis = Analyse(settings, cat, players);

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot make " + dir.string() + ": " + ec.message();
        return false;
    }
    std::ostringstream records, runFile;
    WritePlayers(records, players);
    WriteRun(runFile, settings, cat);
    return WriteFile(dir / "summary.json", SummaryJson(analysis).dump(2) + "\n", error) &&
           WriteFile(dir / "players.csv", PlayersCsv(players), error) &&
           WriteFile(dir / "players.jsonl", records.str(), error) &&
           WriteFile(dir / "run.json", runFile.str(), error) &&
           WriteFile(dir / "report.html", ReportHtml(analysis), error);
}

void WriteReport(const std::filesystem::path& dir, const RunSettings& run, const ItemCatalogue& catalogue,
                 std::vector<PlayerRecord> players) {
    std::string error;
    if (!WriteReport(dir, run, catalogue, std::move(players), error))
        throw std::runtime_error("the balance report: " + error);
}

bool MergeSlices(const std::vector<std::filesystem::path>& sliceDirs, const std::filesystem::path& out,
                 std::string& error) {
    error.clear();
    if (sliceDirs.empty()) {
        error = "no slices to merge";
        return false;
    }
    RunSettings run;
    ItemCatalogue catalogue;
    Json settingsJson, catalogueJson;
    std::vector<PlayerRecord> players;
    std::map<int32_t, std::string> seen;  // player index -> the slice it came from
    for (size_t s = 0; s < sliceDirs.size(); ++s) {
        const std::filesystem::path& dir = sliceDirs[s];
        RunSettings sliceRun;
        ItemCatalogue sliceCatalogue;
        std::ifstream runFile(dir / "run.json", std::ios::binary);
        if (!runFile) {
            error = "cannot read " + (dir / "run.json").string();
            return false;
        }
        if (!ReadRun(runFile, sliceRun, sliceCatalogue, error)) {
            error = (dir / "run.json").string() + ": " + error;
            return false;
        }
        if (s == 0) {
            run = sliceRun;
            catalogue = sliceCatalogue;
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
        }
        std::ifstream recordsFile(dir / "players.jsonl", std::ios::binary);
        if (!recordsFile) {
            error = "cannot read " + (dir / "players.jsonl").string();
            return false;
        }
        std::vector<PlayerRecord> slice = ReadPlayers(recordsFile, error);
        if (!error.empty()) {
            error = (dir / "players.jsonl").string() + ": " + error;
            return false;
        }
        for (PlayerRecord& r : slice) {
            const auto [it, fresh] = seen.emplace(r.index, dir.string());
            if (!fresh) {
                error = "player " + std::to_string(r.index) + " is in both " + it->second + " and " + dir.string();
                return false;
            }
            players.push_back(std::move(r));
        }
    }
    return WriteReport(out, run, catalogue, std::move(players), error);
}

}  // namespace th::sim
