/*
 * Drives a creature frame by frame: Start fixes its home and first goal, then Update either closes
 * in on the tiger held in target or walks between goals on a circle around home. An attack here
 * only raises onAttack; the tiger loses health when it enters an AttackHitVolume. Damage and Die
 * both lead to the dead flag, which stops Update and further damage.
 */
#include "platform/packages/creature_ai.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/packages/animal_controller.h"

namespace th {

TH_DEFINE_COMPONENT(CreatureAI)
TH_DEFINE_COMPONENT(AttackHitVolume)

void CreatureAI::Describe(TypeBuilder<CreatureAI>& t) { t.Op("Die", &CreatureAI::Die); }

void CreatureAI::Fields(FieldVisitor& v) {
    TH_FIELD(v, creatureName);
    TH_FIELD(v, isRival);
    TH_FIELD(v, maxHealth);
    TH_FIELD(v, moveSpeed);
    TH_FIELD(v, noticeRadius);
    TH_FIELD(v, attackRange);
    TH_FIELD(v, attackCooldown);
    TH_FIELD(v, attackDamage);
    TH_FIELD(v, wanderRadius);
    TH_STATE(v, health);
    TH_STATE(v, dead);
    TH_STATE(v, statusShown);
}

void CreatureAI::Awake() { health = maxHealth; }

void CreatureAI::Start() {
    home = GetObject().position;
    // Each creature starts its wander at its own bearing; no random numbers are drawn.
    wanderAngle = static_cast<float>(GetObject().SlotIndex() % 16) * 0.3927f;
    // Needs home and wanderAngle set first. Slot 20 gives 20 % 16 = 4, a bearing of about 1.57
    // radians, so the first goal lies wanderRadius away along +z.
    NextWanderGoal();
}

void CreatureAI::NextWanderGoal() {
    wanderGoal = home + Vec3{std::cos(wanderAngle), 0.0f, std::sin(wanderAngle)} * wanderRadius;
    turn = true;
}

void CreatureAI::MoveTowards(Vec3 to, float stopAt, float dt, bool face) {
    Vec3& at = GetObject().position;
    const Vec3 d{to.x - at.x, 0.0f, to.z - at.z};
    const float distance = Length(d);
    // The tiny limit keeps the division below from dividing by zero when stopAt is 0.
    if (distance <= stopAt || distance <= 1e-4f) return;
    // Cut short at the stopping distance: at speed 3 and dt 0.1 a step is 0.3, but from 2.1 away
    // with stopAt 2 it is only 0.1.
    const float step = std::min(moveSpeed * dt, distance - stopAt);
    at = at + d * (step / distance);
    if (face) GetObject().euler.y = std::atan2(d.x, d.z) * 57.29578f;
}

void CreatureAI::Update() {
    if (dead) return;
    Engine& engine = GetEngine();
    const float dt = static_cast<float>(engine.DeltaTime());
    if (dt <= 0.0f) return;
    if (cooldownLeft > 0.0f) cooldownLeft -= dt;

    AnimalController* tiger = target.Get();
    if (!tiger || tiger->IsDead()) {
        // A dead tiger is let go too, so that a later search can find its successor.
        target.Reset();
        tiger = nullptr;
        lookAgainIn -= dt;
        if (lookAgainIn <= 0.0f) {  // looks for a (new) player's tiger once a second
            lookAgainIn = 1.0f;
            if (GameObject* o = engine.FindWithTag("Player")) target = Handle<AnimalController>(o->GetComponent<AnimalController>());
        }
    }
    if (tiger) {
        const Vec3 at = tiger->GetObject().position;
        const float distance = Distance(at, GetObject().position);
        if (distance < noticeRadius) {
            if (distance > attackRange) {
                MoveTowards(at, attackRange, dt, true);
            } else if (cooldownLeft <= 0.0f) {
                cooldownLeft = attackCooldown;
                onAttack.Invoke();
            }
            // A noticed tiger suspends wandering, even while the cooldown runs.
            return;
        }
    }
    if (Distance(wanderGoal, GetObject().position) < 0.5f) {
        wanderAngle += 2.3999632f;  // the golden angle: the wander never repeats a short loop
        NextWanderGoal();
    } else {
        MoveTowards(wanderGoal, 0.0f, dt * 0.5f, turn);  // wandering is at half speed
        turn = false;
    }
}

// Only the amount counts; the attacker, the force and the critical flag change nothing here.
void CreatureAI::Damage(int32_t amount, AttackerKind, Handle<GameObject>, int32_t, bool) {
    if (dead || amount <= 0) return;
    health -= static_cast<float>(amount);
    if (health <= 0.0f) {
        health = 0.0f;
        Die();
    }
}

void CreatureAI::Die() {
    if (dead) return;
    dead = true;
    health = 0.0f;
    statusShown = false;
    if (GetObject().body) GetObject().body->enabled = false;
    onDeath.Invoke();
}

void AttackHitVolume::OnTriggerEnter(GameObject& other) {
    const CreatureAI* ai = attacker.Get();
    // A blow still open when its creature dies does no harm.
    if (!ai || ai->IsDead()) return;
    if (auto* tiger = other.GetComponent<AnimalController>()) tiger->TakeDamage(static_cast<float>(ai->attackDamage));
}

}  // namespace th
