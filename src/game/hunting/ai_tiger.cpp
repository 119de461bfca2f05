/*
 * Gives a rival tiger its roar and a random coat at the start, and on death requests a successor
 * before removing the body.
 */
#include "game/hunting/ai_tiger.h"

#include "engine/engine.h"
#include "game/hunting/game_manager.h"

namespace th {

TH_DEFINE_COMPONENT(AiTiger)

void AiTiger::Describe(TypeBuilder<AiTiger>& t) { t.Op("Death", &AiTiger::Death); }

void AiTiger::Fields(FieldVisitor& v) {
    TH_FIELD(v, meshRenderer);
    TH_FIELD(v, materials);
}

void AiTiger::Start() {
    GetEngine().PlaySound("roar", GetObject().position);  // a rival tiger comes into the forest
    const int32_t coat = GetEngine().RandomRange(0, 3);
    // The draw ignores the size of the list: with two materials, a draw of 2 ends here and the
    // coat stays unchanged.
    if (static_cast<size_t>(coat) >= materials.size()) {
        GetEngine().LogError("AiTiger: coat " + std::to_string(coat) + " is not among the " +
                             std::to_string(materials.size()) + " materials; the coat is left as it is");
        return;
    }
    if (SkinnedMeshRenderer* body = meshRenderer.Get()) body->material = materials[static_cast<size_t>(coat)];
}

void AiTiger::Death() {
    // Without a registered GameManager no successor is requested, but the body is still removed.
    if (GameManager* hunt = GameManager::instance.Get()) hunt->AiTgierSpwan();
    GetEngine().Destroy(GetObject(), 3.0);
}

}  // namespace th
