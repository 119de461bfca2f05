#include "game/hunting/damage_bridge.h"

#include "engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(DamageBridge)

void DamageBridge::Describe(TypeBuilder<DamageBridge>& t) { t.Op("Damage", &DamageBridge::Damage); }

void DamageBridge::Fields(FieldVisitor& v) {
    TH_STATE(v, PlayerDamageComponent);
    TH_STATE(v, damage);
}

void DamageBridge::Start() { bridge = Handle<DamageBridge>(this); }

void DamageBridge::OnTriggerEnter(GameObject& other) {
    if (other.layer != kCreatureLayer) return;  // other layers leave the recorded target as it is
    PlayerDamageComponent = Handle<CreatureAI>(other.GetComponent<CreatureAI>());
}

void DamageBridge::Damage() {
    CreatureAI* creature = PlayerDamageComponent.Get();
    if (!creature || creature->IsDead()) return;
    damage = GetEngine().RandomRange(5, 15);
    creature->Damage(damage, CreatureAI::AttackerKind::AI, Handle<GameObject>(&GetObject()), 100, false);
    Engine& e = GetEngine();
    const Vec3 at = creature->GetObject().position;
    e.PlaySound("hit " + std::to_string(damage), at);
    // The player's tiger killed it: the hunt says so (the trace's `hunt` events).
    if (creature->IsDead()) {
        e.Emit("hunt", "kill " + creature->creatureName);
        e.PlaySound("kill " + creature->creatureName, at);
    }
    PlayerDamageComponent.Reset();  // one contact allows one hit
}

}  // namespace th
