// Setting up the device, the store and the content, and running the game: seed, device, clock,
// store, set; launch, quit, crash, advance, frames.
#include <climits>

#include "app/commands.h"
#include "scenes/scenes.h"

namespace th::run {

Result Run(Session& s, const cmd::Seed& c) {
    s.seed = static_cast<uint64_t>(c.n);
    return std::nullopt;
}

Result Run(Session& s, const cmd::DeviceMemory& c) {
    // Tested before the cast below, which would otherwise bend a larger number into some other
    // 32-bit value.
    if (c.mb > INT32_MAX) return "device memory: too large";
    s.device.memoryMB = static_cast<int32_t>(c.mb);
    return std::nullopt;
}

Result Run(Session& s, const cmd::DevicePlatform& c) {
    s.device.platform = c.name;
    return std::nullopt;
}

Result Run(Session& s, const cmd::DeviceLoadtime& c) {
    s.device.sceneLoadSeconds = c.seconds;
    return std::nullopt;
}

Result Run(Session& s, const cmd::DevicePopulation& c) {
    // The limit also keeps the cast to 32 bits exact.
    if (c.animals > 1000000) return "device population: at most 1000000 animals";
    s.device.populationCap = static_cast<int32_t>(c.animals);
    return std::nullopt;
}

Result Run(Session& s, const cmd::ClockSet& c) {
    const LocalDateTime t{c.at.year, c.at.month, c.at.day, c.at.hour, c.at.minute, c.at.second};
    // Checked before the device is touched, so a refused date leaves its clock as it was.
    if (!IsValid(t)) return "clock: not a valid date and time";
    s.device.SetClock(t);
    return std::nullopt;
}

Result Run(Session& s, const cmd::ClockShift& c) {
    s.device.ShiftClock(c.seconds);
    return std::nullopt;
}

Result Run(Session& s, const cmd::StoreWrite& c) {
    if (auto* i = std::get_if<int64_t>(&c.value)) {
        // Each number is tested before it is written, so a refusal leaves the key alone.
        // 3000000000 is refused here; a bare cast would store -1294967296.
        if (*i < INT32_MIN || *i > INT32_MAX) return "store: the integer does not fit in 32 bits";
        s.store->SetInt(c.key, static_cast<int32_t>(*i));
    } else if (auto* d = std::get_if<double>(&c.value)) {
        const auto f = ToFloat(*d);
        if (!f) return "store: the float does not fit in 32 bits";
        s.store->SetFloat(c.key, *f);
    } else if (auto* text = std::get_if<std::string>(&c.value)) {
        s.store->SetString(c.key, *text);
    } else {
        return "store: expected an int, float or string value";
    }
    return std::nullopt;
}

Result Run(Session& s, const cmd::Set& c) {
    // Changes the session's content directly and does not ask for a running game.
    OverrideContent(*s.content, c.type, c.field, c.json);
    return std::nullopt;
}

Result Run(Session& s, const cmd::Launch& c) { return s.Launch(c.scene); }

Result Run(Session& s, const cmd::Quit&) {
    if (auto e = s.NeedRun()) return e;
    // Quitting goes through the engine's own shutdown, which is why it needs a run; crash below
    // goes round it.
    s.engine->Shutdown();
    return std::nullopt;
}

Result Run(Session& s, const cmd::Crash&) {
    // The process dies: no hooks run and the frame in flight is not committed.
    s.EndRun();
    // Comes after the run has ended, so that writes it left pending are dropped with it. Nothing
    // here asks for a run, so a crash between launches succeeds too.
    s.store->DiscardPending();
    return std::nullopt;
}

// Seconds are first turned into a number of frames; from there this is the same as the frames
// command.
Result Run(Session& s, const cmd::Advance& c) { return s.RunFrames(Session::FramesFor(c.seconds)); }

Result Run(Session& s, const cmd::Frames& c) { return s.RunFrames(c.n); }

}  // namespace th::run
