// Publishes the running hunt's snapshot (game/view/hunt_snapshot.h) at the end of every frame: its
// creatures and the player's tiger as the frame left them, each body first stood on the ground if
// the frame moved it. The views, the players' input, the autoplayer and the digest read it.
#pragma once

#include <memory>

#include "engine/object.h"
#include "engine/renderers.h"
#include "game/hunting/attack_controller.h"
#include "game/view/looks.h"
#include "sdk/animal_controller.h"

namespace th {

class HuntPublisher : public Component {
    TH_COMPONENT(HuntPublisher)
public:
    std::shared_ptr<const Looks> looks;  // the content's looks: the creatures' model numbers

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Publish();
    // The player's tiger and its parts, found once for each tiger.
    uint64_t tigerId_ = 0;
    Handle<AnimalController> controller_;
    Handle<AttackController> attacks_;
    Handle<SkinnedMeshRenderer> mesh_;
    int32_t tigerModel_ = -1;  // the tiger's model, as worked out for `tigerMaterial_`
    std::string tigerMaterial_;
};

}  // namespace th
