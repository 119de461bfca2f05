// The loading screens on hand-built scenes: the loading panel's hand-over, the loading overlay,
// the dots and the first-time loading screen, timed frame by frame at 1/60 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "engine/ui/widgets.h"
#include "game/ads/ads_manager.h"
#include "game/ads/rewarded.h"
#include "game/startup/dont_destroy.h"
#include "game/startup/first_time_loading.h"
#include "game/startup/loading_image.h"
#include "game/startup/loading_manager.h"
#include "game/startup/loading_sync.h"
#include "sdk/ads_sdk.h"

#include "support/counting_allocator.h"

namespace th {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr std::string_view kNoFacade = "no advertising façade in this run";

// Counts how often its operation ran, into a count that outlives the scene.
class HitCounter : public Component {
    TH_COMPONENT(HitCounter)
public:
    int* hits = nullptr;
    void Hit() { ++*hits; }
    static void Describe(TypeBuilder<HitCounter>& t) { t.Op("Hit", &HitCounter::Hit); }
};
TH_DEFINE_COMPONENT(HitCounter)

struct Line {
    int64_t frame;
    std::string kind;
    std::string text;
};

class Loading : public ::testing::Test {
protected:
    // A new run: "Menu" (built by `build`) stands first in the build, "GamePlay" second. With
    // `withAds` the run has its advertising façade, as the game creates it.
    void Launch(std::function<void(Engine&)> build, bool withAds = true) {
        lines.clear();
        engine.SetBuildList({SceneDef{"Menu", [build](Engine& e, Scene&) { build(e); }},
                             SceneDef{"GamePlay", [](Engine& e, Scene&) { e.CreateObject("Arena"); }}});
        engine.SetEventSink([this](const EngineEvent& ev) {
            if (ev.kind == "log" || ev.kind == "error")
                lines.push_back({ev.frame, std::string(ev.kind), std::string(ev.text)});
        });
        std::function<void(Engine&)> runWide;
        if (withAds) {
            engine.ProvideService(&network);
            runWide = [](Engine& e) {
                e.AddResource("StoreData", R"({"keystoreAlias":"unsigned-test-build"})");
                GameObject& ads = e.CreateObject("AdsManager");
                ads.AddComponent<AdsManager>();
                ads.AddComponent<DontDestroy>();
            };
        }
        engine.Launch("Menu", runWide);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kFrame);
    }
    std::string SceneName() const { return engine.ActiveScene()->Name(); }
    // The frames of the log lines of `kind` whose text starts with `prefix`.
    std::vector<int64_t> FramesOf(std::string_view kind, std::string_view prefix) const {
        std::vector<int64_t> frames;
        for (const Line& l : lines)
            if (l.kind == kind && std::string_view(l.text).starts_with(prefix)) frames.push_back(l.frame);
        return frames;
    }
    std::vector<std::string> TextsOf(std::string_view kind, std::string_view prefix) const {
        std::vector<std::string> texts;
        for (const Line& l : lines)
            if (l.kind == kind && std::string_view(l.text).starts_with(prefix)) texts.push_back(l.text);
        return texts;
    }
    static GameObject& Child(Engine& e, GameObject& parent, std::string name) {
        GameObject& o = e.CreateObject(std::move(name));
        o.SetParent(&parent);
        return o;
    }

    Device device;
    PreferenceStore store;
    Engine engine{device, store, 3};
    AdsSdk network{engine};  // the ad network the façade starts on
    std::vector<Line> lines;
};

// ---- the loading panel ---------------------------------------------------------------------------

TEST(LoadingLog, NumbersAreWrittenAsTheGameLogWritesThem) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},
        {0.9f, "0.9"},
        {1.0f, "1"},
        {0.5f, "0.5"},
        {1.0f / 60.0f, "0.016666668"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {1234567.0f, "1234567"},
        {12345678.0f, "1.2345678E+07"},
        {-2.25f, "-2.25"},
        {100.0f, "100"},
    };
    for (const auto& c : cases) EXPECT_EQ(LogNumber(c.value), c.text) << c.value;
}

struct HandOverCase {
    const char* name;
    double loadSeconds;
    bool paused;                   // the game is paused when the button is pressed
    bool withAds;                  // the run has its advertising façade
    int allowedFrom, allowedTo;    // first frame after the press in which the take-over is allowed
    float scaleAfterPress = 1.0f;  // the time scale set just after the press
};

TEST_F(Loading, ThePanelHandsOverAtTheLaterOfAFullBarAndAReadyLoad) {
    const HandOverCase cases[] = {
        // The bar needs 600 frames of 0.1/60 (the press's own pass adds the last frame's delta);
        // the float sum may need one step more to read 1 exactly.
        {"a 1 s load waits for the full bar", 1.0, false, true, 599, 601},
        // The frame before the press was paused: its delta adds nothing, the rest fills normally.
        {"started from a paused game", 1.0, true, true, 600, 602},
        // 0.9 is reached at the end of frame 810 (13.5 s); the routine sees it in the next frame.
        {"a 15 s load decides", 15.0, false, false, 811, 811},
        {"a 15 s load with the façade", 15.0, false, true, 811, 811},
        // The bar counts scaled time: at half speed it needs 20 s.
        {"a slowed game fills at half speed", 1.0, false, true, 1199, 1202, 0.5f},
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        device.sceneLoadSeconds = c.loadSeconds;
        int sliderChanges = 0;
        LoadingManager* manager = nullptr;
        GameObject* panel = nullptr;
        Slider* bar = nullptr;
        Button* play = nullptr;
        Launch(
            [&](Engine& e) {
                GameObject& canvas = e.CreateObject("MenuCanvas");
                manager = &canvas.AddComponent<LoadingManager>();
                panel = &Child(e, canvas, "LoadingPanel");
                panel->SetActive(false);
                bar = &Child(e, *panel, "Bar").AddComponent<Slider>();
                HitCounter& counter = canvas.AddComponent<HitCounter>();
                counter.hits = &sliderChanges;
                bar->onValueChanged.Add(counter, "Hit");
                play = &Child(e, canvas, "PlayButton").AddComponent<Button>();
                play->onClick.Add(*manager, "LoadScene", std::string("GamePlay"));
                manager->LoadingPanel = panel;
                manager->sliderBar = bar;
            },
            c.withAds);
        EXPECT_EQ(LoadingManager::instance.Get(), manager);
        if (c.paused) engine.SetTimeScale(0.0f);
        Frames(30);
        const int64_t press = engine.FrameCount();
        play->Click();

        EXPECT_EQ(manager->SceneName, "GamePlay");
        EXPECT_EQ(engine.TimeScale(), 1.0f);
        EXPECT_TRUE(panel->ActiveSelf());
        engine.SetTimeScale(c.scaleAfterPress);
        EXPECT_EQ(TextsOf("log", "Pro :"), std::vector<std::string>{"Pro :0"});
        EXPECT_EQ(FramesOf("log", "Pro :"), std::vector<int64_t>{press});
        const std::shared_ptr<const AsyncLoad> load = manager->CurrentLoad();
        ASSERT_TRUE(load);

        int firstAllowed = -1, takeOver = -1;
        for (int k = 1; k <= 1800 && takeOver < 0; ++k) {
            engine.Step(kFrame);
            if (load->allowSceneActivation && firstAllowed < 0) firstAllowed = k;
            if (SceneName() == "GamePlay") {
                takeOver = k;
            } else if (k == 300) {  // 5 s in: a tenth of the bar per scaled second; the load held or under way
                EXPECT_NEAR(bar->Value(), 0.5f * c.scaleAfterPress, 0.002f);
                EXPECT_NEAR(load->Progress(), std::min(0.9, 300 / (60 * c.loadSeconds)), 1e-5);
                EXPECT_FALSE(load->IsDone());
            }
        }
        ASSERT_GT(takeOver, 0) << "the scene never took over";
        EXPECT_GE(firstAllowed, c.allowedFrom);
        EXPECT_LE(firstAllowed, c.allowedTo);
        // The engine hands over in the first frame, at or after the full load time, that allows it.
        EXPECT_EQ(takeOver, std::max(firstAllowed, static_cast<int>(c.loadSeconds * 60 + 0.5)));
        EXPECT_TRUE(load->IsDone());
        EXPECT_EQ(sliderChanges, 0) << "the bar's fill runs none of the slider's change bindings";

        // The second banner is taken down in every frame from the allowance to the take-over:
        // without a façade each of those calls is an error line of its own.
        std::vector<int64_t> expected;
        if (!c.withAds)
            for (int k = firstAllowed; k <= takeOver; ++k) expected.push_back(press + k);
        EXPECT_EQ(FramesOf("error", kNoFacade), expected);
    }
}

TEST_F(Loading, APanelWithoutItsBarNeverHandsOverAndDoesNotFail) {
    device.sceneLoadSeconds = 1.0;
    GameObject* canvas = nullptr;
    LoadingManager* manager = nullptr;
    Launch([&](Engine& e) {
        canvas = &e.CreateObject("MenuCanvas");
        canvas->SetActive(false);
        manager = &canvas->AddComponent<LoadingManager>();
    });
    EXPECT_FALSE(LoadingManager::instance) << "set only when its object first becomes active";
    canvas->SetActive(true);
    EXPECT_EQ(LoadingManager::instance.Get(), manager);

    manager->LoadScene("GamePlay");
    Frames(60 * 20);
    EXPECT_EQ(SceneName(), "Menu");
    EXPECT_EQ(FramesOf("error", "LoadingManager: sliderBar is missing").size(), 1u);
    EXPECT_EQ(engine.GetScheduler().LiveRoutines(), 1u) << "the load stays held while the panel is up";
}

// ---- the loading overlay -------------------------------------------------------------------------

TEST_F(Loading, TheOverlayFillsWithTheLoadAndHandsOverWhenItCompletes) {
    const struct {
        const char* name;
        double loadSeconds;
        bool shownLater;  // the overlay's object starts hidden and is shown 3 s into the scene
    } cases[] = {
        {"shown from the start", 1.0, false},
        {"shown three seconds in", 2.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device.sceneLoadSeconds = c.loadSeconds;
        GameObject* overlay = nullptr;
        Image* filler = nullptr;
        Launch([&](Engine& e) {
            overlay = &e.CreateObject("LoadingOverlay");
            LoadingSync& sync = overlay->AddComponent<LoadingSync>();
            sync.sceneName = "GamePlay";
            filler = &Child(e, *overlay, "Filler").AddComponent<Image>();
            sync.fillerAsync = filler;
            if (c.shownLater) overlay->SetActive(false);
        });
        if (c.shownLater) {
            Frames(180);
            EXPECT_EQ(SceneName(), "Menu") << "a hidden overlay loads nothing";
            overlay->SetActive(true);
        }
        // The load starts in the next frame; it completes after loadSeconds of real time.
        const int full = static_cast<int>(c.loadSeconds * 60 + 0.5);
        for (int k = 0; k < full; ++k) {
            engine.Step(kFrame);
            ASSERT_EQ(SceneName(), "Menu") << "frame " << k;
            // Each frame shows the progress the load reported at the end of the frame before.
            const double progress = std::min(0.9, std::max(0, k - 1) / (60 * c.loadSeconds));
            ASSERT_NEAR(filler->Fill(), progress, 1e-5) << "frame " << k;
        }
        engine.Step(kFrame);
        EXPECT_EQ(SceneName(), "GamePlay");
    }
}

// ---- the dots -------------------------------------------------------------------------------------

TEST_F(Loading, DotsLightUpEveryHalfSecondAndStartOver) {
    // Masks: '1' shown, '0' hidden, 'x' a dot whose object is gone. All dots start shown.
    const struct {
        const char* name;
        int dots;
        int gone;                                           // index of a dot destroyed before the row starts, or -1
        std::vector<std::pair<int, std::string>> timeline;  // frames after the start -> mask
    } cases[] = {
        {"three dots",
         3,
         -1,
         {{0, "100"},
          {29, "100"},
          {30, "110"},
          {59, "110"},
          {60, "111"},
          {89, "111"},
          {90, "100"},
          {120, "110"},
          {180, "100"}}},
        {"one dot stays lit", 1, -1, {{0, "1"}, {29, "1"}, {30, "1"}, {31, "1"}, {600, "1"}}},
        {"a gone dot is skipped in its turn", 3, 1, {{0, "1x0"}, {30, "1x0"}, {60, "1x1"}, {90, "1x0"}}},
        {"no dots", 0, -1, {{0, ""}, {60, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Handle<GameObject>> dots;
        Launch([&](Engine& e) {
            GameObject& row = e.CreateObject("Dots");
            LoadingImage& image = row.AddComponent<LoadingImage>();
            for (int i = 0; i < c.dots; ++i) image.Dots.emplace_back(&Child(e, row, "Dot" + std::to_string(i)));
            dots = image.Dots;
        });
        if (c.gone >= 0) engine.Destroy(*dots[static_cast<size_t>(c.gone)].Get());
        Frames(1);  // the row's first frame: it starts
        int at = 0;
        for (const auto& [frame, mask] : c.timeline) {
            Frames(frame - at);
            at = frame;
            std::string seen;
            for (const auto& dot : dots) seen += !dot ? 'x' : dot->ActiveSelf() ? '1' : '0';
            EXPECT_EQ(seen, mask) << "at frame " << frame;
        }
        if (c.dots == 0) {
            EXPECT_EQ(engine.GetScheduler().LiveRoutines(), 0u) << "no dots: the routine ended at once";
        }
    }
}

// ---- the first-time loading screen -----------------------------------------------------------------

TEST_F(Loading, TheFirstTimeScreenRunsItsSlideshowThenRevealsThePrivacyCanvas) {
    const struct {
        const char* name;
        int shots;
        int captions;
        float loadingTime;
        bool canvasActiveAtLoad;
        bool parented;  // the screen's object is a child of the whole loading screen
    } cases[] = {
        {"no screenshots", 0, 0, 10.0f, true, true},
        {"one screenshot stays shown", 1, 1, 10.0f, false, true},
        {"four screenshots of half a second", 4, 4, 2.0f, true, true},
        {"fewer captions than screenshots", 3, 1, 3.0f, false, true},
        {"a screen without a parent", 2, 2, 1.0f, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject *canvas = nullptr, *screen = nullptr, *self = nullptr;
        std::vector<GameObject*> shots;
        std::vector<std::string> captions;
        Text* text = nullptr;
        Image* bar = nullptr;
        Launch([&](Engine& e) {
            GameObject& whole = e.CreateObject("LoadingScreen");
            self = &e.CreateObject("FirstTimeLoading");
            if (c.parented) self->SetParent(&whole);
            FirstTimeLoading& loading = self->AddComponent<FirstTimeLoading>();
            loading.loadingTime = c.loadingTime;
            for (int i = 0; i < c.shots; ++i) {
                GameObject& shot = Child(e, whole, "Screenshot" + std::to_string(i));
                shot.SetActive(false);
                shots.push_back(&shot);
                loading.screenshots.emplace_back(&shot);
            }
            for (int i = 0; i < c.captions; ++i) captions.push_back("Tip " + std::to_string(i));
            loading.loadingBarTexts = captions;
            text = &Child(e, whole, "Caption").AddComponent<Text>();
            loading.loadingText = text;
            bar = &Child(e, whole, "Bar").AddComponent<Image>();
            loading.loadingBar = bar;
            canvas = &e.CreateObject("PrivacyPolicyCanvas");
            canvas->SetActive(c.canvasActiveAtLoad);
            loading.privacyPolicyCanvas = canvas;
            screen = c.parented ? &whole : nullptr;
        });
        EXPECT_FALSE(canvas->ActiveSelf()) << "hidden as soon as the screen exists";

        const int fillFrames = static_cast<int>(c.loadingTime * 60 + 0.5);
        const int revealAt = fillFrames + 120;  // two seconds after the full bar
        const int interval = c.shots > 0 ? fillFrames / c.shots : 0;
        int revealed = -1;
        for (int k = 0; k <= revealAt + 30; ++k) {  // k: frames after the screen's start
            engine.Step(kFrame);
            if (revealed < 0 && canvas->ActiveSelf()) {
                revealed = k;
                if (screen) {
                    EXPECT_FALSE(screen->ActiveSelf()) << "the loading screen hides with the reveal";
                } else {
                    EXPECT_TRUE(self->ActiveSelf());
                }
            }
            if (revealed >= 0) continue;
            if (screen) {
                ASSERT_TRUE(screen->ActiveSelf()) << "frame " << k;
            }
            if (c.shots > 0) {
                const int current = std::min(c.shots - 1, k / interval);
                for (int j = 0; j < c.shots; ++j) {
                    ASSERT_EQ(shots[static_cast<size_t>(j)]->ActiveSelf(), j == current)
                        << "shot " << j << ", frame " << k;
                }
                if (c.captions > 0) {
                    ASSERT_EQ(text->text, captions[static_cast<size_t>(std::min(current, c.captions - 1))])
                        << "frame " << k;
                }
            }
            // The first pass adds its own frame's delta: the bar is full after fillFrames frames.
            ASSERT_NEAR(bar->Fill(), std::min(1.0, (k + 1) / static_cast<double>(fillFrames)), 1e-4) << "frame " << k;
        }
        EXPECT_GE(revealed, revealAt - 1);
        EXPECT_LE(revealed, revealAt + 1);
        EXPECT_EQ(bar->Fill(), 1.0f);
        if (c.shots > 0) {
            EXPECT_TRUE(shots.back()->ActiveSelf()) << "the last screenshot stays shown";
        }

        // The slideshow's last line comes as the bar fills, before the reveal.
        const std::vector<int64_t> loaded = FramesOf("log", "All objects have been loaded!");
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_GE(loaded[0] - 1, fillFrames - 1);
        EXPECT_LE(loaded[0] - 1, fillFrames + 2);

        const size_t captionErrors = FramesOf("error", "FirstTimeLoading: 1 captions for 3 screenshots").size();
        EXPECT_EQ(captionErrors, c.captions < c.shots ? 1u : 0u);
        EXPECT_EQ(FramesOf("error", "FirstTimeLoading: FirstTimeLoading has no parent").size(), c.parented ? 0u : 1u);
        EXPECT_EQ(lines.size() - FramesOf("log", "All objects").size(), captionErrors + (c.parented ? 0u : 1u))
            << "no other log line";
        EXPECT_EQ(engine.GetScheduler().LiveRoutines(), 0u);
    }
}

// ---- steady frames ------------------------------------------------------------------------------------

TEST_F(Loading, SteadyLoadingFramesAllocateNothing) {
    device.sceneLoadSeconds = 100.0;  // nothing takes over during the measurement
    LoadingManager* manager = nullptr;
    Launch([&](Engine& e) {
        GameObject& canvas = e.CreateObject("MenuCanvas");
        manager = &canvas.AddComponent<LoadingManager>();
        manager->sliderBar = &Child(e, canvas, "Bar").AddComponent<Slider>();

        GameObject& overlay = e.CreateObject("LoadingOverlay");
        LoadingSync& sync = overlay.AddComponent<LoadingSync>();
        sync.sceneName = "GamePlay";
        sync.fillerAsync = &Child(e, overlay, "Filler").AddComponent<Image>();

        GameObject& row = e.CreateObject("Dots");
        LoadingImage& dots = row.AddComponent<LoadingImage>();
        for (int i = 0; i < 3; ++i) dots.Dots.emplace_back(&Child(e, row, "Dot"));

        GameObject& whole = e.CreateObject("LoadingScreen");
        FirstTimeLoading& first = Child(e, whole, "FirstTimeLoading").AddComponent<FirstTimeLoading>();
        for (int i = 0; i < 2; ++i) first.screenshots.emplace_back(&Child(e, whole, "Screenshot"));
        first.loadingBarTexts = {"Hunt", "Rest"};
        first.loadingText = &Child(e, whole, "Caption").AddComponent<Text>();
        first.loadingBar = &Child(e, whole, "Bar").AddComponent<Image>();
    });
    Frames(1);
    manager->LoadScene("GamePlay");
    Frames(60);
    const size_t routines = engine.GetScheduler().LiveRoutines();
    EXPECT_EQ(routines, 5u) << "panel, overlay, dots, slideshow and bar are all running";
    const long before = allocations.load();
    Frames(480);  // 1 s to 9 s: dots cycle, bars fill, the slideshow turns a page
    EXPECT_EQ(allocations.load() - before, 0) << "heap allocations in 480 loading frames";
    EXPECT_EQ(engine.GetScheduler().LiveRoutines(), routines);
}

}  // namespace
}  // namespace th
