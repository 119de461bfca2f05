// The balance report of a `tigerhunt sim` run, made from its players' records. WriteReport writes
// into a directory:
//   summary.json   the figures: settings, totals, per-hour rates, purchases, missions, coins over
//                  time, daily-reward streaks, the rare missions, the purchases nobody made and
//                  every broken rule;
//   players.csv    one row per player;
//   report.html    one page for designers, with charts, that needs nothing but a browser;
//   players.jsonl and run.json, from which MergeSlices rebuilds the report of a whole run out of
//                  the directories of its slices (`--shard I/N`).
// The same records give the same bytes, in whatever order the players come.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "report/records.h"

namespace th::sim {

// Writes the report of `players` (sorted here by index) into `dir`, made if missing. Throws
// std::runtime_error when a file cannot be written.
void WriteReport(const std::filesystem::path& dir, const RunSettings& run, const ItemCatalogue& catalogue,
                 std::vector<PlayerRecord> players);
// The same; false, with `error` naming the file, when a file cannot be written.
bool WriteReport(const std::filesystem::path& dir, const RunSettings& run, const ItemCatalogue& catalogue,
                 std::vector<PlayerRecord> players, std::string& error);

// Reads run.json and players.jsonl of each slice directory and writes into `out` the report of
// all their players, as WriteReport writes it for the whole run. Fails, with `error` saying why,
// when a slice cannot be read, when two slices come from different runs (settings or catalogue)
// or when a player is in more than one slice.
bool MergeSlices(const std::vector<std::filesystem::path>& sliceDirs, const std::filesystem::path& out,
                 std::string& error);

}  // namespace th::sim
