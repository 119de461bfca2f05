// Class-wide values that belong to a run: the controllers' `instance` slots and a few flags.
//
// The game reaches some controllers through a class-wide slot (`GameManager::instance`) and keeps a
// few class-wide flags (`AdsManager::isAppOpen`). Each is declared once, as a static member, but its
// value lives in the engine that runs the game, one value per run: it starts fresh at every launch,
// and two engines in one process never see each other's. The member finds the engine that the
// calling thread runs (Engine::Current): game code always runs inside its engine's frame, launch or
// shutdown.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "engine/handle.h"

namespace th {

class Engine;

namespace detail {
// A number for each class-wide value of the process (fixed when the value is declared).
uint32_t NextRunSlot();
// The engine this thread runs, or null.
Engine* CurrentEngine();
using MakeFn = void* (*)(const void* initial);
using DropFn = void (*)(void*);
// Slot `id`'s value in `engine` for its current run, made from `initial` on first use.
void* RunSlot(Engine& engine, uint32_t id, MakeFn make, DropFn drop, const void* initial);
}  // namespace detail

// A class-wide value of type T that each engine holds once per run, starting at `initial`.
template <class T>
class RunStatic {
public:
    explicit RunStatic(T initial) : initial_(std::move(initial)), id_(detail::NextRunSlot()) {}
    RunStatic(const RunStatic&) = delete;
    RunStatic& operator=(const RunStatic&) = delete;

    // The value in `engine`'s current run.
    T& In(Engine& engine) const { return *static_cast<T*>(detail::RunSlot(engine, id_, &Make, &Drop, &initial_)); }
    // The value in the run of the engine this thread runs; asking outside any engine is a fault of
    // the caller.
    T& Value() const {
        Engine* engine = detail::CurrentEngine();
        if (!engine) throw std::logic_error("a class-wide value of the run was read outside any engine");
        return In(*engine);
    }

private:
    static void* Make(const void* initial) { return new T(*static_cast<const T*>(initial)); }
    static void Drop(void* value) { delete static_cast<T*>(value); }
    T initial_;
    uint32_t id_;
};

// A class-wide handle of the run (a controller's `instance`): empty at every launch, set by the
// running game, read as a handle is. Outside any engine it reads empty.
template <class T>
class RunHandle {
public:
    RunHandle() = default;
    RunHandle(const RunHandle&) = delete;
    RunHandle& operator=(const RunHandle&) = delete;

    T* Get() const {
        Engine* engine = detail::CurrentEngine();
        return engine ? slot_.In(*engine).Get() : nullptr;
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // The one registered in `engine`'s run (read, as every handle, in the world this thread runs).
    T* In(Engine& engine) const { return slot_.In(engine).Get(); }
    // Registers `target` in the run of the engine this thread runs (nothing outside any engine).
    RunHandle& operator=(Handle<T> target) {
        if (Engine* engine = detail::CurrentEngine()) slot_.In(*engine) = target;
        return *this;
    }
    void Reset() { *this = Handle<T>(); }

private:
    RunStatic<Handle<T>> slot_{Handle<T>()};
};

}  // namespace th
