// The hunt's creatures by temperament, made from the hunt's own templates with the real content: the
// timid run, the strong charge and strike, rival tigers wound with their claws, a bite knocks its
// animal back, a herd spreads, and a tiger that stands still is found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "game/hunting/damage_ai.h"
#include "game/hunting/damage_bridge.h"
#include "game/hunting/game_manager.h"
#include "game/hunting/tiger_controls.h"
#include "game/view/hunt_snapshot.h"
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

// Notes whether the creature it watches held a turn at the tiger whenever that creature struck.
class StrikeWatch : public Component {
    TH_COMPONENT(StrikeWatch)
public:
    Handle<CreatureAI> creature;
    int strikes = 0, withoutTurn = 0;
    void Struck() {
        ++strikes;
        if (creature && !creature->HasTurn()) ++withoutTurn;
    }
    static void Describe(TypeBuilder<StrikeWatch>& t) { t.Op("Struck", &StrikeWatch::Struck); }
};
TH_DEFINE_COMPONENT(StrikeWatch)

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
        Seconds(CreatureAI::Rules(*engine).respite);  // the new tiger's respite is over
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
    // The distance between the centres of `c` and the tiger when their bodies touch.
    float Contact(const CreatureAI& c) const { return c.GetObject().body->radius + tiger->GetObject().body->radius; }
    // The reach of the tiger's bite on `c`: the jaws' volume and the creature's body.
    float Reach(const CreatureAI& c) const { return tiger->jaws->trigger->radius + c.GetObject().body->radius; }

    AnimalController* tiger = nullptr;
};

// A timid animal that notices the tiger turns round where it stands, then runs: once it is off, for
// as long as it runs, its distance only grows, at about its full speed.
TEST_F(Creatures, TheTimidTurnAndRunFromATigerTheyNotice) {
    constexpr float kStart = 5.5f;  // within the notice of each
    for (const char* kind : {"rabbit", "deer", "rat"}) {
        SCOPED_TRACE(kind);
        Alone();
        CreatureAI& animal = Bring(kind, Vec3{kStart, 0, 0});
        animal.GetObject().euler.y = -90;  // facing the tiger, at the origin
        int frame = 0;
        for (; frame < 30 && animal.CurrentMode() != CreatureAI::Mode::Flee; ++frame) Frames(1);
        ASSERT_EQ(animal.CurrentMode(), CreatureAI::Mode::Flee) << "it never noticed a tiger " << kStart << " away";
        const float noticedAt = Apart(animal);
        // It turns round where it stands: it sets off only once it faces within 45 degrees of away
        // (+x, a heading of 90 degrees).
        const auto offAway = [&] { return std::abs(std::remainder(animal.GetObject().euler.y - 90.0f, 360.0f)); };
        ASSERT_GT(offAway(), 90.0f);
        int turning = 0;
        while (Apart(animal) == noticedAt && turning < 60) {
            Frames(1);
            ++turning;
        }
        EXPECT_GE(turning, 2) << "it ran off without turning";
        EXPECT_LE(offAway(), 45.0f + animal.turnSpeed / 60.0f) << "it moved before it had turned";
        float last = noticedAt;
        int still = 0;
        for (int running = 0; running < 120; ++running) {  // two seconds
            Frames(1);
            ASSERT_EQ(animal.CurrentMode(), CreatureAI::Mode::Flee)
                << "it stopped running after " << running << " frames";
            if (Apart(animal) == last) {
                ASSERT_LT(++still, 4) << "it came no further at frame " << running;
            } else {
                ASSERT_GT(Apart(animal), last) << "it came back at frame " << running;
            }
            last = Apart(animal);
        }
        EXPECT_GT(last - noticedAt, 0.9f * animal.moveSpeed * 2.0f) << "it ran slower than it can";
        EXPECT_GT(std::cos((animal.GetObject().euler.y - 90) / 57.29578f), 0.99f) << "it runs facing away";
        EXPECT_EQ(tiger->health.value, 500.0f);
    }
}

// A fighter goes for a tiger that comes into its personal space, and not for one it only notices
// across the glade: it charges, stops where its body meets the tiger's, and strikes on its cooldown;
// the tiger loses the creature's attack damage in the frames its hit volume is open, and in no other.
TEST_F(Creatures, FightersGoForATigerInTheirPersonalSpaceAndStrikeThroughTheirHitVolume) {
    for (const char* kind : {"rhino", "bear", "wolf", "crocodile", "viper"}) {
        for (const bool inside : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (inside ? " within its personal space" : " beyond it"));
            Alone();
            CreatureAI& fighter = Bring(kind, Vec3{60, 0, 0});
            const float contact = Contact(fighter);
            ASSERT_GT(fighter.personalSpace, 1.0f);
            const float start = contact + fighter.personalSpace + (inside ? -1.0f : 1.5f);
            ASSERT_LT(start, fighter.noticeRadius) << "the tiger is within its notice either way";
            fighter.GetObject().position = kGlade + Vec3{start, 0, 0};
            if (!inside) fighter.wanderPace = 0;  // it stands where it is put
            EventCounter& attacks = fighter.GetObject().AddComponent<EventCounter>();
            fighter.onAttack.Add(attacks, "Count");
            const GameObject& hitVolume = fighter.GetObject().GetComponent<DamageAI>()->col->GetObject();
            float closest = start, health = tiger->health.value;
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
            if (!inside) {
                EXPECT_EQ(attacks.count, 0) << "it went for a tiger outside its personal space";
                EXPECT_EQ(fighter.CurrentMode(), CreatureAI::Mode::Wander);
                continue;
            }
            EXPECT_LE(closest - contact, fighter.attackRange) << "it never came within its attack range";
            EXPECT_GE(closest, contact - 0.03f) << "its body went into the tiger's";
            EXPECT_GE(attacks.count, 2);
            EXPECT_GE(wounds, 1);
            EXPECT_LE(wounds, attacks.count) << "one wound per attack at most";
        }
    }
}

// A fighter in reach rears back, standing, for its wind-up before its strike lands (the view shows
// the pose), and a tiger that steps out of reach in that time is not struck.
TEST_F(Creatures, AStrikeIsWoundUpAndATigerThatStepsAwayInTimeIsMissed) {
    for (const bool stepsAway : {false, true}) {
        SCOPED_TRACE(stepsAway ? "the tiger steps away" : "the tiger stays");
        Alone();
        CreatureAI& bear = Bring("bear", Vec3{60, 0, 0});
        ASSERT_GT(bear.strikeWindUp, 0.2f);
        bear.GetObject().position = kGlade + Vec3{Contact(bear) + 0.2f, 0, 0};  // in its reach, in its space
        EventCounter& strikes = bear.GetObject().AddComponent<EventCounter>();
        bear.onAttack.Add(strikes, "Count");
        int frame = 0;
        while (bear.AttackPose() >= 0.0f && frame < 120) {
            Frames(1);
            ++frame;
        }
        ASSERT_LT(bear.AttackPose(), 0.0f) << "it never wound up";
        const Vec3 standing = bear.GetObject().position;
        float deepest = 0;
        int windUp = 0;
        while (strikes.count == 0 && windUp < 120) {
            if (stepsAway && windUp == 3) tiger->GetObject().position = tiger->GetObject().position - Vec3{6, 0, 0};
            deepest = std::min(deepest, bear.AttackPose());
            if (!stepsAway) {
                ASSERT_EQ(bear.GetObject().position, standing) << "it moved while winding up";
            }
            Frames(1);
            ++windUp;
            if (stepsAway && bear.AttackPose() == 0.0f) break;  // the wind-up is over
        }
        if (stepsAway) {
            EXPECT_EQ(strikes.count, 0) << "it struck a tiger out of its reach";
            continue;
        }
        EXPECT_EQ(strikes.count, 1);
        EXPECT_NEAR(windUp / 60.0, bear.strikeWindUp, 2.0 / 60) << "the wind-up's length";
        EXPECT_LT(deepest, -0.8f);
        EXPECT_GT(bear.AttackPose(), 0.5f) << "the strike's lunge shows";
    }
}

// A rival tiger stalks the tiger it notices and wounds it with its own claws, one attack's damage at a
// time, every attack cooldown at most.
TEST_F(Creatures, ARivalTigerStalksAndWoundsTheTiger) {
    Alone();
    CreatureAI& rival = Bring("rival", Vec3{0, 0, 60});
    ASSERT_TRUE(rival.isRival);
    rival.GetObject().position = kGlade + Vec3{0, 0, Contact(rival) + rival.personalSpace - 1.0f};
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
        CreatureAI& wolf = Bring("wolf", Vec3{60, 0, 0});
        wolf.GetObject().position = kGlade + Vec3{Contact(wolf) + wolf.personalSpace - 1.0f, 0, 0};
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

// A herd brought in at one point spreads about it, and its members' bodies never go into each other:
// at the end of every frame no two of them overlap by more than a few centimetres, and after a few
// seconds they stand on average at least half the herd's spread from the point.
TEST_F(Creatures, AHerdFromOnePointSpreadsAndItsBodiesStayApart) {
    struct Case {
        const char* kind;
        int members;
    };
    for (const Case& c : {Case{"deer", 3}, Case{"rat", 3}, Case{"rhino", 3}, Case{"pig", 6}}) {
        SCOPED_TRACE(c.kind);
        Alone();
        const Vec3 point = kGlade + Vec3{0, 0, 60};  // beyond their notice
        std::vector<CreatureAI*> herd;
        for (int i = 0; i < c.members; ++i) herd.push_back(&Bring(c.kind, point - kGlade));
        float deepest = 0;
        for (int frame = 0; frame < 60 * 4; ++frame) {
            Frames(1);
            for (size_t i = 0; i < herd.size(); ++i)
                for (size_t j = i + 1; j < herd.size(); ++j) {
                    const GameObject &a = herd[i]->GetObject(), &b = herd[j]->GetObject();
                    deepest = std::max(deepest, a.body->radius + b.body->radius - FlatDistance(a.position, b.position));
                }
        }
        EXPECT_LT(deepest, 0.03f) << "two members' bodies overlapped";
        float spread = 0;
        for (const CreatureAI* member : herd) {
            EXPECT_EQ(member->CurrentMode(), CreatureAI::Mode::Wander);
            spread += FlatDistance(member->GetObject().position, point) / static_cast<float>(herd.size());
        }
        EXPECT_GE(spread, 0.5f * herd.front()->herdSpread) << "the herd stayed bunched on its point";
    }
}

// An animal far from the tiger, walking about, thinks every few frames and moves in steps of them,
// which the view spreads over those frames; it thinks every frame again once the tiger comes near
// or it is hurt, and still notices a tiger that comes within its notice.
TEST_F(Creatures, AFarAnimalThinksEveryFewFramesUntilTheTigerComesOrItIsHurt) {
    Alone();
    CreatureAI& deer = Bring("deer", Vec3{0, 0, 80});
    deer.curiosity = 0;  // it keeps to its walks about its home
    Seconds(2);
    ASSERT_TRUE(deer.Resting()) << "a deer 80 units away thinks every frame";
    GameObject& o = deer.GetObject();
    // Where the views show it, at the end of a frame (1) and halfway to the next (0.5).
    const auto shown = [&](float blend) {
        const HuntSnapshot* snap = hunt::Snapshot(*engine);
        for (const SnapshotCreature& c : snap ? snap->creatures : std::vector<SnapshotCreature>{})
            if (c.id == o.Id()) return c.Shown(blend);
        ADD_FAILURE() << "the deer is not in the hunt's snapshot";
        return Vec3{};
    };
    int moved = 0, drawnMoved = 0;
    Vec3 last = o.position, lastDrawn = shown(1);
    for (int frame = 0; frame < 16; ++frame) {
        Frames(1);
        const Vec3 drawn = shown(1);
        moved += o.position != last ? 1 : 0;
        drawnMoved += drawn != lastDrawn ? 1 : 0;
        // The view never shows it beyond where it stands, nor further back than its last step; half
        // a frame on, halfway between this frame's place and the next.
        EXPECT_LE(FlatDistance(drawn, o.position), deer.moveSpeed * 4.0f / 60.0f + 1e-4f);
        const Vec3 half = shown(0.5f);
        EXPECT_LE(FlatDistance(half, drawn), deer.moveSpeed * 1.0f / 60.0f + 1e-4f);
        last = o.position;
        lastDrawn = drawn;
    }
    EXPECT_EQ(moved, 4) << "it stepped on other frames than every fourth";
    EXPECT_GE(drawnMoved, 12) << "the view showed its steps as jumps";

    // Hurt, it thinks every frame from the next.
    deer.Damage(1, CreatureAI::AttackerKind::NonAITarget, Handle<GameObject>(), 0, false);
    EXPECT_FALSE(deer.Resting());

    // A tiger that comes within its notice is noticed within a few frames, as by one that never rested.
    CreatureAI& other = Bring("deer", Vec3{0, 0, -80});
    other.curiosity = 0;
    Seconds(2);
    ASSERT_TRUE(other.Resting());
    GameObject& t = tiger->GetObject();
    t.position = other.GetObject().position + Vec3{other.noticeRadius * 0.5f, 0, 0};
    int frames = 0;
    for (; frames < 8 && other.CurrentMode() != CreatureAI::Mode::Flee; ++frames) Frames(1);
    EXPECT_EQ(other.CurrentMode(), CreatureAI::Mode::Flee);
    EXPECT_LE(frames, 5);
    EXPECT_FALSE(other.Resting());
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

// ---- a fair hunt ------------------------------------------------------------------------------------

// Seven fighters and two rival tigers around the tiger, all within their personal space: never more
// than the rules' turns go for it at once, never more than one rival, only a creature with a turn
// strikes, and the others circle out of reach until a turn is free; turns pass on as attackers give
// up, so the tiger outlives the crowd's first half minute.
TEST_F(Creatures, OnlyAFewGoForTheTigerAtOnceAndRivalTigersOneAtATime) {
    Alone();
    const CreatureRules& rules = CreatureAI::Rules(*engine);
    ASSERT_EQ(rules.attackTurns, 2);
    ASSERT_EQ(rules.rivalTurns, 1);
    std::vector<CreatureAI*> crowd;
    const char* kinds[] = {"bear", "wolf", "rhino", "wolf", "crocodile", "bear", "leopard", "rival", "rival"};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        CreatureAI& c = Bring(kinds[i], Vec3{0, 0, 60});
        const float angle = static_cast<float>(i) * 0.7f;
        const float at = Contact(c) + c.personalSpace - 1.0f;
        c.GetObject().position = kGlade + Vec3{std::cos(angle) * at, 0, std::sin(angle) * at};
        StrikeWatch& watch = c.GetObject().AddComponent<StrikeWatch>();
        watch.creature = Handle<CreatureAI>(&c);
        c.onAttack.Add(watch, "Struck");
        crowd.push_back(&c);
    }
    std::set<const CreatureAI*> hadTurn;
    int mostTurns = 0, mostRivalTurns = 0;
    float closestWaiting = 1e9f;
    for (int frame = 0; frame < 60 * 30 && !tiger->IsDead(); ++frame) {
        Frames(1);
        int turns = 0, rivalTurns = 0;
        for (const CreatureAI* c : crowd) {
            // Once it has had time to get there, one that waits circles out of the way.
            if (frame > 60 * 4 && !c->HasTurn() && !c->IsDead() && c->CurrentMode() == CreatureAI::Mode::Chase)
                closestWaiting = std::min(closestWaiting, Apart(*c) - Contact(*c));
            if (!c->HasTurn()) continue;
            ++turns;
            rivalTurns += c->isRival ? 1 : 0;
            hadTurn.insert(c);
        }
        mostTurns = std::max(mostTurns, turns);
        mostRivalTurns = std::max(mostRivalTurns, rivalTurns);
    }
    EXPECT_EQ(mostTurns, rules.attackTurns);
    EXPECT_EQ(mostRivalTurns, rules.rivalTurns);
    EXPECT_GE(hadTurn.size(), 3u) << "the turns never passed on";
    // (the bodies on a crowded ring push each other about a little)
    EXPECT_GE(closestWaiting, rules.waitingDistance - 1.5f) << "one that waited for its turn crowded the tiger";
    EXPECT_LT(closestWaiting, 1e9f) << "none ever waited";
    int strikes = 0;
    for (const CreatureAI* c : crowd) {
        const StrikeWatch& watch = *c->GetObject().GetComponent<StrikeWatch>();
        EXPECT_EQ(watch.withoutTurn, 0) << c->creatureName << " struck without a turn";
        strikes += watch.strikes;
    }
    EXPECT_GT(strikes, 4);
    EXPECT_FALSE(tiger->IsDead()) << "a crowd of fighters killed a tiger with the first run's health in 30 s";
}

// When the tiger dies its attackers give up their turns and walk off on their own walks; the tiger
// that comes back where it died is left alone for the respite, and is fair game after it.
TEST_F(Creatures, AttackersLoseInterestInADeadTigerAndLeaveTheNewOneAloneForAWhile) {
    Alone();
    const CreatureRules& rules = CreatureAI::Rules(*engine);
    std::vector<CreatureAI*> attackers;
    for (const char* kind : {"bear", "wolf"}) {
        CreatureAI& c = Bring(kind, Vec3{0, 0, 60});
        const float at = Contact(c) + c.personalSpace - 1.0f;
        c.GetObject().position = kGlade + Vec3{attackers.empty() ? at : -at, 0, 0};
        attackers.push_back(&c);
    }
    for (int frame = 0; frame < 60 * 3 && !(attackers[0]->HasTurn() && attackers[1]->HasTurn()); ++frame) Frames(1);
    ASSERT_TRUE(attackers[0]->HasTurn() && attackers[1]->HasTurn()) << "they never went for the tiger";
    const Vec3 diedAt = tiger->GetObject().position;
    tiger->Die();
    Frames(10);
    for (const CreatureAI* c : attackers) {
        EXPECT_FALSE(c->HasTurn()) << c->creatureName;
        EXPECT_EQ(c->CurrentMode(), CreatureAI::Mode::Wander) << c->creatureName;
    }
    // The next tiger comes where the last one died.
    events.clear();
    for (int frame = 0; frame < 60 * 5 && std::find(events.begin(), events.end(), "hunt tiger back") == events.end();
         ++frame)
        Frames(1);
    ASSERT_NE(std::find(events.begin(), events.end(), "hunt tiger back"), events.end());
    Frames(1);
    const Handle<AnimalController> next(Gm().player->GetComponent<AnimalController>());
    ASSERT_TRUE(next);
    tiger = next.Get();  // the dead one is gone
    EXPECT_LT(FlatDistance(next->GetObject().position, diedAt), 0.5f);
    for (const CreatureAI* c : attackers)
        EXPECT_GT(FlatDistance(c->GetObject().position, diedAt), Contact(*c) + c->personalSpace)
            << c->creatureName << " stayed at the dead tiger";
    // Brought right up to it, a fighter leaves it alone for the respite, and then goes for it.
    CreatureAI& bear = Bring("bear", Vec3{0, 0, 60});
    bear.GetObject().position = next->GetObject().position + Vec3{Contact(bear) + 1.0f, 0, 0};
    const float health = next->health.value;
    Seconds(rules.respite - 1.5);
    EXPECT_FALSE(bear.HasTurn());
    EXPECT_EQ(next->health.value, health) << "the new tiger was attacked in its respite";
    Seconds(3);
    EXPECT_TRUE(bear.HasTurn()) << "the respite never ended";
}

// A tiger that stands still in its first hunt, with the first run's health, lives two minutes at
// least on every seed: the fighters that wander by keep out of their personal space of it.
TEST_F(Creatures, ATigerThatStandsStillInTheFirstHuntLivesTwoMinutes) {
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        store.SetInt("Health", 500);
        events.clear();
        Launch("GamePlay", seed);
        double diedAt = -1;
        for (int frame = 0; frame < 60 * 180 && diedAt < 0; ++frame) {
            Frames(1);
            if (std::find(events.begin(), events.end(), "hunt tiger died") != events.end()) diedAt = engine->Time();
        }
        std::printf("seed %2llu: the tiger standing still %s\n", static_cast<unsigned long long>(seed),
                    diedAt < 0 ? "lived three minutes" : ("died after " + std::to_string(diedAt) + " s").c_str());
        EXPECT_TRUE(diedAt < 0 || diedAt >= 120) << "seed " << seed << ": it died after " << diedAt << " s";
    }
}

// One against one, from within the fighter's personal space: a tiger with the first run's health that
// bites whenever the fighter is in its jaws and never backs off wins against every fighter species on
// most seeds (the rates are printed).
TEST_F(Creatures, ATigerWithTheFirstRunsHealthWinsOneAgainstOne) {
    for (const char* kind : {"bear", "rhino", "wolf", "crocodile", "viper", "leopard", "rival"}) {
        int won = 0;
        float healthLeft = 0;
        constexpr int kSeeds = 10;
        for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
            Alone(seed);
            CreatureAI& foe = Bring(kind, Vec3{0, 0, 60});
            foe.GetObject().position = kGlade + Vec3{Contact(foe) + foe.personalSpace - 1.0f, 0, 0};
            const Handle<AnimalController> me(tiger);
            TigerControls* controls = engine->FindComponent<TigerControls>();
            double lastBite = -1;
            const double start = engine->Time();
            while (engine->Time() - start < 90 && !foe.IsDead() && me && !me->IsDead()) {
                const Vec3 to = foe.GetObject().position - me->GetObject().position;
                const float apart = FlatDistance(foe.GetObject().position, me->GetObject().position);
                const bool touching = apart < Contact(foe) + 0.3f;
                controls->Steer(touching ? 0.0f : to.x, touching ? 0.0f : to.z);
                if (apart < Reach(foe) - 0.25f && engine->Time() - lastBite >= 0.45) {
                    controls->Bite();
                    lastBite = engine->Time();
                }
                Frames(1);
            }
            const bool win = foe.IsDead() && me && !me->IsDead();
            won += win ? 1 : 0;
            if (win) healthLeft += me->health.value / kSeeds;
        }
        std::printf("%-9s: the tiger won %d of %d, with %.0f health left on average\n", kind, won, kSeeds,
                    won > 0 ? healthLeft * kSeeds / won : 0.0f);
        EXPECT_GE(won, 6) << kind;
    }
}

}  // namespace
}  // namespace th