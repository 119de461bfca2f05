// The hunt's creatures by temperament, made from the hunt's own templates with the real content: the
// timid run, the strong charge and strike, rival tigers wound with their claws, a bite knocks its
// animal back, a herd spreads, and a tiger that stands still is found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/hunting/damage_ai.h"
#include "game/hunting/damage_bridge.h"
#include "game/hunting/game_manager.h"
#include "game/hunting/tiger_controls.h"
#include "sdk/animal_controller.h"
#include "sdk/creature_ai.h"
#include "support/game_fixture.h"
#include "support/unaware_creatures.h"

namespace th {
namespace {

// Counts the events it is bound to.
class EventCounter : public Component {
    TH_COMPONENT(EventCounter)
public:
    int count = 0;
    void Count() { ++count; }
    static void Describe(TypeBuilder<EventCounter>& t) { t.Op("Count", &EventCounter::Count); }
};
TH_DEFINE_COMPONENT(EventCounter)

class Creatures : public testing::GameFixture {
protected:
    // Level ground in the eastern glade, far from the hunt's spawn points: no herd is placed near a
    // tiger that stands here.
    static constexpr Vec3 kGlade{1500, 0, 500};

    GameManager& Gm() { return *GameManager::instance.Get(); }

    // The hunt with its own creatures blind to tigers and the player's tiger alone in the glade.
    void Alone(uint64_t seed = 1) {
        store.SetInt("Health", 500);
        Launch("GamePlay", seed);
        Seconds(5);  // both rival tigers are in
        testing::MakeCreaturesUnaware(*engine);
        tiger = Gm().player->GetComponent<AnimalController>();
        tiger->GetObject().position = kGlade;
        Frames(1);
    }
    // A creature made from the hunt's template of that kind ("rival" for a rival tiger), shown at
    // `offset` from the glade.
    CreatureAI& Bring(const std::string& kind, Vec3 offset) {
        const Prefab* prefab = kind == "rival" ? Gm().AiTiger.get() : nullptr;
        for (const auto& p : Gm().enemyAi)
            if (p && p->name == kind) prefab = p.get();
        EXPECT_NE(prefab, nullptr) << kind;
        GameObject& o = engine->Instantiate(*prefab, kGlade + offset, Vec3{});
        o.SetActive(true);
        return *o.GetComponent<CreatureAI>();
    }
    float Apart(const CreatureAI& c) const { return FlatDistance(c.GetObject().position, tiger->GetObject().position); }
    // The reach of the tiger's bite on `c`: the jaws' volume and the creature's body.
    float Reach(const CreatureAI& c) const { return tiger->jaws->trigger->radius + c.GetObject().body->radius; }

    AnimalController* tiger = nullptr;
};

// A timid animal that notices the tiger runs: from then on, for as long as it runs, its distance only
// grows, at about its full speed.
TEST_F(Creatures, TheTimidRunFromATigerTheyNotice) {
    constexpr float kStart = 5.5f;  // within the notice of each
    for (const char* kind : {"rabbit", "deer", "rat"}) {
        SCOPED_TRACE(kind);
        Alone();
        CreatureAI& animal = Bring(kind, Vec3{kStart, 0, 0});
        int frame = 0;
        for (; frame < 30 && animal.CurrentMode() != CreatureAI::Mode::Flee; ++frame) Frames(1);
        ASSERT_EQ(animal.CurrentMode(), CreatureAI::Mode::Flee) << "it never noticed a tiger " << kStart << " away";
        const float noticedAt = Apart(animal);
        float last = noticedAt;
        for (int running = 0; running < 120; ++running) {  // two seconds
            Frames(1);
            ASSERT_EQ(animal.CurrentMode(), CreatureAI::Mode::Flee)
                << "it stopped running after " << running << " frames";
            ASSERT_GT(Apart(animal), last) << "it came no further at frame " << running;
            last = Apart(animal);
        }
        EXPECT_GT(last - noticedAt, 0.9f * animal.moveSpeed * 2.0f) << "it ran slower than it can";
        EXPECT_EQ(tiger->health.value, 500.0f);
    }
}

// A fighter charges the tiger that it notices and strikes on its cooldown: its attack event fires and
// the tiger loses the creature's attack damage in the frames its hit volume is open, and in no other.
TEST_F(Creatures, FightersChargeAndStrikeThroughTheirHitVolume) {
    struct Case {
        const char* kind;
        float start;
    };
    for (const Case& c : {Case{"rhino", 10}, Case{"bear", 12}, Case{"wolf", 14}}) {
        SCOPED_TRACE(c.kind);
        Alone();
        CreatureAI& fighter = Bring(c.kind, Vec3{c.start, 0, 0});
        EventCounter& attacks = fighter.GetObject().AddComponent<EventCounter>();
        fighter.onAttack.Add(attacks, "Count");
        const GameObject& hitVolume = fighter.GetObject().GetComponent<DamageAI>()->col->GetObject();
        float closest = c.start, health = tiger->health.value;
        int wounds = 0;
        for (int frame = 0; frame < 60 * 6; ++frame) {
            Frames(1);
            closest = std::min(closest, Apart(fighter));
            if (tiger->health.value < health) {
                ASSERT_TRUE(hitVolume.ActiveSelf()) << "a wound with the hit volume closed, frame " << frame;
                EXPECT_FLOAT_EQ(health - tiger->health.value, static_cast<float>(fighter.attackDamage));
                health = tiger->health.value;
                ++wounds;
            }
        }
        EXPECT_LE(closest, fighter.attackRange) << "it never came within its attack range";
        EXPECT_GE(attacks.count, 2);
        EXPECT_GE(wounds, 1);
        EXPECT_LE(wounds, attacks.count) << "one wound per attack at most";
    }
}

// A rival tiger stalks the tiger it notices and wounds it with its own claws, one attack's damage at a
// time, every attack cooldown at most.
TEST_F(Creatures, ARivalTigerStalksAndWoundsTheTiger) {
    Alone();
    CreatureAI& rival = Bring("rival", Vec3{0, 0, 20});
    ASSERT_TRUE(rival.isRival);
    double firstWound = -1;
    int wounds = 0;
    float health = tiger->health.value;
    for (int frame = 0; frame < 60 * 10; ++frame) {
        Frames(1);
        if (tiger->health.value < health) {
            EXPECT_FLOAT_EQ(health - tiger->health.value, static_cast<float>(rival.attackDamage));
            if (firstWound < 0) firstWound = engine->Time();
            health = tiger->health.value;
            ++wounds;
        }
    }
    ASSERT_GT(firstWound, 0) << "the rival never wounded the tiger";
    const double span = engine->Time() - firstWound;
    EXPECT_GE(wounds, 2);
    EXPECT_LE(wounds, 1 + static_cast<int>(span / rival.attackCooldown) + 1);
    EXPECT_FALSE(tiger->IsDead());
}

// A fighter keeps after the tiger for its chase patience, then lets it go although the tiger is within
// its notice, and leaves it alone as long; a tiger that has bitten it lately keeps it fighting.
TEST_F(Creatures, AFighterLetsTheTigerGoAfterItsPatienceUnlessBitten) {
    for (const bool bitten : {false, true}) {
        SCOPED_TRACE(bitten ? "bitten" : "not bitten");
        Alone();
        CreatureAI& wolf = Bring("wolf", Vec3{10, 0, 0});
        ASSERT_GT(wolf.chasePatience, 0.0f);
        for (int frame = 0; frame < 30 && wolf.CurrentMode() == CreatureAI::Mode::Wander; ++frame) Frames(1);
        ASSERT_NE(wolf.CurrentMode(), CreatureAI::Mode::Wander) << "it never noticed the tiger";
        const double chased = engine->Time();
        double letGo = -1;
        bool bit = false;
        while (engine->Time() < chased + wolf.chasePatience + 2.0 && letGo < 0) {
            if (bitten && !bit && engine->Time() > chased + wolf.chasePatience - 3.0 &&
                Apart(wolf) < Reach(wolf) - 0.3f) {
                engine->FindComponent<TigerControls>()->Bite();
                bit = true;
            }
            Frames(1);
            if (wolf.CurrentMode() == CreatureAI::Mode::Wander) letGo = engine->Time();
        }
        if (bitten) {
            ASSERT_TRUE(bit) << "the wolf never came within the jaws";
            EXPECT_LT(wolf.Health(), wolf.maxHealth);
            EXPECT_LT(letGo, 0) << "it let go " << letGo - chased << " s into the chase although bitten";
            continue;
        }
        ASSERT_GT(letGo, 0) << "it never let the tiger go";
        EXPECT_NEAR(letGo - chased, wolf.chasePatience, 0.1);
        EXPECT_LT(Apart(wolf), wolf.noticeRadius) << "it let go of a tiger within its notice";
        const float health = tiger->health.value;
        Seconds(wolf.chasePatience - 0.5);
        EXPECT_EQ(tiger->health.value, health) << "it struck again while leaving the tiger alone";
    }
}

// The bite knocks its animal back out of the jaws' reach, so a bite that follows at once misses; a
// tiger that steps up to it bites it again.
TEST_F(Creatures, EveryBiteLandsOnAnAnimalWithinTheJawsAndKnocksItOut) {
    Alone();
    CreatureAI& deer = Bring("deer", Vec3{2.2f, 0, 0});
    deer.moveSpeed = 0;  // it stands where it is put, and does not flee
    TigerControls* controls = engine->FindComponent<TigerControls>();
    ASSERT_NE(controls, nullptr);
    float health = deer.Health();
    for (int strike = 0; strike < 2 && !deer.IsDead(); ++strike) {
        SCOPED_TRACE("strike " + std::to_string(strike));
        // Up to the animal, as the stick walks the tiger.
        for (int frame = 0; frame < 120 && Apart(deer) > Reach(deer) - 0.4f; ++frame) {
            const Vec3 to = deer.GetObject().position - tiger->GetObject().position;
            controls->Steer(to.x, to.z);
            Frames(1);
        }
        controls->Steer(0, 0);
        ASSERT_LT(Apart(deer), Reach(deer) - 0.3f);
        controls->Bite();
        Seconds(0.4);  // the strike falls 0.35 s after the bite
        EXPECT_TRUE(deer.Health() < health || deer.IsDead()) << "the bite missed an animal within reach";
        EXPECT_GT(deer.KnockbackSpeed(), 0.0f) << "the strike did not knock it back";
        health = deer.Health();
        Seconds(1);
        EXPECT_GT(Apart(deer), Reach(deer)) << "the knock-back left it within the jaws";
        EXPECT_FALSE(DamageBridge::bridge->PlayerDamageComponent) << "a strike ends its contact";
        if (deer.IsDead()) break;
        controls->Bite();  // from where the tiger stands: the animal is out of reach
        Seconds(0.5);
        EXPECT_EQ(deer.Health(), health) << "a bite reached beyond the jaws";
    }
    EXPECT_LT(deer.Health(), deer.maxHealth);
}

// A herd brought in at one point spreads about it: after a few seconds no two of its members stand
// closer than their bodies and the space that neighbours keep between them.
TEST_F(Creatures, AHerdFromOnePointSpreads) {
    struct Case {
        const char* kind;
        int members;
    };
    for (const Case& c : {Case{"deer", 3}, Case{"rat", 3}, Case{"rhino", 3}, Case{"pig", 6}}) {
        SCOPED_TRACE(c.kind);
        Alone();
        std::vector<CreatureAI*> herd;
        for (int i = 0; i < c.members; ++i) herd.push_back(&Bring(c.kind, Vec3{0, 0, 60}));  // beyond their notice
        Seconds(4);
        for (size_t i = 0; i < herd.size(); ++i)
            for (size_t j = i + 1; j < herd.size(); ++j) {
                const float apart = FlatDistance(herd[i]->GetObject().position, herd[j]->GetObject().position);
                EXPECT_GE(apart, herd[i]->GetObject().body->radius + herd[j]->GetObject().body->radius + 0.6f)
                    << "members " << i << " and " << j;
            }
        for (const CreatureAI* member : herd) EXPECT_EQ(member->CurrentMode(), CreatureAI::Mode::Wander);
    }
}

// A tiger that stands still in the hunt is found: some creature comes within its notice radius of it.
TEST_F(Creatures, ATigerThatStandsStillIsFound) {
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        store.SetInt("Health", 500);
        Launch("GamePlay", seed);
        double foundAt = -1;
        for (int frame = 0; frame < 60 * 120 && foundAt < 0; ++frame) {
            Frames(1);
            const GameObject* still = Gm().player.Get();
            ASSERT_NE(still, nullptr);
            engine->ForEach<CreatureAI>([&](const CreatureAI& c) {
                if (!c.IsDead() && FlatDistance(c.GetObject().position, still->position) < c.noticeRadius)
                    foundAt = engine->Time();
            });
        }
        EXPECT_GT(foundAt, 0) << "no creature came near in two minutes";
    }
}

}  // namespace
}  // namespace th
