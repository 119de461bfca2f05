// The creature AI package: drives prey animals and rival tigers. A creature wanders about its
// home, notices the player's tiger within its notice radius, approaches it and attacks on a
// cooldown (raising its attack event), has an on-screen status display that can be switched on and
// off, takes damage through its damage operation and dies exactly once (raising its death event).
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/binding.h"
#include "platform/engine/object.h"

namespace th {

class AnimalController;

class CreatureAI : public Component {
    TH_COMPONENT(CreatureAI)
public:
    enum class AttackerKind { Player, AI, NonAITarget };

    // Designer settings
    std::string creatureName;     // the kind of creature ("wolf", "rival")
    bool isRival = false;         // a rival tiger rather than a prey animal
    float maxHealth = 100.0f;
    float moveSpeed = 3.0f;       // units per second
    float noticeRadius = 12.0f;   // the player's tiger is noticed within this distance
    float attackRange = 2.0f;     // attacks from this distance
    float attackCooldown = 2.0f;  // seconds between attacks
    int32_t attackDamage = 5;     // what one hit of its attack costs the player's tiger
    float wanderRadius = 8.0f;    // wanders within this distance of where it first stood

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
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    // Steps towards `to` (stopping `stopAt` short of it); `face` turns the creature towards it.
    void MoveTowards(Vec3 to, float stopAt, float dt, bool face);

    float health = 100.0f;
    bool dead = false;
    bool statusShown = false;
    Vec3 home{};
    float wanderAngle = 0.0f;
    float cooldownLeft = 0.0f;
    float lookAgainIn = 0.0f;
    bool turn = true;  // face the next wander goal on the next step
    Vec3 wanderGoal{};
    void NextWanderGoal();
    Handle<AnimalController> target;  // the player's tiger, once found
};

// The hit volume of a creature's attack: a player's tiger that it touches while open loses the
// creature's attack damage.
class AttackHitVolume : public Component {
    TH_COMPONENT(AttackHitVolume)
public:
    Handle<CreatureAI> attacker;

protected:
    void OnTriggerEnter(GameObject& other) override;
};

}  // namespace th
