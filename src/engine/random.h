// Random numbers, the same for the same seed on every build. The engine's generator is the one the
// game draws from (a spawn point, a rival's coat, a menu tip); the two small ones make what is not
// played: xorshift32 the pictures' grain and the sounds' noise, SplitMix64 the sim's players' seeds
// and choices (never the game's).
#pragma once

#include <cstdint>
#include <random>

namespace th {

// The engine's generator: the 64-bit Mersenne Twister, whose sequence the standard fixes.
class Random {
public:
    explicit Random(uint64_t seed) : generator_(seed) {}

    // A whole number in [low, high) without bias; `low`, drawing nothing, when the range is empty.
    int32_t Range(int32_t low, int32_t high) {
        if (high <= low) return low;
        const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low);
        const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
        uint64_t r;
        do {
            r = generator_();
        } while (r >= limit);
        return static_cast<int32_t>(low + static_cast<int64_t>(r % span));
    }

    // What the next draw would be, drawing nothing: two generators that agree on it are (all but
    // surely) in the same state.
    uint64_t Fingerprint() const {
        std::mt19937_64 copy = generator_;
        return copy();
    }

private:
    std::mt19937_64 generator_;
};

// xorshift32 (Marsaglia's shifts 13, 17, 5). `Real` is the type of its fractions: float for the
// painter, double for the sound.
template <class Real>
class XorShift32 {
public:
    explicit XorShift32(uint32_t seed) : s_(seed != 0 ? seed : 0x9e3779b9u) {}  // 0 would stay 0

    uint32_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    // The next number's top 24 bits as a fraction in [0, 1): exact in a float.
    Real Unit() { return static_cast<Real>(Next() >> 8) / static_cast<Real>(16777216); }
    // Uniform from `lo` to `hi`.
    Real Range(Real lo, Real hi) { return lo + (hi - lo) * Unit(); }

private:
    uint32_t s_;
};

// SplitMix64 (Steele, Lea and Flood): well-mixed 64-bit numbers from any seed, 0 included.
class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : state_(seed) {}

    uint64_t Next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // The next number's top 53 bits as a fraction in [0, 1): exact in a double.
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    uint64_t state_;
};

}  // namespace th
