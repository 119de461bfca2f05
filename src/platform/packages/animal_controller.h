// The animal character controller package: moves the player's tiger, keeps its health statistic,
// runs attack actions and raises its death event when health reaches zero.
#pragma once

#include "platform/engine/binding.h"
#include "platform/engine/object.h"

namespace th {

// A statistic of the controller (health): a current value and a maximum.
struct Stat {
    float value = 100.0f;
    float maxValue = 100.0f;
    void Fields(FieldVisitor& v) {
        TH_FIELD(v, value);
        TH_FIELD(v, maxValue);
    }
};

class AnimalController : public Component {
    TH_COMPONENT(AnimalController)
public:
    Stat health;
    Signal onDeath;  // raised once, when health reaches zero or the tiger is killed

    bool IsDead() const { return dead; }
    // Loses `amount` of health; dies at zero.
    void TakeDamage(float amount);
    // Dies now (no effect when already dead).
    void Die();

    static void Describe(TypeBuilder<AnimalController>& t);
    void Fields(FieldVisitor& v) override;

private:
    bool dead = false;
};

}  // namespace th
