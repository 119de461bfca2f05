/*
 * Covers a prey animal's strike and its death. Damage starts a coroutine that opens the hit
 * volume, hidden since Awake, for half a second. Death turns missionType into one FreeMode call,
 * then asks GameManager for a replacement and schedules the removal; if either of those two is
 * absent, only its own step is skipped.
 */
#include "game/hunting/damage_ai.h"

#include "engine/engine.h"
#include "game/hunting/free_mode.h"
#include "game/hunting/game_manager.h"
#include "game/hunting/quest_missions.h"

namespace th {

TH_DEFINE_COMPONENT(DamageAI)

std::span<const std::string_view> EnumNames(DamageAI::MissionType) { return EnumNames(QuestMissions::MissionType{}); }

void DamageAI::Describe(TypeBuilder<DamageAI>& t) {
    t.Op("Damage", &DamageAI::Damage);
    t.Op("WaitForAttack", &DamageAI::WaitForAttack);
    t.Op("Death", &DamageAI::Death);
}

void DamageAI::Fields(FieldVisitor& v) {
    TH_FIELD(v, missionType);
    TH_FIELD(v, col);
}

void DamageAI::Awake() {
    if (SphereCollider* c = col.Get()) c->GetObject().SetActive(false);
}

void DamageAI::Damage() { StartCoroutine(WaitForAttack()); }

Routine DamageAI::WaitForAttack() {
    if (SphereCollider* c = col.Get()) {
        // Both switches are needed, because the end of an earlier attack leaves the collider
        // disabled as well as its object hidden.
        c->GetObject().SetActive(true);
        c->SetEnabled(true);
    }
    co_await Wait(0.5);
    // The handle is read again because the collider may have been destroyed during the wait.
    if (SphereCollider* c = col.Get()) {
        c->SetEnabled(false);
        c->GetObject().SetActive(false);
    }
}

void DamageAI::Death() {
    if (FreeMode* tracker = FreeMode::instance.Get()) {
        switch (missionType) {
            case KilRat: tracker->MissionUpdateKilRat(); break;
            case KilRabbit: tracker->MissionUpdateKilRabbit(); break;
            case KilDear: tracker->MissionUpdateKilDear(); break;
            case KilTutle: tracker->MissionUpdateKilTutles(); break;
            case KilBear: tracker->MissionUpdateKilBear(); break;
            case KilLeopard: tracker->MissionUpdateKillLeopard(); break;
            case KilPig: tracker->MissionUpdateKilPig(); break;
            case KilRhino: tracker->MissionUpdateKilRhino(); break;
            case KilWiper: tracker->MissionUpdateKilWiper(); break;
            case KilWolf: tracker->MissionUpdateKilWolf(); break;
            case kilcorocodile: tracker->MissionUpdateKilCorocodile(); break;
            default: break;  // any other value counts toward no mission
        }
    }
    // Runs for every species, including a value that counted toward no mission above.
    if (GameManager* hunt = GameManager::instance.Get()) hunt->KilledAISpawn(0);
    // The replacement has already been requested by now, so it does not wait for these five
    // seconds.
    GetEngine().Destroy(GetObject(), 5.0);
}

}  // namespace th
