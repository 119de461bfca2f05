// A made-up run for the report's tests and for looking at report.html: players of three kinds
// whose records follow from their index alone (the same index, the same record).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "report/records.h"

namespace th::sim::sample {

// Only the player count varies. The other four settings are fixed and passed by position, so a
// change in the field order of RunSettings would shift their meaning.
inline RunSettings Run(int32_t players) { return RunSettings{players, 7, 3, 10, 20240611}; }

// Player relies on the order and ids here: missions are recorded by position, species line up with
// its rates, and each id in its buying order must be found, because the lookup's result is
// dereferenced at once. Some names hold quotes, angle brackets and an ampersand, which HTML must
// escape.
inline ItemCatalogue Catalogue() {
    ItemCatalogue c;
    c.items = {{"skin:1", "skin Amber", 150},
               {"skin:2", "skin Snow \"Ghost\"", 400},
               {"skin:3", "skin <Gold> & Onyx", 5000},
               {"attribute:health", "health level", 20},
               {"attribute:defence", "defence level", 20},
               {"attribute:attack", "attack level", 20},
               {"attribute:speed", "speed level", 20},
               {"skill:1", "skill Pounce", 300},
               {"skill:2", "skill Roar, the long one", 800}};
    c.missions = {"Kill 3 Rats",
                  "Kill 3 Rabbits",
                  "Kill 2 Deer",
                  "Kill 2 Turtles",
                  "Kill 4 Pigs",
                  "Kill 5 Deer",
                  "Kill a wolf pack's leader without dying once",
                  "Kill 12 Pigs"};
    c.species = {"rat", "rabbit", "deer", "turtle", "pig", "wolf", "rival"};
    return c;
}

// A well-mixed number from the index (so that neighbouring players differ).
inline uint64_t Mix(uint64_t x) {
    // The steps of splitmix64. Unsigned overflow wraps, which the mixing needs, and the first
    // addition keeps index 0 from giving 0.
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// A value in [0, 1) from the index and a salt.
inline double Unit(int32_t index, uint64_t salt) {
    // The shift leaves 53 bits, as many as a double holds exactly, and 9007199254740992 is 2 to
    // the 53rd, so the largest result stays below 1.
    return static_cast<double>(Mix(static_cast<uint64_t>(index) * 1000003u + salt) >> 11) / 9007199254740992.0;
}

// Values are hashed from the index and a salt, not drawn from a running generator, so a new draw
// with an unused salt leaves the existing values as they are.
inline PlayerRecord Player(int32_t index) {
    const ItemCatalogue catalogue = Catalogue();
    PlayerRecord r;
    r.index = index;
    r.seed = Mix(static_cast<uint64_t>(index));
    // Indexes 0, 1, 2 and 3 give grinder, ad lover, casual and casual, and the pattern repeats
    // from 4.
    const int kind = index % 4 == 0 ? 1 : index % 4 == 1 ? 2 : 0;  // casual, grinder, ad lover
    r.profile = kind == 0 ? "casual" : kind == 1 ? "grinder" : "ad lover";
    const double length = kind == 1 ? 150 + 60 * Unit(index, 1) : 25 + 150 * Unit(index, 1);
    // Rounded down to a quarter of a minute: 83.9 becomes 83.75, which then counts as 9 sessions.
    r.minutesPlayed = std::floor(length * 4) / 4;
    r.sessions = static_cast<int32_t>(std::ceil(r.minutesPlayed / 10));

    // Coins: hunts pay every 2.5 minutes; the player buys items in its own order when it can.
    const std::vector<std::string> order =
        kind == 1 ? std::vector<std::string>{"attribute:attack", "skin:1", "skill:1", "attribute:health", "skin:2"}
                  : std::vector<std::string>{"skin:1", "attribute:health", "attribute:speed", "skin:2", "skill:1"};
    int64_t coins = 0;
    size_t next = 0;
    r.coins.push_back({0, 0});
    for (double t = 2.5; t <= r.minutesPlayed; t += 2.5) {
        const int64_t pay =
            6 + static_cast<int64_t>(10 * Unit(index, static_cast<uint64_t>(t * 4) + 7)) + (kind == 2 ? 4 : 0);
        coins += pay;
        r.coinsPaid += pay;
        r.coins.push_back({t, coins});
        if (next < order.size()) {
            const auto item = std::find_if(catalogue.items.begin(), catalogue.items.end(),
                                           [&](const auto& i) { return i.id == order[next]; });
            // At most one purchase follows a payment. The draw depends on the item's place in the
            // order and not on t, so an item refused once stays refused and the items behind it
            // are not reached.
            if (coins >= item->price && Unit(index, 100 + next) < 0.85) {
                coins -= item->price;
                r.coinsSpent += item->price;
                r.purchases.push_back({item->id, t + 0.25, item->price});
                r.coins.push_back({t + 0.25, coins});
                ++next;
            }
        }
    }

    // Missions one after another, each taking longer than the last; the last few are hard.
    double t = 0;
    for (int32_t m = 0; m < static_cast<int32_t>(catalogue.missions.size()); ++m) {
        // The base time is 4, 10, 16 and so on, times a factor from 0.6 to just under 1.6, so the
        // first mission takes 2.4 to 6.4 minutes. The first one not finished ends the loop, which
        // keeps the list an unbroken run from mission 0.
        t += (4 + 6 * m) * (0.6 + Unit(index, 200 + static_cast<uint64_t>(m)));
        if (t > r.minutesPlayed || (m == 6 && Unit(index, 300) > 0.06)) break;
        r.missions.push_back({m, std::round(t * 10) / 10});
    }

    const double hours = r.minutesPlayed / 60;
    // Kills per hour in the order of catalogue.species. The loop runs over the species, so a
    // species added there needs a rate here.
    const double rates[] = {14, 11, 6, 5, 8, 1.5, 0.8};
    for (size_t s = 0; s < catalogue.species.size(); ++s)
        r.kills[catalogue.species[s]] = static_cast<int64_t>(rates[s] * hours * (0.7 + 0.6 * Unit(index, 400 + s)));
    r.deaths = static_cast<int64_t>(hours * (kind == 1 ? 1.5 : 3) * (0.4 + 1.2 * Unit(index, 500)));
    r.interstitials = static_cast<int64_t>(hours * (5 + 3 * Unit(index, 600)));
    r.rewardedOffers = static_cast<int64_t>(hours * 6);
    r.rewardedVideos =
        static_cast<int64_t>(static_cast<double>(r.rewardedOffers) * (kind == 2 ? 0.9 : 0.3 + 0.3 * Unit(index, 700)));

    int32_t streak = 0;
    for (int32_t day = 0; day < 7; ++day) {
        if (Unit(index, 800 + static_cast<uint64_t>(day)) < (kind == 1 ? 0.9 : 0.6)) {
            r.dailyClaims.push_back(day);
            // The day is counted before the comparison: claims on days 0, 1 and 3 give a longest
            // streak of 2.
            r.longestStreak = std::max(r.longestStreak, ++streak);
        } else {
            streak = 0;
        }
    }
    r.digest = "d" + std::to_string(Mix(static_cast<uint64_t>(index) + 99) % 1000000);
    return r;
}

inline std::vector<PlayerRecord> Players(int32_t count) {
    std::vector<PlayerRecord> players;
    for (int32_t i = 0; i < count; ++i) players.push_back(Player(i));
    return players;
}

}  // namespace th::sim::sample
