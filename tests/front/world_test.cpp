// The hunt in 3D, drawn by Mesa's software rasteriser offscreen: what the quality levels and the
// terrain's detail settings change, and that a frame's cost does not grow with a draw call per
// creature. Pictures of the hunt at each quality level are written to screenshots/ beside the test.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

#include "engine/terrain.h"
#include "game/hunting/game_manager.h"
#include "game/progress/keys.h"
#include "game/view/hunt_snapshot.h"
#include "played.h"
#include "sdk/creature_ai.h"
#include "support/unaware_creatures.h"

namespace th::testing {
namespace {

#define REQUIRE_WINDOW(p)                                                \
    ASSERT_TRUE((p).opened) << "no offscreen window: " << (p).openError; \
    ASSERT_FALSE((p).launchError) << *(p).launchError

// The share of pixels that differ between two pictures of one size.
double ShareDifferent(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t different = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24) ++different;
    return static_cast<double>(different) / static_cast<double>(a.size() / 4);
}

Terrain* TerrainUnder(Engine& engine, Vec3 at) {
    Terrain* found = nullptr;
    engine.ForEach<Terrain>([&](Terrain& t) {
        const Vec3 c = t.GetPosition();
        if (!found && at.x >= c.x && at.z >= c.z && at.x <= c.x + t.size.x && at.z <= c.z + t.size.z) found = &t;
    });
    return found;
}

TEST(World, EachQualityLevelDrawsItsOwnForest) {
    using Tier = front::WorldView::Tier;
    struct Level {
        const char* word;
        Tier tier;
    };
    const std::filesystem::path shots = std::filesystem::path(TH_SHOT_DIR);
    std::filesystem::create_directories(shots);
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<front::WorldView::Stats> stats;
    for (const Level level : {Level{"Low", Tier::Low}, Level{"Medium", Tier::Medium}, Level{"High", Tier::High}}) {
        Played p("GamePlay", 1280, 720, [&](run::Session& s) { s.store->SetString(keys::Quality, level.word); });
        REQUIRE_WINDOW(p);
        p.Step(120);
        pictures.push_back(p.Capture());
        ASSERT_NE(p.window.World(), nullptr);
        stats.push_back(p.window.World()->LastFrame());
        EXPECT_EQ(stats.back().tier, level.tier) << level.word;
        std::string error;
        const std::string file = (shots / (std::string("hunt-") + level.word + ".png")).string();
        EXPECT_TRUE(p.window.SavePng(p.P(), file, error)) << error;
    }
    const auto& [low, medium, high] = std::tie(stats[0], stats[1], stats[2]);
    // Fewer pixels, less grass and a shorter view on the lower levels; the highest draws the
    // window's own pixels.
    EXPECT_LT(low.renderWidth, medium.renderWidth);
    EXPECT_LT(medium.renderWidth, high.renderWidth);
    EXPECT_EQ(high.renderWidth, 1280);
    EXPECT_LT(low.props, medium.props);
    EXPECT_LT(medium.props, high.props);
    EXPECT_LT(low.trees + low.cards, high.trees + high.cards);
    EXPECT_LT(low.chunks, high.chunks);
    for (size_t i = 1; i < pictures.size(); ++i) EXPECT_GT(ShareDifferent(pictures[i - 1], pictures[i]), 0.05) << i;
}

TEST(World, TheTerrainsDetailSettingsShowInTheForest) {
    Played p("GamePlay");
    REQUIRE_WINDOW(p);
    p.Step(10);
    const GameObject* tiger = GameManager::instance.Get() ? GameManager::instance.Get()->player.Get() : nullptr;
    ASSERT_NE(tiger, nullptr);
    Terrain* terrain = TerrainUnder(p.E(), tiger->position);
    ASSERT_NE(terrain, nullptr);
    const front::WorldView& world = *p.window.World();
    // Trees become flat cards beyond the billboard distance: a glade's short distance turns most of
    // the forest into cards, a long one draws it as trees.
    std::filesystem::create_directories(TH_SHOT_DIR);
    std::string error;
    terrain->treeBillboardDistance = 10;
    terrain->detailObjectDistance = 0;
    EXPECT_TRUE(p.window.SavePng(p.P(), TH_SHOT_DIR "/hunt-billboards-at-10.png", error)) << error;
    const front::WorldView::Stats glade = world.LastFrame();
    terrain->treeBillboardDistance = 150;
    terrain->detailObjectDistance = 80;
    const std::vector<uint8_t> far = p.Capture();
    const front::WorldView::Stats open = world.LastFrame();
    EXPECT_TRUE(p.window.SavePng(p.P(), TH_SHOT_DIR "/hunt-billboards-at-150.png", error)) << error;
    EXPECT_EQ(glade.billboardDistance, 10);
    EXPECT_EQ(glade.trees + glade.cards, open.trees + open.cards);  // the same forest
    EXPECT_LT(glade.trees * 3, open.trees);
    EXPECT_GT(glade.cards, open.cards);
    EXPECT_EQ(glade.props, 0);  // nothing small beyond a detail distance of nothing
    EXPECT_GT(open.props, 50);
    // The terrain's pixel error chooses its mesh's detail: a coarse one is fewer chunks' worth of
    // triangles but the same ground.
    terrain->heightmapPixelError = 200;
    EXPECT_GT(ShareDifferent(far, p.Capture()), 0.0);
    EXPECT_EQ(world.LastFrame().chunks, open.chunks);
}

// Wherever the tiger stands and whichever way it faces, on steep hills too, the camera behind it
// stays above the ground.
TEST(World, TheChaseCameraNeverGoesUnderTheGround) {
    Played p("GamePlay", 1280, 720, [](run::Session& s) { s.store->SetInt(keys::Health, 100000); });
    REQUIRE_WINDOW(p);
    p.Step(2);
    const Handle<GameObject> player = GameManager::instance.Get()->player;
    ASSERT_TRUE(player);
    GameObject& tiger = *player.Get();
    Terrain* terrain = TerrainUnder(p.E(), tiger.position);
    ASSERT_NE(terrain, nullptr);
    terrain->relief = 40;  // steep hills, twice as close as the forest's
    terrain->hillSize = 60;
    terrain->SetFlats(std::vector<Terrain::Flat>(terrain->Flats().begin(), terrain->Flats().end()));  // samples afresh
    const Vec3 corner = terrain->GetPosition();
    int checked = 0;
    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 8; ++j) {
            const float x = corner.x + terrain->size.x * static_cast<float>(i) / 8,
                        z = corner.z + terrain->size.z * static_cast<float>(j) / 8;
            tiger.position = {x, p.E().GroundHeight(x, z), z};
            tiger.euler.y = static_cast<float>(i * 8 + j) * 47.0f;
            MakeCreaturesUnaware(p.E());
            p.Step(240);  // long enough for the camera to have caught up
            ASSERT_TRUE(player);
            p.Capture();
            const Vec3 eye = p.window.World()->CameraEye();
            EXPECT_GE(eye.y, p.E().GroundHeight(eye.x, eye.z) + 1.0f) << "tiger at " << x << "," << z;
            ++checked;
        }
    EXPECT_EQ(checked, 49);
}

// A tiger carried far past any terrain (a speed content no longer allows, set in play): the views
// draw it without converting a float too large for an int to one.
TEST(World, ATigerFarPastTheTerrainsIsDrawn) {
    Played p("GamePlay", 320, 180, [](run::Session& s) { s.store->SetInt(keys::Health, 100000); });
    REQUIRE_WINDOW(p);
    p.Step(2);
    const Handle<GameObject> player = GameManager::instance.Get()->player;
    ASSERT_TRUE(player);
    for (const Vec3 at : {Vec3{3e38f, 0, -3e38f}, Vec3{-1e30f, 5, 1e30f}}) {
        player.Get()->position = at;
        p.Step(1);
        ASSERT_TRUE(player);
        EXPECT_FALSE(p.Capture().empty());
    }
}

// Between two of the game's frames (a display faster than the game's 60 frames a second) the world
// is drawn part of the way from the last frame to this one: the camera halfway between where the
// two frames put it, and the same share of the way gives the same picture.
TEST(World, BetweenTwoFramesTheCameraIsDrawnPartOfTheWay) {
    Played p("GamePlay", 640, 360, [](run::Session& s) { s.store->SetInt(keys::Health, 100000); });
    REQUIRE_WINDOW(p);
    p.Step(2);
    MakeCreaturesUnaware(p.E());
    hunt::Steer(p.E(), 1, 0);  // the tiger runs east: the camera follows it
    p.Step(30);
    p.Capture();  // the camera of this frame
    p.Step(1);    // and of the next
    const auto eyeAt = [&](float blend) {
        p.window.SetBlend(blend);
        const std::vector<uint8_t> picture = p.Capture();
        return std::pair{p.window.World()->CameraEye(), picture};
    };
    const auto [last, lastPicture] = eyeAt(0);
    const auto [now, nowPicture] = eyeAt(1);
    const auto [half, halfPicture] = eyeAt(0.5f);
    const auto [halfAgain, halfAgainPicture] = eyeAt(0.5f);
    ASSERT_GT(FlatDistance(last, now), 0.01f) << "the camera did not move between the frames";
    EXPECT_NEAR(half.x, (last.x + now.x) / 2, 0.02f);
    EXPECT_NEAR(half.z, (last.z + now.z) / 2, 0.02f);
    EXPECT_EQ(halfPicture, halfAgainPicture) << "the same share of the way drew another picture";
    EXPECT_GT(ShareDifferent(lastPicture, nowPicture), 0.0) << "the two frames were drawn alike";
    p.window.SetBlend(1);
}

// What a player meets, in pictures: a deer that runs from the tiger, a rhino that charges it and a
// rival tiger that comes for it, each drawn on the screen in front of the tiger.
TEST(World, ADeerFleesARhinoChargesARivalComes) {
    struct Meeting {
        const char* kind;
        float ahead;  // world units in front of the tiger
        int frames;   // played before the picture
        bool nearer;  // whether it comes closer meanwhile
        const char* file;
    };
    // The rhino and the rival stand within their personal space of the tiger: they go for it.
    for (const Meeting m : {Meeting{"deer", 7, 60, false, "hunt-deer-flees.png"},
                            Meeting{"rhino", 7, 100, true, "hunt-rhino-charges.png"},
                            Meeting{"rival", 8, 110, true, "hunt-rival-comes.png"}}) {
        Played p("GamePlay", 1280, 720, [](run::Session& s) {
            s.store->SetInt(keys::Health, 500);
            s.store->SetString(keys::Quality, "High");
        });
        REQUIRE_WINDOW(p);
        p.Step(300);  // both rival tigers are in
        MakeCreaturesUnaware(p.E());
        GameManager& hunt = *GameManager::instance.Get();
        GameObject& tiger = *hunt.player.Get();
        tiger.position = {1500, p.E().GroundHeight(1500, 500), 500};  // a glade of its own
        tiger.euler.y = 30;
        p.Step(240);
        p.Capture();  // the camera stands behind the tiger
        const float yaw = p.window.World()->CameraYaw();
        const Vec3 at = tiger.position + Vec3{std::sin(yaw), 0, std::cos(yaw)} * m.ahead;
        const Prefab* prefab = std::string(m.kind) == "rival" ? hunt.AiTiger.get() : nullptr;
        for (const auto& kind : hunt.enemyAi)
            if (kind && kind->name == m.kind) prefab = kind.get();
        ASSERT_NE(prefab, nullptr) << m.kind;
        GameObject& creature = p.E().Instantiate(*prefab, at, Vec3{0, 200, 0});
        creature.SetActive(true);
        const Handle<GameObject> seen(&creature);
        p.Step(m.frames);
        ASSERT_TRUE(seen) << m.kind;
        const float distance =
            std::hypot(creature.position.x - tiger.position.x, creature.position.z - tiger.position.z);
        EXPECT_EQ(distance < m.ahead, m.nearer) << m.kind << " at " << distance;
        std::string error;
        std::filesystem::create_directories(TH_SHOT_DIR);
        EXPECT_TRUE(p.window.SavePng(p.P(), std::string(TH_SHOT_DIR) + "/" + m.file, error)) << error;
        Vec2 screen;
        ASSERT_TRUE(p.window.World()->ToScreen(creature.position, screen)) << m.kind;
        EXPECT_TRUE(screen.x > 0 && screen.x < 1280 && screen.y > 0 && screen.y < 720)
            << m.kind << " drawn at " << screen.x << "," << screen.y;
    }
}

TEST(World, TheCreaturesAreDrawnInAFewCallsWhateverTheirNumber) {
    Played p("GamePlay");
    REQUIRE_WINDOW(p);
    p.Step(120);
    MakeCreaturesUnaware(p.E());
    p.Step(2);
    p.Capture();
    const front::WorldView::Stats stock = p.window.World()->LastFrame();
    // A crowd of every kind of prey in front of the camera.
    GameManager& hunt = *GameManager::instance.Get();
    const Vec3 tiger = hunt.player->position;
    const float yaw = p.window.World()->CameraYaw();
    const Vec3 ahead{std::sin(yaw), 0, std::cos(yaw)}, side{std::cos(yaw), 0, -std::sin(yaw)};
    for (int i = 0; i < 300; ++i) {
        const float along = 8.0f + static_cast<float>(i / 20) * 2.5f,
                    across = (static_cast<float>(i % 20) - 9.5f) * 2.5f;
        const Prefab& kind = *hunt.enemyAi[static_cast<size_t>(i) % hunt.enemyAi.size()];
        p.E().Instantiate(kind, tiger + ahead * along + side * across, Vec3{}).SetActive(true);
    }
    p.Step(2);
    MakeCreaturesUnaware(p.E());
    std::string error;
    std::filesystem::create_directories(TH_SHOT_DIR);
    EXPECT_TRUE(p.window.SavePng(p.P(), TH_SHOT_DIR "/hunt-crowd.png", error)) << error;
    const front::WorldView::Stats crowd = p.window.World()->LastFrame();
    EXPECT_GT(crowd.creatures, stock.creatures + 250);
    // Every creature of a level of detail, whatever its species or coat, is in one call: the crowd
    // of every kind of prey adds no more calls than there are levels of detail.
    EXPECT_LE(crowd.drawCalls, stock.drawCalls + 3 * static_cast<int>(hunt.enemyAi.size()));
    EXPECT_LE(crowd.drawCalls, stock.drawCalls + 3) << "stock " << stock.drawCalls << ", crowd " << crowd.drawCalls;
    // At most: a call for each level of detail, two for the tiger (its outline where hidden, then
    // itself) and two for what is seen through (its depth, then its colour).
    EXPECT_GE(crowd.creatureCalls, 1);
    EXPECT_LE(crowd.creatureCalls, 7);
}

}  // namespace
}  // namespace th::testing
