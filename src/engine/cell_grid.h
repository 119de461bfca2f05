// A uniform grid of square cells over the ground (x, z) holding numbered items (places in a list of
// the caller's), so that a search meets only the items near it. A hash of the cell picks a bucket,
// a list threaded through `next`; a bucket may hold other cells' items, which a search passes over.
// The storage grows with the number of items and is then reused: filling it again allocates nothing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace th {

class CellGrid {
public:
    explicit CellGrid(float cell) : cell_(cell), inverse_(1.0f / cell) {}

    float Cell() const { return cell_; }
    int32_t CellOf(float v) const {
        const float f = v * inverse_;
        // Far outside any world (or not a number): every such item shares the outermost cell.
        if (!(f > -1e9f)) return -1000000000;
        if (f > 1e9f) return 1000000000;
        // The floor, without the library's call: a float this large is a whole number already.
        int32_t c = static_cast<int32_t>(f);
        if (static_cast<float>(c) > f) --c;
        return c;
    }

    // Empties the grid for items numbered 0 to count - 1 (all of them, or some).
    void Clear(size_t count) {
        size_t want = 64;
        while (want < count * 2) want <<= 1;
        if (heads_.size() < want) heads_.resize(want);  // grows with the items, never shrinks
        std::fill(heads_.begin(), heads_.begin() + static_cast<std::ptrdiff_t>(want), -1);
        mask_ = static_cast<uint32_t>(want - 1);
        if (next_.size() < count) next_.resize(count);
        if (cells_.size() < count) cells_.resize(count);
        if (added_.size() < count) added_.resize(count);
        addedCount_ = 0;
        count_ = count;
    }
    // Puts item `i` (below the count given to Clear) at (x, z).
    [[gnu::always_inline]] void Add(size_t i, float x, float z) {
        const int32_t cx = CellOf(x), cz = CellOf(z);
        cells_[i] = {cx, cz};
        const uint32_t b = Bucket(cx, cz);
        next_[i] = heads_[b];
        heads_[b] = static_cast<int32_t>(i);
        if (addedCount_ < count_) added_[addedCount_++] = static_cast<uint32_t>(i);
    }
    // The number of cells a search of the box from (x0, z0) to (x1, z1) visits.
    int64_t CellsIn(float x0, float z0, float x1, float z1) const {
        return (static_cast<int64_t>(CellOf(x1)) - CellOf(x0) + 1) *
               (static_cast<int64_t>(CellOf(z1)) - CellOf(z0) + 1);
    }
    // Calls `f(i)` with every item in the cells the box from (x0, z0) to (x1, z1) touches, never one
    // twice. A box of more cells than there are items is searched item by item, in the order added.
    template <class F>
    void Near(float x0, float z0, float x1, float z1, F&& f) const {
        const int32_t cx0 = CellOf(x0), cx1 = CellOf(x1), cz0 = CellOf(z0), cz1 = CellOf(z1);
        if (CellsIn(x0, z0, x1, z1) > static_cast<int64_t>(addedCount_)) {
            for (size_t n = 0; n < addedCount_; ++n) {
                const uint32_t i = added_[n];
                const Coord c = cells_[i];
                if (c.x >= cx0 && c.x <= cx1 && c.z >= cz0 && c.z <= cz1) f(static_cast<size_t>(i));
            }
            return;
        }
        for (int32_t cz = cz0; cz <= cz1; ++cz)
            for (int32_t cx = cx0; cx <= cx1; ++cx)
                for (int32_t i = heads_[Bucket(cx, cz)]; i >= 0; i = next_[static_cast<size_t>(i)]) {
                    const Coord c = cells_[static_cast<size_t>(i)];
                    if (c.x == cx && c.z == cz) f(static_cast<size_t>(i));
                }
    }
    // Within `reach` of (x, z).
    template <class F>
    void Near(float x, float z, float reach, F&& f) const {
        Near(x - reach, z - reach, x + reach, z + reach, static_cast<F&&>(f));
    }

private:
    struct Coord {
        int32_t x, z;
    };
    // Two multiplies: cheap, and spread enough for neighbouring cells to fall in different buckets.
    uint32_t Bucket(int32_t cx, int32_t cz) const {
        return ((static_cast<uint32_t>(cx) * 73856093u) ^ (static_cast<uint32_t>(cz) * 19349663u)) & mask_;
    }
    float cell_, inverse_;
    std::vector<int32_t> heads_ = std::vector<int32_t>(64, -1), next_;
    std::vector<Coord> cells_;
    std::vector<uint32_t> added_;  // the items put in since the last Clear, in order
    size_t addedCount_ = 0, count_ = 0;
    uint32_t mask_ = 63;
};

}  // namespace th
