// The game's generators: the engine's draws are the 64-bit Mersenne Twister's, in range and without
// a draw for an empty range; xorshift32 and SplitMix64 give their authors' reference values, and
// their fractions stay within [0, 1).
#include "engine/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace th {
namespace {

TEST(Random, DrawsTheMersenneTwistersNumbersInRange) {
    struct Case {
        int32_t low, high;
    };
    const Case cases[] = {{0, 3}, {1, 4}, {-5, 5}, {5, 15}, {0, 1}, {INT32_MIN, INT32_MAX}};
    for (const Case& c : cases) {
        Random random(7);
        for (int i = 0; i < 2000; ++i) {
            const int32_t v = random.Range(c.low, c.high);
            ASSERT_GE(v, c.low) << c.low << ".." << c.high;
            ASSERT_LT(v, c.high) << c.low << ".." << c.high;
        }
    }
    // Below 2^32 a draw is rejected once in billions: the numbers are the generator's own, reduced.
    Random random(42);
    std::mt19937_64 twister(42);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(random.Range(0, 1 << 30), static_cast<int32_t>(twister() % (1u << 30))) << i;
}

TEST(Random, AnEmptyRangeGivesItsLowAndDrawsNothing) {
    Random plain(3), interrupted(3);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(interrupted.Range(9, 9), 9);
        EXPECT_EQ(interrupted.Range(4, -4), 4);
        ASSERT_EQ(plain.Range(0, 1000), interrupted.Range(0, 1000)) << i;
    }
}

TEST(SmallGenerators, GiveTheirReferenceValues) {
    XorShift32<float> xorshift(2463534242u);  // Marsaglia's example
    EXPECT_EQ(xorshift.Next(), 723471715u);
    SplitMix64 zero(0), seeded(1234567);
    EXPECT_EQ(zero.Next(), 0xe220a8397b1dcdafull);
    EXPECT_EQ(seeded.Next(), 6457827717110365317ull);
    EXPECT_EQ(seeded.Next(), 3203168211198807973ull);
    // A zero seed would leave xorshift at zero for ever: it starts elsewhere.
    XorShift32<double> fromZero(0);
    EXPECT_NE(fromZero.Next(), 0u);
}

TEST(SmallGenerators, FractionsStayWithinZeroAndOne) {
    XorShift32<float> painter(1);
    XorShift32<double> sound(1);
    SplitMix64 sim(1);
    for (int i = 0; i < 100000; ++i) {
        const float f = painter.Unit();
        const double d = sound.Unit(), s = sim.Unit();
        ASSERT_TRUE(f >= 0.0f && f < 1.0f) << f;
        ASSERT_TRUE(d >= 0.0 && d < 1.0) << d;
        ASSERT_TRUE(s >= 0.0 && s < 1.0) << s;
    }
}

}  // namespace
}  // namespace th
