// Crash reports of the game played on the desktop. Once armed, a fatal signal (SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE, SIGILL) writes a text file into the reports folder beside the player's store:
// the build, the program's ELF build id, the platform, the signal, the stack and the trace's last
// lines. Its path is printed on standard error and noted in the folder's list of crash reports not
// told yet; then the signal takes its default action, so the exit status is still the signal's.
// The next launch on that store tells of the reports on that list, once, and empties it.
//
// A build with the address sanitizer keeps the sanitizer's own handlers: nothing is armed there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/trace_ring.h"

namespace th::crash {

// Whether this build arms the handlers at all (not with the sanitizers).
bool Supported();

// The trace's last lines, which a crash report writes out.
TraceRing& Ring();

// Arms the handlers for a game whose store lies in `folder`: prepares the report's path (in
// `folder`/reports, made here), gathers what is known at start and sets the signals' handlers.
// `build` is the build's name; `recording`, the game's recording if it has one. Nothing is armed
// (false) where Supported() is false; a second call prepares the report again for the new folder.
bool Arm(const std::string& folder, std::string_view build, std::string_view recording);

// The crash reports under `folder` not told yet: their paths, oldest first; the list is emptied,
// so the next call gives none (until the next crash). A report deleted since is left out.
std::vector<std::string> TakeUntold(const std::string& folder);

// The running program's ELF build id in hexadecimal, or an empty string when it has none.
std::string ProgramBuildId();

// A crash on purpose, for QA: TIGERHUNT_CRASH_TEST=SIGNAL or SIGNAL:STEPS crashes the played game
// with SIGNAL ("segv", "abort", "bus", "fpe" or "ill") after its first STEPS fixed steps (60, a
// second, unless given). None for any other value.
struct CrashTest {
    int signal = 0;
    int64_t steps = 60;
};
std::optional<CrashTest> CrashTestOf(std::string_view value);
// Crashes the program with `signal`: a write through a null pointer for SIGSEGV, abort() for
// SIGABRT, the signal raised for the others.
[[noreturn]] void CrashOnPurpose(int signal);

}  // namespace th::crash
