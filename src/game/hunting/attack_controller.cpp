#include "game/hunting/attack_controller.h"

#include "game/hunting/ai_detection.h"
#include "sdk/creature_ai.h"

namespace th {

TH_DEFINE_COMPONENT(AttackController)

void AttackController::Describe(TypeBuilder<AttackController>& t) {
    t.Op("AttackConfirm", &AttackController::AttackConfirm);
    t.Op("AttackStop", &AttackController::AttackStop);
    t.Op("MyUpdate", &AttackController::MyUpdate);
}

Routine AttackController::MyUpdate() {
    // Each tick ends by starting the next one; the routine does that by going round again, which
    // starts nothing new and holds one routine frame for as long as the tiger lives.
    for (;;) {
        if (isAttack) {
            const GameObject* engaged = AIDetection::enemy.Get();
            const CreatureAI* creature = engaged ? engaged->GetComponent<CreatureAI>() : nullptr;
            if (creature && !creature->IsDead()) {
                if (!attack.empty()) attack[0].Invoke();  // the first attack, however many are configured
            } else {
                isAttack = false;
            }
        }
        co_await Wait(2.0);
    }
}

}  // namespace th
