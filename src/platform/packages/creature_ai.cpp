#include "platform/packages/creature_ai.h"

namespace th {

TH_DEFINE_COMPONENT(CreatureAI)

void CreatureAI::Describe(TypeBuilder<CreatureAI>& t) { t.Op("Die", &CreatureAI::Die); }

void CreatureAI::Fields(FieldVisitor& v) {
    TH_FIELD(v, creatureName);
    TH_FIELD(v, isRival);
    TH_FIELD(v, maxHealth);
    TH_STATE(v, health);
    TH_STATE(v, dead);
    TH_STATE(v, statusShown);
}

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
    if (GetObject().body) GetObject().body->enabled = false;
    onDeath.Invoke();
}

}  // namespace th
