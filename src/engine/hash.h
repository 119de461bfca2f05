// Small deterministic hashes for what is made from numbers rather than drawn at random: a grid
// cell's (the hills, the forest's scatter), a name's (a coat's stripes, a sprite's grain), and the
// world's digest. The same input gives the same value in every frame, run and build.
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

// ---- FNV-1a -------------------------------------------------------------------------------------

inline constexpr uint32_t kFnv32Offset = 2166136261u;
inline constexpr uint32_t kFnv32Prime = 16777619u;
inline constexpr uint64_t kFnv64Offset = 14695981039346656037ull;
inline constexpr uint64_t kFnv64Prime = 1099511628211ull;

// 32-bit FNV-1a of some bytes.
constexpr uint32_t Fnv1a32(std::string_view bytes) {
    uint32_t h = kFnv32Offset;
    for (const char c : bytes) h = (h ^ static_cast<uint8_t>(c)) * kFnv32Prime;
    return h;
}

// FNV-1a of a name.
constexpr uint32_t NameHash(std::string_view s) { return Fnv1a32(s); }

// 64-bit FNV-1a, fed a piece at a time. Every value goes in as its bytes from the lowest up,
// whatever the machine's byte order, and only values go in: never a struct's memory, whose padding
// holds anything.
class Fnv1a64 {
public:
    constexpr void Byte(uint8_t b) { h_ = (h_ ^ b) * kFnv64Prime; }
    constexpr void Bytes(std::string_view bytes) {
        for (const char c : bytes) Byte(static_cast<uint8_t>(c));
    }
    constexpr void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    constexpr void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    // A whole 64-bit word in one step, as one symbol rather than eight bytes: for folding hashes
    // that are already well mixed (a run's digests, one after another).
    constexpr void Word(uint64_t v) { h_ = (h_ ^ v) * kFnv64Prime; }
    constexpr uint64_t Value() const { return h_; }

private:
    uint64_t h_ = kFnv64Offset;
};

}  // namespace th
