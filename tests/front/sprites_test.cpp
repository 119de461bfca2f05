// The sprite atlas: every picture the shipped content and the scenes name is painted by a painter
// of its own, shows, and stands apart from the others in one atlas; skins wear their coats; the
// same content always paints the same pixels.
#include "front/sprites.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/ui/widgets.h"
#include "scenes/looks.h"
#include "support/game_fixture.h"

namespace th::front {
namespace {

// Every sprite name the content and the scenes' code put on images.
std::vector<std::string> SpritesNamedBy(const GameContent& content) { return MakeLooks(content).sprites; }

// The content is read on the first call and shared by reference from then on. Tests that want to
// change something work on a copy, as Trimmed makes.
const GameContent& Shipped() {
    static const GameContent content = ReadGameContent(Content::LoadDirectory(TH_CONTENT_DIR));
    return content;
}

const SpriteAtlas& ShippedAtlas() {
    static const SpriteAtlas atlas = [] {
        SpriteAtlas a;
        a.Build(MakeLooks(Shipped()));
        return a;
    }();
    return atlas;
}

int OpaquePixels(const SpriteAtlas& atlas, const SpriteAtlas::Sprite& s) {
    int count = 0;
    for (int y = s.y; y < s.y + s.height; ++y)
        for (int x = s.x; x < s.x + s.width; ++x)
            count +=
                atlas.Pixels()[(static_cast<size_t>(y) * static_cast<size_t>(atlas.Width()) + static_cast<size_t>(x)) *
                                   4 +
                               3] == 255;
    return count;
}

// The colour of a sprite's painted pixels, weighted by their coverage (0..255 a channel).
std::array<double, 3> MeanColour(const SpriteAtlas& atlas, const SpriteAtlas::Sprite& s) {
    std::array<double, 3> sum{};
    double weight = 0;
    for (int y = s.y; y < s.y + s.height; ++y)
        for (int x = s.x; x < s.x + s.width; ++x) {
            const uint8_t* p =
                &atlas.Pixels()[(static_cast<size_t>(y) * static_cast<size_t>(atlas.Width()) + static_cast<size_t>(x)) *
                                4];
            for (int k = 0; k < 3; ++k) sum[k] += p[k] * p[3];
            weight += p[3];
        }
    for (double& c : sum) c /= std::max(weight, 1.0);
    return sum;
}

// The shipped content with only its first two skins and none of its layout, skills or screenshots:
// a quick atlas to paint. (Its designer values are shared with the shipped content: left alone.)
GameContent Trimmed() {
    GameContent content = Shipped();
    content.skins.resize(2);
    content.layout.clear();
    content.menu.skills.clear();
    content.startup.screenshots.clear();
    return content;
}

// The sum of the differences of the three channels, from 0 for equal colours to 765 between black
// and white.
double ColourDistance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}

TEST(SpriteAtlas, EverySpriteTheContentNamesHasItsOwnPainterAndShows) {
    const SpriteAtlas& atlas = ShippedAtlas();
    const std::vector<std::string> names = SpritesNamedBy(Shipped());
    // Together with the uniqueness check and the lookups below, this shows that the atlas holds
    // exactly the named sprites and no others.
    EXPECT_EQ(atlas.Count(), names.size());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "each name once";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(atlas.KnowsHowToPaint(name));
        const SpriteAtlas::Sprite* s = atlas.Find(name);
        ASSERT_NE(s, nullptr);
        EXPECT_GT(s->width, 0);
        EXPECT_GT(s->height, 0);
        EXPECT_EQ(s->texture, 0u) << "no texture before Attach";
        // More than a twentieth of the sprite must be fully opaque: a 100 by 100 picture needs
        // over 500 such pixels.
        EXPECT_GT(OpaquePixels(atlas, *s), s->width * s->height / 20) << "a visible picture, not a speck";
    }
    EXPECT_EQ(atlas.Find("no_such_sprite"), nullptr);
}

// What the scenes actually put on their images, built from the shipped content and run a little.
class ScenesShowPaintedSprites : public testing::GameFixture {};

TEST_F(ScenesShowPaintedSprites, EveryImageOfEverySceneFindsItsSprite) {
    const std::vector<std::string> named = SpritesNamedBy(Shipped());
    const std::set<std::string> known(named.begin(), named.end());
    for (std::string_view scene : {kSplashScene, kConsentScene, kMainMenuScene, kGamePlayScene}) {
        SCOPED_TRACE(std::string(scene));
        Launch(std::string(scene));
        Frames(3);
        int images = 0;
        engine->ForEach<Image>([&](Image& image) {
            // An image with no sprite name has nothing to look up, so it is neither checked nor
            // counted.
            if (image.sprite.empty()) return;
            ++images;
            EXPECT_TRUE(known.count(image.sprite)) << image.sprite << " on " << image.GetObject().name;
            EXPECT_NE(ShippedAtlas().Find(image.sprite), nullptr) << image.sprite;
        });
        // Without this a scene that built no images would pass unnoticed. The splash scene is
        // exempt, as it may show none.
        if (scene != kSplashScene) {
            EXPECT_GT(images, 0);
        }
    }
}

TEST(SpriteAtlas, PortraitsWearTheirSkinsCoats) {
    const GameContent& content = Shipped();
    const SpriteAtlas& atlas = ShippedAtlas();
    ASSERT_GE(content.skins.size(), 2u);
    for (size_t i = 0; i < content.skins.size(); ++i)
        for (size_t j = i + 1; j < content.skins.size(); ++j) {
            const SkinContent &a = content.skins[i], &b = content.skins[j];
            const CoatLook &ca = content.hunting.coats.at(a.material), &cb = content.hunting.coats.at(b.material);
            if (ca.coat == cb.coat && ca.stripes == cb.stripes) continue;
            SCOPED_TRACE(a.sprite + " / " + b.sprite);
            EXPECT_GT(
                ColourDistance(MeanColour(atlas, *atlas.Find(a.sprite)), MeanColour(atlas, *atlas.Find(b.sprite))),
                6.0);
        }

    // Recoloured in content, the first skin's portrait turns with its coat; the second keeps its own.
    GameContent blue = Trimmed();
    blue.hunting.coats.at(content.skins[0].material).coat = Color{0.1f, 0.3f, 1.0f, 1};
    SpriteAtlas recoloured;
    recoloured.Build(MakeLooks(blue));
    const std::string& sprite = content.skins[0].sprite;
    const auto before = MeanColour(atlas, *atlas.Find(sprite)),
               after = MeanColour(recoloured, *recoloured.Find(sprite));
    EXPECT_GT(after[2] - before[2], 20.0);
    EXPECT_LT(after[0] - before[0], -20.0);
    const std::string& other = content.skins[1].sprite;
    EXPECT_EQ(MeanColour(atlas, *atlas.Find(other)), MeanColour(recoloured, *recoloured.Find(other)));
}

TEST(SpriteAtlas, SpritesLieInsideTheAtlasApart) {
    const SpriteAtlas& atlas = ShippedAtlas();
    std::vector<const SpriteAtlas::Sprite*> all{&atlas.White()};
    for (const std::string& name : SpritesNamedBy(Shipped())) all.push_back(atlas.Find(name));
    ASSERT_EQ(atlas.Pixels().size(), static_cast<size_t>(atlas.Width()) * static_cast<size_t>(atlas.Height()) * 4);
    const float w = static_cast<float>(atlas.Width()), h = static_cast<float>(atlas.Height());
    for (size_t i = 0; i < all.size(); ++i) {
        const SpriteAtlas::Sprite& a = *all[i];
        EXPECT_GE(a.x, 2);
        EXPECT_GE(a.y, 2);
        EXPECT_LE(a.x + a.width + 2, atlas.Width());
        EXPECT_LE(a.y + a.height + 2, atlas.Height());
        if (i > 0) {
            EXPECT_FLOAT_EQ(a.uv.x * w, static_cast<float>(a.x));
            EXPECT_FLOAT_EQ(a.uv.y * h, static_cast<float>(a.y));
            EXPECT_FLOAT_EQ(a.uv.w * w, static_cast<float>(a.width));
            EXPECT_FLOAT_EQ(a.uv.h * h, static_cast<float>(a.height));
        }
        for (size_t j = 0; j < i; ++j) {
            const SpriteAtlas::Sprite& b = *all[j];
            const bool apart = a.x + a.width + 2 <= b.x || b.x + b.width + 2 <= a.x || a.y + a.height + 2 <= b.y ||
                               b.y + b.height + 2 <= a.y;
            EXPECT_TRUE(apart) << "sprites " << i << " and " << j << " overlap or touch";
        }
    }
    // The white patch is white and opaque wherever its uv reaches.
    const SpriteAtlas::Sprite& white = atlas.White();
    for (int y = static_cast<int>(white.uv.y * h); y < static_cast<int>((white.uv.y + white.uv.h) * h); ++y)
        for (int x = static_cast<int>(white.uv.x * w); x < static_cast<int>((white.uv.x + white.uv.w) * w); ++x)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(atlas.Pixels()[(static_cast<size_t>(y) * static_cast<size_t>(atlas.Width()) +
                                          static_cast<size_t>(x)) *
                                             4 +
                                         k],
                          255);
}

TEST(SpriteAtlas, TheSameContentPaintsTheSamePixels) {
    SpriteAtlas again;
    again.Build(MakeLooks(Trimmed()));
    again.Build(MakeLooks(Shipped()));  // a rebuild replaces what the last one made
    const SpriteAtlas& first = ShippedAtlas();
    ASSERT_EQ(again.Width(), first.Width());
    ASSERT_EQ(again.Height(), first.Height());
    EXPECT_TRUE(again.Pixels() == first.Pixels());
    EXPECT_EQ(again.Count(), first.Count());
    for (const std::string& name : SpritesNamedBy(Shipped())) {
        EXPECT_EQ(again.Find(name)->x, first.Find(name)->x) << name;
        EXPECT_EQ(again.Find(name)->y, first.Find(name)->y) << name;
    }
}

// The browser paints on a thread while the game starts: threads that want the same looks at once
// (one paints, the others wait for it) all end with the same atlas as one painted alone.
TEST(SpriteAtlas, ThreadsBuildingTheSameLooksAtOnceGetTheSamePixels) {
    SpriteAtlas other;
    other.Build(MakeLooks(Trimmed()));  // the last atlas kept is of other looks
    const Looks looks = MakeLooks(Shipped());
    std::array<SpriteAtlas, 3> built;
    std::vector<std::thread> threads;
    for (SpriteAtlas& atlas : built) threads.emplace_back([&atlas, &looks] { atlas.Build(looks); });
    for (std::thread& t : threads) t.join();
    for (const SpriteAtlas& atlas : built) {
        EXPECT_TRUE(atlas.Pixels() == ShippedAtlas().Pixels());
        EXPECT_EQ(atlas.Count(), ShippedAtlas().Count());
    }
}

TEST(SpriteAtlas, ANameWithoutAPainterStillShowsAPlainTile) {
    GameContent content = Trimmed();
    LayoutEntry entry;
    entry.path = "Canvas/Mystery";
    entry.sprite = "mystery_picture";
    content.layout["MainMenu"].push_back(entry);
    SpriteAtlas atlas;
    EXPECT_FALSE(atlas.KnowsHowToPaint("mystery_picture"));
    EXPECT_FALSE(atlas.KnowsHowToPaint("skin_")) << "a family prefix alone names no skin";
    atlas.Build(MakeLooks(content));
    const SpriteAtlas::Sprite* s = atlas.Find("mystery_picture");
    ASSERT_NE(s, nullptr);
    EXPECT_GT(OpaquePixels(atlas, *s), s->width * s->height / 4);
    EXPECT_EQ(atlas.Count(), SpritesNamedBy(Trimmed()).size() + 1);

    // Rebuilt without it, the atlas no longer holds it.
    atlas.Build(MakeLooks(Trimmed()));
    EXPECT_EQ(atlas.Find("mystery_picture"), nullptr);
}

// The pictures the build painted are taken as they are when the game runs the content they were
// painted from: the same pixels in the same places as the game would paint.
void ExpectSameAtlas(const SpriteAtlas& a, const SpriteAtlas& b) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    EXPECT_TRUE(a.Pixels() == b.Pixels());
    ASSERT_EQ(a.Count(), b.Count());
    for (const std::string& name : SpritesNamedBy(Shipped())) {
        const SpriteAtlas::Sprite *x = a.Find(name), *y = b.Find(name);
        ASSERT_TRUE(x && y) << name;
        EXPECT_EQ(std::tie(x->x, x->y, x->width, x->height), std::tie(y->x, y->y, y->width, y->height)) << name;
    }
    EXPECT_EQ(a.White().x, b.White().x);
    EXPECT_EQ(a.White().y, b.White().y);
}

TEST(SpriteAtlas, TheBuildsPicturesAreTheGamesOwn) {
    SpriteAtlas baked;
    ASSERT_TRUE(baked.Load(MakeLooks(Shipped()), TH_BAKED_DIR)) << "the build's pictures are not those of the content";
    ExpectSameAtlas(baked, ShippedAtlas());
}

// Saved pictures are taken only when they are whole and were painted from the same looks; anything
// else leaves the atlas as it was (and the game paints its own).
TEST(SpriteAtlas, SavedPicturesAreTakenOnlyWhenTheyAreWholeAndOfTheSameLooks) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "sprites_saved";
    fs::remove_all(dir);
    const Looks looks = MakeLooks(Shipped());
    std::string error;
    ASSERT_TRUE(ShippedAtlas().Save(looks, dir.string(), error)) << error;
    SpriteAtlas loaded;
    ASSERT_TRUE(loaded.Load(looks, dir.string()));
    ExpectSameAtlas(loaded, ShippedAtlas());

    const nlohmann::json index = [&] {
        std::ifstream in(dir / "sprites.json");
        return nlohmann::json::parse(in);
    }();
    ASSERT_TRUE(index["sprites"].contains("coin"));
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const auto writeIndex = [&](const std::string& text) { std::ofstream(dir / "sprites.json") << text; };
    const auto changed = [&](const std::function<void(nlohmann::json&)>& change) {
        nlohmann::json j = index;
        change(j);
        writeIndex(j.dump());
    };
    const Case cases[] = {
        {"not JSON", [&] { writeIndex("{\"format\": 1, "); }},
        {"a sprite outside the atlas", [&] { changed([](nlohmann::json& j) { j["sprites"]["coin"][0] = 999999; }); }},
        {"a negative place", [&] { changed([](nlohmann::json& j) { j["sprites"]["coin"][1] = -2; }); }},
        {"a place that is no whole number", [&] { changed([](nlohmann::json& j) { j["sprites"]["coin"][2] = 1.5; }); }},
        {"a sprite missing", [&] { changed([](nlohmann::json& j) { j["sprites"].erase("coin"); }); }},
        {"another format", [&] { changed([](nlohmann::json& j) { j["format"] = 2; }); }},
        {"no pixels", [&] { fs::remove(dir / "sprites.png"); }},
        {"pixels of another size",
         [&] {
             const std::vector<uint8_t> small(16 * 16 * 4, 255);
             stbi_write_png((dir / "sprites.png").string().c_str(), 16, 16, 4, small.data(), 16 * 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ShippedAtlas().Save(looks, dir.string(), error)) << error;
        c.spoil();
        SpriteAtlas atlas;
        atlas.Build(MakeLooks(Trimmed()));
        const int width = atlas.Width();
        const size_t count = atlas.Count();
        EXPECT_FALSE(atlas.Load(looks, dir.string()));
        EXPECT_EQ(atlas.Width(), width);
        EXPECT_EQ(atlas.Count(), count);
    }
    // Other looks: the pictures are not theirs.
    ASSERT_TRUE(ShippedAtlas().Save(looks, dir.string(), error)) << error;
    SpriteAtlas other;
    EXPECT_FALSE(other.Load(MakeLooks(Trimmed()), dir.string()));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace th::front
