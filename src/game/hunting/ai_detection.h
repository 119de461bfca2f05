// On the player's tiger: remembers the creature that most recently came within reach and switches
// the creatures' on-screen status displays on and off.
#pragma once

#include "engine/object.h"
#include "engine/run_static.h"

namespace th {

class AIDetection : public Component {
    TH_COMPONENT(AIDetection)
public:
    static inline RunHandle<GameObject> enemy;  // the creature that most recently entered, or none

protected:
    void OnTriggerEnter(GameObject& other) override;
    void OnTriggerExit(GameObject& other) override;
};

}  // namespace th
