/*
 * Reduces the players' records of a run to the totals, spreads and time series of an Analysis.
 * Analyse first settles the tables of species, items and missions, with maps from each name, id or
 * mission number to its position, because the pass over the players adds into them by position.
 * That pass also gathers per-player values in side vectors, which SpreadOf turns into quantiles
 * once the last player is in. The coin series comes last: its grid depends on the longest play
 * time, which is known only after the pass.
 */
#include "report/report_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace th::sim {

namespace {

// a += b, stopping at the ends of int64 instead of wrapping.
void Add(int64_t& a, int64_t b) {
    // The builtin stores the wrapped sum in a even when it overflows, so a must be overwritten. A
    // sum can only overflow in the direction of b, hence its sign picks the end.
    if (__builtin_add_overflow(a, b, &a))
        a = b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// Needs minutes above 0, which PerHour checks and the kMinutesForRates threshold ensures. For
// example, 3 deaths in 90 minutes are 3 / 1.5 = 2 an hour.
double Rate(int64_t n, double minutes) { return static_cast<double>(n) / (minutes / 60.0); }

// The grid step of the coins-over-time figures: a round number of minutes (1, 2, 5, 10, 20, 50,
// ...) that gives at most about 120 steps up to `longest`.
double GridStep(double longest) {
    // 600 minutes give raw 5 and a step of 5, so 120 steps. 1500 minutes give raw 12.5, decade 10
    // and a step of 20, so 75 steps.
    const double raw = longest / 120.0;
    if (!(raw > 1)) return 1;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= raw) return m * decade;
    // Reached only if rounding in log10 or pow leaves even 10 * decade a hair below raw.
    return 10 * decade;
}

// The coin samples of a player in time order (a stable sort: samples at one minute keep their
// order, the last of them being the balance after that minute).
std::vector<CoinSample> InTimeOrder(std::vector<CoinSample> coins) {
    std::stable_sort(coins.begin(), coins.end(), [](const CoinSample& a, const CoinSample& b) { return a.at < b.at; });
    return coins;
}

}  // namespace

double Percentile(const std::vector<double>& sorted, double p) {
    // Must come before the rank, since size() - 1 would wrap round on an empty vector.
    if (sorted.empty()) return 0;
    p = std::clamp(p, 0.0, 1.0);
    const double rank = p * static_cast<double>(sorted.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(rank));
    // Keeps the upper neighbour inside the vector at p = 1, where lo is already the last element.
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    const double f = rank - static_cast<double>(lo);
    if (f == 0 || lo == hi) return sorted[lo];
    return sorted[lo] * (1 - f) + sorted[hi] * f;
}

namespace {

// Percentile of unsorted values, by partial sorting (the same figure as Percentile gives on them
// sorted, at a fraction of the work for a run of many players).
double Quantile(std::vector<double>& values, double p) {
    // Needs at least one value, and reorders the vector. Calls may follow one another on the same
    // vector, as each partitions it afresh.
    const double rank = p * static_cast<double>(values.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(rank));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(lo), values.end());
    const double a = values[lo];
    const double f = rank - static_cast<double>(lo);
    if (f == 0 || lo + 1 >= values.size()) return a;
    // After nth_element nothing behind lo is smaller than a, so the smallest of that tail is the
    // next value in sorted order. For {4, 1, 3, 2} at p = 0.5 the rank is 1.5, a is 2, b is 3 and
    // the result 2.5.
    const double b = *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(lo) + 1, values.end());
    return a * (1 - f) + b * f;
}

}  // namespace

// Takes its own copy because Quantile shuffles the values.
Spread SpreadOf(std::vector<double> values) {
    Spread s;
    s.count = static_cast<int64_t>(values.size());
    if (values.empty()) return s;
    s.p10 = Quantile(values, 0.1);
    s.median = Quantile(values, 0.5);
    s.p90 = Quantile(values, 0.9);
    return s;
}

double Share(int64_t n, int64_t of) { return of > 0 ? static_cast<double>(n) / static_cast<double>(of) : 0.0; }

std::optional<double> Analysis::PerHour(int64_t n) const {
    if (!(minutesPlayed > 0)) return std::nullopt;
    return Rate(n, minutesPlayed);
}

Analysis Analyse(const RunSettings& run, const ItemCatalogue& catalogue, const std::vector<PlayerRecord>& players) {
    Analysis a;
    a.run = run;
    a.players = static_cast<int64_t>(players.size());

    // Species, items and missions: the catalogue's first, then those only the records name.
    std::map<std::string, size_t> speciesAt;
    // A repeated name keeps its first position. The size is read before the push, so it is the
    // position the new entry gets.
    for (const std::string& s : catalogue.species)
        if (speciesAt.emplace(s, a.species.size()).second) a.species.push_back({s, 0});
    std::map<std::string, size_t> itemAt;
    for (const ItemCatalogue::Item& item : catalogue.items)
        if (itemAt.emplace(item.id, a.items.size()).second)
            a.items.push_back({item.id, item.name, item.price, true, 0, 0, {}});
    // Ordered containers, so the extra entries come out sorted whatever order the players are in.
    std::set<std::string> otherSpecies;
    std::map<std::string, int64_t> otherItems;  // id -> the price of its first purchase in the records
    std::set<int32_t> otherMissions;
    for (const PlayerRecord& r : players) {
        for (const auto& [species, n] : r.kills)
            if (!speciesAt.count(species)) otherSpecies.insert(species);
        for (const Purchase& p : r.purchases)
            if (!itemAt.count(p.item)) otherItems.emplace(p.item, p.price);
        for (const MissionDone& m : r.missions)
            if (m.mission < 0 || static_cast<size_t>(m.mission) >= catalogue.missions.size())
                otherMissions.insert(m.mission);
    }
    // Positions are handed out only now, after every record has been seen, which is what makes the
    // extras follow in name order.
    for (const std::string& s : otherSpecies) {
        speciesAt.emplace(s, a.species.size());
        a.species.push_back({s, 0});
    }
    for (const auto& [id, price] : otherItems) {
        itemAt.emplace(id, a.items.size());
        a.items.push_back({id, id, price, false, 0, 0, {}});
    }
    for (size_t i = 0; i < catalogue.missions.size(); ++i)
        a.missions.push_back({static_cast<int32_t>(i), catalogue.missions[i], true, 0, {}});
    for (const int32_t m : otherMissions) a.missions.push_back({m, "mission " + std::to_string(m), false, 0, {}});
    // Only negative mission numbers move here: they were appended behind the catalogue's but
    // belong in front.
    std::stable_sort(a.missions.begin(), a.missions.end(),
                     [](const auto& x, const auto& y) { return x.index < y.index; });
    // A mission's number need not be its position: with a recorded mission -1, mission 0 sits at
    // position 1.
    std::map<int32_t, size_t> missionAt;
    for (size_t i = 0; i < a.missions.size(); ++i) missionAt.emplace(a.missions[i].index, i);

    // Parallel to a.items and a.missions, so both tables must have their final size by now.
    std::vector<std::vector<double>> firstBuy(a.items.size()), firstDone(a.missions.size());
    std::vector<double> interstitials, rewarded, endCoins;
    std::map<int32_t, int64_t> streaks;
    std::vector<double> streakValues;
    std::vector<std::vector<CoinSample>> coins;
    std::vector<double> minutes;
    coins.reserve(players.size());
    for (const PlayerRecord& r : players) {
        // Negative play time counts as 0, and so does NaN, because std::max returns its first
        // argument when the comparison fails.
        const double played = std::max(0.0, r.minutesPlayed);
        a.minutesPlayed += played;
        a.longestMinutes = std::max(a.longestMinutes, played);
        Add(a.sessions, r.sessions);
        Add(a.deaths, r.deaths);
        Add(a.interstitials, r.interstitials);
        Add(a.rewardedVideos, r.rewardedVideos);
        Add(a.rewardedOffers, r.rewardedOffers);
        Add(a.dailyClaims, static_cast<int64_t>(r.dailyClaims.size()));
        Add(a.purchases, static_cast<int64_t>(r.purchases.size()));
        Add(a.missionsDone, static_cast<int64_t>(r.missions.size()));
        Add(a.coinsPaid, r.coinsPaid);
        Add(a.coinsSpent, r.coinsSpent);
        for (const auto& [species, n] : r.kills) {
            // The lookup cannot fail, as the first pass gave each recorded species a position; the
            // same holds for items and missions below.
            Add(a.species[speciesAt.at(species)].kills, n);
            Add(a.kills, n);
        }
        if (played >= kMinutesForRates) {
            ++a.ratedPlayers;
            interstitials.push_back(Rate(r.interstitials, played));
            rewarded.push_back(Rate(r.rewardedVideos, played));
            a.deathsPerHourByPlayer.push_back(Rate(r.deaths, played));
        }

        // Purchases at minutes 9 and 4 of one item add 2 to bought but 1 to buyers, with 4 as the
        // first purchase. Taking the minimum makes the order within the record irrelevant.
        std::map<size_t, double> bought;  // item -> first purchase
        for (const Purchase& p : r.purchases) {
            const size_t i = itemAt.at(p.item);
            ++a.items[i].bought;
            auto [it, fresh] = bought.emplace(i, p.at);
            if (!fresh) it->second = std::min(it->second, p.at);
        }
        for (const auto& [i, at] : bought) {
            ++a.items[i].buyers;
            firstBuy[i].push_back(at);
        }
        std::map<size_t, double> done;
        for (const MissionDone& m : r.missions) {
            auto [it, fresh] = done.emplace(missionAt.at(m.mission), m.at);
            if (!fresh) it->second = std::min(it->second, m.at);
        }
        for (const auto& [i, at] : done) {
            ++a.missions[i].finishers;
            firstDone[i].push_back(at);
        }

        const int32_t streak = std::max<int32_t>(0, r.longestStreak);
        ++streaks[streak];
        streakValues.push_back(streak);

        // Pushed for every player, with or without samples, so that index p means the same player
        // in coins and minutes.
        coins.push_back(InTimeOrder(r.coins));
        minutes.push_back(played);
        if (!coins.back().empty()) endCoins.push_back(static_cast<double>(coins.back().back().coins));
        // The first sample seeds the maximum, so a run with only negative balances does not report
        // 0.
        for (const CoinSample& c : r.coins) a.mostCoins = std::max(a.mostCoins.value_or(c.coins), c.coins);

        for (const std::string& v : r.violations) a.violations.push_back({r.index, v});
        if (!r.violations.empty()) ++a.playersWithViolations;
    }
    a.interstitialsPerHour = SpreadOf(std::move(interstitials));
    a.rewardedVideosPerHour = SpreadOf(std::move(rewarded));
    // The field is kept in ascending order for readers, so SpreadOf gets a copy here instead of
    // the moved vector.
    std::sort(a.deathsPerHourByPlayer.begin(), a.deathsPerHourByPlayer.end());
    a.deathsPerHour = SpreadOf(a.deathsPerHourByPlayer);
    a.endCoins = SpreadOf(std::move(endCoins));
    for (size_t i = 0; i < a.items.size(); ++i) {
        a.items[i].firstAt = SpreadOf(std::move(firstBuy[i]));
        if (a.items[i].buyers == 0) a.unbought.push_back(i);
    }
    for (size_t i = 0; i < a.missions.size(); ++i) {
        a.missions[i].at = SpreadOf(std::move(firstDone[i]));
        // Whole-number form of finishers / players < 10%: of 25 players, 2 finishers are rare (20
        // < 25) and 3 are not. With no players nothing is rare.
        if (a.missions[i].finishers * 10 < a.players) a.rareMissions.push_back(i);
    }
    a.streaks.assign(streaks.begin(), streaks.end());
    a.streak = SpreadOf(std::move(streakValues));

    // Coins over time: walking each player's samples forward as the grid minute grows.
    a.coinsStep = GridStep(a.longestMinutes);
    // The extra point is minute 0: 600 minutes in steps of 5 give 121 points.
    const size_t points = std::min<size_t>(1000, static_cast<size_t>(std::floor(a.longestMinutes / a.coinsStep)) + 1);
    // Samples and grid minutes both ascend, so the cursors only move forward and each sample is
    // passed at most once.
    std::vector<size_t> next(coins.size(), 0);  // each player's first sample after the grid minute
    for (size_t k = 0; k < points; ++k) {
        const double t = static_cast<double>(k) * a.coinsStep;
        std::vector<double> balances;
        for (size_t p = 0; p < coins.size(); ++p) {
            while (next[p] < coins[p].size() && coins[p][next[p]].at <= t) ++next[p];
            // The sample before the cursor is the balance at t. Players drop out once t passes
            // their play time, so the count can shrink along the series.
            if (minutes[p] >= t && next[p] > 0) balances.push_back(static_cast<double>(coins[p][next[p] - 1].coins));
        }
        a.coinsOverTime.push_back({t, SpreadOf(std::move(balances))});
    }
    return a;
}

}  // namespace th::sim
