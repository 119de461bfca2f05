// The engine's terrain: a height field standing on its object's position, with the rendering
// settings the game tunes while the player moves (detail objects, mesh pixel error, tree
// billboards).
#pragma once

#include "platform/engine/object.h"

namespace th {

class Terrain : public Component {
    TH_COMPONENT(Terrain)
public:
    // The terrain's world position is its object's position: the corner with the smallest x and z,
    // at the terrain's base height.
    Vec3 size{1000, 600, 1000};          // width along x, maximum height along y, length along z (world units)
    float detailObjectDistance = 80;   // distance up to which grass and small props are drawn (world units)
    float heightmapPixelError = 5;     // allowed screen error of the terrain mesh (pixels)
    float treeBillboardDistance = 50;  // distance beyond which trees are drawn as flat billboards (world units)

    const Vec3& GetPosition() const { return GetObject().position; }

    void Fields(FieldVisitor& v) override;
};

}  // namespace th
