// Delayed calls by operation name, in scaled time; and destroys after a delay.
#include "engine_fixture.h"

namespace th::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Drives delayed calls through a probe component whose operations are found by name, and checks in
// which frame they run. Tests ask for a call with a delay in seconds, step the engine by fixed
// frames, then read the probe's counters, the shared log or the logged errors. Sixty frames make
// one second at time scale 1, so a delay of 0.5 asked at frame 0 falls due in frame 30. Taking the
// log empties it, so a check sees only what happened since the last take.
class InvokeTest : public EngineFixture {
protected:
    // A fresh run with one probe, awoken at frame 0, time 0.
    Probe& Ready() {
        // Launching again gives each table case its own run, with frames and time back at 0.
        LaunchScene();
        Probe& p = AddProbe("P");
        // Drops the lines from waking up, so later checks on the log start clean.
        log.Take();
        return p;
    }
    // The frames in which the probe's "Ping" ran.
    std::vector<int64_t> PingFrames(Probe& p, int frames) {
        std::vector<int64_t> out;
        for (int i = 0; i < frames; ++i) {
            // Compares the count around one step, so a frame is listed once even if several pings
            // ran in it. The frame count is read after the step and names the frame just run.
            const int before = p.pings;
            engine.Step(kFrame);
            if (p.pings != before) out.push_back(engine.FrameCount());
        }
        return out;
    }
};

TEST_F(InvokeTest, FiresOnceAfterTheDelayInScaledTimeNeverInTheFrameThatAsked) {
    struct Case {
        float scale;
        double delay;
        int64_t frame;  // asked in the Update of frame 5
    };
    // Asked in frame 5, one scaled second takes 60 frames at scale 1 (5 + 60 = 65), 120 at scale
    // 0.5 (125) and 30 at scale 2 (35). A delay of 0 still waits for frame 6.
    for (const Case c : {Case{1.0f, 1.0, 65}, Case{0.5f, 1.0, 125}, Case{2.0f, 1.0, 35}, Case{1.0f, 0.0, 6}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", delay " << c.delay);
        Probe& p = Ready();
        engine.SetTimeScale(c.scale);
        bool pendingWhenAsked = false;
        p.onUpdate = [&](Probe& self) {
            if (engine.FrameCount() != 5) return;
            self.Invoke("Ping", c.delay);
            pendingWhenAsked = self.IsInvoking("Ping");
        };
        EXPECT_THAT(PingFrames(p, 200), ElementsAre(c.frame));
        EXPECT_TRUE(pendingWhenAsked);
        EXPECT_FALSE(p.IsInvoking("Ping"));
    }
}

TEST_F(InvokeTest, IsInvokingIsTrueExactlyWhilePending) {
    Probe& p = Ready();
    p.Invoke("Ping", 0.5);
    StepTo(29);
    EXPECT_TRUE(p.IsInvoking("Ping"));
    EXPECT_FALSE(p.IsInvoking("Give")) << "another operation is not pending";
    Steps(1);
    EXPECT_EQ(p.pings, 1);
    EXPECT_FALSE(p.IsInvoking("Ping"));
}

TEST_F(InvokeTest, PausedTimeHoldsTheCall) {
    Probe& p = Ready();
    p.Invoke("Ping", 0.5);
    engine.SetTimeScale(0.0f);
    Steps(600);
    EXPECT_EQ(p.pings, 0);
    EXPECT_TRUE(p.IsInvoking("Ping"));
    engine.SetTimeScale(1.0f);
    // Thirty frames are exactly the half second asked for, so the 600 paused frames neither used
    // up the delay nor added to it.
    Steps(30);
    EXPECT_EQ(p.pings, 1);
}

TEST_F(InvokeTest, CancelInvokeByNameOrAll) {
    Probe& p = Ready();
    Probe& other = AddProbe("Other");
    p.Invoke("Ping", 0.5);
    p.Invoke("Twice", 0.5);
    other.Invoke("Ping", 0.5);
    p.CancelInvoke("Ping");
    EXPECT_FALSE(p.IsInvoking("Ping"));
    EXPECT_TRUE(p.IsInvoking("Twice"));
    EXPECT_TRUE(other.IsInvoking("Ping")) << "another component's call stays";
    p.CancelInvoke();
    EXPECT_FALSE(p.IsInvoking("Twice"));
    Steps(60);
    EXPECT_EQ(p.pings, 0);
    EXPECT_EQ(other.pings, 1);
}

TEST_F(InvokeTest, DueCallsRunInWakeOrderAndTiesInAskingOrder) {
    Probe& a = Ready();
    Probe& b = AddProbe("B");
    Probe& c = AddProbe("C");
    log.Take();
    c.Invoke("Ping", 0.5);
    a.Invoke("Ping", 0.25);  // asked later, due earlier
    b.Invoke("Ping", 0.5);
    a.Invoke("Twice", 0.5);
    // The frame of 1/60 s becomes one scaled second, past both 0.25 and 0.5.
    engine.SetTimeScale(60.0f);  // one frame covers every wake time
    Steps(1);
    // The first line is the call due at 0.25. The three due at 0.5 follow as they were asked: C,
    // B, then the first ping of P's "Twice", which logs as a Ping too.
    EXPECT_THAT(Only(log.Take(), "Ping"), ElementsAre("P.Ping", "C.Ping", "B.Ping", "P.Ping"));
}

TEST_F(InvokeTest, ARoutineOperationStartsAsARoutine) {
    Probe& p = Ready();
    p.Invoke("Twice", 0.5);
    // "Twice" pings, waits a frame and pings again, so one delayed call shows up in two frames.
    EXPECT_THAT(PingFrames(p, 40), ElementsAre(30, 31));
}

TEST_F(InvokeTest, AnUnknownNameIsLoggedAndNothingIsPending) {
    Probe& p = Ready();
    p.Invoke("SpawnAi", 1.0);
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("SpawnAi")));
    EXPECT_FALSE(p.IsInvoking("SpawnAi"));
    // Runs past frame 60, where the call would have been due.
    EXPECT_NO_THROW(Steps(90));
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(InvokeTest, AnOperationThatTakesAnArgumentCannotBeInvokedByName) {
    Probe& p = Ready();
    p.Invoke("Give", 0.5);
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("Give")));
    EXPECT_FALSE(p.IsInvoking("Give"));
    EXPECT_NO_THROW(Steps(60));
    EXPECT_THAT(Only(log.Take(), "Give"), IsEmpty());
}

TEST_F(InvokeTest, AnOperationThatThrowsIsLoggedAndTheFrameGoesOn) {
    Probe& p = Ready();
    Probe& later = AddProbe("Later");
    p.Invoke("Fail", 0.5);
    later.Invoke("Ping", 0.5);  // due in the same frame, after the failing call
    EXPECT_NO_THROW(Steps(60));
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("the probe failed on purpose")));
    EXPECT_EQ(later.pings, 1);
    // The probe whose call threw in frame 30 keeps its own updates as well.
    EXPECT_EQ(p.updates, 60);
}

TEST_F(InvokeTest, KeepsRunningWhileHiddenAndEndsWithTheComponent) {
    Probe& p = Ready();
    p.Invoke("Ping", 0.5);
    p.Invoke("Ping", 2.0);
    p.GetObject().SetActive(false);
    EXPECT_TRUE(p.IsInvoking("Ping"));
    Steps(30);
    EXPECT_EQ(p.pings, 1) << "a hidden component's call still runs";
    EXPECT_TRUE(p.IsInvoking("Ping"));
    engine.Destroy(p.GetObject());
    EXPECT_TRUE(p.IsInvoking("Ping")) << "the destroy takes effect at the end of the frame";
    // This step carries out the destroy, after which p must not be touched; the rest of the test
    // reads only the log. The second call was due at frame 120, which the next 120 steps pass.
    Steps(1);
    EXPECT_NO_THROW(Steps(120));
    EXPECT_THAT(Only(log.Take(), "Ping"), ElementsAre("P.Ping"));
}

TEST_F(InvokeTest, ADelayedDestroyRunsOnDestroyAtTheEndOfItsFrame) {
    Probe& p = Ready();
    AddProbe("W");
    int64_t destroyedIn = -1;
    p.onDestroy = [&](Probe&) { destroyedIn = engine.FrameCount(); };
    // Logs only in the frame of the destroy, so that the line marks the hook's place after
    // OnDestroy without filling the log in other frames.
    engine.SetEndOfFrameHook([&] {
        if (destroyedIn == engine.FrameCount()) log.Add("end of frame");
    });
    const Handle<Probe> h(&p);
    engine.Destroy(p.GetObject(), 1.0);
    StepTo(59);
    EXPECT_FALSE(h.Empty());
    EXPECT_EQ(destroyedIn, -1);
    log.Take();
    Steps(1);
    EXPECT_EQ(destroyedIn, 60);
    EXPECT_TRUE(h.Empty());
    // The object still gets its Update in frame 60, as does the other probe, before it is disabled
    // and destroyed.
    EXPECT_THAT(log.Take(), ElementsAre("P.Update", "W.Update", "P.OnDisable", "P.OnDestroy", "end of frame"));
}

}  // namespace
}  // namespace th::test
