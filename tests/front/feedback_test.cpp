// What the hunt's sounds show and make felt (the marks, the wound's flash, the buzz), and the
// health bars' colours, which a red-green colour-blind player must tell apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "front/hunt_feedback.h"
#include "front/status_bar.h"

namespace th::front {
namespace {

constexpr Vec3 kAt{10, 0, 20};

TEST(HuntFeedback, AHitShowsAMarkForItsTimeAndBuzzesNothing) {
    HuntFeedback f;
    f.OnSound("hit 12", kAt, 5.0);
    EXPECT_EQ(f.MarksAt(5.0), 1);
    EXPECT_EQ(f.MarksAt(5.0 + HuntFeedback::kHitSeconds - 0.01), 1);
    EXPECT_EQ(f.MarksAt(5.0 + HuntFeedback::kHitSeconds + 0.01), 0);
    EXPECT_EQ(f.FlashAt(5.0), 0.0f);
    EXPECT_FALSE(f.TakeBuzz());
    f.OnSound("hit 3", std::nullopt, 6.0);  // nowhere to put it
    EXPECT_EQ(f.MarksAt(6.0), 0);
}

TEST(HuntFeedback, AWoundFlashesFadingAndBuzzesOnce) {
    HuntFeedback f;
    f.OnSound("wound bear 9", kAt, 2.0);
    EXPECT_GE(f.FlashAt(2.0), 0.7f);
    EXPECT_GT(f.FlashAt(2.1), f.FlashAt(2.2));
    EXPECT_EQ(f.FlashAt(2.0 + HuntFeedback::kFlashSeconds), 0.0f);
    EXPECT_EQ(f.MarksAt(2.0), 1) << "the wound's number over the tiger";
    const auto buzz = f.TakeBuzz();
    ASSERT_TRUE(buzz);
    EXPECT_GT(buzz->strength, 0.3f);
    EXPECT_GT(buzz->milliseconds, 50);
    EXPECT_FALSE(f.TakeBuzz()) << "a buzz is taken once";
    // The tiger's death flashes fully and buzzes hardest.
    f.OnSound("death bear", kAt, 3.0);
    EXPECT_EQ(f.FlashAt(3.0), 1.0f);
    EXPECT_EQ(f.TakeBuzz()->strength, 1.0f);
    f.Clear();
    EXPECT_EQ(f.FlashAt(3.0), 0.0f);
}

TEST(HuntFeedback, AKillIsCountedOverTheBodyOnlyWhenAMissionCountedIt) {
    struct Case {
        const char* sound;
        bool counted;
        int marks;
    };
    const Case cases[] = {
        {"kill deer", true, 1}, {"kill deer", false, 0}, {"kills deer", true, 0}, {"kill", true, 0}, {"hit 4", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        HuntFeedback f;
        f.OnSound(c.sound, kAt, 1.0, c.counted);
        EXPECT_EQ(f.MarksAt(1.0), c.marks);
        EXPECT_EQ(f.MarksAt(1.0 + HuntFeedback::kCountSeconds + 0.01), 0);
    }
}

TEST(HuntFeedback, AFlurryOverwritesTheOldestMarks) {
    HuntFeedback f;
    for (int i = 0; i < 100; ++i) f.OnSound("hit 5", kAt, 1.0);
    EXPECT_EQ(f.MarksAt(1.0), 24);
}

// Colour under a simulated deuteranopia (Machado, Oliveira and Fernandes 2009, full severity, on
// linear sRGB) and the CIE76 difference in CIELAB between two colours.
std::array<double, 3> Lab(std::array<double, 3> rgb) {
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}
std::array<double, 3> Linear(Color c) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return {lin(c.r), lin(c.g), lin(c.b)};
}
std::array<double, 3> Deuteranope(std::array<double, 3> l) {
    constexpr double m[3][3] = {
        {0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i) out[i] = std::clamp(m[i][0] * l[0] + m[i][1] * l[1] + m[i][2] * l[2], 0.0, 1.0);
    return out;
}
double DeltaE(std::array<double, 3> a, std::array<double, 3> b) {
    const auto la = Lab(a), lb = Lab(b);
    return std::hypot(la[0] - lb[0], la[1] - lb[1], la[2] - lb[2]);
}

TEST(StatusBars, EveryTwoBearersColoursDifferForADeuteranope) {
    // The measure itself: the old red and green bars were all but alike (a difference of about 14).
    EXPECT_NEAR(DeltaE(Deuteranope(Linear({0.45f, 0.85f, 0.3f, 1})), Deuteranope(Linear({0.95f, 0.35f, 0.2f, 1}))),
                14.2, 0.5);
    const Bearer all[] = {Bearer::Player, Bearer::Prey, Bearer::Rival};
    for (const Bearer a : all)
        for (const Bearer b : all) {
            if (a == b) continue;
            const double seen = DeltaE(Deuteranope(Linear(StatusFill(a))), Deuteranope(Linear(StatusFill(b))));
            EXPECT_GE(seen, 40.0) << static_cast<int>(a) << " against " << static_cast<int>(b);
            EXPECT_GE(DeltaE(Linear(StatusFill(a)), Linear(StatusFill(b))), 40.0);
        }
}

}  // namespace
}  // namespace th::front
