/*
 * Passes the on-screen controls on to the tiger the hunt follows. OnTiger finds that tiger's
 * component afresh for each call, and without a hunt, tiger or component the action does nothing.
 */
#include "game/hunting/tiger_controls.h"

#include <algorithm>
#include <cmath>

#include "engine/action_text.h"
#include "game/hunting/attack_controller.h"
#include "game/hunting/game_manager.h"
#include "sdk/animal_controller.h"

namespace th {

TH_DEFINE_COMPONENT(TigerControls)

namespace {
template <class T>
T* OnTiger() {
    GameManager* hunt = GameManager::instance.Get();
    GameObject* tiger = hunt ? hunt->player.Get() : nullptr;
    return tiger ? tiger->GetComponent<T>() : nullptr;
}
}  // namespace

void TigerControls::Describe(TypeBuilder<TigerControls>& t) {
    t.Op("Bite", &TigerControls::Bite);
    t.Op("AttackConfirm", &TigerControls::AttackConfirm);
    t.Op("AttackStop", &TigerControls::AttackStop);
    t.Op("Steer", &TigerControls::Steer);
}

void TigerControls::Bite() {
    if (auto* c = OnTiger<AnimalController>()) c->Attack();
}

void TigerControls::AttackConfirm() {
    if (auto* c = OnTiger<AttackController>()) c->AttackConfirm();
}

void TigerControls::AttackStop() {
    if (auto* c = OnTiger<AttackController>()) c->AttackStop();
}

void TigerControls::Steer(float x, float z) {
    // This comes first because clamping lets NaN through; one bad axis zeroes both, so the tiger
    // stops.
    if (!std::isfinite(x) || !std::isfinite(z)) x = z = 0;
    // A recording writes the stick when it changes; a replay holds it so (told every frame).
    if (const Engine& engine = GetEngine(); engine.WatchesActions() && (x != notedX_ || z != notedZ_)) {
        engine.NoteAction("steer " + ActionNumber(x) + " " + ActionNumber(z));
        notedX_ = x;
        notedZ_ = z;
    }
    // Each axis is limited before the length: (1, 1) has length 1.414 and becomes about (0.707,
    // 0.707), so diagonals are no faster. Shorter directions keep their length, which lets a
    // half-pushed stick ask for less.
    Vec3 direction{std::clamp(x, -1.0f, 1.0f), 0, std::clamp(z, -1.0f, 1.0f)};
    const float length = Length(direction);
    if (length > 1) direction = direction * (1 / length);
    if (auto* c = OnTiger<AnimalController>()) c->SetMoveInput(direction);
}

}  // namespace th
