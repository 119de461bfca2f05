// On the player's tiger: deals the damage of the player's attack to the creature it last touched.
#pragma once

#include <cstdint>

#include "engine/object.h"
#include "engine/run_static.h"
#include "sdk/creature_ai.h"

namespace th {

class DamageBridge : public Component {
    TH_COMPONENT(DamageBridge)
public:
    static constexpr int32_t kCreatureLayer = 23;  // the physics layer of the creatures' bodies
    static inline RunHandle<DamageBridge> bridge;  // the registered bridge

    Handle<CreatureAI> PlayerDamageComponent;  // the creature last touched, or none
    int32_t damage = 0;                        // the last damage dealt

    void Damage();

    static void Describe(TypeBuilder<DamageBridge>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void OnTriggerEnter(GameObject& other) override;
};

}  // namespace th
