// The autoplayer on the real game: from the splash through the menus into the hunt, on the played
// session with its ad network and consent module, as `tigerhunt play --bot` runs it.
#include "app/bot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_session.h"
#include "engine/ui/widgets.h"
#include "game/hunting/game_manager.h"
#include "game/progress/balance.h"
#include "scenes/scenes.h"
#include "sdk/animal_controller.h"
#include "sdk/creature_ai.h"

#include "support/counting_allocator.h"
#include "support/game_fixture.h"

namespace th {
namespace {

// A played session with the bot, and what its play came to, counted from the game itself (not from
// the bot's own account).
class BotPlays : public ::testing::Test {
protected:
    void Start(uint64_t seed) {
        options.contentDir = TH_CONTENT_DIR;
        options.seed = seed;
        options.prepareEngine = [this](Engine& engine) {
            Balance::SetLedger(engine, [this](std::string_view, int64_t, std::string_view who) {
                if (who == "FreeMode mission reward") ++missions;
            });
        };
        content = std::make_unique<Content>(Content::LoadDirectory(TH_CONTENT_DIR));
        session = std::make_unique<run::Session>(options, *content, nullptr, out);
        kills = deaths = missions = 0;
        deadCreatures.clear();
        deadTigers.clear();
        ASSERT_EQ(session->Launch(std::nullopt), std::nullopt);
    }

    Engine& E() { return *session->engine; }
    // Plays frames with the bot, as the window's loop does: the bot, then the step.
    void Play(double seconds) {
        for (int64_t i = run::Session::FramesFor(seconds); i > 0 && session->Running(); --i) {
            const long before = allocations.load();
            bot.Tick(E(), Bot::Platforms{session->ads.get(), session->consent.get()});
            // A tap sets the game going (an ad's events, a panel, a scene); in every other frame the
            // bot only looks, steers and bites.
            if (bot.CurrentActivity() != Bot::Activity::Tapping) tickAllocations += allocations.load() - before;
            session->StepFrame();
            Count();
        }
    }
    void PlayUntilTheHunt() {
        for (int i = 0; i < 60 && !InTheHunt(); ++i) Play(1);
        ASSERT_TRUE(InTheHunt()) << "the bot did not reach the hunt in a minute";
    }
    bool InTheHunt() {
        return E().ActiveScene() && E().ActiveScene()->Name() == kGamePlayScene && GameManager::instance;
    }
    void Count() {
        // Only the player's tiger kills creatures; rival tigers' catches of animals are not kills.
        E().ForEach<CreatureAI>([&](CreatureAI& ai) {
            if (ai.IsDead() && deadCreatures.insert(ai.GetObject().Id()).second) ++kills;
        });
        E().ForEach<AnimalController>([&](AnimalController& a) {
            if (a.IsDead() && deadTigers.insert(a.GetObject().Id()).second) ++deaths;
        });
    }

    RunnerOptions options;
    std::unique_ptr<Content> content;
    std::ostringstream out;
    std::unique_ptr<run::Session> session;
    Bot bot;
    long tickAllocations = 0;
    int kills = 0, deaths = 0, missions = 0;
    std::set<uint64_t> deadCreatures, deadTigers;
};

// Ten minutes of game time from the splash: the bot reaches the hunt, completes a mission, kills far
// more than it dies, and allocates nothing in the hunt but in the frames in which it taps.
TEST_F(BotPlays, TenMinutesFromTheSplashCompleteAMissionAndKillMoreThanItDies) {
    for (uint64_t seed : {1u, 2u, 9u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        bot = Bot();
        Start(seed);
        PlayUntilTheHunt();
        tickAllocations = 0;
        Play(600 - E().Time());
        EXPECT_EQ(tickAllocations, 0) << "heap allocations in the bot's hunting frames";
        EXPECT_GE(missions, 1);
        // 13 to 44 kills on seeds 1 to 10: a seed whose wanted animals graze beyond a pack of wolves
        // spends minutes keeping away from it.
        EXPECT_GE(kills, 10);
        EXPECT_LT(deaths, kills);
        EXPECT_GT(bot.Done().bites, kills) << "kills without bites";
        session.reset();
    }
}

// The panels and covers of the hunt: the pause panel's resume is tapped; a tiger that dies is followed
// by its respawn and the respawn's ad, which is closed, and the new tiger hunts on.
TEST_F(BotPlays, PausesAndDeathsDoNotStopIt) {
    Start(4);
    PlayUntilTheHunt();
    Play(5);
    Button* pause = nullptr;
    E().ForEach<Button>([&](Button& b) {
        if (b.GetObject().name == "PauseButton") pause = &b;
    });
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(pause->Click());
    ASSERT_EQ(E().TimeScale(), 0.0f);
    Play(3);
    EXPECT_EQ(E().TimeScale(), 1.0f) << "the bot left the game paused";
    // The game stood still under the pause's advertisement: the waterfall loads its next one when
    // the hunt has gone on ten seconds.
    Play(12);

    const int adsClosed = bot.Done().adsClosed;
    AnimalController* first = GameManager::instance->player->GetComponent<AnimalController>();
    const uint64_t firstId = first->GetObject().Id();
    first->Die();
    Play(8);  // the respawn comes 4 s later, with an ad
    const GameObject* second = GameManager::instance->player.Get();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->Id(), firstId);
    EXPECT_EQ(bot.Done().adsClosed, adsClosed + 1) << "the respawn's ad was not closed";
    EXPECT_EQ(E().ScreenCover(), "");
    const int before = kills;
    Play(60);
    EXPECT_GT(kills, before) << "the new tiger made no kill in a minute";
    EXPECT_EQ(GameManager::instance->player->Id(), second->Id());
    EXPECT_EQ(deaths, 1);
}

// Small hunts on level ground with only the creatures a case brings (the hunt's own are taken away,
// and no herd is placed so far from the spawn points): what the bot goes for and what it keeps away
// from.
class BotChooses : public testing::GameFixture {
protected:
    static constexpr Vec3 kGlade{1500, 0, 500};

    void Hunt(int32_t mission, int32_t health) {
        store.SetInt("Health", health);
        for (const char* slot : {"Mission1", "Mission2", "Mission3", "Mission4"}) store.SetInt(slot, mission);
        Launch("GamePlay");
        Seconds(5);  // both rival tigers are in
        engine->ForEach<CreatureAI>([&](CreatureAI& c) { engine->Destroy(c.GetObject()); });
        GameManager::instance->player->position = kGlade;
        Frames(1);
    }
    CreatureAI& Bring(const std::string& kind, Vec3 offset) {
        const Prefab* prefab = nullptr;
        for (const auto& p : GameManager::instance->enemyAi)
            if (p && p->name == kind) prefab = p.get();
        EXPECT_NE(prefab, nullptr) << kind;
        GameObject& o = engine->Instantiate(*prefab, kGlade + offset, Vec3{});
        o.SetActive(true);
        return *o.GetComponent<CreatureAI>();
    }
    AnimalController& Tiger() { return *GameManager::instance->player->GetComponent<AnimalController>(); }
};

TEST_F(BotChooses, TheMissionsAnimalFirstAndTheStrongAreAvoided) {
    struct Case {
        const char* what;
        int32_t mission;  // the index in the mission list of all four slots
        int32_t health;
        std::vector<std::pair<const char*, Vec3>> animals;
        const char* firstKill;  // nullptr: none in the time
    };
    constexpr int32_t kDeer = 2, kBears = 9;  // "Kill 2 Deer", "Kill 2 Bears"
    const Case cases[] = {
        {"the mission's deer before a nearer rat", kDeer, 500, {{"rat", {6, 0, 0}}, {"deer", {-15, 0, 0}}}, "deer"},
        {"a bear, when a mission asks for bears", kBears, 500, {{"bear", {0, 0, 12}}}, "bear"},
        // within their notice: they charge, and the tiger gets away
        {"no bear for a weak tiger", kBears, 120, {{"bear", {0, 0, 12}}}, nullptr},
        {"no rhino that no mission asks for", kDeer, 500, {{"rhino", {0, 0, 11}}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hunt(c.mission, c.health);
        std::vector<CreatureAI*> animals;
        for (const auto& [kind, offset] : c.animals) animals.push_back(&Bring(kind, offset));
        Bot bot;
        AnimalController& tiger = Tiger();
        const CreatureAI* firstKill = nullptr;
        float closest = 1e9f;
        for (int frame = 0; frame < 60 * 40 && !firstKill; ++frame) {
            bot.Tick(*engine);
            Frames(1);
            ASSERT_FALSE(tiger.IsDead()) << "the tiger was killed, frame " << frame;
            for (const CreatureAI* a : animals) {
                if (a->IsDead() && !firstKill) firstKill = a;
                if (!a->IsDead())
                    closest = std::min(closest, Distance(a->GetObject().position, tiger.GetObject().position));
            }
        }
        if (c.firstKill) {
            ASSERT_NE(firstKill, nullptr) << "no kill in 40 s";
            EXPECT_EQ(firstKill->creatureName, c.firstKill);
        } else {
            EXPECT_EQ(firstKill, nullptr) << firstKill->creatureName;
            EXPECT_EQ(tiger.health.value, static_cast<float>(c.health)) << "it was struck";
            EXPECT_GT(closest, animals.front()->attackRange + 2.0f) << "it let the creature come close";
            EXPECT_EQ(bot.Done().bites, 0);
        }
    }
}

}  // namespace
}  // namespace th
