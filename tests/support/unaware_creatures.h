// Makes every creature of a running hunt blind to tigers, so that frames can be measured in which
// nothing fights, dies or respawns: they still wander, herd and keep apart, but notice nothing and
// never head for the player's tiger.
#pragma once

#include "engine/engine.h"
#include "sdk/creature_ai.h"

namespace th::testing {

inline void MakeCreaturesUnaware(Engine& engine) {
    engine.ForEach<CreatureAI>([](CreatureAI& ai) {
        ai.noticeRadius = 0.0f;
        ai.personalSpace = 0.0f;
        ai.curiosity = 0.0f;
        ai.roamRadius = 1e9f;
    });
}

}  // namespace th::testing
