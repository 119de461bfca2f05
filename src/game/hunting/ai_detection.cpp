/*
 * Trigger contacts with objects that carry a CreatureAI switch its status display and update the
 * shared enemy handle.
 */
#include "game/hunting/ai_detection.h"

#include "sdk/creature_ai.h"

namespace th {

TH_DEFINE_COMPONENT(AIDetection)

void AIDetection::OnTriggerEnter(GameObject& other) {
    if (CreatureAI* ai = other.GetComponent<CreatureAI>()) {
        ai->ShowStatus(true);
        enemy = Handle<GameObject>(&other);
    }
}

void AIDetection::OnTriggerExit(GameObject& other) {
    if (CreatureAI* ai = other.GetComponent<CreatureAI>()) {
        ai->ShowStatus(false);
        // If A enters and then B, A leaving keeps B as the enemy.
        if (enemy.Get() == &other) enemy.Reset();
    }
}

}  // namespace th
