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

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "report/records.h"

namespace th::sim {

// Writes the report of `players` (sorted here by index) into `dir`, made if missing. The files are
// written into a folder beside `dir` and put in its place at one rename when all are written, so
// that `dir` holds the report before until then, whatever stops the writing; a `dir` that holds
// anything but a report is left alone (see report_dir.h). Throws std::runtime_error when the report
// cannot be written.
void WriteReport(const std::filesystem::path& dir, const RunSettings& run, const ItemCatalogue& catalogue,
                 std::vector<PlayerRecord> players);
// The same; false, with `error` naming the file, when the report cannot be written.
bool WriteReport(const std::filesystem::path& dir, const RunSettings& run, const ItemCatalogue& catalogue,
                 std::vector<PlayerRecord> players, std::string& error);
// The report of some slices of a run: a report of fewer than all the slices says so in its title and
// in summary.json ("partial").
bool WriteReport(const std::filesystem::path& dir, const RunSettings& run, const Slices& slices,
                 const ItemCatalogue& catalogue, std::vector<PlayerRecord> players, std::string& error);

// The most a slice's files may hold, for a merge: more is not a slice's.
inline constexpr uint64_t kMostRunBytes = uint64_t{16} << 20;
inline constexpr uint64_t kMostRecordBytes = uint64_t{1} << 30;

// Reads run.json and players.jsonl of each slice directory and writes into `out` the report of
// all their players, as WriteReport writes it for the whole run. Fails, with `error` saying why and
// naming the file:
//   - when a file is not a regular file (a link, a device, a FIFO, a folder) or holds more than
//     the most above, or cannot be read, or its settings are not those of a run the sim plays;
//   - when two slices come from different runs (settings, catalogue or number of slices), when a
//     slice is in two directories or a player in two slices, when a slice's records are not
//     exactly its players;
//   - when a slice of the run is missing, unless `partial`: the report is then of the slices
//     given, and says so.
bool MergeSlices(const std::vector<std::filesystem::path>& sliceDirs, const std::filesystem::path& out,
                 std::string& error, bool partial = false);

}  // namespace th::sim
