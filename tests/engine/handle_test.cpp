// Generation-checked handles: empty once the target is freed, never revived by a reused slot, and
// work left behind by a destroyed component (routines, delayed calls, callbacks) does nothing.
#include <memory>

#include "engine/binding.h"
#include "engine_fixture.h"

namespace th::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Something a platform hands out, in the world of `engine`.
struct Thing : Referable {
    // Registers the object in that engine's slot table; destroying it gives the slot back, which
    // is what empties the handles to it.
    explicit Thing(Engine& engine) : Referable(engine.Slots()) {}
};

class HandleTest : public EngineFixture {};

TEST_F(HandleTest, AReusedSlotDoesNotReviveAnOldHandle) {
    auto first = std::make_unique<Thing>(engine);
    const Handle<Thing> old(first.get());
    const uint32_t index = old.RawIndex();
    EXPECT_EQ(old.Get(), first.get());
    first.reset();
    EXPECT_TRUE(old.Empty());

    auto second = std::make_unique<Thing>(engine);
    // Asserted, not just expected: with a different slot the checks below would hold even if
    // handles compared the index alone.
    ASSERT_EQ(second->SlotIndex(), index) << "the freed slot is the one handed out next";
    const Handle<Thing> fresh(second.get());
    EXPECT_TRUE(old.Empty());
    EXPECT_FALSE(old == fresh);
    // The index is the same in both, so the ids can differ only if they carry more than the index.
    EXPECT_NE(old.Id(), fresh.Id());
    EXPECT_EQ(fresh.Get(), second.get());
}

TEST_F(HandleTest, DefaultAndResetHandlesAreEmpty) {
    Handle<Thing> none;
    EXPECT_TRUE(none.Empty());
    EXPECT_FALSE(static_cast<bool>(none));
    EXPECT_EQ(Handle<Thing>(nullptr).Get(), nullptr);
    Thing t(engine);
    Handle<Thing> h(&t);
    EXPECT_TRUE(static_cast<bool>(h));
    // Clears the handle only; its target is still alive here.
    h.Reset();
    EXPECT_TRUE(h.Empty());
}

TEST_F(HandleTest, AHandleReadsOnlyInItsOwnWorld) {
    Thing here(engine);
    const Handle<Thing> ours(&here);
    Device otherDevice;
    PreferenceStore otherStore;
    {
        Engine other(otherDevice, otherStore, 7);  // the thread now runs the other world
        ASSERT_EQ(Engine::Current(), &other);
        Thing there(other);
        ASSERT_EQ(there.SlotIndex(), here.SlotIndex()) << "the same slot in the other world's table";
        const Handle<Thing> theirs(&there);
        EXPECT_EQ(theirs.Get(), &there);
        EXPECT_EQ(ours.Get(), nullptr) << "a handle of another world reads empty";
        // Switches the thread's world and touches neither handle nor target, yet both answers
        // swap: Get reads through the engine current at the moment of the call, not the one the
        // handle was made in.
        engine.MakeCurrent();
        EXPECT_EQ(ours.Get(), &here);
        EXPECT_EQ(theirs.Get(), nullptr);
        // The block must end with the other world current, or the check after it would not show
        // that ending a world hands the thread back.
        other.MakeCurrent();
    }
    EXPECT_EQ(Engine::Current(), &engine) << "when the other world ends, the thread runs this one again";
    EXPECT_EQ(ours.Get(), &here);

    // A world that has ended: its handles read empty in the next world, whose table starts afresh.
    Handle<Thing> ended;
    {
        Engine gone(otherDevice, otherStore, 8);
        Thing t(gone);
        ended = Handle<Thing>(&t);
    }
    // Each of these two worlds has handed out a single slot, so index and generation repeat from
    // one to the next.
    Engine next(otherDevice, otherStore, 9);
    Thing same(next);
    ASSERT_EQ(same.SlotIndex(), ended.RawIndex());
    ASSERT_EQ(same.SlotGeneration(), ended.RawGeneration())
        << "slot and generation alike: only the world tells them apart";
    EXPECT_EQ(ended.Get(), nullptr);
}

TEST_F(HandleTest, HandlesReadEmptyOnlyAfterTheEndOfTheFrameOfTheDestroy) {
    Probe *killer = nullptr, *parent = nullptr, *child = nullptr;
    LaunchScene([&](Engine&, Scene&) {
        killer = &AddProbe("X");
        parent = &AddProbe("P");
        child = &AddProbe("C", &parent->GetObject());
    });
    const Handle<GameObject> parentObject(&parent->GetObject());
    const Handle<GameObject> childObject(&child->GetObject());
    const Handle<Probe> parentProbe(parent);
    const Handle<Component> childProbe = Handle<Probe>(child);  // converted to the base
    // Looks all four handles up afresh at each call; true means the handle still reaches its
    // target.
    auto all = [&] {
        return std::vector<bool>{!parentObject.Empty(), !childObject.Empty(), !parentProbe.Empty(),
                                 !childProbe.Empty()};
    };
    // These stay empty if their hook never runs, and the four-element matches below then fail, so
    // a missed hook cannot pass unnoticed.
    std::vector<bool> afterCall, inOnDestroy, atEndOfFrame;
    killer->onUpdate = [&](Probe&) {
        // Acts in frame 2 alone: in a later frame the parent's handle would read null and could
        // not be dereferenced.
        if (engine.FrameCount() != 2) return;
        // Only the parent is named; the child's two handles show that the destroy reaches down the
        // hierarchy.
        engine.Destroy(*parentObject.Get());
        afterCall = all();
    };
    parent->onDestroy = [&](Probe&) { inOnDestroy = all(); };
    engine.SetEndOfFrameHook([&] {
        if (engine.FrameCount() == 2) atEndOfFrame = all();
    });
    Steps(2);
    EXPECT_THAT(afterCall, ElementsAre(true, true, true, true));
    EXPECT_THAT(inOnDestroy, ElementsAre(true, true, true, true)) << "children are told first, freed later";
    EXPECT_THAT(atEndOfFrame, ElementsAre(false, false, false, false));
    EXPECT_EQ(parentProbe.Get(), nullptr);
    EXPECT_EQ(childProbe.Get(), nullptr);
}

TEST_F(HandleTest, AnObjectInTheSameSlotIsNotReachedThroughTheOldHandle) {
    LaunchScene();
    Probe& old = AddProbe("Old");
    const Handle<GameObject> oldObject(&old.GetObject());
    const Handle<Probe> oldProbe(&old);
    // Bound while the old probe lives and called once another probe has its slot: a lookup by
    // index alone would raise fresh.pings to 1.
    Callback ping = BindCallback(old, &Probe::Ping);
    engine.Destroy(old.GetObject());
    Steps(1);

    Probe& fresh = AddProbe("Fresh");
    ASSERT_EQ(fresh.GetObject().SlotIndex(), oldObject.RawIndex()) << "the test needs the slot reused";
    ASSERT_EQ(fresh.SlotIndex(), oldProbe.RawIndex());
    EXPECT_TRUE(oldObject.Empty());
    EXPECT_TRUE(oldProbe.Empty());
    ping();
    EXPECT_EQ(fresh.pings, 0);
    EXPECT_EQ(Handle<Probe>(&fresh).Get(), &fresh);
}

// Work a component leaves behind when it is destroyed.
Routine WaitThenMark(Probe* p, WaitAwaiter wait) {
    // The line is composed now and the log belongs to the fixture, so the guard's destructor reads
    // nothing from the probe being destroyed.
    Guard g(&p->Log(), p->label + ".routine ended");
    co_await wait;
    p->Record("resumed");
}

Routine NextFrameThenMark(Probe* p) {
    Guard g(&p->Log(), p->label + ".routine ended");
    // Several waits keep the routine suspended through the step that destroys its owner; with a
    // single one it could resume and finish in that same frame.
    for (int i = 0; i < 3; ++i) co_await NextFrame();
    p->Record("resumed");
}

struct LeftBehind {
    const char* name;
    // Leaves one kind of pending work, using whichever of the three arguments it needs. A plain
    // function pointer is enough because the lambdas capture nothing.
    void (*leave)(Probe& victim, Signal& signal, Callback& callback);
    bool endsWithGuard;  // a routine frame is destroyed with its component
};

class LeftBehindTest : public HandleTest, public ::testing::WithParamInterface<LeftBehind> {};

TEST_P(LeftBehindTest, DoesNothingOnceItsComponentIsDestroyed) {
    Probe* victim = nullptr;
    LaunchScene([&](Engine&, Scene&) { victim = &AddProbe("V"); });
    Signal signal;
    Callback callback;
    Steps(1);
    GetParam().leave(*victim, signal, callback);
    // Drops the lines of the launch and the first step, so the exact comparison below sees only
    // the destroy.
    log.Take();

    engine.Destroy(victim->GetObject());
    Steps(1);
    // A routine's frame goes between the two hooks: its component is already disabled but has not
    // yet had OnDestroy.
    const std::vector<std::string> expected =
        GetParam().endsWithGuard ? std::vector<std::string>{"V.OnDisable", "V.routine ended", "V.OnDestroy"}
                                 : std::vector<std::string>{"V.OnDisable", "V.OnDestroy"};
    EXPECT_EQ(log.Take(), expected);
    AddProbe("SameSlot");  // takes the freed slots, so a stale lookup would find a live probe
    // 300 frames of 1/60 s are 5 s of game time, well past the calls delayed by 0.5 s and 1 s, due
    // after about 30 and 60 frames.
    EXPECT_NO_THROW(Steps(300));
    signal.Invoke();
    // Set by the "Callback" case alone, so it is tested before the call.
    if (callback) callback();
    // Matches the hook under either label, so a ping that reached the new probe is caught as well
    // as one from the victim. "Twice" starts with a ping too, which covers the delayed routine.
    EXPECT_THAT(Only(log.Take(), "Ping"), IsEmpty());
    EXPECT_THAT(Errors(), IsEmpty());
    EXPECT_EQ(engine.GetScheduler().LiveRoutines(), 0u);
}

// The flag is true where a coroutine is already suspended at the destroy. "DelayedRoutineCall" has
// false because "Twice" would begin only after 0.5 s, so there is no frame to destroy yet. The
// last lambda turns each name into the test's suffix, so names must be unique and contain only
// characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LeftBehindTest,
    ::testing::Values(
        LeftBehind{"ScaledWait", [](Probe& v, Signal&, Callback&) { v.StartCoroutine(WaitThenMark(&v, Wait(1.0))); },
                   true},
        LeftBehind{"RealtimeWait",
                   [](Probe& v, Signal&, Callback&) { v.StartCoroutine(WaitThenMark(&v, WaitRealtime(1.0))); }, true},
        LeftBehind{"NextFrame", [](Probe& v, Signal&, Callback&) { v.StartCoroutine(NextFrameThenMark(&v)); }, true},
        LeftBehind{"DelayedCall", [](Probe& v, Signal&, Callback&) { v.Invoke("Ping", 1.0); }, false},
        LeftBehind{"DelayedRoutineCall", [](Probe& v, Signal&, Callback&) { v.Invoke("Twice", 0.5); }, false},
        LeftBehind{"SignalBinding", [](Probe& v, Signal& s, Callback&) { s.Add(v, "Ping"); }, false},
        LeftBehind{"Callback", [](Probe& v, Signal&, Callback& c) { c = BindCallback(v, &Probe::Ping); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace th::test
