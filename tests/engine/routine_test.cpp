// Timed routines: synchronous until the first wait, each wait on its own clock, resumed on the
// first frame that reaches it and never in the frame that started it, ended with their component.
#include <algorithm>
#include <stdexcept>

#include "engine_fixture.h"

namespace th::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Drives coroutines through a real engine one frame at a time and compares the log they leave with
// an exact expected order. Small routines below write a line or a frame number whenever they run,
// and the tests start them from a probe component, step the engine and read the result. Routine
// starts count as frame 0 when made in Awake, so a wait's due frame is its start plus its seconds
// times 60 at normal speed. Emptying the log before the step under test matters, because the
// matchers compare whole lists.
class RoutineTest : public EngineFixture {};

// Writes one line per stretch between waits, so the log shows how far the body got. The
// zero-second wait still costs a frame, just like NextFrame.
Routine ThreeSteps(HookLog* log) {
    log->Add("one");
    co_await NextFrame();
    log->Add("two");
    co_await Wait(0.0);
    log->Add("three");
}

TEST_F(RoutineTest, RunsSynchronouslyUntilItsFirstWaitThenOneStepPerFrame) {
    LaunchScene();
    Probe& p = AddProbe("P");
    // The first frame takes Awake and Start out of the way, and the Take after it drops their
    // lines, so the next checks see the routine and the per-frame Update alone.
    Steps(1);
    log.Take();
    p.StartCoroutine(ThreeSteps(&log));
    EXPECT_THAT(log.Take(), ElementsAre("one"));
    Steps(1);
    // "P.Update" standing before "two" pins the order inside a frame: components update first,
    // then the waiting routines resume.
    EXPECT_THAT(log.Take(), ElementsAre("P.Update", "two"));
    Steps(1);
    EXPECT_THAT(log.Take(), ElementsAre("P.Update", "three"));
    Steps(1);
    EXPECT_THAT(log.Take(), ElementsAre("P.Update"));
    // The body ran off its end in the frame before, so the scheduler must have let go of it by
    // now.
    EXPECT_EQ(engine.GetScheduler().LiveRoutines(), 0u);
}

// The awaiter comes in by value, so the coroutine frame holds its own copy after the caller's
// variable is gone. The probe and the vector are plain pointers and must outlive the wait.
Routine RecordResume(Probe* p, WaitAwaiter wait, std::vector<int64_t>* frames) {
    co_await wait;
    frames->push_back(p->GetEngine().FrameCount());
}

// A wait started at `startFrame` (0: in Awake, at time 0; else in that frame's Update).
struct WaitCase {
    const char* name;
    Clock clock;
    // Set after the launch, so Awake has already run at time 0 and the scale applies from frame 1
    // on.
    float scale;
    double seconds;
    int64_t startFrame;
    int64_t resumeFrame;
};

class WaitTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTest, ResumesOnTheFirstFrameWhoseClockReachesIt) {
    const WaitCase& c = GetParam();
    std::vector<int64_t> frames;
    auto start = [&](Probe& p) {
        // The case's clock picks the awaiter; both kinds have the same type, so one routine serves
        // the two clocks.
        const WaitAwaiter wait = c.clock == Clock::Scaled ? Wait(c.seconds) : WaitRealtime(c.seconds);
        p.StartCoroutine(RecordResume(&p, wait, &frames));
    };
    LaunchScene([&](Engine&, Scene&) {
        Probe& p = AddProbe("P");
        if (c.startFrame == 0) p.onAwake = start;
        p.onUpdate = [&](Probe& self) {
            if (c.startFrame != 0 && engine.FrameCount() == c.startFrame) start(self);
        };
    });
    engine.SetTimeScale(c.scale);
    // Stops one frame short of the due one, which catches a wait that ends early. For a due frame
    // of 1 this asks for frame 0, so no frame is run before the check.
    StepTo(c.resumeFrame - 1);
    EXPECT_THAT(frames, IsEmpty()) << "not yet at frame " << engine.FrameCount();
    // The 30 frames past the due one would show a late or a second resume, as the list must hold
    // exactly one number.
    StepTo(c.resumeFrame + 30);
    EXPECT_THAT(frames, ElementsAre(c.resumeFrame));
}

// Due frames follow from 60 frames a second. Two seconds from frame 30 start at 0.5 s and end at
// 2.5 s, which is frame 150; at half speed a frame adds 1/120 s, so one second takes 120 frames.
// The last argument turns the case name into the test's name, so names must be unique and hold
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Clocks, WaitTest,
                         ::testing::Values(WaitCase{"TwoSecondsFromTimeZero", Clock::Scaled, 1.0f, 2.0, 0, 120},
                                           WaitCase{"HalfASecondFromTimeZero", Clock::Scaled, 1.0f, 0.5, 0, 30},
                                           WaitCase{"TwoSecondsFromFrame30", Clock::Scaled, 1.0f, 2.0, 30, 150},
                                           WaitCase{"ZeroWaitsForTheNextFrame", Clock::Scaled, 1.0f, 0.0, 5, 6},
                                           WaitCase{"OneFrameOfTime", Clock::Scaled, 1.0f, 1.0 / 60.0, 5, 6},
                                           WaitCase{"ZeroFromAwake", Clock::Scaled, 1.0f, 0.0, 0, 1},
                                           WaitCase{"HalfSpeedDoublesTheFrames", Clock::Scaled, 0.5f, 1.0, 0, 120},
                                           WaitCase{"DoubleSpeedHalvesTheFrames", Clock::Scaled, 2.0f, 1.0, 0, 30},
                                           WaitCase{"RealtimeIgnoresHalfSpeed", Clock::Real, 0.5f, 1.0, 0, 60},
                                           WaitCase{"RealtimeRunsWhilePaused", Clock::Real, 0.0f, 1.0, 0, 60},
                                           WaitCase{"RealtimeZeroWaitsForTheNextFrame", Clock::Real, 1.0f, 0.0, 5, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both waits last one second from time 0. The real one ends at frame 60, inside the pause; the
// scaled one has half a second left when the pause begins at frame 30 and must keep exactly that
// much until the scale returns.
TEST_F(RoutineTest, AScaledWaitIsFrozenWhileTheTimeScaleIsZero) {
    std::vector<int64_t> scaled, real;
    LaunchScene([&](Engine&, Scene&) {
        AddProbe("P").onAwake = [&](Probe& p) {
            p.StartCoroutine(RecordResume(&p, Wait(1.0), &scaled));
            p.StartCoroutine(RecordResume(&p, WaitRealtime(1.0), &real));
        };
    });
    Steps(30);  // half a second of game time has passed
    engine.SetTimeScale(0.0f);
    Steps(600);
    EXPECT_THAT(scaled, IsEmpty());
    EXPECT_THAT(real, ElementsAre(60));
    EXPECT_DOUBLE_EQ(engine.Time(), 0.5);

    engine.SetTimeScale(1.0f);
    // The pause ends at frame 630, so the remaining 0.5 s falls due 30 frames later, at 660.
    // Stepping 29 and then 1 checks both sides of that frame.
    const int64_t restored = engine.FrameCount();
    Steps(29);
    EXPECT_THAT(scaled, IsEmpty());
    Steps(1);
    EXPECT_THAT(scaled, ElementsAre(restored + 30));
}

// Has no end of its own: it runs until the engine destroys it, so the vector must live as long as
// frames are still stepped.
Routine CountFrames(Probe* p, std::vector<int64_t>* frames) {
    for (;;) {
        co_await NextFrame();
        frames->push_back(p->GetEngine().FrameCount());
    }
}

// At scale zero game time stands still but frames are still counted. The routine begun in frame
// 3's Update first resumes in frame 4, although routines resume after Update in that same frame.
TEST_F(RoutineTest, NextFrameResumesOncePerFrameEvenWhilePaused) {
    std::vector<int64_t> fromAwake, fromUpdate;
    LaunchScene([&](Engine&, Scene&) {
        Probe& p = AddProbe("P");
        p.onAwake = [&](Probe& self) { self.StartCoroutine(CountFrames(&self, &fromAwake)); };
        p.onUpdate = [&](Probe& self) {
            if (engine.FrameCount() == 3) self.StartCoroutine(CountFrames(&self, &fromUpdate));
        };
    });
    engine.SetTimeScale(0.0f);
    Steps(5);
    EXPECT_THAT(fromAwake, ElementsAre(1, 2, 3, 4, 5));
    EXPECT_THAT(fromUpdate, ElementsAre(4, 5));
}

// Takes the name by value because a coroutine keeps its parameters in its frame; a reference to
// the caller's temporary string would dangle after the first wait. The guard lives in that frame
// too, so its line marks the moment the frame is destroyed.
Routine Loop(Probe* p, std::string name) {
    Guard g(&p->Log(), name + " ended");
    for (;;) co_await NextFrame();
}

Routine StopEverything(Probe* p) {
    Guard g(&p->Log(), "stopper ended");
    co_await Wait(0.5);
    p->Log().Add("stopping");
    // The caller is itself one of the routines being stopped. Its frame cannot be destroyed while
    // its body is still on the stack, so it runs on to the next co_await.
    p->StopAllCoroutines();
    p->Log().Add("after the stop");
    co_await NextFrame();
    p->Log().Add("resumed after the stop");
}

// The lines of `lines` that are not per-frame hooks.
std::vector<std::string> WithoutUpdates(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (!l.ends_with(".Update")) out.push_back(l);
    return out;
}

// Two routines belong to P and one to Other. The stopper waits 0.5 s from time 0 and so wakes in
// frame 30, which is why the test first goes to 29 and then takes a single step.
TEST_F(RoutineTest, StopAllCoroutinesFromInsideARoutineEndsEveryRoutineOfThatComponent) {
    Probe *p = nullptr, *other = nullptr;
    LaunchScene([&](Engine&, Scene&) {
        p = &AddProbe("P");
        other = &AddProbe("Other");
        p->onAwake = [](Probe& self) {
            self.StartCoroutine(Loop(&self, "loop"));
            self.StartCoroutine(StopEverything(&self));
        };
        other->onAwake = [](Probe& self) { self.StartCoroutine(Loop(&self, "other loop")); };
    });
    EXPECT_EQ(engine.GetScheduler().LiveRoutines(), 3u);
    StepTo(29);
    EXPECT_THAT(WithoutUpdates(log.Take()),
                ElementsAre("P.Awake", "P.OnEnable", "Other.Awake", "Other.OnEnable", "P.Start", "Other.Start"));
    Steps(1);
    // The stopping routine runs on to its next wait, and ends there.
    EXPECT_THAT(WithoutUpdates(log.Take()), ElementsAre("stopping", "loop ended", "after the stop", "stopper ended"));
    Steps(10);
    EXPECT_THAT(WithoutUpdates(log.Take()), IsEmpty());
    EXPECT_EQ(engine.GetScheduler().LiveRoutines(), 1u) << "the other component's routine runs on";

    // The component may start routines again afterwards.
    std::vector<int64_t> frames;
    p->StartCoroutine(CountFrames(p, &frames));
    Steps(2);
    EXPECT_EQ(frames.size(), 2u);
}

// Throws either inside StartCoroutine, before any wait, or inside a later frame step. The guard is
// made before both throws, so its line is expected once on either path.
Routine Fails(HookLog* log, bool beforeTheFirstWait) {
    Guard g(log, "failing routine ended");
    if (beforeTheFirstWait) throw std::runtime_error("the tiger got away");
    co_await Wait(0.25);
    throw std::runtime_error("the tiger got away");
}

// The counting routine starts first and serves as the witness that the frame goes on. In the late
// case the throw comes at 0.25 s, frame 15 of the 30, so there are frames to count on both sides
// of it.
TEST_F(RoutineTest, ARoutineThatThrowsIsLoggedAndTheFrameGoesOn) {
    for (const bool early : {true, false}) {
        SCOPED_TRACE(early ? "throws before its first wait" : "throws after a wait");
        events.clear();
        LaunchScene();
        Probe& p = AddProbe("P");
        std::vector<int64_t> frames;
        p.StartCoroutine(CountFrames(&p, &frames));
        log.Take();
        EXPECT_NO_THROW(p.StartCoroutine(Fails(&log, early)));
        EXPECT_NO_THROW(Steps(30));
        EXPECT_THAT(Errors(), ElementsAre(HasSubstr("the tiger got away")));
        EXPECT_EQ(frames.size(), 30u) << "other routines run on";
        EXPECT_EQ(p.updates, 30);
        const auto lines = log.Take();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "failing routine ended"), 1);
        // The one left is the counting routine; the failed one must not stay behind in the
        // scheduler.
        EXPECT_EQ(engine.GetScheduler().LiveRoutines(), 1u);
    }
}

// Covers the two ways to be inactive: the object is switched off, or the component alone is.
// Calling ThreeSteps merely makes the coroutine, and its body waits for StartCoroutine, so a
// refused start leaves not even "one" in the log.
TEST_F(RoutineTest, AnInactiveComponentStartsNoRoutine) {
    LaunchScene();
    Probe& hidden = AddProbe("Hidden");
    hidden.GetObject().SetActive(false);
    Probe& disabled = AddProbe("Disabled");
    disabled.SetEnabled(false);
    log.Take();
    hidden.StartCoroutine(ThreeSteps(&log));
    disabled.StartCoroutine(ThreeSteps(&log));
    Steps(3);
    EXPECT_THAT(log.Take(), IsEmpty()) << "the body never ran";
    EXPECT_EQ(engine.GetScheduler().LiveRoutines(), 0u);
}

// Every way a waiting routine can end early: its frame is destroyed once (cleanup guards run)
// and it never resumes.
struct EarlyEnd {
    const char* name;
    // A plain function pointer, so the lambdas given here cannot capture and get the engine and
    // the probe as arguments.
    void (*end)(Engine& engine, Probe& p);
};

class EarlyEndTest : public RoutineTest, public ::testing::WithParamInterface<EarlyEnd> {};

Routine Waiting(Probe* p) {
    Guard g(&p->Log(), "guard");
    co_await Wait(1.0);
    p->Log().Add("resumed");
}

// The routine starts in frame 1 and would resume in frame 61. The ending comes after frame 11, and
// the 120 frames that follow run well past the due time, so a surviving wait would show as
// "resumed". The probe may be gone after the ending, hence the checks rely on the log and the
// scheduler.
TEST_P(EarlyEndTest, RunsTheRoutinesCleanupOnceAndNeverResumesIt) {
    LaunchWith({SceneDef{"Hunt", [&](Engine&, Scene&) { AddProbe("P"); }}, SceneDef{"Menu", [](Engine&, Scene&) {}}});
    Probe* p = engine.FindComponent<Probe>();
    ASSERT_NE(p, nullptr);
    Steps(1);
    p->StartCoroutine(Waiting(p));
    Steps(10);
    log.Take();
    GetParam().end(engine, *p);
    Steps(120);
    const auto lines = log.Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "guard"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "resumed"), 0);
    EXPECT_EQ(engine.GetScheduler().LiveRoutines(), 0u);
}

// HideThenShow checks that showing the object again does not revive the routine. DestroyLater acts
// half a second on, about frame 41, still ahead of the wait's end at frame 61.
INSTANTIATE_TEST_SUITE_P(Ways, EarlyEndTest,
                         ::testing::Values(EarlyEnd{"Hide", [](Engine&, Probe& p) { p.GetObject().SetActive(false); }},
                                           EarlyEnd{"HideThenShow",
                                                    [](Engine&, Probe& p) {
                                                        p.GetObject().SetActive(false);
                                                        p.GetObject().SetActive(true);
                                                    }},
                                           EarlyEnd{"Disable", [](Engine&, Probe& p) { p.SetEnabled(false); }},
                                           EarlyEnd{"StopAll", [](Engine&, Probe& p) { p.StopAllCoroutines(); }},
                                           EarlyEnd{"Destroy", [](Engine& e, Probe& p) { e.Destroy(p.GetObject()); }},
                                           EarlyEnd{"DestroyLater",
                                                    [](Engine& e, Probe& p) { e.Destroy(p.GetObject(), 0.5); }},
                                           EarlyEnd{"LoadScene", [](Engine& e, Probe&) { e.LoadScene("Menu"); }}),
                         [](const auto& info) { return std::string(info.param.name); });

Routine Parent(Probe* p, std::vector<int64_t>* frames) {
    p->Log().Add("parent begins");
    // The inner routine runs up to its own wait inside this call, then control comes back here;
    // the parent does not wait for it to finish.
    p->StartCoroutine(RecordResume(p, Wait(0.0), frames));
    p->Log().Add("parent goes on");
    co_await NextFrame();
    p->Log().Add("parent resumed");
}

// Both routines start in frame 1 and wait for the next frame, so both resume in frame 2 and none
// is left after it.
TEST_F(RoutineTest, ARoutineMayStartAnotherThatRunsAlongsideIt) {
    LaunchScene();
    Probe& p = AddProbe("P");
    Steps(1);
    log.Take();
    std::vector<int64_t> frames;
    p.StartCoroutine(Parent(&p, &frames));
    EXPECT_THAT(log.Take(), ElementsAre("parent begins", "parent goes on"));
    Steps(1);
    EXPECT_THAT(WithoutUpdates(log.Take()), ElementsAre("parent resumed"));
    EXPECT_THAT(frames, ElementsAre(2));
    EXPECT_EQ(engine.GetScheduler().LiveRoutines(), 0u);
}

}  // namespace
}  // namespace th::test
