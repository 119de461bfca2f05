/*
 * Turns kills into mission progress, coin rewards and on-screen text. Each slot stores only an
 * index into questMissions in the preference store, so a mission is looked up again whenever it is
 * needed. A kill handler calls Kill, which finds the slot, raises its counter, pays at the target
 * and ends in MissionUpdate, which redraws the lines and works out the wanted species anew. Start
 * has to move slots left over from an unfinished hunt before its first MissionUpdate, or the
 * finished missions would be shown again.
 */
#include "game/hunting/free_mode.h"

#include <string>

#include "engine/store/preference_store.h"
#include "game/ads/ads_manager.h"
#include "game/hunting/game_manager.h"
#include "game/progress/balance.h"
#include "game/progress/keys.h"
#include "game/progress/mission_rotation.h"

namespace th {

TH_DEFINE_COMPONENT(FreeMode)

void FreeMode::Describe(TypeBuilder<FreeMode>& t) {
    t.Op("MissionUpdateKilRat", &FreeMode::MissionUpdateKilRat);
    t.Op("MissionUpdateKilRabbit", &FreeMode::MissionUpdateKilRabbit);
    t.Op("MissionUpdateKilDear", &FreeMode::MissionUpdateKilDear);
    t.Op("MissionUpdateKilTutles", &FreeMode::MissionUpdateKilTutles);
    t.Op("MissionUpdateKilBear", &FreeMode::MissionUpdateKilBear);
    t.Op("MissionUpdateKillLeopard", &FreeMode::MissionUpdateKillLeopard);
    t.Op("MissionUpdateKilPig", &FreeMode::MissionUpdateKilPig);
    t.Op("MissionUpdateKilRhino", &FreeMode::MissionUpdateKilRhino);
    t.Op("MissionUpdateKilWiper", &FreeMode::MissionUpdateKilWiper);
    t.Op("MissionUpdateKilWolf", &FreeMode::MissionUpdateKilWolf);
    t.Op("MissionUpdateKilCorocodile", &FreeMode::MissionUpdateKilCorocodile);
    t.Op("MissionUpdate", &FreeMode::MissionUpdate);
    t.Op("WaitCompleteMessage", &FreeMode::WaitCompleteMessage);
}

void FreeMode::Fields(FieldVisitor& v) {
    // wantedSpecies_ is not listed here: RefreshWanted derives it from the completion flags and
    // the stored slots.
    TH_FIELD(v, questMissions);
    TH_STATE(v, mission1);
    TH_STATE(v, mission2);
    TH_STATE(v, mission3);
    TH_STATE(v, mission4);
    TH_STATE(v, isMission1Completed);
    TH_STATE(v, isMission2Completed);
    TH_STATE(v, isMission3Completed);
    TH_STATE(v, isMission4Completed);
}

// Gives a reference, so that Kill can raise the field itself. Slots count from 1, and any number
// other than 1 to 3 lands on mission4, so callers keep to 1..4.
int32_t& FreeMode::Counter(int slot) {
    switch (slot) {
        case 1: return mission1;
        case 2: return mission2;
        case 3: return mission3;
        default: return mission4;
    }
}

bool& FreeMode::Completed(int slot) {
    switch (slot) {
        case 1: return isMission1Completed;
        case 2: return isMission2Completed;
        case 3: return isMission3Completed;
        default: return isMission4Completed;
    }
}

// The result points into questMissions and holds only while that vector keeps its elements in
// place. With 11 missions, the indices 0 to 10 are accepted and 11 gives null.
const QuestMissions* FreeMode::SlotMission(int slot) const {
    const int32_t index = GetEngine().Store().GetInt(keys::MissionSlot(slot));
    if (index < 0 || static_cast<size_t>(index) >= questMissions.size()) {
        GetEngine().LogError("FreeMode: " + std::string(keys::MissionSlot(slot)) + " holds mission " +
                             std::to_string(index) + ", outside the list of " + std::to_string(questMissions.size()) +
                             "; the slot is skipped");
        return nullptr;
    }
    return &questMissions[static_cast<size_t>(index)];
}

uint32_t FreeMode::WantedSpecies() const { return wantedSpecies_; }

// Follows the slot order of Kill, so that the mask agrees with what a kill would do. If slots 1
// and 2 both ask for species 3 and slot 1 is completed, slot 1 marks bit 3 as asked, slot 2 is
// passed over and bit 3 stays out of the wanted mask.
void FreeMode::RefreshWanted() {
    const bool completed[4] = {isMission1Completed, isMission2Completed, isMission3Completed, isMission4Completed};
    uint32_t asked = 0, wanted = 0;
    for (int slot = 1; slot <= 4; ++slot) {
        // Read quietly: a slot whose index lies outside the list is reported when a kill reads it.
        const int32_t index = GetEngine().Store().GetInt(keys::MissionSlot(slot), -1);
        if (index < 0 || static_cast<size_t>(index) >= questMissions.size()) continue;
        const int32_t species = questMissions[static_cast<size_t>(index)].missionType;
        // The test has to come before the shift below, because shifting by a negative count is
        // undefined.
        if (species < 0 || species >= QuestMissions::kSpeciesCount) continue;
        const uint32_t bit = 1u << species;
        if (asked & bit) continue;
        asked |= bit;
        if (!completed[slot - 1]) wanted |= bit;
    }
    wantedSpecies_ = wanted;
}

void FreeMode::Start() {
    instance = Handle<FreeMode>(this);
    // A hunt that never ended (the game was killed after a completion) moves its slots on now.
    MoveCompletedSlotsOn(GetEngine(), true);
    MissionUpdate();
    for (int k = 1; k <= 4; ++k) Completed(k) = false;
}

void FreeMode::Kill(int32_t species) {
    for (int k = 1; k <= 4; ++k) {
        const QuestMissions* mission = SlotMission(k);
        // A slot without a valid mission is passed over, so the slots after it can still take the
        // kill.
        if (!mission || mission->missionType != species) continue;
        // The first slot that asks for the species is the slot, completed or not.
        if (Completed(k)) break;
        ++Counter(k);
        GetEngine().Emit("hunt", "mission " + std::to_string(k) + " counts " + std::to_string(Counter(k)) + "/" +
                                     std::to_string(mission->missionKill));
        // The counter rises by one at a time, so it meets the target once. For a target of 3, the
        // third kill pays, and a fourth finds the slot completed and leaves the loop before the
        // counter is touched.
        if (Counter(k) == mission->missionKill) {
            Completed(k) = true;
            GetEngine().Emit("hunt", "mission " + std::to_string(k) + " complete");
            GetEngine().PlaySound("mission " + std::to_string(k));
            GameManager* hunt = GameManager::instance.Get();
            // WatchAd2X and Reward2X read this amount later. The coins themselves are credited
            // below even when there is no hunt controller.
            if (hunt) hunt->rewardAmount = mission->missionReward;
            Balance::Coins(GetEngine()).Credit(mission->missionReward, "FreeMode mission reward");
            // What the slot moves on to is stored with the reward, in the same frame.
            RememberRotation(GetEngine(), k, GetEngine().Store().GetInt(keys::MissionSlot(k)),
                             static_cast<int64_t>(questMissions.size()));
            if (hunt) {
                if (Text* t = hunt->missionCompleteText.Get())
                    t->text = mission->missionMessage + " " + std::to_string(mission->missionKill) +
                              " Completed You Got " + std::to_string(mission->missionReward) + " Coins.";
            }
            StartCoroutine(WaitCompleteMessage());
        }
        // One kill counts for one slot at most, even when a later slot asks for the same species.
        break;
    }
    MissionUpdate();
}

void FreeMode::MissionUpdate() {
    // Comes before the controller check, so the wanted species are up to date even when there is
    // nothing to draw on.
    RefreshWanted();
    GameManager* hunt = GameManager::instance.Get();
    if (!hunt) {
        GetEngine().LogError("FreeMode: no hunt controller to show the missions on");
        return;
    }
    const Handle<Text>* lines[] = {&hunt->mission1Text, &hunt->mission2Text, &hunt->mission3Text, &hunt->mission4Text};
    for (int k = 1; k <= 4; ++k) {
        const QuestMissions* mission = SlotMission(k);
        Text* line = lines[k - 1]->Get();
        // A slot with an invalid index, or without a text object, is left as it is while the other
        // lines are still updated.
        if (!mission || !line) continue;
        line->text =
            mission->missionMessage + " " + std::to_string(Counter(k)) + "/" + std::to_string(mission->missionKill);
    }
    if (Text* coins = hunt->coinsText.Get()) coins->text = Balance::Coins(GetEngine()).DisplayText();
}

Routine FreeMode::WaitCompleteMessage() {
    // The handle is copied once, so the end of the routine does not need the hunt controller. It
    // is resolved again after the wait, since the panel may be gone by then.
    const Handle<GameObject> panel =
        GameManager::instance ? GameManager::instance->missionComplete : Handle<GameObject>{};
    if (GameObject* p = panel.Get()) p->SetActive(true);
    co_await Wait(3.0);
    if (AdsManager* ads = AdsManager::Get(GetEngine())) ads->_ShowInterstitialAd();
    if (GameObject* p = panel.Get()) p->SetActive(false);
}

void FreeMode::OnDestroy() {
    // The scene ends: every completed slot moves on to the mission four places further, wrapping,
    // as remembered when it was paid.
    MoveCompletedSlotsOn(GetEngine(), false);
}

}  // namespace th
