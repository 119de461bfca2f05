// Triggers: each physics step compares volumes with bodies; enter and leave once per pair, told
// to the enabled components of the volume's object.
#include <algorithm>
#include <stdexcept>

#include "engine_fixture.h"

namespace th::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class TriggerTest : public EngineFixture {
protected:
    // A volume object "Den" at the origin carrying `volume` and a probe, and a body object "Tiger"
    // (radius 0.5) far away.
    void Arrange(const TriggerVolume& volume) {
        LaunchScene([&](Engine&, Scene&) {
            den = &AddProbe("Den");
            den->GetObject().trigger = volume;
            tiger = &AddProbe("Tiger");
            tiger->GetObject().body = Body{};
            tiger->GetObject().position = {50, 0, 0};
        });
        Steps(1);
        log.Take();
    }
    // Moves the tiger, steps one frame and returns the trigger notices of that frame.
    std::vector<std::string> MoveTo(Vec3 p) {
        tiger->GetObject().position = p;
        return StepNotices();
    }
    std::vector<std::string> StepNotices() {
        Steps(1);
        std::vector<std::string> out;
        for (const auto& l : log.Take())
            if (l.find(".Enter ") != std::string::npos || l.find(".Exit ") != std::string::npos) out.push_back(l);
        return out;
    }
    Probe* den = nullptr;
    Probe* tiger = nullptr;
};

TriggerVolume Sphere(float radius, Vec3 offset = {}) {
    TriggerVolume v;
    v.shape = TriggerVolume::Shape::Sphere;
    v.radius = radius;
    v.offset = offset;
    return v;
}

TriggerVolume Box(Vec3 half, Vec3 offset = {}) {
    TriggerVolume v;
    v.shape = TriggerVolume::Shape::Box;
    v.halfExtents = half;
    v.offset = offset;
    return v;
}

// A path of the tiger, one position per frame, and the frames (1-based along the path) in which
// the den is told of an enter or a leave.
struct PathCase {
    const char* name;
    TriggerVolume volume;
    std::vector<Vec3> path;
    std::vector<std::string> notices;  // "<step>:<line>"
};

class TriggerPathTest : public TriggerTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(TriggerPathTest, EntersOnceAndLeavesOncePerVisit) {
    Arrange(GetParam().volume);
    std::vector<std::string> seen;
    for (size_t i = 0; i < GetParam().path.size(); ++i)
        for (const auto& l : MoveTo(GetParam().path[i])) seen.push_back(std::to_string(i + 1) + ":" + l);
    EXPECT_EQ(seen, GetParam().notices);
}

// Touching distance along an axis is 1.5 for both shapes (reach 1 plus the body's 0.5); the corner
// point (1.3, 1.3, 0) lies inside the box's reach but outside the sphere's.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TriggerPathTest,
    ::testing::Values(
        PathCase{"Sphere",
                 Sphere(1.0f),
                 {{3, 0, 0}, {1.4f, 0, 0}, {0, 0, 0}, {-1.4f, 0, 0}, {-1.6f, 0, 0}, {0, 1.4f, 0}, {0, 3, 0}},
                 {"2:Den.Enter Tiger", "5:Den.Exit Tiger", "6:Den.Enter Tiger", "7:Den.Exit Tiger"}},
        PathCase{"SphereCorner",
                 Sphere(1.0f),
                 {{1.3f, 1.3f, 0}, {0, 0, 0}, {1.3f, 1.3f, 0}},
                 {"2:Den.Enter Tiger", "3:Den.Exit Tiger"}},
        PathCase{"BoxCorner",
                 Box({1, 1, 1}),
                 {{1.3f, 1.3f, 0}, {0, 0, 0}, {1.3f, 1.3f, 0}, {1.6f, 0, 0}},
                 {"1:Den.Enter Tiger", "4:Den.Exit Tiger"}},
        PathCase{"FlatBox",
                 Box({4, 0.1f, 4}),
                 {{3.5f, 0, 3.5f}, {3.5f, 0.7f, 3.5f}, {0, 0.5f, 0}, {0, 0, 0}},
                 {"1:Den.Enter Tiger", "2:Den.Exit Tiger", "3:Den.Enter Tiger"}},
        PathCase{"SphereWithOffset",
                 Sphere(1.0f, {10, 0, 0}),
                 {{0, 0, 0}, {10, 0, 0}, {11.4f, 0, 0}, {12, 0, 0}},
                 {"2:Den.Enter Tiger", "4:Den.Exit Tiger"}},
        PathCase{"BoxWithOffset",
                 Box({1, 1, 1}, {0, 0, -10}),
                 {{0, 0, 0}, {0, 0, -11.4f}, {0, 0, -8}},
                 {"2:Den.Enter Tiger", "3:Den.Exit Tiger"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Ways a pair stops being compared: it leaves without a notice and enters again when it is back.
struct Absence {
    const char* name;
    void (*away)(GameObject& volume, GameObject& body);
    void (*back)(GameObject& volume, GameObject& body);
};

class TriggerAbsenceTest : public TriggerTest, public ::testing::WithParamInterface<Absence> {};

TEST_P(TriggerAbsenceTest, LeavesWithoutANoticeAndEntersAgainWhenBack) {
    Arrange(Sphere(1.0f));
    EXPECT_THAT(MoveTo({0, 0, 0}), ElementsAre("Den.Enter Tiger"));
    GetParam().away(den->GetObject(), tiger->GetObject());
    EXPECT_THAT(MoveTo({0, 0, 0}), IsEmpty());
    EXPECT_THAT(MoveTo({0.5f, 0, 0}), IsEmpty());
    GetParam().back(den->GetObject(), tiger->GetObject());
    EXPECT_THAT(MoveTo({0, 0, 0}), ElementsAre("Den.Enter Tiger"));
    EXPECT_THAT(MoveTo({0, 0, 0}), IsEmpty());
    EXPECT_THAT(MoveTo({5, 0, 0}), ElementsAre("Den.Exit Tiger"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TriggerAbsenceTest,
    ::testing::Values(Absence{"HideVolume", [](GameObject& v, GameObject&) { v.SetActive(false); },
                              [](GameObject& v, GameObject&) { v.SetActive(true); }},
                      Absence{"HideBody", [](GameObject&, GameObject& b) { b.SetActive(false); },
                              [](GameObject&, GameObject& b) { b.SetActive(true); }},
                      Absence{"DisableVolume", [](GameObject& v, GameObject&) { v.trigger->enabled = false; },
                              [](GameObject& v, GameObject&) { v.trigger->enabled = true; }},
                      Absence{"DisableBody", [](GameObject&, GameObject& b) { b.body->enabled = false; },
                              [](GameObject&, GameObject& b) { b.body->enabled = true; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerTest, ABodyDestroyedInsideLeavesWithoutANotice) {
    Arrange(Sphere(1.0f));
    EXPECT_THAT(MoveTo({0, 0, 0}), ElementsAre("Den.Enter Tiger"));
    // Destroyed between frames, as a runner command does: the next physics step still sees the
    // object, pending its removal at the end of that frame.
    engine.Destroy(tiger->GetObject());
    Steps(1);
    tiger = &AddProbe("Cub");  // likely in the freed slot
    tiger->GetObject().body = Body{};
    tiger->GetObject().position = {50, 0, 0};
    EXPECT_THAT(MoveTo({50, 0, 0}), IsEmpty());
    EXPECT_THAT(MoveTo({0, 0, 0}), ElementsAre("Den.Enter Cub"));
}

TEST_F(TriggerTest, OnlyTheEnabledComponentsOfTheVolumesObjectAreTold) {
    Arrange(Sphere(1.0f));
    Probe& asleep = den->GetObject().AddComponent<Probe>(log, "Asleep");
    asleep.SetEnabled(false);
    Probe& awake = den->GetObject().AddComponent<Probe>(log, "Awake");
    log.Take();
    EXPECT_THAT(MoveTo({0, 0, 0}), ElementsAre("Den.Enter Tiger", "Awake.Enter Tiger"))
        << "the body's own components are not told either";
    awake.SetEnabled(false);
    asleep.SetEnabled(true);
    EXPECT_THAT(MoveTo({5, 0, 0}), ElementsAre("Den.Exit Tiger", "Asleep.Exit Tiger"));
}

TEST_F(TriggerTest, EveryPairIsItsOwnAndAnObjectDoesNotTriggerItself) {
    Arrange(Sphere(1.0f));
    // The tiger carries a volume of its own, and a second body comes along.
    tiger->GetObject().trigger = Sphere(0.75f);
    den->GetObject().body = Body{};
    Probe& wolf = AddProbe("Wolf");
    wolf.GetObject().body = Body{};
    wolf.GetObject().position = {0, 1, 0};
    log.Take();
    EXPECT_THAT(MoveTo({0, 0, 0}),
                UnorderedElementsAre("Den.Enter Tiger", "Den.Enter Wolf", "Tiger.Enter Den", "Tiger.Enter Wolf"));
    wolf.GetObject().position = {0, 30, 0};
    EXPECT_THAT(MoveTo({0, 0, 0}), UnorderedElementsAre("Den.Exit Wolf", "Tiger.Exit Wolf"));
}

TEST_F(TriggerTest, AnEnterHookMayHideOrDestroyWhatItTouched) {
    Arrange(Sphere(1.0f));
    Probe& wolf = AddProbe("Wolf");
    wolf.GetObject().body = Body{};
    wolf.GetObject().position = {0, 0.5f, 0};
    den->onEnter = [&](Probe&, GameObject& other) {
        if (other.name == "Tiger") engine.Destroy(other);
        if (other.name == "Wolf") other.SetActive(false);
    };
    log.Take();
    EXPECT_THAT(MoveTo({0, 0, 0}), UnorderedElementsAre("Den.Enter Tiger", "Den.Enter Wolf"));
    EXPECT_THAT(StepNotices(), IsEmpty()) << "the tiger is gone and the wolf hidden";
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(TriggerTest, AFailingTriggerHookIsLoggedAndTheOthersAreStillTold) {
    Arrange(Sphere(1.0f));
    den->onEnter = [](Probe&, GameObject&) { throw std::runtime_error("the den collapsed"); };
    den->GetObject().AddComponent<Probe>(log, "Second");
    log.Take();
    std::vector<std::string> seen;
    EXPECT_NO_THROW(seen = MoveTo({0, 0, 0}));
    EXPECT_THAT(seen, ElementsAre("Den.Enter Tiger", "Second.Enter Tiger"));
    EXPECT_THAT(Errors(), ElementsAre(::testing::HasSubstr("the den collapsed")));
    EXPECT_EQ(tiger->updates, 2) << "the frame went on";
}

// Many bodies wandering under volumes of every kind: one holding all of them, one holding them at
// times, one far from all, small ones among them (which search a grid of the bodies). Every frame's
// notices are those of testing every pair, in the order of the volumes' and then the bodies' creation.
TEST_F(TriggerTest, ManyBodiesUnderLargeAndSmallVolumesGetEveryPairsNotices) {
    struct Placement {
        const char* name;
        TriggerVolume volume;
        Vec3 at;
    };
    const std::vector<Placement> volumes = {
        {"Glade", Box({200, 50, 200}), {0, 0, 0}},    // holds every body always
        {"Ridge", Box({200, 50, 200}), {500, 0, 0}},  // holds none
        {"Field", Box({30, 50, 30}), {0, 0, 0}},      // holds them all at times
        {"Den", Sphere(4.0f), {0, 0, 0}},             // a few
        {"Lair", Box({3, 1, 3}, {5, 0, 0}), {-10, 0, 5}},
    };
    constexpr int kBodies = 70;
    std::vector<Probe*> vols, bodies;
    LaunchScene([&](Engine&, Scene&) {
        for (const Placement& p : volumes) {
            Probe& v = AddProbe(p.name);
            v.GetObject().trigger = p.volume;
            v.GetObject().position = p.at;
            vols.push_back(&v);
        }
        for (int i = 0; i < kBodies; ++i) {
            Probe& b = AddProbe("B" + std::to_string(i));
            b.GetObject().body = Body{0.3f + 0.01f * static_cast<float>(i % 7), true};
            bodies.push_back(&b);
        }
    });
    // The lair's object carries a body of its own as well, which its own volume never meets.
    vols[4]->GetObject().body = Body{0.5f, true};
    std::vector<Probe*> carriers = {vols[4]};  // in the order of creation
    carriers.insert(carriers.end(), bodies.begin(), bodies.end());

    auto overlaps = [](const TriggerVolume& v, Vec3 c, Vec3 p, float r) {
        const Vec3 d = p - c;
        if (v.shape == TriggerVolume::Shape::Sphere) return Length(d) < v.radius + r;
        const Vec3 e{d.x - std::clamp(d.x, -v.halfExtents.x, v.halfExtents.x),
                     d.y - std::clamp(d.y, -v.halfExtents.y, v.halfExtents.y),
                     d.z - std::clamp(d.z, -v.halfExtents.z, v.halfExtents.z)};
        return Length(e) < r;
    };
    std::vector<std::vector<bool>> inside(vols.size(), std::vector<bool>(carriers.size(), false));
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    int enters = 0, heldAll = 0;
    for (int frame = 0; frame < 240; ++frame) {
        // Most frames everybody keeps within the field; some frames a few stray far out (but inside
        // the glade); one body is hidden for a while, another is made a part of the glade for a while.
        const bool stray = frame % 40 >= 30;
        for (size_t i = 0; i < bodies.size(); ++i) {
            const float spread = stray && i % 9 == 0 ? 150.0f : 25.0f;
            bodies[i]->GetObject().position = {(next() * 2 - 1) * spread, (next() * 2 - 1) * 3,
                                               (next() * 2 - 1) * spread};
        }
        bodies[3]->GetObject().SetActive(frame % 60 < 45);
        if (frame == 100) bodies[5]->GetObject().SetParent(&vols[0]->GetObject());  // a part of the glade
        if (frame == 160) bodies[5]->GetObject().SetParent(nullptr);
        heldAll += stray ? 0 : 1;
        std::vector<std::string> expected;
        for (size_t v = 0; v < vols.size(); ++v) {
            const GameObject& vo = vols[v]->GetObject();
            for (size_t b = 0; b < carriers.size(); ++b) {
                const GameObject& bo = carriers[b]->GetObject();
                const bool shown = bo.ActiveInHierarchy();  // a hidden body leaves without a notice
                const bool now =
                    shown && &bo.Root() != &vo.Root() &&
                    overlaps(*vo.trigger, vo.WorldPosition() + vo.trigger->offset, bo.WorldPosition(), bo.body->radius);
                if (now != inside[v][b] && shown) expected.push_back(vo.name + (now ? ".Enter " : ".Exit ") + bo.name);
                enters += now && !inside[v][b] ? 1 : 0;
                inside[v][b] = now;
            }
        }
        ASSERT_EQ(StepNotices(), expected) << "frame " << frame;
    }
    EXPECT_GT(enters, 300) << "the small volumes met bodies often";
    EXPECT_GT(heldAll, 100);
    EXPECT_THAT(Errors(), IsEmpty());
}

}  // namespace
}  // namespace th::test
