// The device the game runs on: what it reports (memory, platform, identifier), its local clock,
// and how long scene loads take. It outlives application runs: the runner and the app own it.
#pragma once

#include <cstdint>
#include <string>

namespace th {

// A civil date and time, to the second, without time zone.
struct LocalDateTime {
    int year = 2026, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// Seconds since 1970-01-01 00:00:00 of the same (local) calendar, and back.
int64_t ToEpochSeconds(const LocalDateTime& t);
LocalDateTime FromEpochSeconds(int64_t seconds);
bool IsValid(const LocalDateTime& t);

class Device {
public:
    int32_t memoryMB = 8192;
    std::string platform = "desktop";  // "android" or "desktop"
    std::string applicationId = "com.tigerhunt.game";
    double sceneLoadSeconds = 1.0;  // how long an asynchronous scene load takes
    // For benchmarks and tests only: the hunt fills up to this many animals instead of the number
    // its memory allows (0, the game's own setting: by memory).
    int32_t populationCap = 0;

    // The local clock: set to a moment, then running on with the device's real time.
    void SetClock(const LocalDateTime& t);
    void ShiftClock(double seconds);
    // Local now, in seconds since 1970-01-01 00:00:00 local time (fractions included).
    double LocalNowSeconds() const { return clockBase_ + realSeconds_; }
    LocalDateTime LocalNow() const;

    // Advanced by the frame loop with each frame's real duration.
    void AdvanceRealTime(double seconds) { realSeconds_ += seconds; }
    double RealSeconds() const { return realSeconds_; }

private:
    double clockBase_ = static_cast<double>(ToEpochSeconds(LocalDateTime{2026, 1, 1, 12, 0, 0}));
    double realSeconds_ = 0.0;
};

}  // namespace th
