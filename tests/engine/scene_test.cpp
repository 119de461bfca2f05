// Scenes: the build list, loads at the end of the frame, asynchronous loads with held activation,
// objects that survive loads, and runs (launch and shutdown).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "engine_fixture.h"

namespace th::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Counts hunts over one run; starts at zero with every launch.
RunStatic<int> huntsThisRun{0};

// Gives the scene tests a game of three scenes and a short way to ask which is active. A probe
// carries its scene's name, so log lines such as "Hunt.Awake" tell which scene was built or torn
// down, and in what order.
class SceneTest : public EngineFixture {
protected:
    // Menu (0), Hunt (1), Shop (2): each holds one probe named after its scene.
    void LaunchGame() {
        std::vector<SceneDef> scenes;
        // The build functions run later, whenever their scene loads, so each captures the name
        // pointer by value. It points to a string literal and stays valid after the loop.
        for (const char* name : {"Menu", "Hunt", "Shop"})
            scenes.push_back(SceneDef{name, [this, name](Engine&, Scene&) { AddProbe(name); }});
        LaunchWith(std::move(scenes));
    }
    std::string Active() const { return engine.ActiveScene() ? engine.ActiveScene()->Name() : "(none)"; }
};

TEST_F(SceneTest, TheBuildListNamesScenesByIndex) {
    LaunchGame();
    EXPECT_EQ(engine.BuildIndexOf("Menu"), 0);
    EXPECT_EQ(engine.BuildIndexOf("Shop"), 2);
    EXPECT_EQ(engine.BuildIndexOf("shop"), -1) << "names are case-sensitive";
    EXPECT_EQ(engine.BuildIndexOf("Nowhere"), -1);
    EXPECT_EQ(Active(), "Menu");
    EXPECT_EQ(engine.ActiveScene()->BuildIndex(), 0);
    // The launch itself reports its first scene as an event. Tests that count loads must therefore
    // expect "Menu" in the list or clear the events first.
    EXPECT_THAT(Texts("scene"), ElementsAre("Menu"));
}

TEST_F(SceneTest, LaunchStartsAtTheNamedSceneOrTheFirstOne) {
    LaunchGame();
    engine.Launch("Shop");
    EXPECT_EQ(Active(), "Shop");
    EXPECT_THAT(Errors(), IsEmpty());
    // An unknown start scene is logged as an error and the run begins at index 0 instead, so a
    // launch with a wrong name still has an active scene.
    engine.Launch("Jungle");
    EXPECT_EQ(Active(), "Menu");
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("Jungle")));
}

// The probe made before the throw must still wake and be enabled, and the next frame must run, so
// a build that breaks halfway leaves a usable scene.
TEST_F(SceneTest, AFailingSceneBuildIsLoggedAndKeepsWhatWasBuilt) {
    LaunchWith({SceneDef{"Menu", [&](Engine&, Scene&) {
                             AddProbe("Before");
                             throw std::runtime_error("no such texture");
                         }}});
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("no such texture")));
    EXPECT_THAT(log.Take(), ElementsAre("Before.Awake", "Before.OnEnable"));
    EXPECT_NO_THROW(Steps(1));
}

TEST_F(SceneTest, LoadSceneTakesEffectAtTheEndOfTheFrame) {
    LaunchGame();
    Probe* menu = engine.FindComponent<Probe>();
    menu->onUpdate = [&](Probe& self) {
        // Asks in frame 2 alone. The first frame passes without a load, so Menu has started before
        // it is replaced.
        if (engine.FrameCount() != 2) return;
        engine.LoadScene("Hunt");
        self.Record("load asked");
    };
    // Logs the scene active when the hook runs. Its line coming after Hunt's Awake, and naming
    // Hunt, shows that the load is carried out before the hook.
    engine.SetEndOfFrameHook([&] { log.Add("end of frame in " + Active()); });
    Steps(1);
    log.Take();
    // Drops the event of the launch, so the one scene event found below must be Hunt's.
    events.clear();

    Steps(1);
    // The old scene is disabled and destroyed before the new one wakes. Hunt gets no Start or
    // Update in this frame; those come with the next.
    EXPECT_THAT(log.Take(), ElementsAre("Menu.Update", "Menu.load asked", "Menu.OnDisable", "Menu.OnDestroy",
                                        "Hunt.Awake", "Hunt.OnEnable", "end of frame in Hunt"));
    ASSERT_EQ(Texts("scene").size(), 1u);
    EXPECT_EQ(events.front().kind, "scene");
    EXPECT_EQ(events.front().text, "Hunt");
    EXPECT_EQ(events.front().frame, 2);
    Steps(1);
    EXPECT_THAT(log.Take(), ElementsAre("Hunt.Start", "Hunt.Update", "end of frame in Hunt"));
}

TEST_F(SceneTest, LoadSceneByNameOrIndex) {
    struct Case {
        const char* name;
        void (*load)(Engine&);
        const char* scene;
    };
    // For the reload of Menu the active name is the same before and after, so the handle check is
    // what shows that the scene was really rebuilt. "Last ask wins" makes two asks in one frame
    // and expects the second alone to count.
    for (const Case c : {Case{"by name", [](Engine& e) { e.LoadScene("Shop"); }, "Shop"},
                         Case{"by index", [](Engine& e) { e.LoadScene(1); }, "Hunt"},
                         Case{"the active one again", [](Engine& e) { e.LoadScene("Menu"); }, "Menu"},
                         Case{"last ask wins",
                              [](Engine& e) {
                                  e.LoadScene(1);
                                  e.LoadScene("Shop");
                              },
                              "Shop"}}) {
        SCOPED_TRACE(c.name);
        LaunchGame();
        // A handle turns empty once its component is destroyed, which a raw pointer could not
        // show.
        const Handle<Probe> menu(engine.FindComponent<Probe>());
        c.load(engine);
        EXPECT_EQ(Active(), "Menu") << "nothing changes before the frame ends";
        Steps(1);
        EXPECT_EQ(Active(), c.scene);
        EXPECT_TRUE(menu.Empty()) << "the old scene's objects are gone";
        EXPECT_THAT(Errors(), IsEmpty());
    }
}

TEST_F(SceneTest, AnUnknownSceneIsLoggedAndNothingLoads) {
    struct Case {
        const char* name;
        void (*load)(Engine&);
        const char* mentions;
    };
    // The build list has indexes 0 to 2, so 3 is the first one past the end.
    for (const Case c : {Case{"name", [](Engine& e) { e.LoadScene("Jungle"); }, "Jungle"},
                         Case{"index past the end", [](Engine& e) { e.LoadScene(3); }, "3"},
                         Case{"negative index", [](Engine& e) { e.LoadScene(-1); }, "-1"},
                         Case{"async name", [](Engine& e) { e.LoadSceneAsync("Jungle"); }, "Jungle"},
                         Case{"async index", [](Engine& e) { e.LoadSceneAsync(9); }, "9"}}) {
        SCOPED_TRACE(c.name);
        events.clear();
        LaunchGame();
        Steps(1);
        log.Take();
        c.load(engine);
        // Two seconds of frames give a load that was started by mistake time to show itself.
        Steps(120);
        EXPECT_THAT(Errors(), ElementsAre(HasSubstr(c.mentions)));
        EXPECT_EQ(Active(), "Menu");
        // Menu being active would also be true after a reload of Menu; the absence of OnDestroy
        // rules that out.
        EXPECT_THAT(Only(log.Take(), "OnDestroy"), IsEmpty());
    }
}

// An asynchronous load over the device's load time, asked in the Start of frame 1.
class AsyncLoadTest : public SceneTest, public ::testing::WithParamInterface<double> {
protected:
    // Sets the device's load time, launches, and has Menu's probe ask for Hunt in its Start,
    // during frame 1. The operation is shared, so the test can go on reading it after the scene
    // that asked is gone.
    std::shared_ptr<AsyncLoad> Begin(bool allow) {
        device.sceneLoadSeconds = GetParam();
        LaunchGame();
        std::shared_ptr<AsyncLoad> op;
        engine.FindComponent<Probe>()->onStart = [&](Probe&) {
            op = engine.LoadSceneAsync("Hunt");
            op->allowSceneActivation = allow;
        };
        Steps(1);
        // The hook refers to this function's local variables, so it must be cleared before they go
        // out of scope.
        engine.FindComponent<Probe>()->onStart = {};
        // A fatal ASSERT works only in functions that return void, so this one reports the failure
        // and still returns.
        EXPECT_TRUE(op);
        return op;
    }
    // Frames from the ask to the full load time.
    int64_t Full() const { return static_cast<int64_t>(GetParam() * 60.0 + 0.5); }
};

// Progress is the share of the load time that has passed, capped at 0.9 until activation is
// allowed. For one second Full() is 60 and nine is 54: the loop runs 53 frames and ends at 53/60,
// about 0.883, and the next frame reaches 0.9.
TEST_P(AsyncLoadTest, ProgressReachesNineTenthsAtNinetyPercentAndHoldsThere) {
    auto op = Begin(false);
    const int64_t nine = Full() * 9 / 10;
    float last = 0.0f;
    for (int64_t k = 1; k < nine; ++k) {
        Steps(1);
        EXPECT_LT(op->Progress(), 0.9f) << k;
        EXPECT_GE(op->Progress(), last);
        last = op->Progress();
    }
    EXPECT_NEAR(op->Progress(), static_cast<double>(nine - 1) / static_cast<double>(Full()), 1e-6);
    Steps(1);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    // Three more load times pass, so neither time nor frames alone can finish a held load.
    Steps(static_cast<int>(Full()) * 3);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f) << "held below one while activation is not allowed";
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(Active(), "Menu");

    op->allowSceneActivation = true;
    // The load time is long over, so one frame is enough to activate once the flag is set.
    Steps(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(Active(), "Hunt");
    EXPECT_THAT(Texts("scene"), ElementsAre("Menu", "Hunt"));
}

// Asked in frame 1, a one-second load must still be pending at frame 60 and be done at frame 61.
// The five frames after that would reveal a second activation.
TEST_P(AsyncLoadTest, AnAllowedLoadActivatesInTheFirstFrameAtTheFullTime) {
    auto op = Begin(true);
    const int64_t asked = engine.FrameCount();
    StepTo(asked + Full() - 1);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(Active(), "Menu");
    Steps(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(Active(), "Hunt");
    Steps(5);
    EXPECT_THAT(Texts("scene"), ElementsAre("Menu", "Hunt")) << "it loads once";
}

// The scale drops to zero right after the ask, so game time no longer moves; the load must be done
// after the same number of frames as at normal speed.
TEST_P(AsyncLoadTest, LoadTimeIsRealTimeAndRunsWhilePaused) {
    auto op = Begin(true);
    engine.SetTimeScale(0.0f);
    const int64_t asked = engine.FrameCount();
    StepTo(asked + Full());
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(Active(), "Hunt");
}

// Each time gives a frame count divisible by ten, which the progress test needs. With 0.25 s it
// would be 15 frames, nine would be cut to 13, and 13/15 is below 0.9.
INSTANTIATE_TEST_SUITE_P(LoadSeconds, AsyncLoadTest, ::testing::Values(1.0, 0.5, 2.0));

// Ends only when the engine destroys it, so the counter must outlive the last frame stepped.
Routine CountFrames(int* ticks) {
    for (;;) {
        co_await NextFrame();
        ++*ticks;
    }
}

TEST_F(SceneTest, ObjectsKeptOverLoadsSurviveWithTheirChildrenRoutinesAndCalls) {
    LaunchGame();
    Probe& keeper = AddProbe("Keeper");
    Probe& cub = AddProbe("Cub", &keeper.GetObject());
    int ticks = 0;
    keeper.StartCoroutine(CountFrames(&ticks));
    keeper.Invoke("Ping", 1.0);
    // Keeping the parent moves the child as well: both must report the same scene afterwards,
    // although only the parent was named.
    engine.DontDestroyOnLoad(keeper.GetObject());
    EXPECT_EQ(keeper.GetObject().GetScene().Name(), "DontDestroyOnLoad");
    EXPECT_EQ(&cub.GetObject().GetScene(), &keeper.GetObject().GetScene());
    // Checked before the references are used again after the loads, as those would dangle if
    // either object had been destroyed.
    const Handle<Probe> keeperHandle(&keeper), cubHandle(&cub);
    log.Take();

    // Two loads in two frames: Menu gives way to Hunt in frame 1, and Hunt to Shop in frame 2. The
    // logs must show those two scenes' probes torn down and neither of the kept ones.
    engine.LoadScene("Hunt");
    Steps(1);
    engine.LoadScene("Shop");
    Steps(1);
    EXPECT_EQ(Active(), "Shop");
    EXPECT_FALSE(keeperHandle.Empty());
    EXPECT_FALSE(cubHandle.Empty());
    const auto lines = log.Take();
    EXPECT_THAT(Only(lines, "OnDestroy"), ElementsAre("Menu.OnDestroy", "Hunt.OnDestroy"));
    EXPECT_THAT(Only(lines, "OnDisable"), ElementsAre("Menu.OnDisable", "Hunt.OnDisable"));

    // The delayed call was set for one second at time 0, so it falls due in frame 60, and both the
    // routine and the updates should count one per frame up to there.
    StepTo(60);
    EXPECT_EQ(ticks, 60) << "the routine ran through both loads";
    EXPECT_EQ(keeper.pings, 1) << "the delayed call too";
    EXPECT_EQ(keeper.updates, 60);
    EXPECT_EQ(cub.updates, 60);
    EXPECT_EQ(engine.FindComponent<Probe>()->label, "Shop") << "the active scene is searched first";
}

// The refused child is named in the error and stays in its scene, so the next load destroys it
// along with its parent.
TEST_F(SceneTest, OnlyARootObjectCanBeKept) {
    LaunchGame();
    Probe& parent = AddProbe("Parent");
    Probe& child = AddProbe("Child", &parent.GetObject());
    engine.DontDestroyOnLoad(child.GetObject());
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("Child")));
    const Handle<Probe> h(&child);
    engine.LoadScene("Hunt");
    Steps(1);
    EXPECT_TRUE(h.Empty());
}

// A and C leave the scene while it is waking its objects. A walk over the live list would slip
// past B and D as the entries move up, so the log must show all four waking in order, and all four
// must get their Start.
TEST_F(SceneTest, KeepingAnObjectFromItsAwakeDoesNotDisturbTheRestOfTheSceneActivation) {
    LaunchWith({SceneDef{"Menu",
                         [&](Engine& e, Scene&) {
                             AddProbe("A").onAwake = [&e](Probe& p) { e.DontDestroyOnLoad(p.GetObject()); };
                             AddProbe("B");
                             AddProbe("C").onAwake = [&e](Probe& p) { e.DontDestroyOnLoad(p.GetObject()); };
                             AddProbe("D");
                         }},
                SceneDef{"Hunt", [](Engine&, Scene&) {}}});
    EXPECT_THAT(log.Take(), ElementsAre("A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "C.Awake", "C.OnEnable",
                                        "D.Awake", "D.OnEnable"));
    Steps(1);
    EXPECT_EQ(Only(log.Take(), "Start").size(), 4u);
    engine.LoadScene("Hunt");
    Steps(1);
    // After the load only the two that moved themselves out remain, in the order they were kept.
    std::vector<std::string> kept;
    engine.ForEach<Probe>([&](Probe& p) { kept.push_back(p.label); });
    EXPECT_THAT(kept, ElementsAre("A", "C"));
}

TEST_F(SceneTest, RunWideObjectsMadeBeforeTheFirstSceneWakeOnceTheyAllExist) {
    engine.SetBuildList({SceneDef{"Menu", [&](Engine&, Scene&) { AddProbe("Menu"); }}});
    // The callback runs before the first scene is built. Waking is held back until it returns, so
    // a run-wide object can look for the others in its Awake whatever the order they were made in;
    // both wake before Menu does.
    engine.Launch(std::nullopt, [&](Engine&) {
        AddProbe("Services");
        log.Add("services made");
        AddProbe("Ads");
        log.Add("ads made");
    });
    EXPECT_THAT(log.Take(), ElementsAre("services made", "ads made", "Services.Awake", "Services.OnEnable", "Ads.Awake",
                                        "Ads.OnEnable", "Menu.Awake", "Menu.OnEnable"));
    const Probe* services = nullptr;
    engine.ForEach<Probe>([&](Probe& p) {
        if (p.label == "Services") services = &p;
    });
    ASSERT_NE(services, nullptr);
    // Objects made in the callback belong to the surviving scene from the start, without a call to
    // DontDestroyOnLoad.
    EXPECT_EQ(services->GetObject().GetScene().Name(), "DontDestroyOnLoad");
}

// Leaves something of each kind behind: a routine, a delayed call, a kept object, a class-wide
// value and a stored one. The second launch must clear all but the stored one.
TEST_F(SceneTest, LaunchStartsANewRun) {
    LaunchGame();
    int ticks = 0;
    engine.FindComponent<Probe>()->StartCoroutine(CountFrames(&ticks));
    engine.FindComponent<Probe>()->Invoke("Ping", 0.5);
    Probe& kept = AddProbe("Kept");
    engine.DontDestroyOnLoad(kept.GetObject());
    huntsThisRun.Value() = 5;
    store.SetInt("coins", 40);
    Steps(10);
    log.Take();

    engine.Launch();
    EXPECT_EQ(huntsThisRun.Value(), 0) << "class-wide values start fresh";
    EXPECT_EQ(store.GetInt("coins"), 40) << "the store stays";
    const auto lines = log.Take();
    // Launching again ends the old run by itself. The scene's objects go first, then the kept
    // ones, and only Menu wakes in the new run.
    EXPECT_THAT(Only(lines, "OnDestroy"), ElementsAre("Menu.OnDestroy", "Kept.OnDestroy"));
    EXPECT_THAT(Only(lines, "Awake"), ElementsAre("Menu.Awake"));
    EXPECT_EQ(engine.GetScheduler().LiveRoutines(), 0u);
    // The old call was due at 0.5 s, so 60 frames would reveal it, just as they would move the
    // tick count beyond 10 if the old routine lived on.
    Steps(60);
    EXPECT_EQ(ticks, 10) << "the old run's routine ended with it";
    int probes = 0;
    engine.ForEach<Probe>([&](Probe& p) {
        ++probes;
        EXPECT_EQ(p.pings, 0);
    });
    EXPECT_EQ(probes, 1);
}

TEST_F(SceneTest, ShutdownRunsEveryOnDestroyAndCommitsTheStore) {
    // The process id keeps test processes that run at the same time on separate files, and the
    // removal below clears what an earlier run may have left.
    const std::string path = ::testing::TempDir() + "engine_scene_shutdown-" + std::to_string(::getpid()) + ".db";
    std::remove(path.c_str());
    std::vector<std::string> storeErrors;
    // Errors are copied into strings because a string_view owns no text. The list is declared
    // before the store, so it outlives the callback that writes to it.
    auto fileStore = PreferenceStore::OpenFile(path, [&](std::string_view l) { storeErrors.emplace_back(l); });
    ASSERT_TRUE(fileStore);
    {
        Engine run(device, *fileStore, 1);
        run.SetBuildList({SceneDef{"Menu", [&](Engine& e, Scene&) {
                                       e.CreateObject("Shown").AddComponent<Probe>(log, "Shown");
                                       GameObject& later = e.CreateObject("HiddenLater");
                                       later.AddComponent<Probe>(log, "HiddenLater");
                                       GameObject& never = e.CreateObject("NeverShown");
                                       // Switched off before the probe is added, so that probe
                                       // never wakes. It gets no OnDestroy at shutdown, as the
                                       // missing name in the expected list shows.
                                       never.SetActive(false);
                                       never.AddComponent<Probe>(log, "NeverShown");
                                   }}});
        run.Launch(std::nullopt, [&](Engine& e) {
            // Writes to the store during the shutdown itself, so the value reaches the disk only
            // if the commit comes after the last OnDestroy.
            e.CreateObject("Saver").AddComponent<Probe>(log, "Saver").onDestroy = [&e](Probe&) {
                e.Store().SetInt("hunts", 3);
            };
        });
        run.Step(kFrame);
        // This object woke in the frame before, so hiding it now must not cost it its OnDestroy.
        for (const auto& o : run.ActiveScene()->Objects())
            if (o->name == "HiddenLater") o->SetActive(false);
        run.Step(kFrame);
        log.Take();

        run.Shutdown();
        EXPECT_FALSE(run.Running());
        // Which objects get the call matters here, not their order.
        EXPECT_THAT(Only(log.Take(), "OnDestroy"),
                    ::testing::UnorderedElementsAre("Shown.OnDestroy", "HiddenLater.OnDestroy", "Saver.OnDestroy"));
        run.Step(kFrame);
        EXPECT_THAT(log.Take(), IsEmpty()) << "a shut-down run has no frames";
    }
    // What the shutdown committed is on disk; letting the store go now writes nothing more (and
    // frees the file for the next store: one store file has one running game).
    fileStore->Abandon();
    auto reopened = PreferenceStore::OpenFile(path, [&](std::string_view l) { storeErrors.emplace_back(l); });
    ASSERT_TRUE(reopened);
    // The default of -1 tells a missing key from a stored number.
    EXPECT_EQ(reopened->GetInt("hunts", -1), 3) << "the write of the last OnDestroy reached the file";
    EXPECT_THAT(storeErrors, IsEmpty());
    // Both stores let go of the file before it is removed.
    reopened.reset();
    fileStore.reset();
    std::remove(path.c_str());
}

}  // namespace
}  // namespace th::test
