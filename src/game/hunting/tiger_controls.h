// The on-screen attack controls: they act on whichever tiger the hunt controller follows now, so a
// respawned tiger answers the same buttons.
#pragma once

#include "engine/object.h"

namespace th {

class TigerControls : public Component {
    TH_COMPONENT(TigerControls)
public:
    void Bite();           // the tiger's attack action
    void AttackConfirm();  // the attack mode on
    void AttackStop();     // the attack mode off
    // The direction the player steers the tiger in: `x` east, `z` north, each -1 to 1 (a longer
    // direction is cut to length 1); zero stands still. Keys, sticks and scripts all steer here.
    void Steer(float x, float z);

    static void Describe(TypeBuilder<TigerControls>& t);

private:
    float notedX_ = 0, notedZ_ = 0;  // the stick a recording last wrote
};

}  // namespace th
