/*
 * Computes ground height from seeded noise, levelled around flat rectangles, and answers height
 * and normal queries from a grid of samples. Awake sizes the grid through Prepare without
 * computing any heights. A query is clamped onto the terrain, builds the blocks its cell touches
 * if they are not yet built, and blends the cell's four corner samples. Const queries therefore
 * write to samples_ and built_, which all of them share.
 */
#include "engine/terrain.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/hash.h"

namespace th {

TH_DEFINE_COMPONENT(Terrain)

namespace {

// Smooth value noise in [0, 1].
float Noise(float x, float z, uint32_t seed) {
    // Floor, not truncation, keeps the fractions in 0 to 1 for negative coordinates: x = -0.25
    // gives fx = -1 and tx = 0.75.
    const float fx = std::floor(x), fz = std::floor(z);
    const int32_t x0 = TruncToInt(fx), z0 = TruncToInt(fz);
    const float tx = x - fx, tz = z - fz;
    // The S-curve has zero slope at 0 and 1, so neighbouring lattice squares join without a
    // crease.
    const float sx = tx * tx * (3 - 2 * tx), sz = tz * tz * (3 - 2 * tz);
    auto v = [&](int32_t i, int32_t j) { return HashUnit(CellHash(i, j, seed)); };
    const float a = v(x0, z0) + (v(x0 + 1, z0) - v(x0, z0)) * sx;
    const float b = v(x0, z0 + 1) + (v(x0 + 1, z0 + 1) - v(x0, z0 + 1)) * sx;
    return a + (b - a) * sz;
}

}  // namespace

void Terrain::Fields(FieldVisitor& v) {
    TH_FIELD_IN(v, size, 0, kLargestTerrain);
    TH_FIELD(v, detailObjectDistance);
    TH_FIELD(v, heightmapPixelError);
    TH_FIELD(v, treeBillboardDistance);
    TH_FIELD(v, heightSeed);
    TH_FIELD(v, relief);
    TH_FIELD_IN(v, hillSize, 1, kLargestTerrain);
}

void Terrain::SetFlats(std::vector<Flat> flats) {
    flats_ = std::move(flats);
    // The old samples stay in place but count as unbuilt, so each block is recomputed when a query
    // next needs it.
    std::fill(built_.begin(), built_.end(), uint8_t{0});
    if (registered_) GetEngine().GroundChanged();
}

float Terrain::Relief(const Terrain& settings, const std::vector<Flat>& flats, float x, float z) {
    const float top = std::clamp(settings.relief, 0.0f, std::max(0.0f, settings.size.y));
    // The negated comparisons also turn away NaN, which a plain `<= 0` test would let through.
    if (!(top > 0) || !(settings.hillSize > 0) || !std::isfinite(x) || !std::isfinite(z)) return 0;
    const uint32_t seed = static_cast<uint32_t>(settings.heightSeed);
    const float f = 1.0f / settings.hillSize;
    // The weights add up to 1, so h stays in the noise's own range and top bounds the result. With
    // hillSize 100 the three layers have lattice steps of 100, about 48 and about 23.
    float h = 0.55f * Noise(x * f, z * f, seed) + 0.3f * Noise(x * f * 2.1f, z * f * 2.1f, seed + 1) +
              0.15f * Noise(x * f * 4.3f, z * f * 4.3f, seed + 2);
    // Level in the flat areas, rising smoothly over the blend beyond them.
    float level = 1;
    for (const Flat& flat : flats) {
        // Distance outside the rectangle along x, zero within it: for x0 = 10 and x1 = 20, x = 26
        // gives max(-16, 0, 6) = 6.
        const float dx = std::max({flat.x0 - x, 0.0f, x - flat.x1});
        const float dz = std::max({flat.z0 - z, 0.0f, z - flat.z1});
        const float t = std::min(1.0f, std::sqrt(dx * dx + dz * dz) / kFlatBlend);
        // Taking the minimum lets the strongest flattening win, so overlapping blends do not
        // compound.
        level = std::min(level, t * t * (3 - 2 * t));
    }
    return top * h * level;
}

void Terrain::Awake() { Prepare(); }

void Terrain::OnEnable() {
    GetEngine().AddTerrain(*this);
    registered_ = true;
}
void Terrain::OnDisable() {
    GetEngine().RemoveTerrain(*this);
    registered_ = false;
}

void Terrain::Prepare() {
    // One more sample than cells, rounded up: a width of 10.5 cells needs 12 samples. The minimum
    // of 2 gives even a zero-sized terrain one whole cell to blend.
    samplesX_ = std::max(2, CeilToInt(std::max(0.0f, size.x) / kCell) + 1);
    samplesZ_ = std::max(2, CeilToInt(std::max(0.0f, size.z) / kCell) + 1);
    // A terrain larger than the grid can hold (4096 samples a side) is computed directly.
    if (samplesX_ > 4096 || samplesZ_ > 4096) {
        samplesX_ = samplesZ_ = 0;
        return;
    }
    blocksX_ = (samplesX_ + kBlock - 1) / kBlock;
    blocksZ_ = (samplesZ_ + kBlock - 1) / kBlock;
    samples_.assign(static_cast<size_t>(samplesX_) * static_cast<size_t>(samplesZ_), 0.0f);
    built_.assign(static_cast<size_t>(blocksX_) * static_cast<size_t>(blocksZ_), uint8_t{0});
}

// Samples are taken at world positions, and the last block in a row or column is cut off at the
// grid's end.
void Terrain::BuildBlock(int bx, int bz) const {
    for (int j = bz * kBlock; j < std::min(samplesZ_, (bz + 1) * kBlock); ++j)
        for (int i = bx * kBlock; i < std::min(samplesX_, (bx + 1) * kBlock); ++i)
            samples_[static_cast<size_t>(j) * static_cast<size_t>(samplesX_) + static_cast<size_t>(i)] =
                Relief(*this, flats_, GetPosition().x + static_cast<float>(i) * kCell,
                       GetPosition().z + static_cast<float>(j) * kCell);
    built_[static_cast<size_t>(bz) * static_cast<size_t>(blocksX_) + static_cast<size_t>(bx)] = 1;
}

// Version 0 never matches, so the scratch cell is always filled afresh.
float Terrain::LocalHeight(float lx, float lz) const {
    GroundCell scratch;
    return LocalThrough(lx, lz, scratch, 0);
}

float Terrain::LocalThrough(float lx, float lz, GroundCell& cell, uint32_t version) const {
    if (!std::isfinite(lx) || !std::isfinite(lz)) return 0;
    lx = std::clamp(lx, 0.0f, std::max(0.0f, size.x));
    lz = std::clamp(lz, 0.0f, std::max(0.0f, size.z));
    if (samples_.empty()) return Relief(*this, flats_, GetPosition().x + lx, GetPosition().z + lz);
    const float gx = lx / kCell, gz = lz / kCell;
    // On the far edge the last full cell is used: with 12 samples, gx = 11 gives i = 10 and tx =
    // 1, so i + 1 stays inside the grid.
    const int i = std::min(static_cast<int>(gx), samplesX_ - 2), j = std::min(static_cast<int>(gz), samplesZ_ - 2);
    const float tx = gx - static_cast<float>(i), tz = gz - static_cast<float>(j);
    if (cell.terrain != this || cell.version != version || version == 0 || cell.i != i || cell.j != j) {
        auto at = [&](int a, int b) {
            // The corners of one cell can lie in up to four blocks, so each corner checks its own.
            const int bx = a / kBlock, bz = b / kBlock;
            if (!built_[static_cast<size_t>(bz) * static_cast<size_t>(blocksX_) + static_cast<size_t>(bx)])
                BuildBlock(bx, bz);
            return samples_[static_cast<size_t>(b) * static_cast<size_t>(samplesX_) + static_cast<size_t>(a)];
        };
        cell =
            GroundCell{this, version, 0, i, j, at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1), GetPosition()};
        // A centimetre in from the cell's edges, and more far out (always many float steps there),
        // and only for a cell wholly on the terrain.
        const float cx = static_cast<float>(i) * kCell, cz = static_cast<float>(j) * kCell;
        // At a world coordinate of 1000 the margin is 0.02 plus the small share of kCell.
        const float margin =
            0.01f + 1e-5f * std::max(std::abs(cell.origin.x + cx), std::abs(cell.origin.z + cz)) + 1e-5f * kCell;
        if (cx + kCell < size.x && cz + kCell < size.z && margin < kCell * 0.25f) {
            cell.x0 = cell.origin.x + cx + margin;
            cell.x1 = cell.origin.x + cx + kCell - margin;
            cell.z0 = cell.origin.z + cz + margin;
            cell.z1 = cell.origin.z + cz + kCell - margin;
        }
    }
    return Bilinear(cell, tx, tz);
}

float Terrain::HeightAt(float x, float z) const {
    const Vec3 at = GetPosition();
    return at.y + LocalHeight(x - at.x, z - at.z);
}

// The cell holds copies of the corner heights, so a caller that keeps it between calls must pass a
// different nonzero version once the ground changes.
float Terrain::HeightThrough(float x, float z, GroundCell& cell, uint32_t version) const {
    const Vec3 at = GetPosition();
    return at.y + LocalThrough(x - at.x, z - at.z, cell, version);
}

// Central differences over 2 * e; scaling the normal by that span avoids dividing. A rise of 2 * e
// along x alone gives the direction (-1, 1, 0), a 45 degree slope.
Vec3 Terrain::NormalAt(float x, float z) const {
    const float e = kCell;
    const float dx = HeightAt(x + e, z) - HeightAt(x - e, z);
    const float dz = HeightAt(x, z + e) - HeightAt(x, z - e);
    return Normalized(Vec3{-dx, 2 * e, -dz});
}

}  // namespace th
