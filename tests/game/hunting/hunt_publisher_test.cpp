// The hunt's snapshot: after every frame it holds every creature and the player's tiger as the
// frame left them, standing on the ground where they stand in that frame, in the order they came,
// with their looks, health, deaths and fading bodies; it is gone once the hunt is.
#include "game/view/hunt_snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/hunting/free_mode.h"
#include "game/hunting/game_manager.h"
#include "game/hunting/quest_missions.h"
#include "game/progress/keys.h"
#include "sdk/animal_controller.h"
#include "sdk/creature_ai.h"
#include "support/game_fixture.h"

namespace th {
namespace {

class HuntSnapshotTest : public testing::GameFixture {
protected:
    // With no snapshot published it records a failure and hands back an empty one, so a test goes
    // on without following a null pointer.
    const HuntSnapshot& Snap() const {
        const HuntSnapshot* s = hunt::Snapshot(*engine);
        EXPECT_NE(s, nullptr) << "no hunt is published";
        static const HuntSnapshot none;
        return s ? *s : none;
    }
};

// Where the views show a creature between two of the game's frames: back along its last step by
// the share of the step still to come (its place, legs and heading alike).
TEST(SnapshotCreature, IsShownAlongItsLastStep) {
    struct Case {
        uint8_t age, frames;
        float blend, back;  // the share of the step it is shown back
    };
    // The share back is (frames - age - blend) / frames, held at 0. Age 1 of 4 at blend 0.5 gives
    // (4 - 1 - 0.5) / 4 = 0.625; age 4 of 4 at 0.3 would give a negative share, so the creature
    // stays where its step ended.
    for (const Case& k : {Case{0, 1, 1, 0}, Case{0, 1, 0.5f, 0.5f}, Case{0, 1, 0, 1}, Case{0, 4, 1, 0.75f},
                          Case{1, 4, 0.5f, 0.625f}, Case{3, 4, 1, 0}, Case{4, 4, 0.3f, 0}}) {
        SCOPED_TRACE(std::to_string(k.age) + " of " + std::to_string(k.frames) + " at " + std::to_string(k.blend));
        SnapshotCreature c;
        c.position = {10, 2, 20};
        c.stepMotion = {1, 0, -2};
        c.walked = 7;
        c.stepWalked = 2;
        c.heading = 90;
        c.stepTurn = 40;
        c.stepAge = k.age;
        c.stepFrames = k.frames;
        const Vec3 at = c.Shown(k.blend);
        EXPECT_FLOAT_EQ(at.x, 10 - 1 * k.back);
        EXPECT_FLOAT_EQ(at.y, 2);
        EXPECT_FLOAT_EQ(at.z, 20 + 2 * k.back);
        EXPECT_FLOAT_EQ(c.ShownWalked(k.blend), 7 - 2 * k.back);
        EXPECT_FLOAT_EQ(c.ShownHeading(k.blend), 90 - 40 * k.back);
    }
}

TEST_F(HuntSnapshotTest, HoldsEveryCreatureAndTheTigerAsTheFrameLeftThem) {
    device.memoryMB = 8192;
    Launch("GamePlay");
    for (int second = 0; second < 20; ++second) {
        Seconds(1);
        const HuntSnapshot& snap = Snap();
        // The snapshot must come from the frame just run, or the comparisons with the live objects
        // below would be against older values.
        ASSERT_EQ(snap.frame, engine->FrameCount());
        int creatures = 0;
        engine->ForEach<CreatureAI>([&](CreatureAI& ai) {
            // An object waiting for removal is still visited here but does not count, which the
            // size check after the loop relies on.
            if (ai.GetObject().PendingDestroy()) return;
            ++creatures;
            const GameObject& o = ai.GetObject();
            const SnapshotCreature* seen = nullptr;
            for (const SnapshotCreature& c : snap.creatures)
                if (c.id == o.Id()) seen = &c;
            // A failed ASSERT leaves only this lambda: the creature is given up and the loop goes
            // on with the next one.
            ASSERT_NE(seen, nullptr) << ai.creatureName << " is missing";
            EXPECT_EQ(seen->position, o.position);
            EXPECT_EQ(seen->heading, o.euler.y);
            EXPECT_EQ(seen->Dead(), ai.IsDead());
            EXPECT_EQ(seen->Rival(), ai.isRival);
            EXPECT_FLOAT_EQ(seen->health, ai.Health() / ai.maxHealth);
            // The two enumerations are compared by number, so their values have to agree one by
            // one.
            EXPECT_EQ(static_cast<int>(seen->mode), static_cast<int>(ai.CurrentMode()));
            if (!ai.isRival) {
                EXPECT_EQ(seen->species, SpeciesFromName(ai.creatureName).value_or(-2));
                EXPECT_EQ(seen->model, seen->species) << "a prey's model is its species'";
            } else {
                // A prey's model is its species number, so coats numbered from kSpeciesCount up
                // cannot be mistaken for a species.
                EXPECT_GE(seen->model, static_cast<int32_t>(QuestMissions::kSpeciesCount)) << "a rival wears a coat";
            }
        });
        ASSERT_NE(snap.Player(), nullptr);
        // The extra one is the player's tiger. The equal count also rules out duplicates and
        // bodies already on their way out.
        EXPECT_EQ(static_cast<int>(snap.creatures.size()), creatures + 1);
        const GameObject& tiger = *GameManager::instance->player.Get();
        EXPECT_EQ(snap.Player()->id, tiger.Id());
        EXPECT_EQ(snap.Player()->position, tiger.position);
        EXPECT_EQ(snap.cameraTarget, tiger.position);
        // The bound leaves the last entry out: with four entries the pairs 0-1 and 1-2 are
        // compared. Writing k + 1 on the left also avoids an unsigned wrap on an empty list.
        for (size_t k = 1; k + 1 < snap.creatures.size(); ++k)
            EXPECT_LT(snap.creatures[k - 1].order, snap.creatures[k].order) << "not in the order they came";
    }
}

TEST_F(HuntSnapshotTest, EveryBodyStandsOnTheGroundInTheFrameThatMovedIt) {
    device.memoryMB = 8192;
    Launch("GamePlay");
    Seconds(5);
    // The creatures taken from the level glade where the hunt starts to the hills beside it.
    int k = 0;
    engine->ForEach<CreatureAI>([&](CreatureAI& ai) {
        // A grid eight wide with four units between neighbours: creature 10 goes to x 258, z 254.
        // The height is put at 0 on purpose, so the next frame has to lift each body to the
        // ground.
        ai.GetObject().position =
            Vec3{250.0f + 4.0f * static_cast<float>(k % 8), 0, 250.0f + 4.0f * static_cast<float>(k / 8)};
        ++k;
    });
    int moving = 0, onSlopes = 0;
    for (int frame = 0; frame < 120; ++frame) {
        Frames(1);
        for (const SnapshotCreature& c : Snap().creatures) {
            // Both counters add up creatures over frames, not different creatures. The checks
            // after the loop use them to show that the test met moving bodies and sloping ground
            // at all.
            if (c.speed > 0) ++moving;
            const float ground = engine->GroundHeight(c.position.x, c.position.z);
            if (ground != 0) ++onSlopes;
            // Exact equality holds only if the height was taken at the place the body moved to in
            // this frame; on a slope, the height of the place before the step would differ.
            EXPECT_EQ(c.position.y, ground)
                << "a creature drawn in the air or under the ground, frame " << engine->FrameCount();
        }
    }
    EXPECT_GT(moving, 100) << "the creatures did not walk";
    EXPECT_GT(onSlopes, 100) << "the creatures did not walk on the hills";
}

TEST_F(HuntSnapshotTest, ADeathShowsAndTheBodyFadesBeforeItGoes) {
    device.memoryMB = 8192;
    Launch("GamePlay");
    Seconds(3);
    CreatureAI* victim = nullptr;
    engine->ForEach<CreatureAI>([&](CreatureAI& ai) {
        if (!victim && !ai.isRival) victim = &ai;
    });
    ASSERT_NE(victim, nullptr);
    // The id is kept because the object behind the pointer goes away during the test.
    const uint64_t id = victim->GetObject().Id();
    victim->Die();
    // Searches the current snapshot at each call, so no pointer into the list is held over a
    // frame.
    auto seen = [&]() -> const SnapshotCreature* {
        for (const SnapshotCreature& c : Snap().creatures)
            if (c.id == id) return &c;
        return nullptr;
    };
    Frames(1);
    ASSERT_NE(seen(), nullptr);
    EXPECT_TRUE(seen()->Dead());
    EXPECT_EQ(seen()->fade, 1.0f) << "a body shows whole at first";
    float lastFade = 1, lastDeadFor = 0;
    bool faded = false;
    // Ten seconds of frames at most, so a body that is never removed fails the test instead of
    // hanging it. The fade may stand still but not rise, while the time since death has to grow in
    // each frame.
    for (int frame = 0; frame < 60 * 10 && seen(); ++frame) {
        EXPECT_LE(seen()->fade, lastFade);
        EXPECT_GT(seen()->deadFor, lastDeadFor);
        lastFade = seen()->fade;
        lastDeadFor = seen()->deadFor;
        faded = faded || (lastFade > 0 && lastFade < 1);
        Frames(1);
    }
    EXPECT_EQ(seen(), nullptr) << "the body was never removed";
    EXPECT_TRUE(faded);
    // lastFade is the value from the last frame that still held the body.
    EXPECT_LT(lastFade, 0.05f) << "it went before it had faded";
}

TEST_F(HuntSnapshotTest, TellsWhichSpeciesAMissionStillCounts) {
    for (int slot = 1; slot <= 4; ++slot)
        store.SetInt(keys::MissionSlot(slot), slot - 1);  // as the first run sets them
    Launch("GamePlay");
    Frames(1);
    const FreeMode& tracker = *FreeMode::instance.Get();
    // Copied as a number, one bit for each species: species 3 is wanted when bit 3, worth 8, is
    // set.
    const uint32_t wanted = Snap().wantedSpecies;
    for (int slot = 1; slot <= 4; ++slot) {
        const int32_t index = store.GetInt(keys::MissionSlot(slot));
        ASSERT_GE(index, 0);
        const int32_t species = tracker.questMissions[static_cast<size_t>(index)].missionType;
        EXPECT_TRUE((wanted >> species) & 1u) << "slot " << slot;
    }
    // The first slot's mission completed: its species is no longer wanted.
    FreeMode& editable = *FreeMode::instance.Get();
    const QuestMissions& first = tracker.questMissions[static_cast<size_t>(store.GetInt(keys::MissionSlot(1)))];
    // One kill for each that the mission asks for, all of its own species, which completes it
    // exactly.
    for (int32_t kill = 0; kill < first.missionKill; ++kill) editable.Kill(first.missionType);
    ASSERT_TRUE(editable.isMission1Completed);
    Frames(1);
    // This can hold only while no other open slot counts the same species.
    EXPECT_FALSE((Snap().wantedSpecies >> first.missionType) & 1u);
}

TEST_F(HuntSnapshotTest, IsGoneWithTheHunt) {
    Launch("GamePlay");
    Frames(2);
    // Shows that a snapshot existed, so the null after the scene change means it was withdrawn.
    ASSERT_NE(hunt::Snapshot(*engine), nullptr);
    engine->LoadScene("MainMenu");
    Frames(2);
    EXPECT_EQ(hunt::Snapshot(*engine), nullptr);
}

}  // namespace
}  // namespace th
