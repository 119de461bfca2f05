// Timed routines: C++20 coroutines that a component starts and that die with it.
//
//   Routine GameManager::AITigerSpawn() {
//       co_await Wait(2.0);          // scaled time: frozen while the time scale is 0
//       ...
//       co_await WaitRealtime(3.0);  // real time: runs on while paused
//       co_await NextFrame();
//   }
//
// A routine runs synchronously from its start until its first wait. A wait resumes on the first
// frame whose clock has reached the wake time, never in the frame that started the wait.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace th {

class Scheduler;

class Routine {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        uint32_t task = 0;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        // Routine frames come from a free-list pool, so restarting a routine reuses memory.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_{};
};

enum class Clock { Scaled, Real };

struct WaitAwaiter {
    double seconds;
    Clock clock;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits `seconds` of scaled game time.
inline WaitAwaiter Wait(double seconds) { return {seconds, Clock::Scaled}; }
// Waits `seconds` of real time, unaffected by the time scale.
inline WaitAwaiter WaitRealtime(double seconds) { return {seconds, Clock::Real}; }
// Waits until the next frame.
inline NextFrameAwaiter NextFrame() { return {}; }

}  // namespace th
