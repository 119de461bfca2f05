// The animal character controller package: moves the player's tiger from input, keeps its health
// statistic, runs an attack action that strikes a moment later (raising its strike event) and
// raises its death event when health reaches zero.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/binding.h"
#include "engine/object.h"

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
    float moveSpeed = 8.0f;     // units per second at full input
    float strikeDelay = 0.35f;  // seconds from the start of an attack to its strike
    // The head's reach (an object with a trigger volume). An attack swings the head: the reach
    // leaves what it touches and comes down on it again a frame later, so every attack is a fresh
    // touch, as the attack animation makes it.
    Handle<GameObject> jaws;
    Signal onAttackStrike;  // the attack strikes
    Signal onDeath;         // raised once, when health reaches zero or the tiger is killed

    bool IsDead() const { return dead; }
    // The share of its full health that it has left (0 to 1). Its full health is the statistic's
    // maximum, or the highest value the statistic has held if that is more: the health stored by
    // the menu's upgrades is given to the tiger as it is and may exceed the maximum, which stays.
    float HealthFraction() const;
    // The direction the player steers in (x and z, length up to 1); zero stands still.
    void SetMoveInput(Vec3 direction) { input = direction; }
    // Loses `amount` of health to `from` (what wounded it: a creature's name); dies at zero. The
    // wound is heard ("wound FROM AMOUNT"), and so is a death ("death FROM").
    void TakeDamage(float amount, std::string_view from = {});
    // What last wounded it (empty before any wound): once it is dead, what killed it.
    const std::string& LastWoundBy() const { return lastWoundBy; }
    // Starts an attack action: it strikes `strikeDelay` seconds later.
    void Attack();
    // Dies now (no effect when already dead).
    void Die();
    // The ground it covered in its last frame, per second, and all it has covered.
    float Speed() const { return speed; }
    float Walked() const { return walked; }
    // Its last step (what its steering moved it by, and turned it by in degrees) and the frame it
    // was taken in.
    Vec3 LastStep() const { return lastStep; }
    float LastTurn() const { return lastTurn; }
    int64_t LastStepFrame() const { return lastStepFrame; }
    double DiedAt() const { return diedAt; }  // scaled time, once dead
    // How its attack looks at scaled time `now`: from 0 down to -1 as it gathers for the bite, 1 as
    // the bite lands falling back to 0 over a quarter of a second, 0 otherwise.
    float AttackPose(double now) const;
    // Tools that count what happens in a hunt hear the death of every tiger in `engine`, as it dies;
    // empty by default.
    using DeathWatch = std::function<void(const AnimalController&)>;
    static void SetDeathWatch(Engine& engine, DeathWatch watch);

    static void Describe(TypeBuilder<AnimalController>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Update() override;

private:
    Routine Strike();
    bool dead = false;
    std::string lastWoundBy;
    Vec3 input{};
    float peakHealth = 0;  // the highest value the health statistic has held
    float speed = 0, walked = 0;
    Vec3 lastStep{};
    float lastTurn = 0;
    int64_t lastStepFrame = -1;
    double diedAt = 0;
    double attackedAt = -1e9;  // scaled time of its last attack action
};

}  // namespace th
