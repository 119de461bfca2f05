/*
 * Fills the store with a new player's starting values and picks a graphics quality, guarded by the
 * "Start" marker that it sets itself, so that later calls return at once.
 */
#include "game/progress/first_run.h"

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/progress/keys.h"

namespace th {

bool RunFirstTimeSetup(Engine& engine) {
    PreferenceStore& store = engine.Store();
    // An absent marker or any value but 1 runs the setup, which overwrites the keys below. Keys it
    // does not name, such as the coins, keep what they hold.
    if (store.GetInt(keys::Start) == 1) return false;

    store.SetInt(keys::Health, 500);
    store.SetInt(keys::Start, 1);
    store.SetInt(keys::Level, 1);
    store.SetString(keys::SkilOwned(0), keys::kUnlocked);
    // The four slots start on different missions, the first four of the list.
    store.SetInt(keys::Mission1, 0);
    store.SetInt(keys::Mission2, 1);
    store.SetInt(keys::Mission3, 2);
    store.SetInt(keys::Mission4, 3);
    store.SetString(keys::CharacterOwned(0), keys::kUnlocked);
    store.SetFloat(keys::Volume, 1.0f);

    // The memory size is read afresh for each comparison, as the device reports it.
    if (engine.GetDevice().memoryMB <= 3072) {
        engine.SetQualityLevel(1);
        store.SetString(keys::Quality, keys::kQualityLow);
    } else if (engine.GetDevice().memoryMB > 4096) {
        engine.SetQualityLevel(3);
        store.SetString(keys::Quality, keys::kQualityHigh);
    } else {
        // A device with exactly 4096 MB lands here, because the test above is strictly greater.
        engine.SetQualityLevel(2);
        store.SetString(keys::Quality, keys::kQualityMedium);
    }
    return true;
}

}  // namespace th
