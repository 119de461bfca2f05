/*
 * Hands its own object to the engine's DontDestroyOnLoad in Awake.
 */
#include "game/startup/dont_destroy.h"

#include "engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(DontDestroy)

void DontDestroy::Awake() { GetEngine().DontDestroyOnLoad(GetObject()); }

}  // namespace th
