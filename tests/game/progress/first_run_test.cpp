/*
 * Checks the first-run setup, which fills a preference store with starting values and returns
 * whether it did so. The stored Start value decides: 1 means nothing is written, while another
 * value, or none, runs the whole setup again. The tests look at the stored values afterwards or
 * record the written keys through the store's observer. Coins and later unlocks are not among the
 * written keys, so they outlast a repeated setup.
 */
#include "game/progress/first_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/progress/keys.h"

namespace th {
namespace {

struct FirstRun : ::testing::Test {
    Device device;
    PreferenceStore store;
    Engine engine{device, store, 1};
};

TEST_F(FirstRun, FreshStoreGetsEveryDefault) {
    EXPECT_TRUE(RunFirstTimeSetup(engine));
    EXPECT_EQ(store.GetInt("Start"), 1);
    EXPECT_EQ(store.GetInt("Health"), 500);
    EXPECT_EQ(store.GetInt("Level"), 1);
    EXPECT_EQ(store.GetString("Skil0"), "Unlocked");
    EXPECT_EQ(store.GetString("Character0"), "Unlocked");
    EXPECT_EQ(store.GetInt("Mission1"), 0);
    EXPECT_EQ(store.GetInt("Mission2"), 1);
    EXPECT_EQ(store.GetInt("Mission3"), 2);
    EXPECT_EQ(store.GetInt("Mission4"), 3);
    EXPECT_FLOAT_EQ(store.GetFloat("Volume"), 1.0f);
    // HasKey is asked because an absent integer reads as 0, just like a stored zero.
    EXPECT_FALSE(store.HasKey("Coins"));
    EXPECT_FALSE(store.HasKey("Character"));
    for (const char* key : {"Experience", "XP", "AnimalKill", "Demage", "Defence"})
        EXPECT_FALSE(store.HasKey(key)) << key;
}

TEST_F(FirstRun, WritesInTheGivenOrder) {
    std::vector<std::string> written;
    store.SetWriteObserver([&](std::string_view key, const StoreValue&) { written.emplace_back(key); });
    RunFirstTimeSetup(engine);
    // The whole list is compared, so an additional, repeated or moved write fails as well.
    const std::vector<std::string> expected = {"Health",   "Start",    "Level",      "Skil0",  "Mission1", "Mission2",
                                               "Mission3", "Mission4", "Character0", "Volume", "Quality"};
    EXPECT_EQ(written, expected);
}

TEST_F(FirstRun, QualityFollowsDeviceMemoryAtTheBoundaries) {
    struct Case {
        int32_t memory;
        const char* quality;
        int level;
    };
    // The upper bounds belong to the lower level: 3072 is still Low and 3073 is Medium, 4096 is
    // still Medium and 4097 is High.
    for (const Case c : {Case{1024, "Low", 1}, Case{3072, "Low", 1}, Case{3073, "Medium", 2}, Case{4096, "Medium", 2},
                         Case{4097, "High", 3}, Case{16384, "High", 3}}) {
        // Each case needs its own store, since the Start value left by the case before would stop
        // the setup.
        PreferenceStore fresh;
        Device d;
        d.memoryMB = c.memory;
        Engine e(d, fresh, 1);
        RunFirstTimeSetup(e);
        EXPECT_EQ(fresh.GetString("Quality"), c.quality) << c.memory;
        EXPECT_EQ(e.QualityLevel(), c.level) << c.memory;
    }
}

TEST_F(FirstRun, SecondActivationWritesNothing) {
    RunFirstTimeSetup(engine);
    int writes = 0;
    // Attached after the first setup, so only writes of the second are counted.
    store.SetWriteObserver([&](std::string_view, const StoreValue&) { ++writes; });
    EXPECT_FALSE(RunFirstTimeSetup(engine));
    EXPECT_EQ(writes, 0);
}

TEST_F(FirstRun, AnyStartOtherThanOneRunsAgainButKeepsCoinsAndOwnership) {
    RunFirstTimeSetup(engine);
    store.SetInt("Coins", 250);
    store.SetString("Character2", "Unlocked");
    store.SetString("Skil3", "Unlocked");
    store.SetInt("Health", 593);
    store.SetInt("Mission1", 8);
    // Anything but 1 will do. The setup then puts Health back from 593 to 500 and Mission1 from 8
    // to 0.
    store.SetInt("Start", 2);
    EXPECT_TRUE(RunFirstTimeSetup(engine));
    EXPECT_EQ(store.GetInt("Health"), 500);
    EXPECT_EQ(store.GetInt("Mission1"), 0);
    EXPECT_EQ(store.GetInt("Coins"), 250);
    EXPECT_EQ(store.GetString("Character2"), "Unlocked");
    EXPECT_EQ(store.GetString("Skil3"), "Unlocked");
}

TEST(Keys, IndexedFamiliesAppendPlainDecimalIndex) {
    EXPECT_EQ(keys::CharacterOwned(0), "Character0");
    EXPECT_EQ(keys::CharacterOwned(12), "Character12");
    EXPECT_EQ(keys::SkilOwned(3), "Skil3");
    EXPECT_EQ(keys::MissionSlot(1), "Mission1");
    EXPECT_EQ(keys::MissionSlot(4), "Mission4");
    // Slots run from 1 to 4; outside them the key is empty instead of naming a slot that does not
    // exist.
    EXPECT_TRUE(keys::MissionSlot(0).empty());
    EXPECT_TRUE(keys::MissionSlot(5).empty());
}

}  // namespace
}  // namespace th
