// What a running hunt holds, for tools that look into it and act as the world would (the script
// runner's `kill` commands): the oldest live prey, and a prey brought in from the hunt's own
// templates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace th {

class CreatureAI;
class Engine;

// The live prey animal created first (of `species`, a MissionType value, when one is given), or
// null when none lives.
CreatureAI* OldestLivePrey(const Engine& engine, std::optional<int32_t> species = std::nullopt);

// A new prey of `species` at the hunt's first spawn point, made from the hunt controller's template
// of that species and shown, as a replacement would be. Null, with the reason in `why`, when no hunt
// runs or it has no such template or spawn point.
CreatureAI* BringInPrey(Engine& engine, int32_t species, std::string& why);

}  // namespace th
