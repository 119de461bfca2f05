// The first-run initialisation that the main menu performs when it becomes active.
#pragma once

namespace th {

class Engine;

// Writes the first-run defaults unless "Start" is exactly 1, and picks the graphics quality from
// the device's memory (at most 3072 MB: Low, level 1; at most 4096 MB: Medium, level 2; above:
// High, level 3). Returns true when it ran.
bool RunFirstTimeSetup(Engine& engine);

}  // namespace th
