// Terrain detail by edge distance: every frame, the terrain under the player draws detail objects
// farther and allows a coarser mesh the deeper the player stands inside it; near an edge both stay
// at the designer's minimums. Destroying the component puts every terrain's starting values back.
#pragma once

#include <vector>

#include "engine/object.h"
#include "engine/terrain.h"

namespace th {

class AdjustTerrainDetail : public Component {
    TH_COMPONENT(AdjustTerrainDetail)
public:
    // One terrain's starting values: (detail object distance, heightmap pixel error).
    struct DetailPair {
        float first = 0;   // detail object distance (world units)
        float second = 0;  // heightmap pixel error (pixels)
        void Fields(FieldVisitor& v) {
            TH_STATE(v, first);
            TH_STATE(v, second);
        }
    };

    // Designer settings
    float minDetailObjectDistance = 30;  // lower bound of the detail distance (world units)
    float minHeightmapPixelError = 3;    // lower bound of the pixel error (pixels)

    // Taken once at start; entry i of defaultValues belongs to entry i of terrains.
    std::vector<DetailPair> defaultValues;
    std::vector<Handle<Terrain>> terrains;  // every terrain of the scene, in the engine's order
    Handle<GameObject> playerTransform;     // the object tagged "Player"

    // The first listed terrain that strictly contains `position` (vertically: half the terrain's
    // maximum height below and above its base), or null.
    Terrain* FindTerrain(Vec3 position) const;
    // The horizontal distance from `position` to the nearest side edge of `terrain`.
    float CalculateDistanceToEdge(Vec3 position, const Terrain& terrain) const;

    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool followsPlayer_ = false;               // a player stood in the scene at the start
    static constexpr int32_t kLookEvery = 15;  // frames between two searches for a new player
    int32_t lookAgainIn_ = 0;                  // frames until the next search
};

}  // namespace th
