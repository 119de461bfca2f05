// Small deterministic hashes for what is made from numbers rather than drawn at random: a grid
// cell's (the hills, the forest's scatter), and a name's (a coat's stripes, a sprite's grain). The
// same input gives the same value in every frame, run and build.
#pragma once

#include <cstdint>
#include <string_view>

namespace th {

// A hash of grid cell (x, z) under `salt`.
inline uint32_t CellHash(int32_t x, int32_t z, uint32_t salt) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(z) * 0xd8163841u ^ salt * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// The low 16 bits of a hash as a number from 0 to 1.
inline float HashUnit(uint32_t h) { return static_cast<float>(h & 0xffffu) / 65535.0f; }

// FNV-1a of a name.
inline uint32_t NameHash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (const char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

}  // namespace th
