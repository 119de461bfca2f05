// The creature AI package: drives prey animals and rival tigers. A creature has health, takes
// damage through its damage operation, dies exactly once (raising its death event), raises its
// attack event when it strikes, and has an on-screen status display that can be switched on and off.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/binding.h"
#include "platform/engine/object.h"

namespace th {

class CreatureAI : public Component {
    TH_COMPONENT(CreatureAI)
public:
    enum class AttackerKind { Player, AI, NonAITarget };

    std::string creatureName;  // the designer's name for the kind of creature ("wolf", "rival")
    bool isRival = false;      // a rival tiger rather than a prey animal
    float maxHealth = 100.0f;
    Signal onAttack;  // the creature strikes
    Signal onDeath;   // raised once, when health reaches zero or the creature is killed

    bool IsDead() const { return dead; }
    float Health() const { return health; }
    bool StatusShown() const { return statusShown; }
    void ShowStatus(bool shown) { statusShown = shown; }

    // Takes `amount` of damage from an attacker; dies when health reaches zero.
    void Damage(int32_t amount, AttackerKind attacker, Handle<GameObject> attackerTransform, int32_t ragdollForce,
                bool critical);
    // Dies now, whatever its health (no effect when already dead).
    void Die();

    static void Describe(TypeBuilder<CreatureAI>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Awake() override { health = maxHealth; }

private:
    float health = 100.0f;
    bool dead = false;
    bool statusShown = false;
};

}  // namespace th
