// Waits of routines, delayed calls by name and delayed destroys, each in a priority queue by
// wake time on its own clock (scaled or real). Cancelled entries are skipped when they surface.
#pragma once

#include <coroutine>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/routine.h"

namespace th {

class Component;
class Engine;
class GameObject;
struct OpInfo;

class Scheduler {
public:
    explicit Scheduler(Engine& engine);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Routines
    void Start(Component& owner, Routine routine);
    void StopAll(const Component& owner);
    void WaitOn(uint32_t task, Clock clock, double seconds);
    void WaitNextFrame(uint32_t task);
    size_t LiveRoutines() const { return liveTasks_; }
    void ReportError(const std::string& line);

    // Delayed calls and destroys
    void Invoke(Component& owner, const OpInfo& op, double delay);
    bool IsInvoking(const Component& owner, const OpInfo* op) const;  // op null: any
    void CancelInvoke(const Component& owner, const OpInfo* op);      // op null: all
    void DestroyLater(GameObject& object, double delay);
    // When the earliest pending destroy of `object` falls due, in scaled time; none when none is.
    std::optional<double> DestroyDue(const GameObject& object) const;

    // One frame's dispatch: everything due by the given clocks that was scheduled in an earlier
    // frame runs now, in wake-time order (ties in scheduling order).
    void Run(double scaledNow, double realNow, int64_t frame);
    // Drops every routine, call and destroy without running anything.
    void Clear();

private:
    struct Task {
        Routine::Handle handle{};
        Handle<Component> owner;
        uint32_t generation = 0;
        bool alive = false;
        bool running = false;
        bool killRequested = false;
    };
    struct Pending {  // a delayed call or destroy
        Handle<Component> owner;
        Handle<GameObject> object;
        const OpInfo* op = nullptr;
        uint32_t generation = 0;
        bool alive = false;
    };
    enum class Kind : uint8_t { Resume, Call, Destroy };
    struct Entry {
        double wake;
        uint64_t seq;
        int64_t frame;  // the frame that scheduled it
        uint32_t id;
        uint32_t generation;
        Kind kind;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            return a.wake != b.wake ? a.wake > b.wake : a.seq > b.seq;
        }
    };
    using Heap = std::vector<Entry>;

    void Push(Heap& heap, Entry e);
    void Drain(Heap& heap, double now, int64_t frame);
    void Resume(uint32_t task);
    void Kill(uint32_t task);
    uint32_t NewPending();
    void FreePending(uint32_t id);
    double Now(Clock clock) const;

    Engine& engine_;
    std::vector<Task> tasks_;
    std::vector<uint32_t> freeTasks_;
    size_t liveTasks_ = 0;
    std::vector<Pending> pending_;
    std::vector<uint32_t> freePending_;
    Heap scaled_, real_;
    std::vector<Entry> deferred_;
    std::vector<Entry> nextFrame_, nextFrameRunning_;
    uint64_t seq_ = 0;
    int64_t frame_ = 0;
};

}  // namespace th
