// The tiger is always seen in the 3D hunt: through minutes of an autoplayed hunt, and with a bear
// standing right between it and the camera, the tiger's coat (or, where something hides it, its
// outline) is on the screen where the hunt says the tiger stands. Pictures of the failures, and of
// the hidden tiger, are written to screenshots/ beside the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "app/bot.h"
#include "game/hunting/game_manager.h"
#include "game/progress/keys.h"
#include "played.h"
#include "support/unaware_creatures.h"

namespace th::testing {
namespace {

#define REQUIRE_WINDOW(p)                                                \
    ASSERT_TRUE((p).opened) << "no offscreen window: " << (p).openError; \
    ASSERT_FALSE((p).launchError) << *(p).launchError

// A pixel of the tiger's orange coat or of its gold outline: a warm, strong, bright colour that
// neither the grass, the trees, the bark, the dry ground nor the sky has.
bool TigerColoured(const uint8_t* px) {
    const float r = px[0] / 255.0f, g = px[1] / 255.0f, b = px[2] / 255.0f;
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
    if (hi < 0.45f || hi - lo < 0.55f * hi || hi != r) return false;
    const float hue = 60 * (g - b) / (hi - lo);  // red is the largest
    return hue >= 12 && hue <= 52;
}

// The tiger-coloured pixels within `half` pixels of `at`.
int TigerPixelsAround(const std::vector<uint8_t>& px, int width, int height, Vec2 at, int half) {
    int n = 0;
    for (int y = std::max(0, static_cast<int>(at.y) - half); y < std::min(height, static_cast<int>(at.y) + half); ++y)
        for (int x = std::max(0, static_cast<int>(at.x) - half); x < std::min(width, static_cast<int>(at.x) + half);
             ++x)
            n += TigerColoured(&px[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4]);
    return n;
}

// Where the window draws the hunt's tiger (its body's middle), from the snapshot.
bool TigerOnScreen(Played& p, Vec2& at) {
    const HuntSnapshot* snap = hunt::Snapshot(p.E());
    const SnapshotCreature* tiger = snap ? snap->Player() : nullptr;
    if (!tiger || tiger->Dead()) return false;
    return p.window.World()->ToScreen({tiger->position.x, tiger->position.y + tiger->radius, tiger->position.z}, at);
}

void Save(Played& p, const std::string& name) {
    std::filesystem::create_directories(TH_SHOT_DIR);
    std::string error;
    EXPECT_TRUE(p.window.SavePng(p.P(), std::string(TH_SHOT_DIR) + "/" + name, error)) << error;
}

TEST(Sight, TheTigerIsSeenThroughMinutesOfAHunt) {
    Played p("GamePlay", 1280, 720, [](run::Session& s) { s.store->SetInt(keys::Health, 500); });
    REQUIRE_WINDOW(p);
    BotSettings novice;
    novice.novice = true;
    p.session->bot = std::make_unique<Bot>(novice);
    int looked = 0, unseen = 0;
    for (int moment = 0; moment < 90; ++moment) {  // every two seconds for three minutes
        p.Step(120);
        const std::vector<uint8_t> px = p.Capture();
        Vec2 at;
        if (!TigerOnScreen(p, at)) continue;  // dead, or coming back
        ++looked;
        const int seen = TigerPixelsAround(px, 1280, 720, at, 28);
        if (seen < 25) {
            ++unseen;
            ADD_FAILURE() << "at " << moment * 2 + 2 << " s the tiger shows " << seen << " pixels at " << at.x << ", "
                          << at.y;
            Save(p, "unseen-" + std::to_string(moment * 2 + 2) + "s.png");
        }
    }
    EXPECT_GE(looked, 60);
    EXPECT_EQ(unseen, 0);
}

TEST(Sight, ABearBetweenTheCameraAndTheTigerShowsItsOutline) {
    Played p("GamePlay");
    REQUIRE_WINDOW(p);
    p.Step(60);
    MakeCreaturesUnaware(p.E());
    GameManager& hunt = *GameManager::instance.Get();
    GameObject& tiger = *hunt.player.Get();
    // A bear, a little behind the tiger, on the camera's side.
    const Prefab* bearKind = nullptr;
    for (const auto& prefab : hunt.enemyAi)
        if (prefab->name == "bear") bearKind = prefab.get();
    ASSERT_NE(bearKind, nullptr);
    p.Capture();
    const float yaw = p.window.World()->CameraYaw();
    const Vec3 behind{tiger.position.x - std::sin(yaw) * 3.5f, tiger.position.y,
                      tiger.position.z - std::cos(yaw) * 3.5f};
    GameObject& bear = p.E().Instantiate(*bearKind, behind, Vec3{0, yaw * 57.29578f + 90, 0});
    bear.SetActive(true);
    p.Step(1);
    MakeCreaturesUnaware(p.E());
    const std::vector<uint8_t> px = p.Capture();
    Vec2 at;
    ASSERT_TRUE(TigerOnScreen(p, at));
    Save(p, "hidden-tiger.png");
    EXPECT_GE(TigerPixelsAround(px, 1280, 720, at, 28), 60) << "the tiger is lost behind the " << bear.name;
}

}  // namespace
}  // namespace th::testing
