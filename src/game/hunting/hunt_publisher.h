// Publishes the running hunt's snapshot (game/view/hunt_snapshot.h) for every frame in which it is
// read: its creatures and the player's tiger as the frame left them, each body first stood on the
// ground if the frame moved it. The views, the players' input, the autoplayer and the digest read it.
#pragma once

#include <memory>

#include "engine/object.h"
#include "engine/renderers.h"
#include "game/hunting/attack_controller.h"
#include "game/view/looks.h"
#include "sdk/animal_controller.h"

namespace th {

class CreatureAI;
struct SnapshotCreature;

class HuntPublisher : public Component {
    TH_COMPONENT(HuntPublisher)
public:
    std::shared_ptr<const Looks> looks;  // the content's looks: the creatures' model numbers

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Publish();
    void Write(SnapshotCreature& c, const CreatureAI& ai, GameObject& o, double now);
    // The creatures of the last frame's snapshot, and the roster's number then: while it stays, the
    // next frame writes over them.
    size_t creatures_ = 0;
    uint64_t rosterVersion_ = ~uint64_t{0};
    // The player's tiger and its parts, found once for each tiger.
    uint64_t tigerId_ = 0;
    Handle<AnimalController> controller_;
    Handle<AttackController> attacks_;
    Handle<SkinnedMeshRenderer> mesh_;
    int32_t tigerModel_ = -1;  // the tiger's model, as worked out for `tigerMaterial_`
    std::string tigerMaterial_;
};

}  // namespace th
