// The game's own sine, cosine, arc tangent and exponential agree with the C library's to a float's
// precision, over the angles and values the hunt meets and the edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/exact_math.h"

namespace th {
namespace {

TEST(ExactMath, SineAndCosineToAFloatsPrecision) {
    double worst = 0;
    // Bearings grow by the golden angle at every walk: thousands of radians after a long hunt.
    for (double x = -5000.0; x <= 5000.0; x += 0.0137) {
        const float f = static_cast<float>(x);
        worst = std::max(worst, std::fabs(static_cast<double>(exact::Sin(f)) - std::sin(static_cast<double>(f))));
        worst = std::max(worst, std::fabs(static_cast<double>(exact::Cos(f)) - std::cos(static_cast<double>(f))));
    }
    EXPECT_LT(worst, 2e-7);
    EXPECT_EQ(exact::Sin(0.0f), 0.0f);
    EXPECT_EQ(exact::Cos(0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(exact::Sin(std::numeric_limits<float>::infinity())));
}

TEST(ExactMath, ArcTangentInEveryQuadrantAndOnTheAxes) {
    double worst = 0;
    for (float y = -3.0f; y <= 3.0f; y += 0.01f)
        for (float x = -3.0f; x <= 3.0f; x += 0.0173f)
            worst = std::max(worst, std::fabs(static_cast<double>(exact::Atan2(y, x)) -
                                              std::atan2(static_cast<double>(y), static_cast<double>(x))));
    EXPECT_LT(worst, 3e-7);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float y, x;
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{-0.0f, 0.0f}, Case{0.0f, -0.0f}, Case{-0.0f, -0.0f}, Case{1.0f, 0.0f},
                         Case{-1.0f, 0.0f}, Case{0.0f, -1.0f}, Case{-0.0f, -1.0f}, Case{inf, 1.0f}, Case{1.0f, -inf},
                         Case{inf, inf}, Case{-inf, -inf}, Case{1e-30f, 1e30f}, Case{1e30f, 1e-30f}})
        EXPECT_NEAR(exact::Atan2(c.y, c.x), std::atan2(c.y, c.x), 3e-7) << c.y << ", " << c.x;
    EXPECT_TRUE(std::signbit(exact::Atan2(-0.0f, 1.0f)));
}

TEST(ExactMath, ExponentialToAFloatsPrecision) {
    double worst = 0;
    for (float x = -80.0f; x <= 80.0f; x += 0.0071f) {
        const double want = std::exp(static_cast<double>(x));
        worst = std::max(worst, std::fabs(static_cast<double>(exact::Exp(x)) - want) / want);
    }
    EXPECT_LT(worst, 2e-7);
    EXPECT_EQ(exact::Exp(0.0f), 1.0f);
    EXPECT_EQ(exact::Exp(-200.0f), 0.0f);
    EXPECT_TRUE(std::isinf(exact::Exp(200.0f)));
}

}  // namespace
}  // namespace th
