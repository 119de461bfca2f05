// The hunting scene's small hooks on hand-built objects: hit windows, the bite's target, the
// creature detection, the attack mode and the presentation effects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/renderers.h"
#include "engine/store/preference_store.h"
#include "game/hunting/ai_detection.h"
#include "game/hunting/attack_controller.h"
#include "game/hunting/damage_ai.h"
#include "game/hunting/damage_bridge.h"
#include "game/hunting/presentation.h"
#include "sdk/creature_ai.h"

namespace th {
namespace {

// A component that counts how often its operation ran.
class Counter : public Component {
    TH_COMPONENT(Counter)
public:
    int hits = 0;
    void Hit() { ++hits; }
    static void Describe(TypeBuilder<Counter>& t) { t.Op("Hit", &Counter::Hit); }
};
TH_DEFINE_COMPONENT(Counter)

class Hooks : public ::testing::Test {
protected:
    void Launch(std::function<void(Engine&)> build) {
        engine.SetBuildList({SceneDef{"Test", [build](Engine& e, Scene&) { build(e); }}});
        engine.Launch("Test");
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(1.0 / 60.0);
    }
    GameObject& Creature(Engine& e, const char* name, Vec3 at, int32_t layer = DamageBridge::kCreatureLayer) {
        GameObject& o = e.CreateObject(name);
        o.position = at;
        o.layer = layer;
        o.body = Body{0.5f, true};
        CreatureAI& ai = o.AddComponent<CreatureAI>();
        ai.maxHealth = 1000;
        ai.moveSpeed = 0;  // stays where the test puts it
        return o;
    }

    Device device;
    PreferenceStore store;
    Engine engine{device, store, 7};
};

TEST_F(Hooks, AttackWindowsOverlapAndTheFirstToEndClosesTheVolume) {
    DamageAI* hook = nullptr;
    SphereCollider* col = nullptr;
    DamageAI* bare = nullptr;
    Launch([&](Engine& e) {
        GameObject& prey = e.CreateObject("Prey");
        hook = &prey.AddComponent<DamageAI>();
        GameObject& hit = e.CreateObject("HitVolume");
        hit.SetParent(&prey);
        col = &hit.AddComponent<SphereCollider>();
        hook->col = Handle<SphereCollider>(col);
        GameObject& other = e.CreateObject("PreyWithoutVolume");
        bare = &other.AddComponent<DamageAI>();
    });
    EXPECT_FALSE(col->GetObject().ActiveSelf()) << "the hit volume is hidden on activation";
    EXPECT_TRUE(bare->GetObject().ActiveSelf()) << "a prey without a hit volume hides nothing";

    hook->Damage();
    EXPECT_TRUE(col->GetObject().ActiveSelf());
    ASSERT_TRUE(col->GetObject().trigger);
    EXPECT_TRUE(col->GetObject().trigger->enabled);
    Frames(18);  // 0.3 s later a second attack opens a second window
    hook->Damage();
    Frames(12);  // the first window ends at 0.5 s and closes the volume for both
    EXPECT_FALSE(col->GetObject().ActiveSelf());
    EXPECT_FALSE(col->Enabled());
    Frames(30);
    EXPECT_FALSE(col->GetObject().ActiveSelf());
    EXPECT_EQ(engine.GetScheduler().LiveRoutines(), 0u);
}

TEST_F(Hooks, TheBiteHitsTheCreatureThatTouchedLastOnceOnLayer23Only) {
    DamageBridge* bridge = nullptr;
    CreatureAI *first = nullptr, *second = nullptr, *other = nullptr;
    GameObject* jaws = nullptr;
    Launch([&](Engine& e) {
        jaws = &e.CreateObject("Jaws");
        jaws->trigger = TriggerVolume{TriggerVolume::Shape::Sphere, 1.0f, {}, {}, true};
        bridge = &jaws->AddComponent<DamageBridge>();
        first = Creature(e, "Deer", {50, 0, 0}).GetComponent<CreatureAI>();
        second = Creature(e, "Boar", {60, 0, 0}).GetComponent<CreatureAI>();
        other = Creature(e, "Decoy", {70, 0, 0}, 22).GetComponent<CreatureAI>();
    });
    EXPECT_EQ(DamageBridge::bridge.Get(), bridge);
    bridge->Damage();  // no contact yet: nothing happens
    EXPECT_EQ(first->Health(), 1000);

    first->GetObject().position = {0.5f, 0, 0};
    Frames(1);
    second->GetObject().position = {-0.5f, 0, 0};
    Frames(1);
    other->GetObject().position = {0, 0.5f, 0};  // another layer: ignored, the target stays
    Frames(1);
    EXPECT_EQ(bridge->PlayerDamageComponent.Get(), second);
    bridge->Damage();
    EXPECT_GE(bridge->damage, 5);
    EXPECT_LE(bridge->damage, 14);
    EXPECT_EQ(second->Health(), 1000 - static_cast<float>(bridge->damage));
    EXPECT_EQ(first->Health(), 1000);
    EXPECT_EQ(other->Health(), 1000);
    EXPECT_FALSE(bridge->PlayerDamageComponent) << "one contact allows one hit";
    bridge->Damage();
    EXPECT_EQ(second->Health(), 1000 - static_cast<float>(bridge->damage));

    // A new contact with a creature that then dies: no damage, and it stays recorded.
    second->GetObject().position = {40, 0, 0};
    Frames(1);
    second->GetObject().position = {0.2f, 0, 0};
    Frames(1);
    second->Die();
    bridge->Damage();
    EXPECT_EQ(bridge->PlayerDamageComponent.Get(), second);
}

TEST_F(Hooks, DetectionFollowsTheLatestArrivalAndForgetsItWhenItLeaves) {
    CreatureAI *early = nullptr, *late = nullptr;
    Launch([&](Engine& e) {
        GameObject& senses = e.CreateObject("Senses");
        senses.trigger = TriggerVolume{TriggerVolume::Shape::Sphere, 5.0f, {}, {}, true};
        senses.AddComponent<AIDetection>();
        early = Creature(e, "Early", {50, 0, 0}).GetComponent<CreatureAI>();
        late = Creature(e, "Late", {60, 0, 0}).GetComponent<CreatureAI>();
    });
    early->GetObject().position = {1, 0, 0};
    Frames(1);
    late->GetObject().position = {2, 0, 0};
    Frames(1);
    EXPECT_TRUE(early->StatusShown());
    EXPECT_TRUE(late->StatusShown());
    EXPECT_EQ(AIDetection::enemy.Get(), &late->GetObject());

    // The earlier one leaves: its display goes off, the later one stays the enemy.
    early->GetObject().position = {50, 0, 0};
    Frames(1);
    EXPECT_FALSE(early->StatusShown());
    EXPECT_EQ(AIDetection::enemy.Get(), &late->GetObject());

    // The earlier one comes back and so becomes the enemy; when it leaves again, the enemy is
    // none although the later one is still inside.
    early->GetObject().position = {1, 0, 0};
    Frames(1);
    EXPECT_EQ(AIDetection::enemy.Get(), &early->GetObject());
    early->GetObject().position = {50, 0, 0};
    Frames(1);
    EXPECT_FALSE(AIDetection::enemy);
    EXPECT_TRUE(late->StatusShown());
    EXPECT_FALSE(early->StatusShown());
}

TEST_F(Hooks, TheAttackModeRepeatsEveryTwoSecondsAndSwitchesItselfOff) {
    AttackController* attacks = nullptr;
    Counter* counter = nullptr;
    GameObject* prey = nullptr;
    Launch([&](Engine& e) {
        GameObject& tiger = e.CreateObject("Tiger");
        counter = &tiger.AddComponent<Counter>();
        attacks = &tiger.AddComponent<AttackController>();
        attacks->attack.emplace_back().Add(*counter, "Hit");
        attacks->attack.emplace_back().Add(*counter, "Hit");  // only the first entry is used
        GameObject& senses = e.CreateObject("Senses");
        senses.trigger = TriggerVolume{TriggerVolume::Shape::Sphere, 5.0f, {}, {}, true};
        senses.AddComponent<AIDetection>();
        prey = &Creature(e, "Prey", {50, 0, 0});
    });
    // No creature engaged: the mode is switched off at the next tick, without an attack.
    attacks->AttackConfirm();
    Frames(120);
    EXPECT_FALSE(attacks->isAttack);
    EXPECT_EQ(counter->hits, 0);

    prey->position = {1, 0, 0};
    Frames(1);
    attacks->AttackConfirm();
    Frames(120);  // the tick at 4 s attacks
    EXPECT_EQ(counter->hits, 1);
    Frames(120);
    EXPECT_EQ(counter->hits, 2);
    attacks->AttackStop();
    Frames(240);
    EXPECT_EQ(counter->hits, 2);
    attacks->AttackConfirm();
    prey->GetComponent<CreatureAI>()->Die();
    Frames(120);
    EXPECT_EQ(counter->hits, 2);
    EXPECT_FALSE(attacks->isAttack) << "a dead creature switches the mode off";
}

TEST_F(Hooks, FadeOutTakesFiftyFramesToHalfThenHidesAndRotateTurns100DegreesASecond) {
    CanvasGroup* group = nullptr;
    Rotate* spinner = nullptr;
    Launch([&](Engine& e) {
        GameObject& banner = e.CreateObject("Banner");
        group = &banner.AddComponent<CanvasGroup>();
        group->alpha = 0.2f;
        banner.AddComponent<FadeOut>();
        GameObject& coin = e.CreateObject("Coin");
        coin.euler = {10, 20, 30};
        spinner = &coin.AddComponent<Rotate>();
    });
    // The first frame has run: enabled at 1, one step down.
    EXPECT_FLOAT_EQ(group->alpha, 0.99f);
    Frames(49);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
    EXPECT_TRUE(group->GetObject().ActiveSelf());
    Frames(1);
    EXPECT_FALSE(group->GetObject().ActiveSelf());
    group->GetObject().SetActive(true);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f) << "showing it again starts the fade afresh";

    const float before = spinner->GetObject().euler.y;
    Frames(60);
    EXPECT_NEAR(spinner->GetObject().euler.y - before, 100.0f, 1e-3);
    EXPECT_EQ(spinner->GetObject().euler.x, 10);
    EXPECT_EQ(spinner->GetObject().euler.z, 30);
}

}  // namespace
}  // namespace th
