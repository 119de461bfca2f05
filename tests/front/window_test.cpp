// The window's pictures and the player's hands, drawn by Mesa's software rasteriser offscreen.
// Pictures are checked for what matters (a button stands out where it is, a text lies in its
// rectangle, the tiger's coat is where the tiger is), never against a whole-image hash.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "front/hunt_view.h"
#include "game/hunting/game_manager.h"
#include "game/menu/main_menu.h"
#include "game/progress/keys.h"
#include "game/rewards/daily_rewards.h"
#include "game/startup/rate_us_screen.h"
#include "played.h"
#include "sdk/animal_controller.h"
#include "sdk/creature_ai.h"
#include "support/unaware_creatures.h"

namespace th::testing {
namespace {

const uint8_t* Pixel(const std::vector<uint8_t>& px, int width, int x, int y) {
    return &px[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
}

#define REQUIRE_WINDOW(p)                                                \
    ASSERT_TRUE((p).opened) << "no offscreen window: " << (p).openError; \
    ASSERT_FALSE((p).launchError) << *(p).launchError

// ---- pictures ---------------------------------------------------------------------------------------

// The menu's chosen tiger stands in 3D on its stage, in its coat, where the skin panel shows it;
// Next turns the stage to the next skin's tiger, and a panel that hides the tigers hides it.
TEST(WindowPictures, TheChosenTigerStandsInTheMenuIn3D) {
    Played p("MainMenu");
    REQUIRE_WINDOW(p);
    p.Step(5);
    ASSERT_TRUE(p.session->engine);
    MainMenu* menu = MainMenu::instance.Get();
    ASSERT_NE(menu, nullptr);
    if (Zell_DailyRewards* calendar = Zell_DailyRewards::instance.Get()) calendar->CloseDailyRewards();
    menu->Play();
    p.Step(2);
    GameObject* tiger = menu->tigers[0].Get();
    ASSERT_TRUE(tiger && tiger->ActiveInHierarchy());
    const Rect r = p.ScreenRect(*tiger);
    const auto orange = [&](const std::vector<uint8_t>& px) {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
                const uint8_t* c = Pixel(px, 1280, x, y);
                n += c[0] > 150 && c[0] > c[1] + 50 && c[1] > c[2] + 20;
            }
        return n;
    };
    const std::vector<uint8_t> first = p.Capture();
    EXPECT_GT(orange(first), 2000) << "no orange coat on the stage";
    EXPECT_EQ(first, p.Capture()) << "the same frame twice";
    p.Step(30);
    EXPECT_NE(first, p.Capture()) << "the tiger does not turn";
    menu->Next();
    p.Step(1);
    EXPECT_TRUE(menu->tigers[1]->ActiveInHierarchy());
    const std::vector<uint8_t> next = p.Capture();
    EXPECT_NE(orange(next), orange(first)) << "the next skin looks the same";
    menu->SettingButton();
    p.Step(1);
    EXPECT_LT(orange(p.Capture()), orange(first) / 10)
        << "the settings panel left a tiger shown";  // the panel's own gold
}

TEST(WindowPictures, EveryButtonOnTopStandsOutFromWhatIsAroundIt) {
    Played p("MainMenu");
    REQUIRE_WINDOW(p);
    p.Step(30);
    const std::vector<uint8_t> px = p.Capture();
    const front::Screen& screen = p.window.CurrentScreen();
    int checked = 0;
    p.E().ForEach<Button>([&](Button& b) {
        GameObject& o = b.GetObject();
        const Image* image = o.GetComponent<Image>();
        if (!o.ActiveInHierarchy() || !image || image->color.a < 0.5f) return;
        const Rect r = p.ScreenRect(o);
        if (r.x < 8 || r.y < 8 || r.x + r.w > screen.width - 8 || r.y + r.h > screen.height - 8) return;
        // Only what lies on top at its centre: what is seen there is what a tap there presses.
        if (p.window.Ui().HitTest(p.E(), screen.canvas, Played::Centre(r)).button != &b) return;
        const Mean inside =
            MeanOf(px, screen.width, screen.height, Rect{r.x + r.w * 0.3f, r.y + r.h * 0.3f, r.w * 0.4f, r.h * 0.4f});
        // Beside it, left and right, where its shadow does not fall.
        const Mean left = MeanOf(px, screen.width, screen.height, Rect{r.x - 6, r.y + r.h * 0.3f, 3, r.h * 0.4f});
        const Mean right =
            MeanOf(px, screen.width, screen.height, Rect{r.x + r.w + 3, r.y + r.h * 0.3f, 3, r.h * 0.4f});
        EXPECT_GT(std::min(Distance(inside, left), Distance(inside, right)), 30.0) << o.name;
        ++checked;
    });
    EXPECT_GE(checked, 10);  // the menu bar, the calendar's claim and close, the tabs
}

TEST(WindowPictures, ATextIsDrawnInsideItsRectangle) {
    Played p("MainMenu");
    REQUIRE_WINDOW(p);
    p.Step(30);
    GameObject* level = p.Shown("LevelText");
    ASSERT_NE(level, nullptr);
    Text* text = level->GetComponent<Text>();
    text->text = "Level 42";
    const std::vector<uint8_t> with = p.Capture();
    text->text.clear();
    const std::vector<uint8_t> without = p.Capture();
    const Rect r = p.ScreenRect(*level);
    const int w = p.window.CurrentScreen().width, h = p.window.CurrentScreen().height;
    int inside = 0, outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (std::memcmp(Pixel(with, w, x, y), Pixel(without, w, x, y), 4) == 0) continue;
            // The text's shadow falls a pixel or two below and right of it.
            const bool in = x >= r.x - 1 && x <= r.x + r.w + 3 && y >= r.y - 1 && y <= r.y + r.h + 3;
            ++(in ? inside : outside);
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

// The share of the pixels around `at` whose hue is the colour `c`'s (lit or in shade: the same
// proportions of red, green and blue at any brightness).
double ShareOfHue(const std::vector<uint8_t>& px, int w, int h, Vec2 at, int reach, Color c) {
    const double sum = c.r + c.g + c.b;
    int near = 0, all = 0;
    for (int y = static_cast<int>(at.y) - reach; y <= static_cast<int>(at.y) + reach; ++y)
        for (int x = static_cast<int>(at.x) - reach; x <= static_cast<int>(at.x) + reach; ++x) {
            if (x < 0 || y < 0 || x >= w || y >= h) continue;
            ++all;
            const uint8_t* p = Pixel(px, w, x, y);
            const double total = p[0] + p[1] + p[2];
            if (total < 0.25 * 3 * 255) continue;  // a stripe or a shadow
            if (std::abs(p[0] / total - c.r / sum) + std::abs(p[1] / total - c.g / sum) < 0.06) ++near;
        }
    return all ? static_cast<double>(near) / all : 0;
}

TEST(WindowPictures, TheTigerWearsItsSkinsCoatWhereItStands) {
    const int w = 1280, h = 720;
    std::vector<Color> coats;
    for (const int skin : {0, 3}) {
        Played p("GamePlay", w, h, [skin](run::Session& s) { s.store->SetInt(keys::Character, skin); });
        REQUIRE_WINDOW(p);
        p.Step(10);
        const GameObject* tiger = GameManager::instance.Get() ? GameManager::instance.Get()->player.Get() : nullptr;
        ASSERT_NE(tiger, nullptr);
        ASSERT_TRUE(p.window.HuntIn3D());
        const std::vector<uint8_t> px = p.Capture();
        coats.push_back(p.session->game->hunting.coats.find(p.session->game->skins[static_cast<size_t>(skin)].material)
                            ->second.coat);
        Vec2 at;
        const float back = tiger->body ? tiger->body->radius : 1.0f;
        ASSERT_TRUE(p.window.World()->ToScreen({tiger->position.x, tiger->position.y + back, tiger->position.z}, at));
        // Its own coat covers much of the tiger's back, the other skin's hardly any of it.
        EXPECT_GT(ShareOfHue(px, w, h, at, 12, coats.back()), 0.25) << "skin " << skin << " at " << at.x << "," << at.y;
        if (coats.size() == 2) {
            EXPECT_LT(ShareOfHue(px, w, h, at, 12, coats[0]), 0.1) << "the first skin's coat on the second skin";
        }
    }
}

TEST(WindowPictures, TheSameFrameDrawnTwiceIsIdentical) {
    Played p("GamePlay");
    REQUIRE_WINDOW(p);
    p.Step(240);  // herds have come out
    const std::vector<uint8_t> first = p.Capture();
    EXPECT_EQ(first, p.Capture());
}

TEST(WindowPictures, TheHuntIsDrawnInAFewBatches) {
    Played p("GamePlay");
    REQUIRE_WINDOW(p);
    p.Step(600);
    p.Capture();  // the first frame rasterises its glyphs: each upload ends a batch
    p.Capture();
    EXPECT_LE(p.window.DrawCalls(), 2);
}

TEST(WindowPictures, AWindowOutsideTheAspectsIsLetterboxed) {
    struct Case {
        int w, h;
        Vec2 bar;   // a point in the letterbox
        Vec2 page;  // a point on the canvas
    };
    for (const Case& c : {Case{1680, 600, {20, 300}, {840, 300}}, Case{800, 800, {400, 20}, {400, 400}}}) {
        Played p("MainMenu", c.w, c.h);
        REQUIRE_WINDOW(p);
        p.Step(10);
        const std::vector<uint8_t> px = p.Capture();
        const uint8_t* bar = Pixel(px, c.w, static_cast<int>(c.bar.x), static_cast<int>(c.bar.y));
        const uint8_t* page = Pixel(px, c.w, static_cast<int>(c.page.x), static_cast<int>(c.page.y));
        EXPECT_EQ(bar[0] + bar[1] + bar[2], 0) << c.w << "x" << c.h;
        EXPECT_GT(page[0] + page[1] + page[2], 0) << c.w << "x" << c.h;
    }
}

TEST(WindowPictures, EveryControlStaysOnTheCanvasFromFourThirdsToTwentyOneNinths) {
    for (const char* scene : {"MainMenu", "GamePlay", "Consent"}) {
        Played p(scene);
        REQUIRE_WINDOW(p);
        p.Step(2);
        for (const Vec2 screen : {Vec2{1024, 768}, Vec2{1280, 720}, Vec2{2520, 1080}}) {
            const CanvasScale canvas = CanvasScale::ForScreen(static_cast<int>(screen.x), static_cast<int>(screen.y));
            int checked = 0;
            // Every control of the scene, shown now or not: a panel opened later must fit as well.
            p.E().ForEach<Button>([&](Button& b) {
                const Rect r = LayoutRect(b.GetObject(), canvas.canvas);
                EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.w <= canvas.canvas.x + 0.5f &&
                            r.y + r.h <= canvas.canvas.y + 0.5f)
                    << scene << " " << b.GetObject().name << " at " << screen.x << "x" << screen.y << ": " << r.x << ","
                    << r.y << " " << r.w << "x" << r.h;
                ++checked;
            });
            EXPECT_GT(checked, 2) << scene;
        }
    }
}

// The hunt's sound events in the window: a wound flashes the screen's edges red and is heard at the
// game's master volume; a creature's sound to the camera's left is louder on the left.
TEST(WindowFeedback, AWoundFlashesTheEdgesAndIsHeardAtTheMasterVolume) {
    Played p("GamePlay");
    REQUIRE_WINDOW(p);
    p.Step(30);
    p.E().SetMasterVolume(0.5f);
    const std::vector<uint8_t> before = p.Capture();  // the mixer takes the volume as the frame is drawn
    const HuntSnapshot& snap = *hunt::Snapshot(p.E());
    const Vec3 tiger = snap.Player()->position;
    const std::string at =
        "\"at\":[" + std::to_string(tiger.x) + "," + std::to_string(tiger.y) + "," + std::to_string(tiger.z) + "]";
    const double now = p.E().RealtimeSinceStartup();
    p.window.OnEvent("sound", "wound bear 9", at, now);
    const std::vector<uint8_t> flashed = p.Capture();
    // Redder along the edges, the middle as it was.
    const auto redness = [](const std::vector<uint8_t>& px, int x, int y) {
        const uint8_t* c = Pixel(px, 1280, x, y);
        return static_cast<int>(c[0]) - static_cast<int>(c[1]);
    };
    for (const auto& [x, y] : {std::pair{4, 360}, {1275, 360}, {640, 4}, {640, 715}})
        EXPECT_GT(redness(flashed, x, y), redness(before, x, y) + 40) << x << ", " << y;
    EXPECT_LE(std::abs(redness(flashed, 640, 200) - redness(before, 640, 200)), 8);
    EXPECT_GT(p.window.Feedback().FlashAt(now), 0.5f);

    // The wound's effect, from where the tiger stands, at half the volume.
    front::Mixer& mixer = p.window.Audio();
    const std::span<const float> wound = mixer.Samples(front::Effect::Wound);
    std::vector<float> heard(wound.size());
    mixer.Mix(heard.data(), static_cast<int>(wound.size() / 2));
    float peak = 0, made = 0;
    for (size_t i = 0; i < wound.size(); ++i) {
        peak = std::max(peak, std::abs(heard[i]));
        made = std::max(made, std::abs(wound[i]));
    }
    EXPECT_NEAR(peak, 0.5f * made, 0.02f * made);

    // A hit six units to the camera's left: louder on the left than the right.
    std::vector<float> silence(2 * 48000);
    mixer.Mix(silence.data(), 48000);  // what was playing has ended
    mixer.SetAmbient(false);
    mixer.Mix(silence.data(), 48000);
    const float yaw = p.window.World()->CameraYaw();
    const Vec3 left{tiger.x - std::cos(yaw) * 6, tiger.y, tiger.z + std::sin(yaw) * 6};
    p.window.OnEvent(
        "sound", "hit 7",
        "\"at\":[" + std::to_string(left.x) + "," + std::to_string(left.y) + "," + std::to_string(left.z) + "]", now);
    std::vector<float> hit(2 * 24000);
    mixer.Mix(hit.data(), 24000);
    double l = 0, r = 0;
    for (size_t i = 0; i < hit.size(); i += 2) l += hit[i] * hit[i], r += hit[i + 1] * hit[i + 1];
    EXPECT_GT(l, 4 * r) << "a sound on the left";
    EXPECT_GT(r, 0) << "still heard on the right";
}

// On a phone held sideways (844 × 390 points), the hunt's texts stand at least 12 points tall and the
// creatures' names 10, and every control of the hunt takes a press within 44 × 44 points of its
// middle, however small it is drawn.
TEST(WindowFeedback, OnAPhoneTheHuntsTextsAndTargetsAreBigEnough) {
    Played p("GamePlay", 844, 390);
    REQUIRE_WINDOW(p);
    p.Step(60);
    // A deer a few steps ahead of the tiger, its name shown.
    GameManager& hunt = *GameManager::instance.Get();
    const Vec3 tiger = hunt.player->position;
    p.Capture();
    const float yaw = p.window.World()->CameraYaw();
    for (const auto& prefab : hunt.enemyAi)
        if (prefab->name == "deer")
            p.E().Instantiate(*prefab, tiger + Vec3{std::sin(yaw) * 6, 0, std::cos(yaw) * 6}, Vec3{}).SetActive(true);
    p.Step(1);
    p.E().ForEach<CreatureAI>([](CreatureAI& c) { c.ShowStatus(true); });
    p.Capture();
    const float cap = p.window.MinTextPixels(1);  // pixels of text size per point of capital letter
    ASSERT_GT(cap, 1.0f);
    EXPECT_GE(p.window.Ui().SmallestText() / cap, 12.0f - 1e-3f);
    ASSERT_GT(p.window.World()->LastFrame().smallestLabel, 0) << "no creature's name was drawn";
    EXPECT_GE(p.window.World()->LastFrame().smallestLabel / cap, 10.0f - 1e-3f);

    const front::Screen& screen = p.window.CurrentScreen();
    int small = 0;
    for (const char* name : {"PauseButton", "BiteButton", "AttackModeButton", "AttackStopButton"}) {
        SCOPED_TRACE(name);
        GameObject* o = p.Shown(name);
        ASSERT_NE(o, nullptr);
        const Rect r = p.ScreenRect(*o);
        small += r.w < 44 || r.h < 44;
        const Vec2 c = Played::Centre(r);
        for (const Vec2 d : {Vec2{-21, 0}, Vec2{21, 0}, Vec2{0, -21}, Vec2{0, 21}, Vec2{0, 0}}) {
            const front::UiView::Hit hit =
                p.window.Ui().HitTest(p.E(), screen.canvas, {c.x + d.x, c.y + d.y}, 44 / screen.canvas.scale);
            ASSERT_NE(hit.button, nullptr) << d.x << ", " << d.y;
            EXPECT_EQ(&hit.button->GetObject(), o) << d.x << ", " << d.y;
            EXPECT_GE(hit.rect.w, 44 - 1e-3f);
            EXPECT_GE(hit.rect.h, 44 - 1e-3f);
        }
    }
    EXPECT_GE(small, 1) << "no control was drawn smaller than a target: the case is not tried";
    // Where the targets of two controls overlap (here with a target far bigger than either), a press
    // goes to the nearer one.
    GameObject* attack = p.Shown("AttackModeButton");
    GameObject* stop = p.Shown("AttackStopButton");
    const Rect a = p.ScreenRect(*attack), b = p.ScreenRect(*stop);
    ASSERT_LT(b.y + b.h, a.y) << "Stop stands above Attack";
    const float seam = (b.y + b.h + a.y) * 0.5f;
    const auto pressAt = [&](float y) {
        return p.window.Ui().HitTest(p.E(), screen.canvas, {a.x + a.w * 0.5f, y}, 300).button;
    };
    ASSERT_NE(pressAt(seam + 1), nullptr);
    EXPECT_EQ(&pressAt(seam + 1)->GetObject(), attack);
    const Button* nearStop = pressAt(seam - 1);
    ASSERT_NE(nearStop, nullptr);
    EXPECT_EQ(&nearStop->GetObject(), stop);
}

// ---- the player's hands -----------------------------------------------------------------------------

// The menu's links open their addresses in the platform's browser (faked here); an address that is
// not a web address is never opened.
TEST(WindowInput, TheMenusLinksOpenInTheBrowser) {
    Played p("MainMenu");
    REQUIRE_WINDOW(p);
    p.Step(5);
    // The day's calendar comes first: closed.
    GameObject* close = nullptr;
    p.E().ForEachObject([&](GameObject& o) {
        if (o.name == "CloseButton" && o.Parent() && o.Parent()->name == "RewardsCanvas" && o.ActiveInHierarchy())
            close = &o;
    });
    if (close) p.Click(Played::Centre(p.ScreenRect(*close)));
    for (const char* name : {"PolicyButton", "RateUsButton", "MoreGamesButton"}) {
        GameObject* button = p.Shown(name);
        ASSERT_NE(button, nullptr) << name;
        p.Click(Played::Centre(p.ScreenRect(*button)));
    }
    const std::vector<std::string> expected = {"https://tigerhunt.example/privacy-policy",
                                               "https://play.google.com/store/apps/details?id=com.tigerhunt.game",
                                               "https://play.google.com/store/apps/developer?id=Tigerhunt+Studio"};
    EXPECT_EQ(p.urlsOpened, expected);

    p.urlsOpened.clear();
    for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "https://a.example/x y", "http://"})
        p.window.OnEvent("url", url, "", 0);
    p.window.OnEvent("url", "HTTPS://tigerhunt.example/", "", 0);
    EXPECT_EQ(p.urlsOpened, std::vector<std::string>{"HTTPS://tigerhunt.example/"});
}

// Every panel and dialog of the menu that need not be answered is left by Esc and by the pad's B,
// as by its own close control.
TEST(WindowInput, EscAndThePadsBLeaveEveryMenuPanel) {
    Played p("MainMenu");
    REQUIRE_WINDOW(p);
    p.Step(5);
    GameObject* calendar = p.Shown("RewardsCanvas");
    ASSERT_NE(calendar, nullptr) << "the day's calendar is up on a first run";
    Played::Key(SDLK_ESCAPE, true);
    Played::Key(SDLK_ESCAPE, false);
    p.Step(2);
    EXPECT_FALSE(calendar->ActiveInHierarchy()) << "Esc left the calendar up";
    struct Case {
        const char* opener;
        const char* panel;
        bool pad;
    };
    for (const Case& c :
         {Case{"RateTheGameButton", "RateUsDialog", false}, Case{"SettingButton", "SettingsPanel", true},
          Case{"QuestButton", "QuestPanel", false}, Case{"FreeCoinsButton", "AdNotAvailablePanel", true}}) {
        SCOPED_TRACE(c.panel);
        GameObject* opener = p.Shown(c.opener);
        ASSERT_NE(opener, nullptr);
        p.Click(Played::Centre(p.ScreenRect(*opener)));
        p.Step(2);
        GameObject* panel = p.Shown(c.panel);
        ASSERT_NE(panel, nullptr) << "it did not open";
        if (c.pad) {
            SDL_Event e{};
            e.cbutton.type = SDL_CONTROLLERBUTTONDOWN;
            e.cbutton.button = SDL_CONTROLLER_BUTTON_B;
            Played::Push(e);
        } else {
            Played::Key(SDLK_ESCAPE, true);
            Played::Key(SDLK_ESCAPE, false);
        }
        p.Step(2);
        EXPECT_FALSE(panel->ActiveInHierarchy()) << "still up";
    }
    // With two panels up, Esc closes the one on top (opened last) first.
    Zell_DailyRewards::instance.Get()->OpenDailyRewards();
    p.Step(1);
    MainMenu::instance.Get()->SettingButton();
    p.Step(2);
    GameObject* settings = p.Shown("SettingsPanel");
    GameObject* rewards = p.Shown("RewardsCanvas");
    ASSERT_TRUE(settings && rewards);
    Played::Key(SDLK_ESCAPE, true);
    Played::Key(SDLK_ESCAPE, false);
    p.Step(2);
    EXPECT_FALSE(settings->ActiveInHierarchy()) << "the settings, opened last, are still up";
    EXPECT_TRUE(rewards->ActiveInHierarchy()) << "the calendar under them closed first";
    Played::Key(SDLK_ESCAPE, true);
    Played::Key(SDLK_ESCAPE, false);
    p.Step(2);
    EXPECT_FALSE(rewards->ActiveInHierarchy());
}

// Every panel of the menu, opened over the menu at 4:3, 16:9, 21:9 and a phone's size, and in every
// language: every
// control shown lies on the canvas, none of the opened panel's controls is covered by a control
// drawn above it outside that panel or by another of its own, and every text is in its language
// and inside its box. A panel opened later lies above one opened before.
TEST(WindowPictures, NoMenuPanelsControlIsCoveredOrOffTheCanvasAtAnyAspect) {
    struct Opening {
        const char* name;
        std::function<void(MainMenu&)> open;
        const char* panel;
    };
    const std::vector<Opening> openings = {
        {"skins", [](MainMenu& m) { m.Play(); }, "SkinPanel"},
        {"attributes", [](MainMenu& m) { m.Atribute(); }, "AtributePanel"},
        {"skills", [](MainMenu& m) { m.Skil(); }, "SkilPanel"},
        {"unlock", [](MainMenu& m) { m.Skil(), m.SkilButtoon(1); }, "SkillUnlockPanel"},
        {"low coins", [](MainMenu& m) { m.Play(), m.Next(), m.BuyTigerSkin(); }, "LowCoinsPanel"},
        {"missions", [](MainMenu& m) { m.QuestButton(); }, "QuestPanel"},
        {"settings", [](MainMenu& m) { m.SettingButton(); }, "SettingsPanel"},
        {"rating", [](MainMenu&) { RateUsScreen::instance.Get()->ShowRateUs(); }, "RateUsDialog"},
        {"calendar", [](MainMenu&) { Zell_DailyRewards::instance.Get()->OpenDailyRewards(); }, "RewardsCanvas"},
        // The video's reward message opens over the calendar that was open: it lies above it.
        {"reward over the calendar",
         [](MainMenu& m) {
             Zell_DailyRewards::instance.Get()->OpenDailyRewards();
             m.GetEngine().ForEachObject([](GameObject& o) {
                 if (o.name == "RewardPanel") o.SetActive(true);
             });
         },
         "RewardPanel"},
    };
    struct Way {
        int w, h;
        const char* language;
    };
    // Every aspect in English, the menu's own size in every language, and a phone held sideways.
    for (const Way way : {Way{960, 720, "en"}, Way{1280, 720, "en"}, Way{1680, 720, "en"}, Way{1280, 720, "es"},
                          Way{1280, 720, "de"}, Way{960, 720, "de"}, Way{844, 390, "en"}, Way{844, 390, "es"}}) {
        const int w = way.w, h = way.h;
        for (const Opening& opening : openings) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + way.language + ", " + opening.name);
            Played p("MainMenu", w, h, [&](run::Session& s) { s.store->SetString(keys::Language, way.language); });
            REQUIRE_WINDOW(p);
            p.Step(3);
            if (Zell_DailyRewards* calendar = Zell_DailyRewards::instance.Get()) calendar->CloseDailyRewards();
            opening.open(*MainMenu::instance.Get());
            p.Step(2);
            p.window.TakeTextOverflows();
            p.window.Language().misses = 0;
            p.Capture();
            // Every text in its language, and inside its box.
            EXPECT_EQ(p.window.Language().Code(), way.language);
            if (std::string(way.language) != "en") {
                EXPECT_EQ(p.window.Language().misses, 0) << "not translated: " << p.window.Language().lastMiss;
            }
            std::string overflow;
            EXPECT_EQ(p.window.TakeTextOverflows(&overflow), 0) << "does not fit its box: " << overflow;
            GameObject* panel = p.Shown(opening.panel);
            ASSERT_NE(panel, nullptr) << "it did not open";
            std::vector<front::UiView::ShownControl> controls;
            const front::Screen& screen = p.window.CurrentScreen();
            front::UiView::ShownControls(p.E(), screen.canvas, controls);
            const Rect v = screen.canvas.viewport;
            const auto within = [](const GameObject* o, const GameObject* root) {
                for (; o; o = o->Parent())
                    if (o == root) return true;
                return false;
            };
            const auto overlap = [](const Rect& a, const Rect& b) {
                return std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x) > 1 &&
                       std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y) > 1;
            };
            for (size_t i = 0; i < controls.size(); ++i) {
                const auto& [o, r] = controls[i];
                EXPECT_TRUE(r.x >= v.x - 1 && r.y >= v.y - 1 && r.x + r.w <= v.x + v.w + 1 &&
                            r.y + r.h <= v.y + v.h + 1)
                    << o->name << " lies off the canvas";
                if (!within(o, panel)) continue;
                for (size_t j = i + 1; j < controls.size(); ++j) {
                    const auto& [above, ar] = controls[j];
                    if (within(above, o) || !overlap(r, ar)) continue;
                    ADD_FAILURE() << panel->name << "'s " << o->name << " is covered by " << above->name;
                }
            }
        }
    }
}

// Menus by keys and pad: Tab and the arrows move a ringed focus over the controls on top, the pad's
// D-pad and stick too; Enter and the pad's A press the focused control; Esc goes back.
TEST(WindowInput, MenusByKeysAndPad) {
    Played p("MainMenu");
    REQUIRE_WINDOW(p);
    p.Step(3);
    const auto key = [&](SDL_Keycode k) {
        Played::Key(k, true);
        Played::Key(k, false);
        p.Step(1);
    };
    const auto pad = [&](uint8_t button) {
        SDL_Event e{};
        e.cbutton.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = button;
        Played::Push(e);
        p.Step(1);
    };
    const auto focused = [&]() -> std::string {
        const Button* b = p.window.Input().NavFocus();
        return b ? b->GetObject().name : "";
    };
    // The calendar is up: the first Tab focuses one of its controls, not the menu's under it.
    key(SDLK_TAB);
    ASSERT_NE(focused(), "");
    GameObject* calendar = p.Shown("RewardsCanvas");
    ASSERT_NE(calendar, nullptr);
    const GameObject* onCalendar = &p.window.Input().NavFocus()->GetObject();
    while (onCalendar && onCalendar != calendar) onCalendar = onCalendar->Parent();
    EXPECT_EQ(onCalendar, calendar) << focused() << " is not the calendar's";
    key(SDLK_ESCAPE);
    ASSERT_FALSE(calendar->ActiveInHierarchy());

    // Tab walks to the Settings button; Right and the D-pad move along the bar.
    for (int i = 0; i < 60 && focused() != "SettingButton"; ++i) key(SDLK_TAB);
    ASSERT_EQ(focused(), "SettingButton");
    const std::vector<uint8_t> ringed = p.Capture();
    const Rect r = p.ScreenRect(*p.Shown("SettingButton"));
    const uint8_t* above = Pixel(ringed, 1280, static_cast<int>(r.x + r.w * 0.5f), static_cast<int>(r.y) - 3);
    EXPECT_GT(above[0], 200) << "no ring over the focused button";
    EXPECT_GT(above[1], 160);
    key(SDLK_RIGHT);
    EXPECT_EQ(focused(), "CoinVideoButton");
    pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    EXPECT_EQ(focused(), "SettingButton");
    // Enter opens the settings; their controls take the focus; Esc closes them.
    key(SDLK_RETURN);
    GameObject* settings = p.Shown("SettingsPanel");
    ASSERT_NE(settings, nullptr) << "Enter did not press the focused button";
    key(SDLK_DOWN);
    const GameObject* inSettings = p.window.Input().NavFocus() ? &p.window.Input().NavFocus()->GetObject() : nullptr;
    while (inSettings && inSettings != settings) inSettings = inSettings->Parent();
    EXPECT_EQ(inSettings, settings) << focused() << " is under the settings panel";
    pad(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(settings->ActiveInHierarchy());
    // The pad's A presses too.
    for (int i = 0; i < 60 && focused() != "QuestButton"; ++i) key(SDLK_TAB);
    ASSERT_EQ(focused(), "QuestButton");
    pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_NE(p.Shown("QuestPanel"), nullptr);
}

TEST(WindowInput, ClicksAtButtonsCentresPauseTheHuntAndGoHome) {
    Played p("GamePlay");
    REQUIRE_WINDOW(p);
    p.Step(5);
    GameObject* pause = p.Shown("PauseButton");
    ASSERT_NE(pause, nullptr);
    p.Click(Played::Centre(p.ScreenRect(*pause)));
    GameObject* home = p.Shown("HomeButton");
    ASSERT_NE(home, nullptr) << "the pause panel did not open";
    p.Click(Played::Centre(p.ScreenRect(*home)));
    for (int i = 0; i < 300 && p.Scene() != "MainMenu"; ++i) p.Step();
    EXPECT_EQ(p.Scene(), "MainMenu");
}

TEST(WindowInput, APressThatLeavesTheButtonIsNoClick) {
    Played p("GamePlay");
    REQUIRE_WINDOW(p);
    p.Step(5);
    GameObject* pause = p.Shown("PauseButton");
    ASSERT_NE(pause, nullptr);
    const Vec2 centre = Played::Centre(p.ScreenRect(*pause));
    Played::Mouse(SDL_MOUSEBUTTONDOWN, centre);
    p.Step();
    // Held down over it, the button shows its press.
    EXPECT_EQ(p.window.Input().Interaction(0).pressed, pause->GetComponent<Button>());
    Played::Mouse(SDL_MOUSEMOTION, {centre.x - 300, centre.y + 200});
    p.Step();
    EXPECT_EQ(p.window.Input().Interaction(0).pressed, nullptr);
    Played::Mouse(SDL_MOUSEBUTTONUP, {centre.x - 300, centre.y + 200});
    p.Step(2);
    EXPECT_EQ(p.Shown("PausePanel"), nullptr);
}

// How far a tiger went from `from` along the heading `degrees` (ahead) and across it (to the right).
struct Went {
    float ahead, right;
};
Went WentFrom(Vec3 from, Vec3 to, float degrees) {
    const float h = degrees * 3.14159265f / 180.0f, dx = to.x - from.x, dz = to.z - from.z;
    return {dx * std::sin(h) + dz * std::cos(h), dx * std::cos(h) - dz * std::sin(h)};
}

// The keys steer as the camera behind the tiger looks: up is ahead, right turns it right.
TEST(WindowInput, KeysSteerTheTigerAndLettingGoStopsIt) {
    Played p("GamePlay");
    REQUIRE_WINDOW(p);
    p.Step(5);
    const GameObject* tiger = GameManager::instance.Get()->player.Get();
    ASSERT_NE(tiger, nullptr);
    const Vec3 start = tiger->position;
    const float heading = tiger->euler.y;
    Played::Key(SDLK_w, true);
    p.Step(30);
    const Went went = WentFrom(start, tiger->position, heading);
    EXPECT_GT(went.ahead, 1);
    EXPECT_NEAR(went.right, 0, 0.05f);
    EXPECT_NEAR(tiger->euler.y, heading, 1.0f);
    Played::Key(SDLK_RIGHT, true);  // up and right: ahead and to the right, turning after the camera
    p.Step(20);
    const float turned = std::remainder(tiger->euler.y - heading, 360.0f);
    EXPECT_GT(turned, 20.0f);
    Played::Key(SDLK_RIGHT, false);
    Played::Key(SDLK_w, false);
    p.Step(2);
    const Vec3 stopped = tiger->position;
    p.Step(30);
    EXPECT_EQ(tiger->position.x, stopped.x);
    EXPECT_EQ(tiger->position.z, stopped.z);
}

// The keys steer relative to the camera, which follows the tiger: the camera's heading moves on
// with the game's frames, not with the display's, so the same keys held over the same frames take
// the tiger to the same place whether the window draws every frame, every third or none.
TEST(WindowInput, TheSameKeysSteerTheSameAtAnyDisplayRate) {
    std::vector<std::pair<Vec3, float>> ends;
    Vec3 start{};
    for (const int drawEvery : {1, 3, 0}) {
        Played p("GamePlay", 320, 180);
        REQUIRE_WINDOW(p);
        p.Step(5);
        MakeCreaturesUnaware(p.E());
        const GameObject* tiger = GameManager::instance.Get()->player.Get();
        ASSERT_NE(tiger, nullptr);
        start = tiger->position;
        const auto play = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                p.Step();
                if (drawEvery > 0 && i % drawEvery == 0) p.window.Draw(p.P());
            }
        };
        Played::Key(SDLK_RIGHT, true);  // the tiger turns right, and the camera turns after it
        Played::Key(SDLK_w, true);
        play(50);
        Played::Key(SDLK_RIGHT, false);
        play(40);
        Played::Key(SDLK_w, false);
        play(2);
        ends.emplace_back(tiger->position, tiger->euler.y);
    }
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_GT(std::hypot(ends[0].first.x - start.x, ends[0].first.z - start.z), 1.0f) << "the keys did not move it";
    for (size_t i = 1; i < ends.size(); ++i) {
        EXPECT_EQ(ends[i].first.x, ends[0].first.x) << "drawn differently (" << i << ")";
        EXPECT_EQ(ends[i].first.z, ends[0].first.z) << "drawn differently (" << i << ")";
        EXPECT_EQ(ends[i].second, ends[0].second) << "drawn differently (" << i << ")";
    }
}

TEST(WindowInput, AGameControllersStickSteersTheTiger) {
    Played p("GamePlay");
    REQUIRE_WINDOW(p);
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    p.Step(5);  // the controller arrives
    const GameObject* tiger = GameManager::instance.Get()->player.Get();
    ASSERT_NE(tiger, nullptr);
    const Vec3 start = tiger->position;
    const float heading = tiger->euler.y;
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32767), 0);  // pushed up: ahead
    p.Step(30);
    const Went went = WentFrom(start, tiger->position, heading);
    EXPECT_GT(went.ahead, 1);
    EXPECT_NEAR(went.right, 0, 0.05f);
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
}

TEST(WindowInput, DraggingTheVolumeSliderSetsTheVolume) {
    Played p("MainMenu");
    REQUIRE_WINDOW(p);
    p.Step(10);
    // The day's calendar comes up first on a new day; its close button puts it away.
    if (GameObject* calendar = p.Shown("RewardsCanvas")) {
        GameObject* close = nullptr;
        for (GameObject* c : calendar->Children())
            if (c->name == "CloseButton") close = c;
        ASSERT_NE(close, nullptr);
        p.Click(Played::Centre(p.ScreenRect(*close)));
    }
    p.Click(Played::Centre(p.ScreenRect(*p.Shown("SettingButton"))));
    p.Step();
    GameObject* slider = p.Shown("VolumeSlider");
    ASSERT_NE(slider, nullptr);
    const Rect r = p.ScreenRect(*slider);
    Played::Mouse(SDL_MOUSEBUTTONDOWN, {r.x + r.w * 0.9f, r.y + r.h * 0.5f});
    Played::Mouse(SDL_MOUSEMOTION, {r.x + r.w * 0.5f, r.y + r.h * 0.5f});
    Played::Mouse(SDL_MOUSEBUTTONUP, {r.x + r.w * 0.5f, r.y + r.h * 0.5f});
    p.Step();
    EXPECT_NEAR(p.E().MasterVolume(), 0.5f, 0.01f);
    EXPECT_NEAR(p.session->store->GetFloat(keys::Volume), 0.5f, 0.01f);
}

TEST(WindowInput, TypingIntoTheNameField) {
    Played p("MainMenu");
    REQUIRE_WINDOW(p);
    p.Step(10);
    if (GameObject* calendar = p.Shown("RewardsCanvas")) calendar->SetActive(false);
    p.Click(Played::Centre(p.ScreenRect(*p.Shown("SkinTab"))));
    p.Step();
    GameObject* name = p.Shown("NameInput");
    ASSERT_NE(name, nullptr);
    p.Click(Played::Centre(p.ScreenRect(*name)));
    SDL_Event e{};
    e.text.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "Shere Khä");
    Played::Push(e);
    Played::Key(SDLK_BACKSPACE, true);  // drops the whole ä, not half of it
    p.Step();
    EXPECT_EQ(name->GetComponent<InputField>()->Value(), "Shere Kh");
    // Enter ends the typing: later keys steer again.
    Played::Key(SDLK_RETURN, true);
    p.Step();
    EXPECT_EQ(p.window.Input().Interaction(0).focused, nullptr);
}

TEST(WindowInput, ARewardedVideoTakesEveryPressCountsDownAndPaysWhenClosed) {
    Played p("MainMenu", 1280, 720, [](run::Session& s) { s.adsInit = AdInitMode::Ok; });
    REQUIRE_WINDOW(p);
    p.Step(90);  // the network starts and the rewarded video loads
    if (GameObject* calendar = p.Shown("RewardsCanvas")) calendar->SetActive(false);
    const int32_t coins = p.session->store->GetInt(keys::Coins);
    p.Click(Played::Centre(p.ScreenRect(*p.Shown("CoinVideoButton"))));
    for (int i = 0; i < 120 && !p.session->ads->AdOnScreenOpened(); ++i) p.Step();
    ASSERT_TRUE(p.session->ads->AdOnScreenOpened());
    // Under the advertisement the menu takes no press.
    p.Click(Played::Centre(p.ScreenRect(*p.Shown("QuestButton"))));
    EXPECT_EQ(p.Shown("QuestPanel"), nullptr);
    // The video plays its five seconds; closing it then pays the reward.
    p.Step(static_cast<int>(front::OverlayView::kRewardSeconds * 60) + 5);
    const front::Screen& screen = p.window.CurrentScreen();
    p.Click(Played::Centre(front::OverlayView::AdCloseButton(screen.width, screen.height)));
    p.Step(5);
    EXPECT_FALSE(p.session->ads->AdOnScreen());
    EXPECT_EQ(p.session->store->GetInt(keys::Coins), coins + 500);
}

// The window loses the focus: the hunt stands still; when it comes back, "Tap to continue" covers
// the game until the player taps, and that tap reaches nothing under it.
TEST(WindowInput, ALostFocusHoldsTheGameUntilTheFirstTapAfterItComesBack) {
    Played p("GamePlay");
    REQUIRE_WINDOW(p);
    p.Step(60);
    const Rect pause = p.ScreenRect(*p.Shown("PauseButton"));
    const std::vector<uint8_t> playing = p.Capture();
    p.window.FocusLost();
    const double time = p.E().Time();
    p.Step(120);
    EXPECT_TRUE(p.E().Held());
    EXPECT_EQ(p.E().Time(), time) << "the game went on without the player";
    p.window.FocusBack();
    p.Step(30);
    EXPECT_TRUE(p.E().Held()) << "the game went on before the player tapped";
    const std::vector<uint8_t> covered = p.Capture();
    const int w = p.window.CurrentScreen().width, h = p.window.CurrentScreen().height;
    const Mean before = MeanOf(playing, w, h, Rect{0, 0, static_cast<float>(w), static_cast<float>(h)});
    const Mean after = MeanOf(covered, w, h, Rect{0, 0, static_cast<float>(w), static_cast<float>(h)});
    EXPECT_LT(after.r + after.g + after.b, (before.r + before.g + before.b) * 0.6) << "no cover dims the game";
    const Mean words = MeanOf(covered, w, h,
                              Rect{static_cast<float>(w) * 0.35f, static_cast<float>(h) * 0.45f,
                                   static_cast<float>(w) * 0.3f, static_cast<float>(h) * 0.1f});
    const Mean dim = MeanOf(covered, w, h, Rect{0, 0, static_cast<float>(w) * 0.2f, static_cast<float>(h) * 0.2f});
    EXPECT_GT(words.r + words.g + words.b, dim.r + dim.g + dim.b + 30) << "no words on the cover";
    p.Click(Played::Centre(pause));  // the tap lifts the cover and presses nothing under it
    p.Step(10);
    EXPECT_FALSE(p.E().Held());
    EXPECT_GT(p.E().Time(), time);
    EXPECT_EQ(p.E().TimeScale(), 1.0f) << "the tap that lifted the cover paused the hunt";
}

TEST(WindowInput, TheConsentFormsChoiceAnswersItAndItStaysAnswered) {
    Played p("Consent", 1280, 720, [](run::Session& s) {
        s.consentStatus = ConsentStatusValue::Required;
        s.consentForm = true;
    });
    REQUIRE_WINDOW(p);
    for (int i = 0; i < 120 && !p.session->consent->FormOnScreen(); ++i) p.Step();
    ASSERT_NE(p.session->consent->FormOnScreen(), nullptr);
    // Under the form the game takes no press.
    const front::Screen& screen = p.window.CurrentScreen();
    p.Click({10, 10});
    EXPECT_NE(p.session->consent->FormOnScreen(), nullptr);
    p.Click(Played::Centre(front::OverlayView::ConsentButton(screen.canvas, false)));
    EXPECT_EQ(p.session->consent->FormOnScreen(), nullptr);
    EXPECT_EQ(p.session->consent->ConsentStatus(), ConsentStatusValue::Obtained);
    EXPECT_EQ(p.session->consent->LastAnswer(), std::optional<bool>(false));
    p.Step(60);
    EXPECT_EQ(p.session->consent->FormOnScreen(), nullptr) << "an answered form comes back";
}

TEST(WindowInput, ATouchOnOpenGroundIsAStickThatSteers) {
    Played p("GamePlay", 1280, 720, [](run::Session& s) { s.store->SetInt(keys::Health, 500); });
    REQUIRE_WINDOW(p);
    p.Step(5);
    const GameObject* tiger = GameManager::instance.Get()->player.Get();
    ASSERT_NE(tiger, nullptr);
    const Vec3 start = tiger->position;
    const float heading = tiger->euler.y;
    auto finger = [](Uint32 type, float x, float y) {
        SDL_Event e{};
        e.tfinger.type = type;
        e.tfinger.fingerId = 7;
        e.tfinger.x = x / 1280.0f;
        e.tfinger.y = y / 720.0f;
        Played::Push(e);
    };
    finger(SDL_FINGERDOWN, 400, 500);    // open ground, left of the controls
    finger(SDL_FINGERMOTION, 400, 380);  // dragged up: ahead, where the camera looks
    p.Step(30);
    EXPECT_TRUE(p.window.Input().TouchStick().active);
    const Went went = WentFrom(start, tiger->position, heading);
    EXPECT_GT(went.ahead, 1);
    EXPECT_NEAR(went.right, 0, 0.05f);
    finger(SDL_FINGERUP, 400, 380);
    p.Step(2);
    const Vec3 stopped = tiger->position;
    p.Step(10);
    EXPECT_FALSE(p.window.Input().TouchStick().active);
    EXPECT_EQ(tiger->position.z, stopped.z);
}

// A player with only the keyboard: steers at the nearest animal with the arrows, bites with Space
// when close, backs off and comes again (each touch of the jaws allows one bite). The hunt must
// give up its kills to that.
TEST(WindowInput, AHunterOnTheKeyboardMakesKills) {
    // The health a first run gives the tiger (the menu writes it; this hunt starts without the menu).
    Played p("GamePlay", 1280, 720, [](run::Session& s) { s.store->SetInt(keys::Health, 500); });
    REQUIRE_WINDOW(p);
    p.Step(60 * 4);  // the first herds come out
    const CreatureAI* quarry = nullptr;
    int backOff = 0;
    SDL_Keycode held[2] = {0, 0};
    auto hold = [&](SDL_Keycode x, SDL_Keycode z) {
        for (int i = 0; i < 2; ++i) {
            const SDL_Keycode want = i == 0 ? x : z;
            if (held[i] == want) continue;
            if (held[i]) Played::Key(held[i], false);
            if (want) Played::Key(want, true);
            held[i] = want;
        }
    };
    std::set<uint64_t> dead;  // the animals seen dead, by object
    auto kills = [&] {
        p.E().ForEach<CreatureAI>([&](CreatureAI& ai) {
            if (ai.IsDead() && !ai.isRival) dead.insert(ai.GetObject().Id());
        });
        return dead.size();
    };
    for (int frame = 0; frame < 60 * 120 && kills() < 2u; ++frame) {
        const GameObject* tiger = GameManager::instance.Get() ? GameManager::instance.Get()->player.Get() : nullptr;
        if (!tiger) {
            p.Step();
            continue;
        }
        quarry = nullptr;
        float best = 1e9f;
        p.E().ForEach<CreatureAI>([&](CreatureAI& ai) {
            const float d = Distance(ai.GetObject().position, tiger->position);
            if (!ai.IsDead() && !ai.isRival && d < best) {
                best = d;
                quarry = &ai;
            }
        });
        if (!quarry) {
            hold(0, 0);
            p.Step();
            continue;
        }
        // The keys steer as the camera looks: the way to the quarry, turned into the camera's frame.
        const Vec3 world = quarry->GetObject().position - tiger->position;
        const float yaw = p.window.World() ? p.window.World()->CameraYaw() : 0.0f;
        const float c = std::cos(yaw), s = std::sin(yaw);
        const Vec3 to{c * world.x - s * world.z, 0.0f, s * world.x + c * world.z};
        const float sign = backOff > 0 ? -1.0f : 1.0f;
        auto axis = [&](float v, SDL_Keycode plus, SDL_Keycode minus) -> SDL_Keycode {
            if (std::fabs(v) < 0.5f) return 0;
            return v * sign > 0 ? plus : minus;
        };
        if (backOff > 0) {
            --backOff;
            hold(axis(to.x, SDLK_RIGHT, SDLK_LEFT), axis(to.z, SDLK_UP, SDLK_DOWN));
        } else if (best - quarry->GetObject().body->radius - tiger->body->radius > 0.6f) {  // not yet face to face
            hold(axis(to.x, SDLK_RIGHT, SDLK_LEFT), axis(to.z, SDLK_UP, SDLK_DOWN));
        } else {
            hold(0, 0);
            Played::Key(SDLK_SPACE, true);
            Played::Key(SDLK_SPACE, false);

            backOff = 60;
        }
        p.Step();
    }
    hold(0, 0);
    EXPECT_GE(kills(), 2u);
}

}  // namespace
}  // namespace th::testing
