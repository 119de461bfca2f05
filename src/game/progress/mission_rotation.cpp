/*
 * Moves mission slots on in two steps joined only by the store: one function records a slot's next
 * index under a pending key, and the other later copies it into the slot and clears the key.
 */
#include "game/progress/mission_rotation.h"

#include <string>

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/progress/keys.h"

namespace th {

void RememberRotation(Engine& engine, int slot, int32_t index, int64_t length) {
    // In a list of 10, index 3 moves to 7, while index 7 would reach 11 and wraps to 1.
    const int64_t next = index + 4 < length ? index + 4 : index + 4 - length;
    if (next < 0 || next > INT32_MAX) {  // a list shorter than four or an index far outside it
        engine.LogError("missions: slot " + std::to_string(slot) + " cannot move on from mission " +
                        std::to_string(index) + " of a list of " + std::to_string(length) + "; it stays");
        return;
    }
    engine.Store().SetInt(keys::MissionNextSlot(slot), static_cast<int32_t>(next));
}

int MoveCompletedSlotsOn(Engine& engine, bool afterAnUnfinishedHunt) {
    PreferenceStore& store = engine.Store();
    int moved = 0;
    for (int k = 1; k <= 4; ++k) {
        const std::string_view pending = keys::MissionNextSlot(k);
        if (!store.HasKey(pending)) continue;
        const int32_t next = store.GetInt(pending, -1);
        if (next < 0) continue;
        store.SetInt(keys::MissionSlot(k), next);
        // Cleared only after the slot is written. The pending value is a finished index, not a
        // step, so applying it twice would leave the slot in the same place.
        store.SetInt(pending, -1);
        ++moved;
    }
    if (moved > 0 && afterAnUnfinishedHunt) {
        engine.Log("missions: " + std::to_string(moved) + " slot(s) completed in a hunt that did not end move on now");
    }
    return moved;
}

}  // namespace th
