// Terrain optimization volumes: while the player stands inside a volume, its chosen terrains draw
// trees as billboards beyond the volume's distances; on leaving, those terrains go back to 1000.
// The volume's object carries a trigger volume; the volume keeps no state of its own.
#pragma once

#include <vector>

#include "engine/object.h"
#include "engine/terrain.h"

namespace th {

class TerrainOptimizationVolume : public Component {
    TH_COMPONENT(TerrainOptimizationVolume)
public:
    static constexpr float kOutsideBillboardDistance = 1000;  // world units, on leaving

    struct TerrainSetting {
        Handle<Terrain> targetTerrain;  // the terrain to tune
        float billboardDistance = 0;    // tree billboard distance while the player is inside (world units)
        void Fields(FieldVisitor& v) {
            TH_FIELD(v, targetTerrain);
            TH_FIELD(v, billboardDistance);
        }
    };

    // Designer settings
    std::vector<TerrainSetting> terrains;

    // True: every target terrain takes its entry's billboard distance. False: every one takes 1000.
    void SetTerrains(bool x);

    static void Describe(TypeBuilder<TerrainOptimizationVolume>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void OnTriggerEnter(GameObject& other) override;
    void OnTriggerExit(GameObject& other) override;
};

}  // namespace th
