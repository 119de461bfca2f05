// The frame clock (real and scaled time) and the engine's seeded random integers.
#include <climits>
#include <set>

#include "engine_fixture.h"

namespace th::test {
namespace {

class TimeTest : public EngineFixture {};

TEST_F(TimeTest, ScaledTimeFollowsTheTimeScaleAndRealTimeDoesNot) {
    struct Case {
        float set;
        float scale;  // as read back
    };
    // A negative scale reads back as 0, so the -2 case expects a stopped scaled clock. The scales
    // are exact in binary, which lets the float read back be compared with EXPECT_EQ.
    for (const Case c : {Case{1.0f, 1.0f}, Case{0.5f, 0.5f}, Case{0.0f, 0.0f}, Case{3.0f, 3.0f}, Case{-2.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "time scale " << c.set);
        // A fresh launch per case sets the clocks and the frame count to zero; without it the
        // totals below would carry over from the case before.
        LaunchScene();
        engine.SetTimeScale(c.set);
        EXPECT_EQ(engine.TimeScale(), c.scale);
        // Unequal steps tell the last frame's delta (0.05) from the sum (0.4). At scale 3 the
        // scaled values are 0.15 and 1.2.
        for (const double real : {0.1, 0.25, 0.05}) engine.Step(real);
        EXPECT_DOUBLE_EQ(engine.RealDeltaTime(), 0.05);
        EXPECT_DOUBLE_EQ(engine.DeltaTime(), 0.05 * c.scale);
        EXPECT_DOUBLE_EQ(engine.RealtimeSinceStartup(), 0.4);
        EXPECT_DOUBLE_EQ(engine.Time(), 0.4 * c.scale);
        EXPECT_EQ(engine.FrameCount(), 3);
    }
}

TEST_F(TimeTest, ScaledTimeAddsUpFrameByFrameUnderChangingScales) {
    LaunchScene();
    Steps(60);
    engine.SetTimeScale(0.0f);
    Steps(60);
    engine.SetTimeScale(2.0f);
    Steps(30);
    // The 150 frames make 2.5 real seconds, 1/60 each. Scaled, they give 60/60 * 1 + 60/60 * 0 +
    // 30/60 * 2 = 2; applying the last scale to the whole real time would give 5.
    EXPECT_NEAR(engine.Time(), 2.0, 1e-9);
    EXPECT_NEAR(engine.RealtimeSinceStartup(), 2.5, 1e-9);
}

TEST_F(TimeTest, ADeltaTimeSeenByUpdateIsThatFramesOwn) {
    std::vector<double> seen;
    LaunchScene([&](Engine& e, Scene&) { AddProbe("P").onUpdate = [&](Probe&) { seen.push_back(e.DeltaTime()); }; });
    engine.SetTimeScale(0.5f);
    engine.Step(0.1);
    engine.SetTimeScale(0.0f);
    engine.Step(0.1);
    // Two entries mean that launching ran no update of the probe and that a frame at scale 0 still
    // runs one.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen[0], 0.05);
    EXPECT_DOUBLE_EQ(seen[1], 0.0);
}

TEST_F(TimeTest, LaunchStartsTheClockAgain) {
    LaunchScene();
    engine.SetTimeScale(0.5f);
    Steps(10);
    engine.Launch();
    EXPECT_EQ(engine.FrameCount(), 0);
    EXPECT_EQ(engine.Time(), 0.0);
    EXPECT_EQ(engine.RealtimeSinceStartup(), 0.0);
    EXPECT_EQ(engine.TimeScale(), 1.0f);
}

class RandomTest : public EngineFixture {};

TEST_F(RandomTest, RangeIsHalfOpenAndEveryValueComesUp) {
    struct Case {
        int32_t low, high;
    };
    // At most five values share 2000 draws, so missing one by chance is practically impossible.
    // {7, 8} can only give 7.
    for (const Case c : {Case{0, 3}, Case{-2, 2}, Case{7, 8}, Case{100, 105}}) {
        SCOPED_TRACE(testing::Message() << "[" << c.low << ", " << c.high << ")");
        std::set<int32_t> seen;
        for (int i = 0; i < 2000; ++i) {
            const int32_t r = engine.RandomRange(c.low, c.high);
            ASSERT_GE(r, c.low);
            ASSERT_LT(r, c.high);
            seen.insert(r);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.high - c.low));
    }
}

TEST_F(RandomTest, TheWidestRangeNeverReachesItsTop) {
    bool negative = false, positive = false;
    for (int i = 0; i < 2000; ++i) {
        // The width here is 2^32 - 1, which a signed 32-bit subtraction of the bounds cannot hold.
        const int32_t r = engine.RandomRange(INT32_MIN, INT32_MAX);
        ASSERT_LT(r, INT32_MAX);
        negative |= r < 0;
        positive |= r > 0;
    }
    EXPECT_TRUE(negative && positive) << "the draws spread over the whole range";
}

TEST_F(RandomTest, AnEmptyOrReversedRangeGivesItsLow) {
    struct Case {
        int32_t low, high;
    };
    for (const Case c : {Case{5, 5}, Case{5, 3}, Case{-1, -4}, Case{INT32_MAX, INT32_MIN}}) {
        EXPECT_EQ(engine.RandomRange(c.low, c.high), c.low) << c.low << ", " << c.high;
    }
}

TEST(RandomSeedTest, TheSameSeedGivesTheSameSequence) {
    Device device;
    PreferenceStore store;
    auto draws = [&](uint64_t seed) {
        // Each call builds its own engine on the shared device and store, so only the seed differs
        // between sequences.
        Engine e(device, store, seed);
        std::vector<int32_t> out;
        for (int i = 0; i < 64; ++i) out.push_back(e.RandomRange(0, 1000));
        return out;
    };
    EXPECT_EQ(draws(7), draws(7));
    EXPECT_NE(draws(7), draws(8));
}

}  // namespace
}  // namespace th::test

namespace th::test {
namespace {

TEST(DeviceClockTest, AShiftStopsAtTheFirstAndTheLastDateADateCanShow) {
    Device device;
    device.SetClock({2026, 12, 23, 10, 0, 0});
    // The shift is in seconds and far beyond any integer type, so the limit has to apply before a
    // conversion to one.
    device.ShiftClock(1e300);
    EXPECT_EQ(device.LocalNow().year, 9999);
    device.ShiftClock(-1e300);
    EXPECT_EQ(device.LocalNow().year, 1);
    // The clock is set again because the shifts above left it at year 1.
    device.SetClock({2026, 12, 23, 10, 0, 0});
    device.ShiftClock(86400);
    EXPECT_EQ(device.LocalNow().day, 24) << "an ordinary shift is untouched";
}

}  // namespace
}  // namespace th::test
