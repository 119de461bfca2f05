// What the balance simulation keeps of each simulated player: the facts the report is made from.
// A player's record is the whole of what a run, a shard or a merge passes on, so that joining the
// records of slices gives the same report as one run of all players.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace th::sim {

// A moment in a player's life: minutes of play since the first session began (only time in the
// game counts, not the hours between sessions).
using PlayMinute = double;

struct Purchase {
    std::string item;  // "skin:1", "attribute:health", "skill:2" (see ItemCatalogue)
    PlayMinute at = 0;
    int64_t price = 0;
};

struct MissionDone {
    int32_t mission = 0;  // its index in the mission list
    PlayMinute at = 0;
};

struct CoinSample {
    PlayMinute at = 0;
    int64_t coins = 0;
};

struct PlayerRecord {
    int32_t index = 0;    // its number in the run (0 to players - 1)
    uint64_t seed = 0;    // its own seed, made from the run's seed and its index
    std::string profile;  // the player profile it played
    double minutesPlayed = 0;
    int32_t sessions = 0;
    std::vector<CoinSample> coins;  // the balance at the start, at each change and at the end
    std::vector<Purchase> purchases;
    std::vector<MissionDone> missions;
    std::map<std::string, int64_t> kills;  // by species
    int64_t deaths = 0;                    // of the player's tiger
    int64_t interstitials = 0;             // full-screen ads opened unasked: interstitial, app-open
    int64_t rewardedVideos = 0;            // watched to the reward
    int64_t rewardedOffers = 0;            // offered (watched or not)
    std::vector<int32_t> dailyClaims;      // the day (0-based) of each daily reward claimed
    int32_t longestStreak = 0;             // consecutive days with a claim
    int64_t coinsPaid = 0, coinsSpent = 0;
    std::string digest;                   // the world digest at the end of its last session
    std::vector<std::string> violations;  // broken invariants, each a sentence
};

// What could be bought and what could be finished, from content: the report lists the purchases
// nobody made and the missions few finished.
struct ItemCatalogue {
    struct Item {
        std::string id;    // as in Purchase::item
        std::string name;  // as a designer reads it
        int64_t price = 0;
    };
    std::vector<Item> items;
    std::vector<std::string> missions;  // names, by index
    std::vector<std::string> species;
};

// The run as asked for.
struct RunSettings {
    int32_t players = 0;
    int32_t days = 0;
    int32_t sessionsPerDay = 0;
    double minutes = 0;
    uint64_t seed = 0;
};

// The most a run may ask for (each setting is at least 1; minutes above 0).
constexpr int32_t kMostPlayers = 10'000'000;
constexpr int32_t kMostDays = 365;
constexpr int32_t kMostSessionsPerDay = 24;
constexpr double kMostMinutes = 24 * 60;
constexpr int32_t kMostSlices = 100'000;

// Which slices of a run's players some records are: `--shard I/N` plays slice I of N, every N-th
// player from the I-th; a run of all its players is slice 0 of 1, and a merge holds the slices of
// the directories it merged.
struct Slices {
    int32_t count = 1;
    std::vector<int32_t> present{0};  // ascending, each once, each below count

    bool Whole() const { return static_cast<int64_t>(present.size()) == count; }
    // Whether player `index` is in one of the slices present.
    bool Holds(int32_t index) const {
        const int32_t slice = index % count;
        for (const int32_t s : present)
            if (s == slice) return true;
        return false;
    }
    // How many of a run's `players` the slices present hold.
    int64_t PlayersOf(int32_t players) const {
        int64_t n = 0;
        for (const int32_t s : present)
            if (s < players) n += (players - s + count - 1) / count;
        return n;
    }
};

}  // namespace th::sim
