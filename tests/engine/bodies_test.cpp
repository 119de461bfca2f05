// Solid bodies: at the end of every step no two of them overlap on the ground (beyond a few
// millimetres), each moved by a share that falls with its mass; bodies that are not solid, are
// disabled or hang under another object are never moved.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "support/counting_allocator.h"

namespace th::test {
namespace {

class BodiesTest : public EngineFixture {
protected:
    GameObject& Put(const std::string& name, Vec3 at, float radius, float mass, bool solid = true) {
        GameObject& o = AddProbe(name).GetObject();
        o.body = Body{radius, true, solid, mass};
        o.position = at;
        return o;
    }
    static float Gap(const GameObject& a, const GameObject& b) {
        return FlatDistance(a.position, b.position) - a.body->radius - b.body->radius;
    }
};

// Two overlapping bodies: each moves along the line between them by its share of the overlap, the
// lighter one the more, and an immovable one (mass 0) not at all.
TEST_F(BodiesTest, OverlappingBodiesMoveApartByTheirShareOfTheMass) {
    struct Case {
        float massA, massB;
        float movedA, movedB;  // of an overlap of 1
    };
    for (const Case& c : {Case{1, 1, 0.5f, 0.5f}, Case{30, 10, 0.25f, 0.75f}, Case{0, 4, 0, 1}}) {
        SCOPED_TRACE(std::to_string(c.massA) + " against " + std::to_string(c.massB));
        GameObject *a = nullptr, *b = nullptr;
        LaunchScene([&](Engine&, Scene&) {
            a = &Put("A", {10, 0, 5}, 1.0f, c.massA);
            b = &Put("B", {11, 0, 5}, 1.0f, c.massB);  // one unit into each other
        });
        Steps(1);
        EXPECT_NEAR(a->position.x, 10 - c.movedA, 1e-4f);
        EXPECT_NEAR(b->position.x, 11 + c.movedB, 1e-4f);
        EXPECT_FLOAT_EQ(a->position.z, 5);
        EXPECT_FLOAT_EQ(b->position.z, 5);
        EXPECT_GE(Gap(*a, *b), -1e-4f);
    }
}

// A crowd made on one spot, as a herd is, stands apart after a single step, the same way each time.
TEST_F(BodiesTest, ACrowdOnOneSpotStandsApartAfterAStep) {
    std::vector<GameObject*> crowd;
    LaunchScene([&](Engine&, Scene&) {
        for (int i = 0; i < 40; ++i)
            crowd.push_back(&Put("Body" + std::to_string(i), {0, 0, 0}, 0.3f + 0.03f * static_cast<float>(i % 9),
                                 4.0f + static_cast<float>(i % 5)));
    });
    Steps(1);
    float deepest = 0;
    for (size_t i = 0; i < crowd.size(); ++i)
        for (size_t j = i + 1; j < crowd.size(); ++j) deepest = std::max(deepest, -Gap(*crowd[i], *crowd[j]));
    EXPECT_LT(deepest, 0.03f) << "bodies still overlap after the step";
    std::vector<Vec3> first;
    for (const GameObject* o : crowd) first.push_back(o->position);
    Steps(1);
    for (size_t i = 0; i < crowd.size(); ++i) {
        EXPECT_NEAR(crowd[i]->position.x, first[i].x, 0.03f) << "a settled crowd keeps still: body " << i;
        EXPECT_NEAR(crowd[i]->position.z, first[i].z, 0.03f) << "a settled crowd keeps still: body " << i;
    }
}

// Two crowds of many bodies walking through each other (as many as a big hunt holds, well beyond
// the few that are compared each against each) stand apart at the end of every step: every pair
// that comes to meet is found, however far its bodies came since the last search.
TEST_F(BodiesTest, CrowdsWalkingThroughEachOtherStandApartAtEveryStep) {
    std::vector<GameObject*> bodies;
    std::vector<float> heading;  // along x: +1 or -1
    LaunchScene([&](Engine&, Scene&) {
        for (int i = 0; i < 300; ++i) {
            const bool east = i % 2 == 0;
            const float row = static_cast<float>(i / 2 % 15), column = static_cast<float>(i / 30);
            bodies.push_back(&Put("Body" + std::to_string(i), {(east ? -12.0f : 12.0f) + column * 1.3f, 0, row * 1.3f},
                                  0.4f + 0.05f * static_cast<float>(i % 4), 5.0f + static_cast<float>(i % 3)));
            heading.push_back(east ? 1.0f : -1.0f);
        }
    });
    float deepest = 0;
    for (int step = 0; step < 500; ++step) {
        for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->position.x += heading[i] * 0.05f;
        Steps(1);
        for (size_t i = 0; i < bodies.size(); ++i)
            for (size_t j = i + 1; j < bodies.size(); ++j) deepest = std::max(deepest, -Gap(*bodies[i], *bodies[j]));
    }
    EXPECT_LT(deepest, 0.05f) << "two bodies were left overlapping";
}

// A few walking among many standing (the hunt's far creatures rest): only the walkers are searched
// from again, no two bodies are left overlapping, and once the lists have grown a step allocates
// nothing.
TEST_F(BodiesTest, AFewWalkingAmongManyStandApartAndAllocateNothing) {
    std::vector<GameObject*> bodies;
    LaunchScene([&](Engine& e, Scene&) {
        for (int i = 0; i < 400; ++i) {  // plain objects: no probe logging their hooks
            GameObject& o = e.CreateObject("Body" + std::to_string(i));
            o.body = Body{0.5f, true, true, 5.0f};
            o.position = {static_cast<float>(i % 20) * 1.6f, 0, static_cast<float>(i / 20) * 1.6f};
            bodies.push_back(&o);
        }
    });
    float deepest = 0;
    long allocated = 0;
    for (int step = 0; step < 600; ++step) {
        // One in ten walks east and back, through its row.
        const float way = (step / 150) % 2 == 0 ? 0.04f : -0.04f;
        for (size_t i = 0; i < bodies.size(); i += 10) bodies[i]->position.x += way;
        const long before = allocations.load();
        Steps(1);
        if (step >= 300) allocated += allocations.load() - before;
        for (size_t i = 0; i < bodies.size(); ++i)
            for (size_t j = i + 1; j < bodies.size(); ++j) deepest = std::max(deepest, -Gap(*bodies[i], *bodies[j]));
    }
    EXPECT_LT(deepest, 0.05f) << "two bodies were left overlapping";
    EXPECT_EQ(allocated, 0) << "heap allocations in 300 steps";
}

// Bodies that are not solid, are switched off, or belong to another object are left where they are.
TEST_F(BodiesTest, OnlySolidEnabledTopLevelBodiesAreMoved) {
    GameObject *solid = nullptr, *ghost = nullptr, *off = nullptr, *part = nullptr;
    LaunchScene([&](Engine&, Scene&) {
        solid = &Put("Solid", {0, 0, 0}, 1.0f, 1.0f);
        ghost = &Put("Ghost", {0.5f, 0, 0}, 1.0f, 1.0f, false);
        off = &Put("Off", {-0.5f, 0, 0}, 1.0f, 1.0f);
        off->body->enabled = false;
        GameObject& holder = engine.CreateObject("Holder");
        holder.position = {0, 0, 20};
        part = &AddProbe("Part", &holder).GetObject();
        part->body = Body{1.0f, true, true, 1.0f};
        part->position = {0, 0, -20};  // on the solid body's spot, in the world
    });
    Steps(2);
    EXPECT_FLOAT_EQ(solid->position.x, 0);
    EXPECT_FLOAT_EQ(solid->position.z, 0);
    EXPECT_FLOAT_EQ(ghost->position.x, 0.5f);
    EXPECT_FLOAT_EQ(off->position.x, -0.5f);
    EXPECT_FLOAT_EQ(part->position.z, -20);
}

}  // namespace
}  // namespace th::test
