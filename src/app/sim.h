// `tigerhunt sim`: many simulated players' first days on the real game, for designers' balance
// questions. Each player has its own seed and its own store file; the autoplayer plays its hunts,
// and a player profile from content (content/players.json) decides what it does in between: how
// often it watches a rewarded video when one is offered, what it buys first, how long it plays and
// how often it claims the daily reward. Every player's books are checked as it plays (coins never
// negative, every reward paid once, every purchase charged once, no stored value of the wrong type,
// a sound store file at the end); a broken rule fails the run.
//
//   tigerhunt sim [--players N] [--days D] [--sessions-per-day S] [--minutes M] [--seed N]
//                 [--content DIR] [--jobs J] [--shard I/N] [--quiet] --out DIR
//   tigerhunt sim merge [--partial] DIR... --out DIR
//
// The report is written beside --out and put in its place whole when complete; a run that is
// stopped (SIGINT, SIGTERM) or fails writes nothing there, and says so.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "report/records.h"

namespace th::sim {

// How one kind of player behaves, from content.
struct Profile {
    std::string name;
    double share = 1;                   // how many players of a run are of this kind, relative to the others
    double watchRewarded = 0.5;         // the chance that it watches a rewarded video it is offered
    double claimDaily = 0.9;            // the chance, each day, that it claims the daily reward
    double sessionLength = 1;           // how long it plays at a sitting, as a share of the run's --minutes
    std::vector<std::string> buyFirst;  // item ids ("skin:1", "attribute:health", "skill:2") by preference
    bool novice = false;                // hunts as a new player does ("bot": "novice"; "expert" by default)
};

// The profiles of content/players.json; an error names what is wrong.
std::vector<Profile> ReadProfiles(const Content& content, std::string& error);

// Player `index`'s seed in a run seeded `runSeed`: the same whatever the number of jobs or shards.
uint64_t PlayerSeed(uint64_t runSeed, int32_t index);

// What the menu sells and the missions, as the game shows them.
ItemCatalogue MakeCatalogue(const Content& content);

// Plays player `index` of `run` through its days; `scratch` is a directory for its store file.
PlayerRecord PlayPlayer(const Content& content, const std::vector<Profile>& profiles, const ItemCatalogue& catalogue,
                        const RunSettings& run, int32_t index, const std::string& scratch);

// The command's usage lines.
void PrintUsage(std::ostream& out);

// The command: `argv[first]` is the first argument after "sim". Returns the exit status.
int SimCommand(int argc, char** argv, int first, const std::string& defaultContentDir, std::ostream& out,
               std::ostream& err);

}  // namespace th::sim
