/*
 * Switches the listed terrains between each entry's own billboard distance and one shared outside
 * distance as an object tagged "Player" enters or leaves the trigger, and registers that switch as
 * a named operation.
 */
#include "game/terrain/terrain_optimization_volume.h"

namespace th {

TH_DEFINE_COMPONENT(TerrainOptimizationVolume)

void TerrainOptimizationVolume::Describe(TypeBuilder<TerrainOptimizationVolume>& t) {
    t.Op("SetTerrains", &TerrainOptimizationVolume::SetTerrains);
}

void TerrainOptimizationVolume::Fields(FieldVisitor& v) { TH_FIELD(v, terrains); }

void TerrainOptimizationVolume::SetTerrains(bool x) {
    for (const TerrainSetting& setting : terrains) {
        Terrain* t = setting.targetTerrain.Get();
        if (!t) continue;  // unset, or removed from the scene
        // Leaving writes the constant, whatever distance the terrain had before the player
        // entered.
        t->treeBillboardDistance = x ? setting.billboardDistance : kOutsideBillboardDistance;
    }
}

void TerrainOptimizationVolume::OnTriggerEnter(GameObject& other) {
    if (other.tag == "Player") SetTerrains(true);
}

void TerrainOptimizationVolume::OnTriggerExit(GameObject& other) {
    if (other.tag == "Player") SetTerrains(false);
}

}  // namespace th
