/*
 * Keeps the tiger's health; TakeDamage hands over to Die at zero.
 */
#include "platform/packages/animal_controller.h"

namespace th {

TH_DEFINE_COMPONENT(AnimalController)

void AnimalController::Describe(TypeBuilder<AnimalController>& t) { t.Op("Die", &AnimalController::Die); }

void AnimalController::Fields(FieldVisitor& v) {
    TH_FIELD(v, health);
    TH_STATE(v, dead);
}

void AnimalController::TakeDamage(float amount) {
    if (dead || amount <= 0) return;
    health.value -= amount;
    if (health.value <= 0) Die();
}

void AnimalController::Die() {
    if (dead) return;
    // Set before onDeath is raised, so a handler that calls Die or TakeDamage returns at once.
    dead = true;
    health.value = 0;
    if (GetObject().body) GetObject().body->enabled = false;
    onDeath.Invoke();
}

}  // namespace th
