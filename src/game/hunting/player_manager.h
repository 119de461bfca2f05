// On the player's tiger: applies the chosen skin and the stored health, and on death hands over to
// the hunt controller's respawn.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/renderers.h"
#include "sdk/animal_controller.h"

namespace th {

class PlayerManager : public Component {
    TH_COMPONENT(PlayerManager)
public:
    Handle<SkinnedMeshRenderer> playerMesh;  // the tiger's body
    std::vector<std::string> tigerMaterial;  // one material per skin, in the roster's order
    Handle<AnimalController> id;             // the controller whose health statistic is the tiger's

    void Death();
    Routine Wait();

    static void Describe(TypeBuilder<PlayerManager>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
};

}  // namespace th
