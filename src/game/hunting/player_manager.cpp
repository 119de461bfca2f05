/*
 * Gives the player's tiger its stored skin and health at the start, and on death waits before
 * handing the respawn to the hunt controller and removing the tiger.
 */
#include "game/hunting/player_manager.h"

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/hunting/game_manager.h"
#include "game/progress/keys.h"

namespace th {

TH_DEFINE_COMPONENT(PlayerManager)

void PlayerManager::Describe(TypeBuilder<PlayerManager>& t) {
    t.Op("Death", &PlayerManager::Death);
    t.Op("Wait", &PlayerManager::Wait);
}

void PlayerManager::Fields(FieldVisitor& v) {
    TH_FIELD(v, playerMesh);
    TH_FIELD(v, tigerMaterial);
    TH_FIELD(v, id);
}

void PlayerManager::Start() {
    PreferenceStore& store = GetEngine().Store();
    const int32_t skin = store.GetInt(keys::Character);
    // With 5 materials, the skins 0 to 4 are valid. A bad index affects only the look; the health
    // below is still set.
    if (skin < 0 || static_cast<size_t>(skin) >= tigerMaterial.size()) {
        GetEngine().LogError("PlayerManager: Character holds skin " + std::to_string(skin) + ", outside the " +
                             std::to_string(tigerMaterial.size()) + " skins; the tiger keeps its material");
    } else if (SkinnedMeshRenderer* body = playerMesh.Get()) {
        body->material = tigerMaterial[static_cast<size_t>(skin)];
    }
    if (AnimalController* controller = id.Get())
        controller->health.value = static_cast<float>(store.GetInt(keys::Health));
}

void PlayerManager::Death() {
    GetEngine().Emit("hunt", "tiger died");
    StartCoroutine(Wait());
}

Routine PlayerManager::Wait() {
    // The qualifier is needed because the member Wait hides the function of that name.
    co_await th::Wait(2.0);
    // Started on the hunt controller, not on this component, because this object is destroyed on
    // the next line and the respawn has to outlive it.
    if (GameManager* hunt = GameManager::instance.Get()) hunt->StartCoroutine(hunt->WaitTime());
    GetEngine().Destroy(GetObject());
}

}  // namespace th
