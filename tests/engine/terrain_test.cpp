// The terrain's height field, and the ground that bodies stand on.
#include "engine/terrain.h"

#include <cmath>

#include "engine_fixture.h"

namespace th::test {
namespace {

class TerrainTest : public EngineFixture {
protected:
    // Two terrains side by side with the same hills, a glade (flat) on the first.
    void Build() {
        LaunchScene([&](Engine& e, Scene&) {
            for (int i = 0; i < 2; ++i) {
                GameObject& o = e.CreateObject(i == 0 ? "West" : "East");
                o.position = {i * 1000.0f, 5, 0};
                Terrain& t = o.AddComponent<Terrain>();
                t.relief = 14;
                t.hillSize = 140;
                t.heightSeed = 7;
                t.SetFlats({{300, 300, 700, 700}});
                (i == 0 ? west : east) = &t;
            }
        });
    }
    Terrain* west = nullptr;
    Terrain* east = nullptr;
};

TEST_F(TerrainTest, HillsRiseWithinTheReliefAreLevelInAGladeAndMeetAtTheSeam) {
    Build();
    float low = 1e9f, high = -1e9f;
    for (float x = 0; x < 1000; x += 13)
        for (float z = 0; z < 1000; z += 13) {
            const float h = west->HeightAt(x, z);
            low = std::min(low, h);
            high = std::max(high, h);
        }
    EXPECT_GE(low, 5.0f);
    EXPECT_LE(high, 5.0f + 14.0f);
    EXPECT_GT(high - low, 5.0f) << "the ground has hills";
    // The glade is level at the base, and the ground rises out of it smoothly.
    EXPECT_FLOAT_EQ(west->HeightAt(500, 500), 5.0f);
    EXPECT_FLOAT_EQ(west->HeightAt(700, 500), 5.0f);
    EXPECT_NEAR(west->HeightAt(702, 500), 5.0f, 0.05f);
    // Neighbours with the same hills meet without a step.
    EXPECT_NEAR(west->HeightAt(999.9f, 420), east->HeightAt(1000.1f, 420), 0.05f);
    // The sampled grid follows the field as computed.
    for (const Vec3 p : {Vec3{123.4f, 0, 877.7f}, Vec3{861, 0, 42}, Vec3{15, 0, 15}})
        EXPECT_NEAR(west->HeightAt(p.x, p.z) - 5.0f, Terrain::Relief(*west, west->Flats(), p.x, p.z), 0.08f);
    // And it is the same every time.
    EXPECT_EQ(west->HeightAt(861, 42), west->HeightAt(861, 42));
}

// Sizes and places no grid holds (set in play, past what content allows): the terrain is computed
// directly, and no float too large for an int is converted to one.
TEST_F(TerrainTest, AHugeTerrainOrAPointFarAwayHasAFiniteHeight) {
    struct Case {
        Vec3 size;
        float hillSize;
        Vec3 at;
    };
    for (const Case& c :
         {Case{{1e30f, 600, 1e30f}, 140, {1e29f, 0, 5e29f}}, Case{{1000, 600, 1000}, 1e-30f, {500, 0, 500}},
          Case{{3e38f, 600, 3e38f}, 140, {-3e38f, 0, 3e38f}}}) {
        LaunchScene([&](Engine& e, Scene&) {
            Terrain& t = e.CreateObject("Huge").AddComponent<Terrain>();
            t.size = c.size;
            t.relief = 14;
            t.hillSize = c.hillSize;
            west = &t;
        });
        const float h = west->HeightAt(c.at.x, c.at.z);
        EXPECT_TRUE(std::isfinite(h)) << c.size.x << " " << c.hillSize;
        EXPECT_GE(h, 0.0f);
        EXPECT_LE(h, 14.0f);
    }
}

TEST_F(TerrainTest, BodiesStandOnTheGroundEachFrameAndOtherObjectsKeepTheirHeight) {
    Build();
    GameObject& tiger = engine.CreateObject("Tiger");
    tiger.body = Body{};
    tiger.position = {150, 40, 820};
    GameObject& cloud = engine.CreateObject("Cloud");
    cloud.position = {150, 40, 820};
    GameObject& offTheMap = engine.CreateObject("Lost");
    offTheMap.body = Body{};
    offTheMap.position = {-50, 40, -50};
    Steps(1);
    EXPECT_FLOAT_EQ(tiger.position.y, engine.GroundHeight(150, 820));
    EXPECT_GT(tiger.position.y, 5.0f);
    EXPECT_FLOAT_EQ(cloud.position.y, 40.0f);
    EXPECT_FLOAT_EQ(offTheMap.position.y, 0.0f) << "no terrain there: the ground is at 0";
    // A body that stands still stays where it stands; one lifted or moved is stood again.
    tiger.position.y = 40;
    Steps(1);
    EXPECT_FLOAT_EQ(tiger.position.y, engine.GroundHeight(150, 820));
    tiger.position.x = 151;
    Steps(1);
    EXPECT_FLOAT_EQ(tiger.position.y, engine.GroundHeight(151, 820));
    // Ground that changes under a still body (a glade laid there) carries it.
    west->SetFlats({{100, 760, 200, 880}});
    Steps(1);
    EXPECT_FLOAT_EQ(tiger.position.y, 5.0f);
    // A terrain that goes leaves no ground behind it, under a still body too.
    engine.Destroy(west->GetObject());
    Steps(2);
    EXPECT_FLOAT_EQ(tiger.position.y, 0.0f);
}

TEST_F(TerrainTest, ATerrainWithoutReliefIsFlat) {
    LaunchScene([&](Engine& e, Scene&) {
        Terrain& t = e.CreateObject("Plain").AddComponent<Terrain>();
        west = &t;
    });
    EXPECT_FLOAT_EQ(west->HeightAt(250, 250), 0.0f);
    EXPECT_FLOAT_EQ(west->NormalAt(250, 250).y, 1.0f);
}

}  // namespace
}  // namespace th::test
