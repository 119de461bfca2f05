#include "game/hunting/game_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/hunt_queries.h"
#include "engine/terrain.h"
#include "game/hunting/damage_ai.h"
#include "game/hunting/damage_bridge.h"
#include "game/hunting/free_mode.h"
#include "game/hunting/player_manager.h"
#include "game/terrain/adjust_terrain_detail.h"
#include "sdk/animal_controller.h"
#include "sdk/creature_ai.h"
#include "support/game_fixture.h"

namespace th {
namespace {

class Hunt : public testing::GameFixture {
protected:
    GameManager& Gm() { return *GameManager::instance.Get(); }
    std::vector<CreatureAI*> Prey() {
        std::vector<CreatureAI*> out;
        engine->ForEach<CreatureAI>([&](CreatureAI& ai) {
            if (!ai.isRival && !ai.IsDead()) out.push_back(&ai);
        });
        return out;
    }
};

// For many seeds: one herd of 1 to 3 animals of one kind at one point per pass, passes one second
// apart, every herd strictly inside the band, and the fill ends between the cap and the cap + 2.
TEST_F(Hunt, FillPlacesHerdsInsideTheBandUntilTheCap) {
    device.memoryMB = 3072;
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Launch("GamePlay", seed);
        Frames(1);
        ASSERT_TRUE(GameManager::instance);
        const Vec3 start = Gm().player->position;
        int last = 0;
        for (int frame = 1; frame <= 20 * 60; ++frame) {
            const int counter = Gm().enemySpawnCounter;
            if (counter != last) {
                ASSERT_EQ((frame - 1) % 60, 0) << "a herd outside the once-a-second pace, at frame " << frame;
                ASSERT_GE(counter - last, 1);
                ASSERT_LE(counter - last, 3);
                ASSERT_LT(last, Gm().maxEnemiesinScene) << "a herd after the cap was reached";
                // The herd just placed: one kind at one spawn point inside the band, no rotation.
                const auto prey = Prey();
                ASSERT_EQ(static_cast<int>(prey.size()), counter);
                const GameObject& first = prey[static_cast<size_t>(last)]->GetObject();
                const float d = Distance(first.position, start);
                EXPECT_GT(d, static_cast<float>(Gm().playerMinDistance));
                EXPECT_LT(d, static_cast<float>(Gm().playerMaxDistance));
                for (size_t i = static_cast<size_t>(last); i < prey.size(); ++i) {
                    // Placed on one point, the herd's bodies have only been pushed apart since.
                    const float pushed = 3 * (first.body->radius + prey[i]->GetObject().body->radius);
                    EXPECT_LE(FlatDistance(prey[i]->GetObject().position, first.position), pushed);
                    EXPECT_EQ(prey[i]->GetObject().euler, Vec3{});
                    EXPECT_EQ(prey[i]->creatureName, prey[static_cast<size_t>(last)]->creatureName);
                    EXPECT_TRUE(prey[i]->GetObject().ActiveSelf());
                }
                last = counter;
            }
            Frames(1);
        }
        EXPECT_GE(last, 10);
        EXPECT_LE(last, 12);
        EXPECT_EQ(static_cast<int>(Prey().size()), last);
    }
}

TEST_F(Hunt, ReplacementIsOneShownAnimalAtTheDrawnPointWithNoRotation) {
    Launch("GamePlay");
    Frames(1);
    const size_t before = Prey().size();
    GameManager& gm = Gm();
    gm.KilledAISpawn(99);  // the argument has no effect
    const auto after = Prey();
    ASSERT_EQ(after.size(), before + 1);
    FieldFinder randField("rand"), animField("randAnim");
    gm.Fields(randField);
    gm.Fields(animField);
    const int32_t rand = *static_cast<int32_t*>(randField.result.ptr);
    const int32_t anim = *static_cast<int32_t*>(animField.result.ptr);
    const CreatureAI* newest = after.back();
    EXPECT_EQ(newest->GetObject().position, gm.spawnPoints[static_cast<size_t>(rand)]->position);
    EXPECT_EQ(newest->GetObject().euler, Vec3{});
    EXPECT_EQ(newest->creatureName, gm.enemyAi[static_cast<size_t>(anim)]->name);
    EXPECT_TRUE(newest->GetObject().ActiveSelf());
    EXPECT_EQ(gm.enemySpawnCounter, static_cast<int32_t>(before)) << "a replacement is not counted by the fill";
}

TEST_F(Hunt, RespawnKeepsTheLastPoseWhenTheDeadTigerIsGone) {
    Launch("GamePlay");
    Frames(1);
    GameObject* tiger = Gm().player.Get();
    ASSERT_TRUE(tiger);
    tiger->position = Vec3{520, 3, 480};
    tiger->euler = Vec3{0, 45, 0};
    Frames(1);  // the tiger stands on the ground there
    const Vec3 last{520, engine->GroundHeight(520, 480), 480};
    EXPECT_EQ(tiger->position, last);
    tiger->GetComponent<AnimalController>()->Die();
    Seconds(2.1);  // the dead tiger is removed as its respawn begins
    EXPECT_FALSE(Gm().player) << "the dead tiger's object is gone";
    Seconds(2.0);
    GameObject* reborn = Gm().player.Get();
    ASSERT_TRUE(reborn);
    EXPECT_EQ(reborn->position, last);
    EXPECT_EQ(reborn->euler, (Vec3{0, 45, 0}));
    EXPECT_EQ(Gm().map->target.Get(), reborn);
    EXPECT_FALSE(reborn->GetComponent<AnimalController>()->IsDead());
}

TEST_F(Hunt, EachEarnedDoubleRewardPaysTheLastRewardAgain) {
    store.SetInt("Coins", 15);
    Launch("GamePlay");
    Frames(1);
    Gm().rewardAmount = 70;
    Gm().Reward2X();
    Gm().Reward2X();
    EXPECT_EQ(store.GetInt("Coins"), 155);
    EXPECT_EQ(Gm().coinsText->text, "155");
    EXPECT_EQ(Gm().rewardAmount, 70);
}

TEST_F(Hunt, CallbacksIntoAFinishedHuntDoNothing) {
    Launch("GamePlay");
    Frames(1);
    const Callback reward = BindCallback(Gm(), &GameManager::Reward2X);
    Gm().Home();
    Frames(1);
    ASSERT_EQ(engine->ActiveScene()->Name(), "MainMenu");
    reward();  // the hunt controller is gone: nothing is paid, nothing crashes
    EXPECT_FALSE(store.HasKey("Coins"));
}

TEST_F(Hunt, APreyOfAnUnknownSpeciesStillBringsItsReplacementAndIsRemoved) {
    Launch("GamePlay");
    Frames(1);
    const size_t before = Prey().size();
    DamageAI* hook = Prey().front()->GetObject().GetComponent<DamageAI>();
    ASSERT_TRUE(hook);
    hook->missionType = static_cast<DamageAI::MissionType>(42);
    hook->GetObject().GetComponent<CreatureAI>()->Die();
    EXPECT_EQ(Prey().size(), before) << "one replacement for the one death";
    const FreeMode& tracker = *FreeMode::instance.Get();
    EXPECT_EQ(tracker.mission1 + tracker.mission2 + tracker.mission3 + tracker.mission4, 0);
    const Handle<GameObject> body(&hook->GetObject());
    Seconds(4.9);
    EXPECT_TRUE(body);
    Seconds(0.2);
    EXPECT_FALSE(body);
}

TEST_F(Hunt, ASkinOutsideTheRosterIsLoggedAndTheTigerKeepsItsMaterial) {
    store.SetInt("Character", 17);
    store.SetInt("Health", 593);
    Launch("GamePlay");
    Frames(1);
    const PlayerManager* manager = Gm().player->GetComponent<PlayerManager>();
    EXPECT_EQ(manager->playerMesh->material, "");
    EXPECT_EQ(manager->id->health.value, 593.0f);
    EXPECT_NE(std::find_if(
                  events.begin(), events.end(),
                  [](const std::string& e) { return e.rfind("error PlayerManager: Character holds skin 17", 0) == 0; }),
              events.end());
}

// The upgrades raise the stored health past the controller's maximum: the tiger is given all of
// it, the maximum stays, and the share left counts from what the tiger started with.
TEST_F(Hunt, HealthAboveTheMaximumCountsFromWhatTheTigerStartedWith) {
    store.SetInt("Health", 593);
    Launch("GamePlay");
    Frames(1);
    AnimalController& tiger = *Gm().player->GetComponent<PlayerManager>()->id.Get();
    ASSERT_LT(tiger.health.maxValue, 593.0f);
    EXPECT_FLOAT_EQ(tiger.HealthFraction(), 1.0f);
    tiger.TakeDamage(93);
    EXPECT_FLOAT_EQ(tiger.HealthFraction(), 500.0f / 593.0f);
    EXPECT_LT(tiger.health.maxValue, 593.0f);
    tiger.health.value = tiger.health.maxValue * 0.5f;  // below the maximum, as before
    tiger.health.maxValue = 800;
    EXPECT_FLOAT_EQ(tiger.HealthFraction(), tiger.health.value / 800.0f);
}

// Bites, as a player gives them: the tiger walks up to an animal and attacks until it dies; the
// kill counts toward a mission, and the replacement keeps the population.
TEST_F(Hunt, BitingAnAnimalToDeathTakesAFewBitesAndCountsTheKill) {
    store.SetInt("Mission1", 0);  // "Kill 3 Rats"
    store.SetInt("Health", 500);
    Launch("GamePlay");
    Seconds(1);
    CreatureAI* target = Prey().front();
    const float health = target->Health();
    AnimalController* tiger = Gm().player->GetComponent<AnimalController>();
    int bites = 0;
    while (!target->IsDead() && bites < 40) {
        // Step back out of reach and in again: each bite needs a fresh contact.
        tiger->GetObject().position = target->GetObject().position + Vec3{30, 0, 0};
        Frames(2);
        tiger->GetObject().position = target->GetObject().position + Vec3{1, 0, 0};
        Frames(2);
        ASSERT_EQ(DamageBridge::bridge->PlayerDamageComponent.Get(), target) << "bite " << bites;
        tiger->Attack();
        Seconds(0.5);
        ++bites;
    }
    ASSERT_TRUE(target->IsDead());
    EXPECT_GE(bites, static_cast<int>(health / 14.0f));
    EXPECT_LE(bites, static_cast<int>(health / 5.0f) + 1);
    const FreeMode& tracker = *FreeMode::instance.Get();
    EXPECT_EQ(tracker.mission1 + tracker.mission2 + tracker.mission3 + tracker.mission4 > 0,
              target->creatureName == "rat");
}

// The attack swings the head: an animal that stays in the jaws' reach is bitten by every attack.
TEST_F(Hunt, EveryAttackBitesAnAnimalThatStaysWithinReach) {
    store.SetInt("Health", 500);
    Launch("GamePlay");
    Seconds(1);
    CreatureAI* target = Prey().front();
    AnimalController* tiger = Gm().player->GetComponent<AnimalController>();
    float health = target->Health();
    for (int attack = 0; attack < 2 && !target->IsDead(); ++attack) {
        tiger->GetObject().position = target->GetObject().position + Vec3{1, 0, 0};
        tiger->Attack();
        Seconds(0.5);
        EXPECT_LT(target->Health(), health) << "attack " << attack;
        health = target->Health();
    }
}

TEST_F(Hunt, TheTerrainTuningPutsBothTerrainsBackWhenItGoes) {
    Launch("GamePlay");
    Frames(2);
    AdjustTerrainDetail* tuning = engine->FindComponent<AdjustTerrainDetail>();
    ASSERT_TRUE(tuning);
    ASSERT_EQ(tuning->terrains.size(), 2u);
    Terrain* west = tuning->terrains[0].Get();
    Terrain* east = tuning->terrains[1].Get();
    EXPECT_FLOAT_EQ(west->detailObjectDistance, 250);
    Gm().player->position = {1500, 0, 500};
    Frames(1);
    EXPECT_FLOAT_EQ(east->detailObjectDistance, 250);
    engine->Destroy(tuning->GetObject());
    Frames(1);
    EXPECT_FLOAT_EQ(west->detailObjectDistance, 80);
    EXPECT_FLOAT_EQ(west->heightmapPixelError, 5);
    EXPECT_FLOAT_EQ(east->detailObjectDistance, 80);
    EXPECT_FLOAT_EQ(east->heightmapPixelError, 5);
}

// The respawned tiger is followed within a quarter of a second of its coming (the tuning looks for
// it a few times a second, not every frame).
TEST_F(Hunt, TheTerrainTuningFollowsTheRespawnedTiger) {
    store.SetInt("Health", 500);
    Launch("GamePlay");
    Frames(2);
    AdjustTerrainDetail* tuning = engine->FindComponent<AdjustTerrainDetail>();
    ASSERT_TRUE(tuning);
    Terrain* east = tuning->terrains[1].Get();
    GameObject* first = Gm().player.Get();
    first->GetComponent<AnimalController>()->Die();
    int frames = 0;
    while (Gm().player.Get() == first || !Gm().player.Get()) {
        Frames(1);
        ASSERT_LT(++frames, 60 * 60) << "no tiger came back";
    }
    Gm().player->position = {1500, 0, 500};  // the new tiger, in the middle of the eastern terrain
    Frames(16);
    EXPECT_FLOAT_EQ(east->detailObjectDistance, 250);
}

}  // namespace
}  // namespace th

namespace th {
namespace {

TEST_F(Hunt, TheOldestLivePreyIsTheFirstCreatedOfItsSpeciesOrOfAny) {
    device.memoryMB = 3072;
    Launch("GamePlay");
    Seconds(15);  // the fill stands
    auto prey = Prey();
    ASSERT_GE(prey.size(), 10u);
    const auto oldestOf = [&](std::optional<int32_t> species) {
        CreatureAI* oldest = nullptr;
        for (CreatureAI* ai : prey) {
            if (species && ai->creatureName != SpeciesWords()[static_cast<size_t>(*species)]) continue;
            if (!oldest || ai->GetObject().Order() < oldest->GetObject().Order()) oldest = ai;
        }
        return oldest;
    };
    EXPECT_EQ(OldestLivePrey(*engine), oldestOf(std::nullopt));
    CreatureAI* first = prey.front();
    first->Die();  // a dead one is no longer the oldest live one; its replacement is the youngest
    prey = Prey();
    ASSERT_EQ(std::count(prey.begin(), prey.end(), first), 0);
    EXPECT_EQ(OldestLivePrey(*engine), oldestOf(std::nullopt));
    for (int32_t species = 0; species < QuestMissions::kSpeciesCount; ++species)
        EXPECT_EQ(OldestLivePrey(*engine, species), oldestOf(species)) << species;
    EXPECT_EQ(OldestLivePrey(*engine, 11), nullptr);

    std::string why;
    CreatureAI* wolf = BringInPrey(*engine, QuestMissions::KilWolf, why);
    ASSERT_NE(wolf, nullptr) << why;
    EXPECT_EQ(wolf->creatureName, "wolf");
    EXPECT_TRUE(wolf->GetObject().ActiveSelf());
    EXPECT_EQ(wolf->GetObject().position, Gm().spawnPoints[0]->position);
    EXPECT_EQ(BringInPrey(*engine, -1, why), nullptr);
}

}  // namespace
}  // namespace th
