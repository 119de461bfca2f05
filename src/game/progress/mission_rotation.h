// The rotation of the four mission slots. A completed slot moves on to the mission four places
// further down the list (wrapping) when its hunt ends. What it moves on to is stored with the
// reward, in the same frame, so that killing the game between the reward and the end of the hunt
// neither pays the mission again nor skips one.
#pragma once

#include <cstdint>

namespace th {

class Engine;

// Slot 1..4 was completed with the mission at `index` of a list of `length` missions: remembers the
// index it moves on to.
void RememberRotation(Engine& engine, int slot, int32_t index, int64_t length);

// Moves every slot with a remembered rotation on, and forgets the rotation. The hunt does this when
// it ends; a start (the menu, the hunt) does it for a hunt that never ended, with a log line.
// Returns how many slots moved.
int MoveCompletedSlotsOn(Engine& engine, bool afterAnUnfinishedHunt);

}  // namespace th
