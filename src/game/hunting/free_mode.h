// The mission tracker of the hunting scene: counts kills against the four active missions, pays
// completed missions, shows the completion message and moves completed slots on when the scene ends.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/run_static.h"
#include "game/hunting/quest_missions.h"

namespace th {

class FreeMode : public Component {
    TH_COMPONENT(FreeMode)
public:
    static inline RunHandle<FreeMode> instance;  // the tracker of the running hunting scene

    std::vector<QuestMissions> questMissions;                        // the mission list (designer data)
    int32_t mission1 = 0, mission2 = 0, mission3 = 0, mission4 = 0;  // kills counted this scene
    bool isMission1Completed = false, isMission2Completed = false, isMission3Completed = false,
         isMission4Completed = false;

    void MissionUpdateKilRat() { Kill(QuestMissions::KilRat); }
    void MissionUpdateKilRabbit() { Kill(QuestMissions::KilRabbit); }
    void MissionUpdateKilDear() { Kill(QuestMissions::KilDear); }
    void MissionUpdateKilTutles() { Kill(QuestMissions::KilTutle); }
    void MissionUpdateKilBear() { Kill(QuestMissions::KilBear); }
    void MissionUpdateKillLeopard() { Kill(QuestMissions::KilLeopard); }
    void MissionUpdateKilPig() { Kill(QuestMissions::KilPig); }
    void MissionUpdateKilRhino() { Kill(QuestMissions::KilRhino); }
    void MissionUpdateKilWiper() { Kill(QuestMissions::KilWiper); }
    void MissionUpdateKilWolf() { Kill(QuestMissions::KilWolf); }
    void MissionUpdateKilCorocodile() { Kill(QuestMissions::kilcorocodile); }

    // Counts one kill of `species` (a MissionType value): the kill handlers' shared step.
    void Kill(int32_t species);
    // The species whose kills a slot still counts toward its mission, a bit for each MissionType: a
    // kill counts for the first slot that asks for its species, so a species whose first slot is
    // completed counts for none. As of the last MissionUpdate (at the start and after every kill).
    uint32_t WantedSpecies() const;
    void MissionUpdate();
    Routine WaitCompleteMessage();

    static void Describe(TypeBuilder<FreeMode>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void RefreshWanted();
    uint32_t wantedSpecies_ = 0;
    int32_t& Counter(int slot);
    bool& Completed(int slot);
    // The mission of slot 1..4, read from the slot's stored index; null (with an error line) when
    // the stored index lies outside the list.
    const QuestMissions* SlotMission(int slot) const;
};

}  // namespace th
