/*
 * Runs coroutine routines, delayed calls and delayed destroys for the engine, one dispatch per
 * Run(). A routine runs inside Resume() until it waits; the awaiter then queues an entry that
 * leads back to Resume() in a later frame. Calls and destroys keep their data in a slot of
 * pending_, and their heap entry names that slot. Slots of tasks_ and pending_ are reused, so an
 * entry counts only while its generation equals the slot's. Freeing a slot raises the generation,
 * which cancels queued entries without searching the heaps.
 */
#include "engine/scheduler.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

#include "engine/engine.h"
#include "engine/pool.h"

namespace th {

// ---- routine frames: from the pool ----------------------------------------------------------------

void* Routine::promise_type::operator new(std::size_t size) { return pool::Allocate(size); }

void Routine::promise_type::operator delete(void* p, std::size_t size) { pool::Free(p, size); }

// Runs inside the catch of the coroutine machinery, so the bare throw gets the current exception
// back to read its message. Returning normally ends the routine instead of passing the error on to
// Resume() and the rest of the frame.
void Routine::promise_type::unhandled_exception() {
    std::string what = "unknown error";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {}
    if (scheduler) scheduler->ReportError("a routine stopped on an error: " + what);
}

// Relies on Start() having set the promise's scheduler and task before the first resume. As it
// returns void, the routine stays suspended and control goes back to Resume().
void WaitAwaiter::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->WaitOn(h.promise().task, clock, seconds);
}

void NextFrameAwaiter::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->WaitNextFrame(h.promise().task);
}

// ---- scheduler ------------------------------------------------------------------------------------

Scheduler::Scheduler(Engine& engine) : engine_(engine) {
    tasks_.resize(1);  // id 0 is never used
    pending_.resize(1);
}

Scheduler::~Scheduler() { Clear(); }

void Scheduler::ReportError(const std::string& line) { engine_.LogError(line); }

double Scheduler::Now(Clock clock) const {
    return clock == Clock::Scaled ? engine_.Time() : engine_.RealtimeSinceStartup();
}

// Runs the routine at once, up to its first wait, before returning to the caller. The scheduler
// owns the released handle from here on, and Kill() destroys it.
void Scheduler::Start(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return;
    uint32_t id;
    if (!freeTasks_.empty()) {
        id = freeTasks_.back();
        freeTasks_.pop_back();
    } else {
        id = static_cast<uint32_t>(tasks_.size());
        tasks_.emplace_back();
    }
    Task& t = tasks_[id];
    t.handle = h;
    t.owner = Handle<Component>(&owner);
    t.alive = true;
    t.running = false;
    t.killRequested = false;
    h.promise().scheduler = this;
    h.promise().task = id;
    ++liveTasks_;
    Resume(id);
}

// An owner that has gone is noticed here, when the routine's wait is over, and the routine is then
// destroyed instead of resumed.
void Scheduler::Resume(uint32_t id) {
    if (!tasks_[id].alive) return;
    Component* owner = tasks_[id].owner.Get();
    if (!owner) {
        Kill(id);
        return;
    }
    Routine::Handle h = tasks_[id].handle;
    tasks_[id].running = true;
    h.resume();  // may start other routines: tasks_ may grow, so index again afterwards
    Task& t = tasks_[id];
    t.running = false;
    // A Kill() made while the routine ran only left a request; now that it is suspended or
    // finished, its frame can be destroyed.
    if (t.killRequested || h.done()) Kill(id);
}

// Frees the slot at once, unless the routine is on the call stack: a running coroutine must not be
// destroyed, so Resume() finishes the job after the current step.
void Scheduler::Kill(uint32_t id) {
    Task& t = tasks_[id];
    if (!t.alive) return;
    if (t.running) {
        t.killRequested = true;
        return;
    }
    Routine::Handle h = t.handle;
    const uint32_t generation = t.generation;
    t = Task{};
    // With generation 4 raised to 5, a wait still queued with 4 no longer matches, even after the
    // slot is reused.
    t.generation = generation + 1;
    freeTasks_.push_back(id);
    --liveTasks_;
    // Comes last because those destructors may call back into the scheduler: the slot is already
    // free and consistent, and t is not used after tasks_ may have grown.
    h.destroy();  // may run destructors of the routine's locals
}

void Scheduler::StopAll(const Component& owner) {
    for (uint32_t id = 1; id < tasks_.size(); ++id) {
        if (tasks_[id].alive && tasks_[id].owner.Get() == &owner) Kill(id);
    }
}

void Scheduler::Push(Heap& heap, Entry e) {
    heap.push_back(e);
    std::push_heap(heap.begin(), heap.end(), Later{});
}

void Scheduler::WaitOn(uint32_t task, Clock clock, double seconds) {
    // At scaled time 2.0 a wait of 0.5 wakes at 2.5. Zero or negative seconds are due at once, yet
    // Drain() holds them until the next frame.
    Push(clock == Clock::Scaled ? scaled_ : real_,
         Entry{Now(clock) + seconds, seq_++, engine_.FrameCount(), task, tasks_[task].generation, Kind::Resume});
}

void Scheduler::WaitNextFrame(uint32_t task) {
    // The wake time of 0 is not read: this list runs in the order it was filled.
    nextFrame_.push_back(Entry{0, seq_++, engine_.FrameCount(), task, tasks_[task].generation, Kind::Resume});
}

uint32_t Scheduler::NewPending() {
    uint32_t id;
    if (!freePending_.empty()) {
        id = freePending_.back();
        freePending_.pop_back();
    } else {
        id = static_cast<uint32_t>(pending_.size());
        pending_.emplace_back();
    }
    pending_[id].alive = true;
    return id;
}

void Scheduler::FreePending(uint32_t id) {
    Pending& p = pending_[id];
    const uint32_t generation = p.generation + 1;
    p = Pending{};
    p.generation = generation;
    freePending_.push_back(id);
}

void Scheduler::Invoke(Component& owner, const OpInfo& op, double delay) {
    const uint32_t id = NewPending();
    Pending& p = pending_[id];
    p.owner = Handle<Component>(&owner);
    p.object = {};
    // Only the address is kept, so op must outlive the delay.
    p.op = &op;
    Push(scaled_, Entry{Now(Clock::Scaled) + delay, seq_++, engine_.FrameCount(), id, p.generation, Kind::Call});
}

void Scheduler::DestroyLater(GameObject& object, double delay) {
    const uint32_t id = NewPending();
    Pending& p = pending_[id];
    p.owner = {};
    p.object = Handle<GameObject>(&object);
    p.op = nullptr;
    Push(scaled_, Entry{Now(Clock::Scaled) + delay, seq_++, engine_.FrameCount(), id, p.generation, Kind::Destroy});
}

std::optional<double> Scheduler::DestroyDue(const GameObject& object) const {
    std::optional<double> due;
    // The heap's vector is only partly ordered, so every entry is looked at, and cancelled ones
    // are passed over by their generation.
    for (const Entry& e : scaled_) {
        if (e.kind != Kind::Destroy || e.id >= pending_.size()) continue;
        const Pending& p = pending_[e.id];
        if (!p.alive || p.generation != e.generation || p.object.Get() != &object) continue;
        if (!due || e.wake < *due) due = e.wake;
    }
    return due;
}

bool Scheduler::IsInvoking(const Component& owner, const OpInfo* op) const {
    for (uint32_t id = 1; id < pending_.size(); ++id) {
        const Pending& p = pending_[id];
        if (p.alive && p.op && p.owner.Get() == &owner && (!op || p.op == op)) return true;
    }
    return false;
}

void Scheduler::CancelInvoke(const Component& owner, const OpInfo* op) {
    for (uint32_t id = 1; id < pending_.size(); ++id) {
        Pending& p = pending_[id];
        // A destroy has a null op, so testing p.op keeps it out of this cancel, even when op is
        // null.
        if (p.alive && p.op && p.owner.Get() == &owner && (!op || p.op == op)) {
            FreePending(id);
        }
    }
}

void Scheduler::Drain(Heap& heap, double now, int64_t frame) {
    constexpr double kEpsilon = 1e-9;  // sums of frame steps must not miss an exact wake time
    // Ten steps of 0.1 add up to 0.9999999999999999; without the margin, a wake at 1.0 would slip
    // to the next frame.
    while (!heap.empty() && heap.front().wake <= now + kEpsilon) {
        std::pop_heap(heap.begin(), heap.end(), Later{});
        const Entry e = heap.back();
        heap.pop_back();
        if (e.frame >= frame) {  // scheduled in this frame: runs in the next one at the earliest
            // Set aside rather than pushed back, since it would return to the front at once and
            // the loop would not end. A call that invokes itself with delay 0 thus runs once per
            // frame.
            deferred_.push_back(e);
            continue;
        }
        if (e.kind == Kind::Resume) {
            if (tasks_[e.id].alive && tasks_[e.id].generation == e.generation) Resume(e.id);
            continue;
        }
        Pending& p = pending_[e.id];
        if (!p.alive || p.generation != e.generation) continue;
        // Copied and freed before the call, because the called code may invoke again, which can
        // grow pending_ and leave p dangling. It also means IsInvoking() no longer counts this
        // call while it runs.
        const Pending fired = p;
        FreePending(e.id);
        if (e.kind == Kind::Call) {
            if (Component* c = fired.owner.Get()) {
                try {  // no exception escapes the frame: the rest of the queue still runs
                    fired.op->invoke(*c, OpArg{});
                } catch (const std::exception& ex) {
                    ReportError(c->Type().name + "." + fired.op->name + ": " + ex.what());
                } catch (...) {
                    ReportError(c->Type().name + "." + fired.op->name + ": unknown error");
                }
            }
        } else if (GameObject* o = fired.object.Get()) {
            engine_.Destroy(*o);
        }
    }
    // Entries keep their seq, so ties still run in scheduling order next time.
    for (const Entry& e : deferred_) Push(heap, e);
    deferred_.clear();
}

// Next-frame waits go first, then the scaled heap, then the real one.
void Scheduler::Run(double scaledNow, double realNow, int64_t frame) {
    // The swap lets resumed routines add to nextFrame_ while the loop walks the other vector,
    // whose iterators stay valid.
    nextFrameRunning_.swap(nextFrame_);
    for (const Entry& e : nextFrameRunning_) {
        if (e.frame >= frame) {
            nextFrame_.push_back(e);
        } else if (tasks_[e.id].alive && tasks_[e.id].generation == e.generation) {
            Resume(e.id);
        }
    }
    nextFrameRunning_.clear();
    Drain(scaled_, scaledNow, frame);
    Drain(real_, realNow, frame);
}

void Scheduler::Clear() {
    for (uint32_t id = 1; id < tasks_.size(); ++id) {
        if (tasks_[id].alive) {
            tasks_[id].running = false;
            Kill(id);
        }
    }
    // Follows the routines, so calls and destroys queued by destructors of their locals are
    // dropped as well.
    for (uint32_t id = 1; id < pending_.size(); ++id) {
        if (pending_[id].alive) FreePending(id);
    }
    scaled_.clear();
    real_.clear();
    nextFrame_.clear();
    nextFrameRunning_.clear();
}

}  // namespace th
