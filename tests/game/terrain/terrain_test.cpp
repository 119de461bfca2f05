// Terrain detail tuning of the hunting scene: detail distance and pixel error by the player's
// distance to the edge of the terrain under them, and the tree billboard volumes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "engine/terrain.h"
#include "game/terrain/adjust_terrain_detail.h"
#include "game/terrain/terrain_optimization_volume.h"

#include "support/counting_allocator.h"

namespace th {
namespace {

using ::testing::FloatEq;
using ::testing::Pair;

// Half of the 600 height is the 300 that the height cases of DetailByPlacement probe, and the 1000
// sides put a centred player 500 from each edge.
constexpr Vec3 kTerrainSize{1000, 600, 1000};

// (detail object distance, heightmap pixel error) of a terrain.
std::pair<float, float> Detail(const Handle<Terrain>& terrain) {
    const Terrain* t = terrain.Get();
    // ADD_FAILURE records a failure without returning, so it works in a function with a return
    // value, where a fatal ASSERT would not compile. The -1 pair keeps the null pointer from being
    // read and matches no expected detail.
    if (!t) {
        ADD_FAILURE() << "the terrain is gone";
        return {-1, -1};
    }
    return {t->detailObjectDistance, t->heightmapPixelError};
}

float Billboard(const Handle<Terrain>& terrain) {
    const Terrain* t = terrain.Get();
    if (!t) {
        ADD_FAILURE() << "the terrain is gone";
        return -1;
    }
    return t->treeBillboardDistance;
}

// A hunting scene of terrains and a player on an in-memory store. Objects are created by the
// scene's build function, which each test passes to Launch.
class TerrainScene : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void Launch(std::function<void(Engine&)> build) {
        // The build function is moved into the lambda, so the scene definition owns it. Whatever
        // it captured by reference still belongs to the test and has to stay alive while scenes
        // are built.
        engine.SetBuildList({SceneDef{"Hunt", [build = std::move(build)](Engine& e, Scene&) { build(e); }}});
        engine.Launch("Hunt");
    }
    void Steps(int frames) {
        for (int i = 0; i < frames; ++i) engine.Step(kFrame);
    }

    // The object's position is the low x and z corner of the terrain, not its middle: a corner at
    // x = 1000 with the default size covers 1000 to 2000. The billboard distance starts at 50, the
    // value the billboard tests take as untouched.
    Handle<Terrain> AddTerrain(Engine& e, const std::string& name, Vec3 corner, float detail, float pixelError,
                               Vec3 size = kTerrainSize) {
        GameObject& o = e.CreateObject(name);
        o.position = corner;
        Terrain& t = o.AddComponent<Terrain>();
        t.size = size;
        t.detailObjectDistance = detail;
        t.heightmapPixelError = pixelError;
        t.treeBillboardDistance = 50;
        return &t;
    }
    // The tagged player; with a body it stands on the ground each frame, without one it stays at
    // any height a test puts it.
    Handle<GameObject> AddPlayer(Engine& e, Vec3 at, bool body = true) {
        GameObject& o = e.CreateObject("Tiger");
        o.tag = "Player";
        o.position = at;
        // DetailByPlacement passes false here, because a body would bring the player to the ground
        // and the height offsets would be lost.
        if (body) o.body = Body{};
        return &o;
    }
    Handle<AdjustTerrainDetail> AddAdjuster(Engine& e) {
        // The component gets an object of its own, so destroying that object ends the tuning and
        // leaves the player and the terrains in place.
        return &e.CreateObject("TerrainDetail").AddComponent<AdjustTerrainDetail>();
    }
    // A failed ASSERT_TRUE leaves only this function, not the calling test. The frame run after
    // the move lets the components and triggers react, so a test can check values directly
    // afterwards.
    void MovePlayer(Vec3 to) {
        ASSERT_TRUE(player);
        player->position = to;
        Steps(1);
    }
    void DestroyObjectOf(Component* c) {
        ASSERT_NE(c, nullptr);
        // Destroys the whole object, not just the component, and runs a frame. Handles to the
        // component are empty after that, which the destroyed jungle test asserts.
        engine.Destroy(c->GetObject());
        Steps(1);
    }

    // The order of these members matters. The engine is built from device and store, and members
    // are constructed top to bottom and destroyed in reverse, so both must stand above it.
    Device device;
    PreferenceStore store;
    Engine engine{device, store, 8101};
    Handle<GameObject> player;
    Handle<AdjustTerrainDetail> adjuster;
};

// ---- detail by edge distance ------------------------------------------------------------------

// One 1000 x 600 x 1000 terrain whose corner stands away from the origin, starting at (77, 7), and
// the player placed at `offset` from that corner.
struct PlacementCase {
    const char* name;
    Vec3 offset;
    float detail, pixelError;  // expected after one frame; (77, 7) means untouched
    // Lower limits handed to the component before the checked frame. Cases that leave them out run
    // with 30 and 3.
    float minDetail = 30, minPixelError = 3;
};

// GoogleTest finds this function through the argument's namespace, so it has to stay beside
// PlacementCase. Failures then print the case's name instead of its raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

// Off the origin on all three axes, so a distance measured from world coordinates instead of from
// the corner gives other figures. FortyFromWestEdge, for example, puts the player at (2040, 100,
// -2500).
constexpr Vec3 kCorner{2000, 100, -3000};

class DetailByPlacement : public TerrainScene, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(DetailByPlacement, TunesTheTerrainUnderThePlayer) {
    const PlacementCase& c = GetParam();
    Handle<Terrain> ground;
    Launch([&](Engine& e) {
        ground = AddTerrain(e, "Jungle", kCorner, 77, 7);
        player = AddPlayer(e, kCorner + c.offset, false);  // placed at any height, above or below the ground
        adjuster = AddAdjuster(e);
        adjuster->minDetailObjectDistance = c.minDetail;
        adjuster->minHeightmapPixelError = c.minPixelError;
    });
    Steps(1);
    EXPECT_THAT(Detail(ground), Pair(FloatEq(c.detail), FloatEq(c.pixelError)));
}

// The expected figures follow from the distance to the nearest side: half of it for detail, a
// tenth for pixel error, each raised to its minimum if lower. NearestOfFourSides is 300, 700, 200
// and 800 from the sides, so 200 gives 100 and 20. At 40 the half is 20 and becomes 30, while the
// tenth stays 4. A player exactly on a side, or exactly 300 above or below the corner's height,
// counts as outside, so 77 and 7 remain.
INSTANTIATE_TEST_SUITE_P(
    Terrain, DetailByPlacement,
    ::testing::Values(
        PlacementCase{"Centre", {500, 0, 500}, 250, 50}, PlacementCase{"FortyFromWestEdge", {40, 0, 500}, 30, 4},
        PlacementCase{"FortyFromFarEdge", {500, 0, 960}, 30, 4}, PlacementCase{"TenFromEastEdge", {990, 0, 500}, 30, 3},
        PlacementCase{"TenFromNearEdge", {500, 0, 10}, 30, 3},
        PlacementCase{"NearestOfFourSides", {300, 0, 200}, 100, 20},
        PlacementCase{"HeightPlaysNoPartInDistance", {500, 250, 960}, 30, 4},
        PlacementCase{"BelowTheBaseWithinHalfHeight", {500, -299, 500}, 250, 50},
        PlacementCase{"RaisedMinimumsHold", {300, 0, 200}, 120, 25, 120, 25},
        PlacementCase{"RaisedMinimumsBelowTheValues", {500, 0, 500}, 250, 50, 120, 25},
        PlacementCase{"AboveHalfHeight", {500, 301, 500}, 77, 7},
        PlacementCase{"BelowHalfHeight", {500, -301, 500}, 77, 7},
        PlacementCase{"OnTopBoundary", {500, 300, 500}, 77, 7},
        PlacementCase{"OnBottomBoundary", {500, -300, 500}, 77, 7}, PlacementCase{"OnWestBoundary", {0, 0, 500}, 77, 7},
        PlacementCase{"OnEastBoundary", {1000, 0, 500}, 77, 7}, PlacementCase{"OnNearBoundary", {500, 0, 0}, 77, 7},
        PlacementCase{"OnFarBoundary", {500, 0, 1000}, 77, 7}, PlacementCase{"OutsideToTheWest", {-5, 0, 500}, 77, 7},
        PlacementCase{"OutsideBeyondTheFarEdge", {500, 0, 1005}, 77, 7}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// Two terrains side by side along x: Jungle [0, 1000] starting at (77, 7), Swamp [1000, 2000]
// starting at (90, 9).
class TwoTerrains : public TerrainScene {
protected:
    void SetUp() override {
        Launch([&](Engine& e) {
            jungle = AddTerrain(e, "Jungle", {0, 0, 0}, 77, 7);
            swamp = AddTerrain(e, "Swamp", {1000, 0, 0}, 90, 9);
            player = AddPlayer(e, {500, 0, 500});
            adjuster = AddAdjuster(e);
        });
        // This frame already tunes the jungle, since the player stands at its centre. Each test
        // therefore starts from 250 and 50 there, with the swamp still at its own 90 and 9.
        Steps(1);
    }
    Handle<Terrain> jungle, swamp;
};

TEST_F(TwoTerrains, OnlyTheTerrainUnderThePlayerChangesAndKeepsItsLastValues) {
    EXPECT_THAT(Detail(jungle), Pair(FloatEq(250), FloatEq(50)));
    EXPECT_THAT(Detail(swamp), Pair(FloatEq(90), FloatEq(9)));

    MovePlayer({1000, 0, 500});  // on the shared edge: in neither
    EXPECT_THAT(Detail(jungle), Pair(FloatEq(250), FloatEq(50)));
    EXPECT_THAT(Detail(swamp), Pair(FloatEq(90), FloatEq(9)));

    // This is 40 short of the swamp's outer side at x = 2000: the half, 20, is raised to 30 and
    // the tenth is 4.
    MovePlayer({1960, 0, 500});
    EXPECT_THAT(Detail(jungle), Pair(FloatEq(250), FloatEq(50))) << "the terrain left behind keeps its last values";
    EXPECT_THAT(Detail(swamp), Pair(FloatEq(30), FloatEq(4)));
}

TEST_F(TwoTerrains, DestroyingTheComponentAfterCrossingRestoresBothStartingValues) {
    // Tunes the swamp too, so the restore has to reach the terrain left behind as well as the one
    // under the player.
    MovePlayer({1500, 0, 500});
    ASSERT_THAT(Detail(jungle), Pair(FloatEq(250), FloatEq(50)));
    ASSERT_THAT(Detail(swamp), Pair(FloatEq(250), FloatEq(50)));

    DestroyObjectOf(adjuster.Get());
    EXPECT_THAT(Detail(jungle), Pair(FloatEq(77), FloatEq(7)));
    EXPECT_THAT(Detail(swamp), Pair(FloatEq(90), FloatEq(9)));

    // Back at the jungle's centre, where a living component would write 250 and 50 again.
    MovePlayer({500, 0, 500});
    EXPECT_THAT(Detail(jungle), Pair(FloatEq(77), FloatEq(7))) << "nothing is tuned once the component is gone";
}

TEST_F(TwoTerrains, ADestroyedTerrainIsSkippedWhileTuningAndRestoring) {
    DestroyObjectOf(jungle.Get());
    ASSERT_FALSE(jungle);
    MovePlayer({400, 0, 500});  // where the jungle stood
    MovePlayer({1500, 0, 500});
    EXPECT_THAT(Detail(swamp), Pair(FloatEq(250), FloatEq(50)));

    DestroyObjectOf(adjuster.Get());
    EXPECT_THAT(Detail(swamp), Pair(FloatEq(90), FloatEq(9)));
}

TEST_F(TwoTerrains, ATerrainAddedAfterTheStartIsNotTuned) {
    // Added once the component has started, and clear of the other two terrains. The player then
    // goes to its centre, where a listed terrain would get 250 and 50, so an unchanged 60 and 6
    // shows that the list is not extended later.
    Handle<Terrain> late = AddTerrain(engine, "Clearing", {0, 0, 5000}, 60, 6);
    MovePlayer({500, 0, 5500});
    EXPECT_THAT(Detail(late), Pair(FloatEq(60), FloatEq(6)));
}

TEST_F(TwoTerrains, WalkingAcrossBothTerrainsAllocatesNothing) {
    Steps(5);  // let the frame loop settle
    const long before = allocations.load();
    // x runs from 100 to 100 + 3 * 599 = 1897 and is exactly 1000, the shared edge, at i = 300.
    // The walk so covers the jungle, one frame in neither terrain, and the swamp.
    for (int i = 0; i < 600; ++i) {
        player->position = {100.0f + 3.0f * static_cast<float>(i), 0, 500};
        engine.Step(kFrame);
    }
    // The counter is read right after the loop, before the matcher below can allocate anything of
    // its own.
    EXPECT_EQ(allocations.load() - before, 0) << "heap allocations in 600 frames of walking";
    EXPECT_THAT(Detail(swamp), Pair(FloatEq(51.5f), FloatEq(10.3f))) << "the walk ended 103 units from the edge";
}

TEST_F(TerrainScene, TheFirstListedTerrainWinsWhereTerrainsOverlap) {
    Handle<Terrain> first, second;
    Launch([&](Engine& e) {
        first = AddTerrain(e, "Jungle", {0, 0, 0}, 77, 7);
        // The hills cover x from 500 to 1500, so the player at 700 is inside both. The jungle's
        // nearest side is 300 away, which gives 150 and 30; the hills' is 200 away and would have
        // given 100 and 20.
        second = AddTerrain(e, "Hills", {500, 0, 0}, 90, 9);
        player = AddPlayer(e, {700, 0, 500});
        adjuster = AddAdjuster(e);
    });
    Steps(1);
    EXPECT_THAT(Detail(first), Pair(FloatEq(150), FloatEq(30)));
    EXPECT_THAT(Detail(second), Pair(FloatEq(90), FloatEq(9)));
    // The test never fills this list; the component holds both terrains in creation order, and
    // that order decides the overlap.
    ASSERT_EQ(adjuster->terrains.size(), 2u);
    EXPECT_EQ(adjuster->terrains[0], first);
    EXPECT_EQ(adjuster->terrains[1], second);
}

TEST_F(TerrainScene, WithoutAPlayerAtTheStartNothingIsRecordedTunedOrRestored) {
    Handle<Terrain> ground;
    Launch([&](Engine& e) {
        ground = AddTerrain(e, "Jungle", {0, 0, 0}, 77, 7);
        adjuster = AddAdjuster(e);
    });
    Steps(1);
    EXPECT_TRUE(adjuster->defaultValues.empty());

    player = AddPlayer(engine, {500, 0, 500});  // arrives after the start
    Steps(3);
    EXPECT_THAT(Detail(ground), Pair(FloatEq(77), FloatEq(7)));

    // Values different from the starting 77 and 7, so that a restore on destruction would show.
    ground->detailObjectDistance = 111;
    ground->heightmapPixelError = 11;
    DestroyObjectOf(adjuster.Get());
    EXPECT_THAT(Detail(ground), Pair(FloatEq(111), FloatEq(11)));
}

// ---- tree billboard volumes ------------------------------------------------------------------

TriggerVolume Box(float half) {
    TriggerVolume v;
    v.shape = TriggerVolume::Shape::Box;
    // Half extents reach both ways from the centre: Box(10) on an object at x = 15 spans 5 to 25.
    v.halfExtents = {half, half, half};
    return v;
}

// Terrains A, B and C (all at billboard distance 50) and a player far from every volume.
class BillboardVolumes : public TerrainScene {
protected:
    using Setting = TerrainOptimizationVolume::TerrainSetting;

    void Arrange(const std::function<void(Engine&)>& volumes) {
        Launch([&](Engine& e) {
            a = AddTerrain(e, "A", {0, 0, 0}, 77, 7);
            b = AddTerrain(e, "B", {1000, 0, 0}, 77, 7);
            c = AddTerrain(e, "C", {2000, 0, 0}, 77, 7);
            player = AddPlayer(e, kAway);
            // Runs after the terrains exist, because the volume lists copy the handles a, b and c,
            // which would still be empty before.
            volumes(e);
        });
        Steps(1);
    }
    Handle<TerrainOptimizationVolume> AddVolume(Engine& e, const char* name, Vec3 at, std::vector<Setting> list) {
        GameObject& o = e.CreateObject(name);
        o.position = at;
        o.trigger = Box(10);
        auto& v = o.AddComponent<TerrainOptimizationVolume>();
        v.terrains = std::move(list);
        return &v;
    }
    static constexpr Vec3 kAway{100, 0, 0};
    Handle<Terrain> a, b, c;
};

// Leaving writes a fixed 1000 and does not bring back the 50 the terrains had before the player
// came.
TEST_F(BillboardVolumes, EnteringSetsEachListedDistanceAndLeavingSetsAThousand) {
    Arrange([&](Engine& e) { AddVolume(e, "Glade", {0, 0, 0}, {{a, 150}, {b, 300}}); });
    MovePlayer({0, 0, 0});
    EXPECT_FLOAT_EQ(Billboard(a), 150);
    EXPECT_FLOAT_EQ(Billboard(b), 300);
    EXPECT_FLOAT_EQ(Billboard(c), 50) << "an unlisted terrain is left alone";

    MovePlayer(kAway);
    EXPECT_FLOAT_EQ(Billboard(a), 1000);
    EXPECT_FLOAT_EQ(Billboard(b), 1000);
    EXPECT_FLOAT_EQ(Billboard(c), 50);
}

TEST_F(BillboardVolumes, ANonPlayerObjectPassingThroughChangesNothing) {
    Handle<GameObject> boar;
    Arrange([&](Engine& e) {
        AddVolume(e, "Glade", {0, 0, 0}, {{a, 150}, {b, 300}});
        GameObject& o = e.CreateObject("Boar");
        o.tag = "Animal";
        o.position = kAway;
        // The boar gets a body just as the player does, so the tag is what sets the two apart
        // here.
        o.body = Body{};
        boar = &o;
    });
    auto passBoarThrough = [&] {
        boar->position = {0, 0, 0};
        Steps(1);
        boar->position = kAway;
        Steps(1);
    };
    passBoarThrough();
    EXPECT_FLOAT_EQ(Billboard(a), 50);
    EXPECT_FLOAT_EQ(Billboard(b), 50);

    // With the player inside, the listed distances are in force, so a reset caused by the boar's
    // exit would show as 1000.
    MovePlayer({0, 0, 0});
    passBoarThrough();
    EXPECT_FLOAT_EQ(Billboard(a), 150) << "the boar leaving must not reset the player's volume";
    EXPECT_FLOAT_EQ(Billboard(b), 300);
}

// Two overlapping volumes listing terrain A: Glade around x = 0 (A 150) and Ridge around x = 15
// (A 400). Each step moves the player and gives A's billboard distance after that frame.
TEST_F(BillboardVolumes, LeavingEitherOfTwoOverlappingVolumesSetsAThousand) {
    // Glade spans x from -10 to 10 and Ridge from 5 to 25, so both hold the player between 5 and
    // 10. The distance changes on entering or leaving, and the latest such event wins: at x = 20
    // the glade's exit writes 1000 although the ridge's 400 was set before and the player is still
    // in it.
    Arrange([&](Engine& e) {
        AddVolume(e, "Glade", {0, 0, 0}, {{a, 150}});
        AddVolume(e, "Ridge", {15, 0, 0}, {{a, 400}});
    });
    struct Step {
        float x;
        float billboard;
    };
    const std::vector<Step> path{
        {-5, 150},   // into the glade
        {7, 400},    // into the ridge too
        {20, 1000},  // out of the glade, still inside the ridge
        {7, 150},    // back into the glade, still inside the ridge
        {-5, 1000},  // out of the ridge, still inside the glade
    };
    // Each result depends on where the player was the step before, so the path cannot be
    // reordered: x = 7 gives 400 when coming from the glade but 150 when coming from the ridge.
    for (const Step& s : path) {
        MovePlayer({s.x, 0, 0});
        EXPECT_FLOAT_EQ(Billboard(a), s.billboard) << "player at x = " << s.x;
    }
}

TEST_F(BillboardVolumes, SetTerrainsByNameAndSkippingAGoneTerrain) {
    Handle<TerrainOptimizationVolume> glade;
    Arrange([&](Engine& e) {
        // The empty handle sits between two real entries, and b comes last, so b is reached only
        // if gone terrains are skipped and do not end the loop.
        glade = AddVolume(e, "Glade", {500, 0, 0}, {{a, 150}, {Handle<Terrain>{}, 220}, {b, 300}});
    });
    DestroyObjectOf(a.Get());
    ASSERT_FALSE(a);

    const OpInfo* op = TerrainOptimizationVolume::StaticType().FindOp("SetTerrains");
    ASSERT_NE(op, nullptr);
    // The player stays away from the glade, so the changes come from the named operation alone:
    // true applies the listed distances and false writes 1000, as entering and leaving do.
    op->invoke(*glade.Get(), OpArg{std::in_place_type<bool>, true});
    EXPECT_FLOAT_EQ(Billboard(b), 300);
    op->invoke(*glade.Get(), OpArg{std::in_place_type<bool>, false});
    EXPECT_FLOAT_EQ(Billboard(b), 1000);
}

}  // namespace
}  // namespace th
