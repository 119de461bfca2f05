// The files a balance run leaves behind, so that another process can rebuild its report:
//   players.jsonl  one JSON object a line, one line per player, every field of PlayerRecord;
//   run.json       the run's settings and the catalogue it was played against.
// Numbers keep their exact values (a double is written with as many digits as it takes to read
// back the same double) and strings their exact bytes (UTF-8; a byte that is not UTF-8 is written
// as U+FFFD). Reading checks every field's presence, type and range: a bad file gives an error
// naming the line and the field, never a crash and never a half-read record.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "report/records.h"

namespace th::sim {

// players.jsonl. Each player is one line, ended by '\n'.
void WritePlayers(std::ostream& out, const std::vector<PlayerRecord>& players);
// Blank lines are skipped; unknown keys are ignored. `error` is cleared on success; on failure it
// reads "line N: ..." and nothing is returned.
std::vector<PlayerRecord> ReadPlayers(std::istream& in, std::string& error);

// run.json, indented for a reader: the settings, the slices of the run the records are, and the
// catalogue.
void WriteRun(std::ostream& out, const RunSettings& run, const Slices& slices, const ItemCatalogue& catalogue);
// False, with `error` set, when the file is not a run.json, or its settings are not those of a run
// the sim plays (players, days and sessions a day from 1 to their most, minutes above 0 up to a day),
// or its slices do not make sense; `run`, `slices` and `catalogue` are then left as they were.
bool ReadRun(std::istream& in, RunSettings& run, Slices& slices, ItemCatalogue& catalogue, std::string& error);

// The objects the files hold, for comparing two runs and for the report's summary.
nlohmann::ordered_json SettingsJson(const RunSettings& run);
nlohmann::ordered_json CatalogueJson(const ItemCatalogue& catalogue);
nlohmann::ordered_json PlayerJson(const PlayerRecord& player);

// Slice numbers as a reader takes them in: ascending runs joined ("0, 2-4, 7").
std::string SliceNumbers(const std::vector<int32_t>& slices);

// A string as the files keep it: valid UTF-8, each byte that is not part of a UTF-8 sequence
// replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace th::sim
