// The engine's terrain: a height field standing on its object's position, with the rendering
// settings the game tunes while the player moves (detail objects, mesh pixel error, tree
// billboards).
//
// The height field is rolling hills of value noise in world coordinates (so neighbouring terrains
// with the same settings meet without a seam), level inside the terrain's flat areas (the glades)
// and rising gently away from them. Heights are sampled once into a grid of 2-unit cells, a block
// at a time as they are first asked for, and read back by bilinear interpolation: a look-up costs a
// few nanoseconds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/object.h"

namespace th {

class Terrain : public Component {
    TH_COMPONENT(Terrain)
public:
    // The terrain's world position is its object's position: the corner with the smallest x and z,
    // at the terrain's base height.
    Vec3 size{1000, 600, 1000};        // width along x, maximum height along y, length along z (world units)
    float detailObjectDistance = 80;   // distance up to which grass and small props are drawn (world units)
    float heightmapPixelError = 5;     // allowed screen error of the terrain mesh (pixels)
    float treeBillboardDistance = 50;  // distance beyond which trees are drawn as flat billboards (world units)
    int32_t heightSeed = 1;            // the hills' pattern
    float relief = 0;                  // how high the hills rise above the base (world units; at most size.y)
    float hillSize = 120;              // the typical distance between hilltops (world units)

    // Level ground in world x and z (a glade): the height is the base there and rises over
    // kFlatBlend units beyond. Set when the scene is built; changing it later drops the samples.
    struct Flat {
        float x0, z0, x1, z1;
    };
    static constexpr float kFlatBlend = 80;
    void SetFlats(std::vector<Flat> flats);
    const std::vector<Flat>& Flats() const { return flats_; }

    const Vec3& GetPosition() const { return GetObject().position; }
    // The ground's height above the terrain's base at `lx`, `lz` units from its corner (clamped to
    // the terrain). Works on a terrain of content that has joined no scene too (computed directly).
    float LocalHeight(float lx, float lz) const;
    // The ground's world height at world `x`, `z` (the position's height added).
    float HeightAt(float x, float z) const;
    // The same height, read through `cell`: its corners when the point lies in the same cell of the
    // grid at the same ground `version` (not 0), the grid otherwise (and `cell` then holds the new
    // cell).
    float HeightThrough(float x, float z, GroundCell& cell, uint32_t version) const;
    // The same height as HeightThrough gives it, from `cell`'s corners alone, when world `x`, `z`
    // lies well inside that cell of this terrain's grid; false (and nothing read) otherwise.
    bool HeightInCell(float x, float z, const GroundCell& cell, float& height) const {
        if (!(x >= cell.x0 && x <= cell.x1 && z >= cell.z0 && z <= cell.z1) || !(GetPosition() == cell.origin))
            return false;
        // As HeightThrough works it out: inside the box, nothing is clamped.
        const float gx = (x - cell.origin.x) / kCell, gz = (z - cell.origin.z) / kCell;
        height = cell.origin.y + Bilinear(cell, gx - static_cast<float>(cell.i), gz - static_cast<float>(cell.j));
        return true;
    }
    // The ground's normal there (unit length, y up).
    Vec3 NormalAt(float x, float z) const;
    // The height field of `settings` with `flats`, above the base, at world `x`, `z`, computed
    // directly (what the grid samples; also for content that has joined no scene).
    static float Relief(const Terrain& settings, const std::vector<Flat>& flats, float x, float z);

    void Fields(FieldVisitor& v) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    static constexpr float kCell = 2;  // units between samples
    static constexpr int kBlock = 32;  // cells along a block's side
    void Prepare();                    // sizes the grid (no sample computed yet)
    void BuildBlock(int bx, int bz) const;
    float LocalThrough(float lx, float lz, GroundCell& cell, uint32_t version) const;
    static float Bilinear(const GroundCell& c, float tx, float tz) {
        return (c.h00 + (c.h10 - c.h00) * tx) + ((c.h01 + (c.h11 - c.h01) * tx) - (c.h00 + (c.h10 - c.h00) * tx)) * tz;
    }

    std::vector<Flat> flats_;
    int samplesX_ = 0, samplesZ_ = 0, blocksX_ = 0, blocksZ_ = 0;
    mutable std::vector<float> samples_;
    mutable std::vector<uint8_t> built_;  // per block
    bool registered_ = false;             // the engine stands bodies on it
};

}  // namespace th
