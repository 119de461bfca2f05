// The order of a component's hooks: created, enabled, start, frame, disabled, destroyed.
#include <stdexcept>

#include "engine_fixture.h"

namespace th::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Checks hook order by having probes write "name.hook" lines to a shared log, stepping frames and
// comparing the lines. Most scenes are built in the callback given to LaunchScene, where nothing
// wakes until the callback returns; objects added later wake at once if they are active. Taking
// the log empties it, so each comparison covers one stretch of the run. Callbacks set on a probe
// let a test act from inside a hook. The derived suites run one body over a table of ways to
// pause, places to spawn or hooks that throw.
class LifecycleTest : public EngineFixture {};

// A routine that counts the frames it sees until it is stopped.
Routine CountFrames(int* ticks) {
    // Waits before it counts, so the frame that starts the routine is not counted. The counter is
    // reached through a raw pointer and must outlive the routine.
    for (;;) {
        co_await NextFrame();
        ++*ticks;
    }
}

TEST_F(LifecycleTest, SceneActivationWakesParentsFirstAndStartsOnceBeforeTheFirstFrame) {
    // Created child before parent, so a parent-first order cannot come from creation order.
    LaunchScene([&](Engine& e, Scene&) {
        GameObject& child = e.CreateObject("C");
        child.AddComponent<Probe>(log, "C");
        GameObject& grandchild = e.CreateObject("G");
        grandchild.AddComponent<Probe>(log, "G");
        GameObject& parent = e.CreateObject("P");
        parent.AddComponent<Probe>(log, "P");
        grandchild.SetParent(&child);
        child.SetParent(&parent);
        e.CreateObject("R").AddComponent<Probe>(log, "R");
        // Logged as the last act of building: it comes first in the log, which shows that adding
        // components woke nothing.
        log.Add("built");
    });
    // Each object gets Awake and OnEnable as a pair before the next object wakes, rather than all
    // Awakes first.
    EXPECT_THAT(log.Take(), ElementsAre("built", "P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable", "G.Awake",
                                        "G.OnEnable", "R.Awake", "R.OnEnable"));

    Steps(1);
    const auto first = log.Take();
    // Four Starts and four Updates. This must hold before the list is split at its fourth line
    // below.
    ASSERT_EQ(first.size(), 8u);
    EXPECT_THAT(std::vector<std::string>(first.begin(), first.begin() + 4),
                ElementsAre("P.Start", "C.Start", "G.Start", "R.Start"));
    // Only the set of updates is checked, so the order among objects within a frame is left open
    // here.
    EXPECT_THAT(std::vector<std::string>(first.begin() + 4, first.end()),
                UnorderedElementsAre("P.Update", "C.Update", "G.Update", "R.Update"));

    Steps(2);
    const auto later = log.Take();
    EXPECT_EQ(later.size(), 8u);
    EXPECT_EQ(Only(later, "Update").size(), 8u) << "nothing but frames after the first";
}

TEST_F(LifecycleTest, ObjectsMadeByAwakeDuringActivationStartWithTheScene) {
    Probe* made = nullptr;
    LaunchScene([&](Engine& e, Scene&) {
        // Setting the callback after the component is added is early enough, because the scene is
        // still being built and Awake has not run.
        e.CreateObject("Spawner").AddComponent<Probe>(log, "Spawner").onAwake = [&](Probe& p) {
            made = &AddProbe("Made");
            p.Record("spawned");
        };
        e.CreateObject("Later").AddComponent<Probe>(log, "Later");
    });
    ASSERT_NE(made, nullptr);
    // Made wakes and is enabled inside Spawner's Awake, so its two lines land between
    // Spawner.Awake and Spawner.OnEnable.
    EXPECT_THAT(log.Take(), ElementsAre("Spawner.Awake", "Made.Awake", "Made.OnEnable", "Spawner.spawned",
                                        "Spawner.OnEnable", "Later.Awake", "Later.OnEnable"));
    Steps(1);
    // Objects made while the scene activates join its first frame; those made during a frame wait
    // for the next one, as the spawn tests below check.
    EXPECT_EQ(made->startFrame, 1);
    EXPECT_EQ(made->firstUpdateFrame, 1);
}

// Ways to take one probe out of the frame and bring it back.
struct Pause {
    const char* name;
    // Plain function pointers cannot capture, so both steps are handed everything a way of pausing
    // may need, and each entry uses just one of the three. The second step must undo the first.
    void (*off)(GameObject& parent, GameObject& self, Probe& probe);
    void (*on)(GameObject& parent, GameObject& self, Probe& probe);
};

// WithParamInterface adds only the parameter, since the test base already comes from the engine
// fixture.
class PauseTest : public LifecycleTest, public ::testing::WithParamInterface<Pause> {};

TEST_P(PauseTest, UpdatesOnlyWhileActiveAndEnabledAndStopsRoutinesOnTheWayOut) {
    GameObject* parent = nullptr;
    Probe* probe = nullptr;
    int ticks = 0;
    LaunchScene([&](Engine& e, Scene&) {
        // The holder has no probe and so logs nothing when it is the one hidden.
        parent = &e.CreateObject("Holder");
        probe = &AddProbe("S", parent);
        probe->onStart = [&](Probe& p) { p.StartCoroutine(CountFrames(&ticks)); };
    });
    Steps(3);
    EXPECT_EQ(probe->updates, 3);
    // The routine starts in Start of frame 1 and first waits, so it counts in frames 2 and 3.
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(engine.GetScheduler().LiveRoutines(), 1u);
    log.Take();

    GetParam().off(*parent, probe->GetObject(), *probe);
    // No frame has run since the call: the disable and the end of the routine take effect at once,
    // not at the next step.
    EXPECT_THAT(log.Take(), ElementsAre("S.OnDisable"));
    EXPECT_FALSE(probe->IsActiveAndEnabled());
    EXPECT_EQ(engine.GetScheduler().LiveRoutines(), 0u);
    Steps(3);
    EXPECT_EQ(probe->updates, 3);
    EXPECT_EQ(ticks, 2);
    EXPECT_THAT(log.Take(), IsEmpty());

    GetParam().on(*parent, probe->GetObject(), *probe);
    EXPECT_THAT(log.Take(), ElementsAre("S.OnEnable"));
    Steps(2);
    // Three updates before the pause and two after it; none are made up for the frames missed.
    EXPECT_EQ(probe->updates, 5);
    EXPECT_THAT(log.Take(), ElementsAre("S.Update", "S.Update")) << "Awake and Start do not repeat";
    EXPECT_EQ(ticks, 2) << "a stopped routine stays stopped";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PauseTest,
    ::testing::Values(Pause{"HideSelf", [](GameObject&, GameObject& self, Probe&) { self.SetActive(false); },
                            [](GameObject&, GameObject& self, Probe&) { self.SetActive(true); }},
                      Pause{"HideParent", [](GameObject& parent, GameObject&, Probe&) { parent.SetActive(false); },
                            [](GameObject& parent, GameObject&, Probe&) { parent.SetActive(true); }},
                      Pause{"DisableComponent", [](GameObject&, GameObject&, Probe& p) { p.SetEnabled(false); },
                            [](GameObject&, GameObject&, Probe& p) { p.SetEnabled(true); }},
                      Pause{"RepeatedHideAndShow",
                            [](GameObject&, GameObject& self, Probe&) {
                                // The second call changes nothing: the test still expects a single
                                // OnDisable, and likewise a single OnEnable on the way back.
                                self.SetActive(false);
                                self.SetActive(false);
                            },
                            [](GameObject&, GameObject& self, Probe&) {
                                self.SetActive(true);
                                self.SetActive(true);
                            }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, ShowingAParentLeavesAChildThatIsHiddenItselfAsleep) {
    GameObject* parent = nullptr;
    Probe* child = nullptr;
    LaunchScene([&](Engine& e, Scene&) {
        parent = &e.CreateObject("Parent");
        child = &AddProbe("C", parent);
    });
    Steps(1);
    child->GetObject().SetActive(false);
    parent->SetActive(false);
    parent->SetActive(true);
    Steps(2);
    // The one OnDisable comes from hiding the child itself. Hiding and showing the parent adds no
    // line, because the child is already inactive on its own account.
    EXPECT_THAT(log.Take(), ElementsAre("C.Awake", "C.OnEnable", "C.Start", "C.Update", "C.OnDisable"));
    child->GetObject().SetActive(true);
    Steps(1);
    EXPECT_THAT(log.Take(), ElementsAre("C.OnEnable", "C.Update"));
}

TEST_F(LifecycleTest, DestroyRunsOnDestroyOnceAtTheEndOfTheFrameChildrenFirst) {
    Probe *killer = nullptr, *parent = nullptr, *child = nullptr;
    LaunchScene([&](Engine&, Scene&) {
        killer = &AddProbe("X");
        parent = &AddProbe("P");
        child = &AddProbe("C", &parent->GetObject());
        AddProbe("G", &child->GetObject());
    });
    killer->onUpdate = [&](Probe& self) {
        // Acts in frame 2 only. The pointers are dead from the end of that frame, so the later
        // updates of this probe must not use them.
        if (engine.FrameCount() != 2) return;
        engine.Destroy(parent->GetObject());
        // Asks twice for the parent, then for a child that goes down with it; each object must
        // still be destroyed once.
        engine.Destroy(parent->GetObject());
        engine.Destroy(child->GetObject());
        self.Record("destroy asked");
    };
    engine.SetEndOfFrameHook([&] { log.Add("end of frame"); });
    Steps(1);
    log.Take();

    Steps(1);
    // The doomed objects still update in this frame. Then the deepest goes first, G, C, P, each
    // disabled right before its OnDestroy, and the hook runs after them all.
    EXPECT_THAT(log.Take(),
                ElementsAre("X.Update", "X.destroy asked", "P.Update", "C.Update", "G.Update", "G.OnDisable",
                            "G.OnDestroy", "C.OnDisable", "C.OnDestroy", "P.OnDisable", "P.OnDestroy", "end of frame"));
    Steps(2);
    EXPECT_THAT(log.Take(), ElementsAre("X.Update", "end of frame", "X.Update", "end of frame"));
    EXPECT_EQ(engine.ActiveScene()->Objects().size(), 1u);
}

TEST_F(LifecycleTest, ADestroyAskedByOnDestroyRunsInTheSameEndOfFrame) {
    Probe *first = nullptr, *second = nullptr;
    LaunchScene([&](Engine&, Scene&) {
        first = &AddProbe("First");
        second = &AddProbe("Second");
    });
    first->onDestroy = [&](Probe&) { engine.Destroy(second->GetObject()); };
    // The second object asks for its own destroy while it is being destroyed, which must not run
    // its hooks again or keep the end of the frame from finishing.
    second->onDestroy = [&](Probe&) { engine.Destroy(second->GetObject()); };  // again: once is enough
    engine.SetEndOfFrameHook([&] { log.Add("end of frame"); });
    Steps(1);
    log.Take();
    engine.Destroy(first->GetObject());
    Steps(1);
    std::vector<std::string> lines = log.Take();
    // Updates are dropped so that the check holds only the order of the destruction.
    std::erase_if(lines, [](const std::string& l) { return l.ends_with(".Update"); });
    EXPECT_THAT(lines, ElementsAre("First.OnDisable", "First.OnDestroy", "Second.OnDisable", "Second.OnDestroy",
                                   "end of frame"));
    EXPECT_TRUE(engine.ActiveScene()->Objects().empty());
}

TEST_F(LifecycleTest, MovingAnObjectUnderAHiddenParentDisablesItAndBackEnablesIt) {
    GameObject* hiddenParent = nullptr;
    Probe* p = nullptr;
    LaunchScene([&](Engine& e, Scene&) {
        hiddenParent = &e.CreateObject("Hidden");
        hiddenParent->SetActive(false);
        p = &AddProbe("P");
    });
    Steps(1);
    log.Take();
    // Moving under a hidden parent works like being hidden: OnDisable comes at once, without a
    // step.
    p->GetObject().SetParent(hiddenParent);
    EXPECT_THAT(log.Take(), ElementsAre("P.OnDisable"));
    Steps(1);
    EXPECT_THAT(log.Take(), IsEmpty());
    // A null parent puts the object back at the root. It is enabled again without a second Awake
    // or Start.
    p->GetObject().SetParent(nullptr);
    EXPECT_THAT(log.Take(), ElementsAre("P.OnEnable"));
}

TEST_F(LifecycleTest, DestroyingOthersDuringUpdateNeitherSkipsNorRepeatsAnyUpdate) {
    Probe* probes[4] = {};
    LaunchScene([&](Engine&, Scene&) {
        const char* names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i) probes[i] = &AddProbe(names[i]);
    });
    // B asks in the middle of frame 2, with A behind it, C still ahead and itself running. All
    // four update in that frame because the destroys wait for its end; from frame 3 only D is
    // left.
    probes[1]->onUpdate = [&](Probe& self) {
        if (engine.FrameCount() != 2) return;
        engine.Destroy(probes[0]->GetObject());  // already updated this frame
        engine.Destroy(probes[2]->GetObject());  // not yet
        engine.Destroy(self.GetObject());
    };
    Steps(1);
    log.Take();
    Steps(1);
    EXPECT_THAT(Only(log.Take(), "Update"), ElementsAre("A.Update", "B.Update", "C.Update", "D.Update"));
    Steps(1);
    EXPECT_THAT(log.Take(), ElementsAre("D.Update"));
}

// Where in a frame a new object comes to life; it starts in the next frame in every case.
struct SpawnPoint {
    const char* name;
    // Sets a callback on the host that calls spawn at the chosen point. The function reference is
    // bound to a temporary that ends with this call, so the entries must capture spawn by copy.
    void (*arrange)(Probe& host, const std::function<void()>& spawn);
};

class SpawnTest : public LifecycleTest, public ::testing::WithParamInterface<SpawnPoint> {};

// Takes the function by value so that the routine keeps its own copy; a reference could be dead by
// the time the wait ends.
Routine SpawnAfterAWait(std::function<void()> spawn) {
    co_await Wait(0.0);
    spawn();
}

TEST_P(SpawnTest, AnObjectMadeDuringAFrameStartsInTheNextOne) {
    Probe* host = nullptr;
    Probe* made = nullptr;
    int64_t madeIn = -1;
    LaunchScene([&](Engine&, Scene&) { host = &AddProbe("Host"); });
    Prefab prefab{"Made", true, [&](GameObject& o) { o.AddComponent<Probe>(log, "Made"); }};
    auto spawn = [&] {
        // Only the first call makes an object, so the frame noted belongs to the probe that is
        // checked.
        if (made) return;
        madeIn = engine.FrameCount();
        made = engine.Instantiate(prefab, {}, {}).GetComponent<Probe>();
    };
    GetParam().arrange(*host, spawn);
    // Six frames leave room for the latest case: a destroy asked in frame 3 spawns at the end of
    // that frame, and the new object starts in frame 4.
    StepTo(6);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->awakeFrame, madeIn) << "created at once";
    EXPECT_EQ(made->startFrame, madeIn + 1);
    EXPECT_EQ(made->firstUpdateFrame, madeIn + 1);
}

INSTANTIATE_TEST_SUITE_P(Phases, SpawnTest,
                         ::testing::Values(SpawnPoint{"Start",
                                                      [](Probe& host, const std::function<void()>& spawn) {
                                                          host.onStart = [spawn](Probe&) { spawn(); };
                                                      }},
                                           SpawnPoint{"Update",
                                                      [](Probe& host, const std::function<void()>& spawn) {
                                                          host.onUpdate = [spawn](Probe& p) {
                                                              if (p.GetEngine().FrameCount() == 2) spawn();
                                                          };
                                                      }},
                                           SpawnPoint{"Routine",
                                                      [](Probe& host, const std::function<void()>& spawn) {
                                                          host.onStart = [spawn](Probe& p) {
                                                              p.StartCoroutine(SpawnAfterAWait(spawn));
                                                          };
                                                      }},
                                           SpawnPoint{"OnDestroyAtTheEndOfAFrame",
                                                      [](Probe& host, const std::function<void()>& spawn) {
                                                          // Spawns after the frame's updates are over. The
                                                          // object wakes in that same frame but has its Start
                                                          // and first Update in the next.
                                                          host.onDestroy = [spawn](Probe&) { spawn(); };
                                                          host.onUpdate = [](Probe& p) {
                                                              if (p.GetEngine().FrameCount() == 3)
                                                                  p.GetEngine().Destroy(p.GetObject());
                                                          };
                                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, AHiddenPrefabWakesOnlyWhenShown) {
    LaunchScene();
    Prefab prefab{"Den", false, [&](GameObject& root) {
                      root.AddComponent<Probe>(log, "Den");
                      GameObject& cub = engine.CreateObject("Cub");
                      // The cub joins its hidden root before it gets a component. Added first, the
                      // probe would sit on an active object in a live scene and wake at once.
                      cub.SetParent(&root);
                      cub.AddComponent<Probe>(log, "Cub");
                  }};
    GameObject& den = engine.Instantiate(prefab, {1, 2, 3}, {});
    EXPECT_FALSE(den.ActiveSelf());
    EXPECT_EQ(den.position, (Vec3{1, 2, 3}));
    Steps(3);
    EXPECT_THAT(log.Take(), IsEmpty());

    den.SetActive(true);
    EXPECT_THAT(log.Take(), ElementsAre("Den.Awake", "Den.OnEnable", "Cub.Awake", "Cub.OnEnable"));
    Steps(1);
    // Both Starts come before either Update, so an Update can count on every object shown with it
    // having started.
    EXPECT_THAT(log.Take(), ElementsAre("Den.Start", "Cub.Start", "Den.Update", "Cub.Update"));
    den.SetActive(false);
    den.SetActive(true);
    // Hiding disables the parent before its child, unlike a destroy, which takes children first.
    // Neither Awake nor Start runs again.
    EXPECT_THAT(log.Take(), ElementsAre("Den.OnDisable", "Cub.OnDisable", "Den.OnEnable", "Cub.OnEnable"));
}

TEST_F(LifecycleTest, AHiddenObjectThatNeverWokeGetsNoOnDestroy) {
    Probe* sleeper = nullptr;
    LaunchScene([&](Engine&, Scene&) {
        sleeper = &AddProbe("Sleeper");
        // Hidden while the scene is still being built, so it never gets Awake. The empty log then
        // shows that OnDisable is skipped along with OnDestroy.
        sleeper->GetObject().SetActive(false);
    });
    Steps(1);
    engine.Destroy(sleeper->GetObject());
    Steps(1);
    EXPECT_THAT(log.Take(), IsEmpty());
}

// A hook that throws is logged and the frame goes on for everyone else.
struct Thrower {
    const char* name;
    // Puts a throwing callback on one hook; it is a plain function pointer, so it gets the probe
    // as its argument.
    void (*arm)(Probe& p);
};

class HookErrorTest : public LifecycleTest, public ::testing::WithParamInterface<Thrower> {};

TEST_P(HookErrorTest, IsLoggedAndDoesNotStopTheFrame) {
    Probe* other = nullptr;
    Probe* bad = nullptr;
    LaunchScene([&](Engine&, Scene&) {
        bad = &AddProbe("Bad");
        // Must happen while the scene is being built: after activation the Awake and OnEnable
        // callbacks would be set too late to run.
        GetParam().arm(*bad);
        other = &AddProbe("Other");
    });
    EXPECT_NO_THROW(Steps(3));
    EXPECT_EQ(other->updates, 3);
    ASSERT_FALSE(Errors().empty());
    // Only the first message is read, since the Update case throws again in each frame. It names
    // the component's type before the exception's text.
    EXPECT_THAT(Errors().front(), ::testing::HasSubstr("Probe: the hook failed"));
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, HookErrorTest,
    ::testing::Values(
        Thrower{"Awake", [](Probe& p) { p.onAwake = [](Probe&) { throw std::runtime_error("the hook failed"); }; }},
        Thrower{"OnEnable", [](Probe& p) { p.onEnable = [](Probe&) { throw std::runtime_error("the hook failed"); }; }},
        Thrower{"Start", [](Probe& p) { p.onStart = [](Probe&) { throw std::runtime_error("the hook failed"); }; }},
        Thrower{"Update", [](Probe& p) { p.onUpdate = [](Probe&) { throw std::runtime_error("the hook failed"); }; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, AComponentAddedToALiveObjectWhoseAwakeThrowsStillEnablesAndRuns) {
    Probe* host = nullptr;
    Probe* added = nullptr;
    LaunchScene([&](Engine&, Scene&) { host = &AddProbe("Host"); });
    // Adds the component from a running frame. Awake runs inside AddComponent here, so the
    // throwing callback goes in as a constructor argument; set afterwards, it would miss Awake.
    host->onUpdate = [&](Probe& self) {
        if (engine.FrameCount() != 2) return;
        // The new probe's Awake fails: the engine reports it, as it does for Awake on activation.
        added = &self.GetObject().AddComponent<Probe>(log, "Added",
                                                      [](Probe&) { throw std::runtime_error("the hook failed"); });
        // Reached only if AddComponent returns normally, which shows that the exception does not
        // escape into the host's Update.
        self.Record("after adding");
    };
    EXPECT_NO_THROW(Steps(3));
    ASSERT_NE(added, nullptr);
    // The log also holds the host's own lines, so this asks only that these are among them, in no
    // set order. The new probe starts in frame 3, the last one stepped.
    EXPECT_THAT(log.Take(), ::testing::IsSupersetOf(
                                {"Added.Awake", "Added.OnEnable", "Host.after adding", "Added.Start", "Added.Update"}));
    EXPECT_THAT(Errors(), ElementsAre(::testing::HasSubstr("the hook failed")));
}

}  // namespace
}  // namespace th::test
