// The figures of a balance run, worked out once from its players' records, for the summary and
// the page alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/records.h"

namespace th::sim {

// The p-quantile (0 <= p <= 1) of `sorted` (ascending), interpolated linearly between the two
// nearest ranks: the median of {1, 2, 3, 4} is 2.5, its 10th percentile 1.3. 0 for no values.
double Percentile(const std::vector<double>& sorted, double p);

// The 10th percentile, median and 90th percentile of some values.
struct Spread {
    int64_t count = 0;  // how many values there were; the figures are 0 when there were none
    double p10 = 0, median = 0, p90 = 0;
};
Spread SpreadOf(std::vector<double> values);

// n out of `of`, 0 when `of` is 0.
double Share(int64_t n, int64_t of);

// A player counts in the per-player rates once it has played this long: a few seconds of play
// with one death would be hundreds of deaths an hour.
inline constexpr double kMinutesForRates = 1.0;

struct Analysis {
    RunSettings run;
    Slices slices;  // which of the run's slices the players are
    int64_t players = 0;
    double minutesPlayed = 0;   // all players together
    double longestMinutes = 0;  // the longest any player played

    // Totals, all players together (they stop at the largest int64 rather than wrap).
    int64_t sessions = 0, deaths = 0, interstitials = 0, rewardedVideos = 0, rewardedOffers = 0;
    int64_t dailyClaims = 0, purchases = 0, missionsDone = 0, coinsPaid = 0, coinsSpent = 0, kills = 0;

    // n per hour of play, all players together; nothing without any play.
    std::optional<double> PerHour(int64_t n) const;

    struct Species {
        std::string name;
        int64_t kills = 0;
    };
    std::vector<Species> species;  // the catalogue's, then any other the records name, by name

    // Each player's own rate per hour, over the players who played kMinutesForRates or more.
    int64_t ratedPlayers = 0;
    Spread interstitialsPerHour, rewardedVideosPerHour, deathsPerHour;
    std::vector<double> deathsPerHourByPlayer;  // ascending

    Spread endCoins;                   // each player's last balance (players with coin samples)
    std::optional<int64_t> mostCoins;  // the most coins any player held at any sample

    struct Item {
        std::string id, name;
        int64_t price = 0;
        bool listed = true;  // in the catalogue; false for an item only the records name
        int64_t buyers = 0;  // players who bought it at least once
        int64_t bought = 0;  // how many times it was bought, all players together
        Spread firstAt;      // the play minute of each buyer's first purchase of it
    };
    std::vector<Item> items;  // the catalogue's, then any other the records name, by id

    struct Mission {
        int32_t index = 0;
        std::string name;
        bool listed = true;
        int64_t finishers = 0;
        Spread at;  // the play minute each finisher first finished it
    };
    std::vector<Mission> missions;  // by index

    // A player's balance at each grid minute: its last sample at or before that minute, counted
    // only while the player played at least that long.
    struct CoinPoint {
        double minute = 0;
        Spread coins;
    };
    double coinsStep = 0;
    std::vector<CoinPoint> coinsOverTime;

    std::vector<std::pair<int32_t, int64_t>> streaks;  // longest daily-reward streak -> players, ascending
    Spread streak;

    std::vector<size_t> rareMissions;  // into missions: finished by fewer than 10% of players
    std::vector<size_t> unbought;      // into items: bought by nobody

    struct Violation {
        int32_t player = 0;
        std::string text;
    };
    std::vector<Violation> violations;  // by player, in each player's order
    int64_t playersWithViolations = 0;
};

// The figures of `players`, which come sorted by index.
Analysis Analyse(const RunSettings& run, const ItemCatalogue& catalogue, const std::vector<PlayerRecord>& players);

}  // namespace th::sim
