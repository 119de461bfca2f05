// On every prey animal: opens the prey's short attack hit window and, on death, reports the kill to
// the mission tracker, asks the hunt controller for a replacement and removes the body.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/object.h"
#include "engine/renderers.h"

namespace th {

class DamageAI : public Component {
    TH_COMPONENT(DamageAI)
public:
    // The prey's species for mission counting: the same names and values as the missions' own.
    enum MissionType : int32_t {
        KilRat = 0,
        KilRabbit = 1,
        KilDear = 2,
        KilTutle = 3,
        KilBear = 4,
        KilLeopard = 5,
        KilPig = 6,
        KilRhino = 7,
        KilWiper = 8,
        KilWolf = 9,
        kilcorocodile = 10,
    };
    friend std::span<const std::string_view> EnumNames(MissionType);

    MissionType missionType = KilRat;
    Handle<SphereCollider> col;  // the attack hit volume; its object is hidden except during an attack

    void Damage();
    Routine WaitForAttack();
    void Death();

    static void Describe(TypeBuilder<DamageAI>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Awake() override;
};

}  // namespace th
