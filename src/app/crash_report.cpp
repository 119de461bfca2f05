/*
 * Leaves a readable report when the process dies from a fatal signal, and lets a later launch find
 * it. `Arm` does the work that needs allocation ahead of time: it fills static buffers with the
 * paths and the header, installs the handler, and raises `armed` last. The handler then only reads
 * those buffers, writes the report, adds its path to a pending list and lets the signal end the
 * process. `TakeUntold` reads that list and removes it, so each report is handed over once.
 * `CrashTestOf` and `CrashOnPurpose` parse and cause a deliberate crash.
 */
#include "app/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer handles fatal signals itself, so `Supported` says no in such a build and `Arm`
// leaves its handlers alone. GCC announces the sanitizer with a macro, Clang through
// `__has_feature`.
#define TH_CRASH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TH_CRASH_SANITIZED 1
#endif
#endif

namespace th::crash {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

namespace fs = std::filesystem;

// `Arm` uses this list twice, for the handlers it installs and for the signals blocked while one
// runs, so a signal added here gets both.
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr const char* kPendingName = "untold-crashes.txt";

// Everything the handler needs, made before it can run: it only reads this and writes files.
struct Prepared {
    // Fixed arrays, because a crash may have left the heap broken and the handler must not
    // allocate. `Arm` gives up when a text does not fit.
    char reportPath[4096] = {};
    char pendingPath[4096] = {};
    char header[8192] = {};  // the report's first lines, known at start
    size_t headerSize = 0;
    timespec started{};
};

Prepared prepared;
// While this is false the handler goes straight to the default action, so it never reads
// half-filled buffers.
std::atomic<bool> armed{false};
// Set by the first thread to crash and never cleared, since the process ends after its report.
std::atomic<bool> entered{false};
TraceRing ring;
// Static, so the array takes no room on the handler's stack.
void* frames[128];
alignas(16) char altStack[64 * 1024];  // the handler's own stack, for a stack that overflowed

// ---- writing without allocating ----------------------------------------------------------------------

// Text put together in a buffer of its own (cut when it is full).
class Line {
public:
    Line& Text(const char* text) {
        while (*text && size_ < sizeof bytes_) bytes_[size_++] = *text++;
        return *this;
    }
    Line& Number(uint64_t n) { return Digits(n, 10); }
    Line& Signed(int64_t n) {
        if (n < 0) Text("-");
        // Adding 1 before the sign change avoids overflow at the lowest value, whose positive form
        // does not fit in int64_t. For -5 it goes -4, 4, 5; for the lowest value the last step
        // happens in unsigned arithmetic and gives 9223372036854775808.
        return Number(n < 0 ? static_cast<uint64_t>(-(n + 1)) + 1 : static_cast<uint64_t>(n));
    }
    Line& Hex(uint64_t n) { return Text("0x").Digits(n, 16); }
    void WriteTo(int fd) const { WriteAll(fd, bytes_, size_); }

private:
    // `n` in `base` (10 or 16), as many digits as it takes.
    Line& Digits(uint64_t n, unsigned base) {
        // Room enough for the 20 decimal digits of the largest 64-bit number. The digits arrive
        // lowest first, so 305 is stored as 5, 0, 3 and copied out backwards. The loop runs at
        // least once, which is what prints 0 as "0".
        char digits[24];
        int count = 0;
        do {
            digits[count++] = kHexDigits[n % base];
            n /= base;
        } while (n > 0);
        while (count > 0 && size_ < sizeof bytes_) bytes_[size_++] = digits[--count];
        return *this;
    }

    char bytes_[5120];
    size_t size_ = 0;
};

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGABRT: return "SIGABRT";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        default: return "signal";
    }
}

// The signal's own end: its default action, so the exit status is the signal's.
void Reraise(int signal) {
    // Inside the handler the signal is blocked, so the one raised here stays pending and ends the
    // process when the handler returns. The default action must be in place before that.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    if (!armed.load()) {
        Reraise(signal);
        return;
    }
    // Another thread that crashes meanwhile waits: the first one's report ends the process.
    if (entered.exchange(true)) {
        for (;;) ::pause();
    }
    // O_EXCL and O_NOFOLLOW make the open fail if anything, even a link, already has this name, so
    // an existing file is not overwritten. The failure is then told on stderr.
    const int fd = ::open(prepared.reportPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        WriteAll(fd, prepared.header, prepared.headerSize);
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative and corrects the seconds: from 5.9 s to 7.1 s it is
        // 2 * 1000 - 800 = 1200 ms.
        const int64_t ms =
            (now.tv_sec - prepared.started.tv_sec) * 1000 + (now.tv_nsec - prepared.started.tv_nsec) / 1000000;
        Line line;
        line.Text("signal: ").Number(static_cast<uint64_t>(signal)).Text(" ").Text(SignalName(signal));
        if (info) {
            line.Text(", code ").Signed(info->si_code);
            // An abort is sent by the process itself and has no faulting address to show.
            if (signal != SIGABRT) line.Text(", address ").Hex(reinterpret_cast<uintptr_t>(info->si_addr));
        }
        line.Text("\nafter: ").Number(static_cast<uint64_t>(ms < 0 ? 0 : ms) / 1000).Text(".");
        const uint64_t thousandths = static_cast<uint64_t>(ms < 0 ? 0 : ms) % 1000;
        // Pads the fraction to three digits: 1045 ms leaves 45, which gets one zero and reads
        // 1.045, while 7 ms gets two and reads 0.007.
        if (thousandths < 100) line.Text("0");
        if (thousandths < 10) line.Text("0");
        line.Number(thousandths).Text(" seconds\n\nstack:\n");
        // Written out before the stack is walked, so the signal and the time are already in the
        // file if unwinding a damaged stack fails.
        line.WriteTo(fd);
        // The trace goes straight to the descriptor, because `backtrace_symbols` would allocate
        // its result.
        const int count = ::backtrace(frames, static_cast<int>(std::size(frames)));
        ::backtrace_symbols_fd(frames, count, fd);
        static constexpr char kTrace[] = "\nthe trace's last lines, oldest first:\n";
        WriteAll(fd, kTrace, sizeof kTrace - 1);
        ring.WriteTo(fd);
        ::close(fd);
        // Opened for appending, without O_EXCL, because several crashes may add to the list before
        // a launch reads it. It comes after the report is closed, so a listed path names a report
        // already written.
        const int pending = ::open(prepared.pendingPath, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (pending >= 0) {
            Line note;
            note.Text(prepared.reportPath).Text("\n");
            note.WriteTo(pending);
            ::close(pending);
        }
        Line said;
        said.Text("tigerhunt: crashed (").Text(SignalName(signal)).Text("); crash report written to ");
        said.Text(prepared.reportPath).Text("\n");
        said.WriteTo(STDERR_FILENO);
    } else {
        // `errno` still holds the reason the open failed, since putting the line together calls
        // nothing that could change it.
        Line said;
        said.Text("tigerhunt: crashed (").Text(SignalName(signal)).Text("); the crash report ");
        said.Text(prepared.reportPath)
            .Text(" could not be written (errno ")
            .Number(static_cast<uint64_t>(errno))
            .Text(")\n");
        said.WriteTo(STDERR_FILENO);
    }
    Reraise(signal);
}

// ---- what is known at start ----------------------------------------------------------------------------

int BuildIdNote(dl_phdr_info* info, size_t, void* data) {
    // Called by `dl_iterate_phdr` once per loaded object until it returns nonzero, which both
    // returns here do at the first. `data` is the caller's string, which stays empty if the
    // program has no build ID note.
    auto& id = *static_cast<std::string*>(data);
    // The first object is the program itself.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_NOTE) continue;
        const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + header.p_vaddr);
        const unsigned char* end = at + header.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            const unsigned char* name = at + sizeof note;
            // Name and description are each padded to a multiple of 4 bytes: a length of 4 stays
            // 4, and 5 becomes 8. Without the rounding the walk would lose its place at the next
            // note.
            const unsigned char* desc = name + ((note.n_namesz + 3) & ~3u);
            at = desc + ((note.n_descsz + 3) & ~3u);
            // `at` already points to the next note, so this confirms that the current one lies
            // wholly within the segment before its name or description is read.
            if (at > end) break;
            // The name length of 4 includes the terminating zero, and the comparison covers it
            // too.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                for (uint32_t b = 0; b < note.n_descsz; ++b) {
                    id += kHexDigits[desc[b] >> 4];
                    id += kHexDigits[desc[b] & 15];
                }
                return 1;
            }
        }
    }
    return 1;  // the program only
}

std::string LocalTimeText(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    const size_t n = std::strftime(text, sizeof text, format, &local);
    // `strftime` returns 0 when the result does not fit, which gives an empty string here.
    return std::string(text, n);
}

bool Copy(char* to, size_t room, const std::string& from) {
    // Refuses a text that does not fit instead of cutting it, since a cut path would name another
    // file. The extra byte is the terminating zero.
    if (from.size() + 1 > room) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

}  // namespace

bool Supported() {
#if defined(TH_CRASH_SANITIZED)
    return false;
#else
    return true;
#endif
}

TraceRing& Ring() { return ring; }

std::string ProgramBuildId() {
    std::string id;
    dl_iterate_phdr(BuildIdNote, &id);
    return id;
}

// Returns false, with the handler inactive, when crash reports are not supported or a prepared
// text is too long. The time in the report's name is that of the launch, and the process number
// keeps apart programs started in the same second.
bool Arm(const std::string& folder, std::string_view build, std::string_view recording) {
    if (!Supported()) return false;
    std::error_code ec;
    const fs::path reports = fs::path(folder) / "reports";
    fs::create_directories(reports, ec);  // when it cannot be made, the handler says so at the crash
    const std::string launched = LocalTimeText("%Y-%m-%d %H:%M:%S");
    const std::string report =
        (reports / ("crash-" + LocalTimeText("%Y-%m-%d-%H-%M-%S") + "-" + std::to_string(::getpid()) + ".txt"))
            .string();
    const std::string pending = (reports / kPendingName).string();
    utsname system{};
    std::string platform = "unknown";
    if (::uname(&system) == 0)
        platform = std::string(system.sysname) + " " + system.release + " " + system.version + " " + system.machine;
    const std::string buildId = ProgramBuildId();
    std::string header = "tigerhunt crash report\n";
    header += "build: " + std::string(build) + "\n";
    header += "build id: " + (buildId.empty() ? std::string("none") : buildId) + "\n";
    header += "platform: " + platform + "\n";
    header += "launched: " + launched + " (local time), process " + std::to_string(::getpid()) + "\n";
    if (!recording.empty())
        header += "recording: " + std::string(recording) + " (the next launch moves it to last-1.scn)\n";

    // The handler is off while the prepared parts change.
    armed.store(false);
    // Returning here leaves `armed` false, so a handler installed by an earlier call falls back to
    // the default action and does not use mixed buffers.
    if (!Copy(prepared.reportPath, sizeof prepared.reportPath, report) ||
        !Copy(prepared.pendingPath, sizeof prepared.pendingPath, pending) ||
        !Copy(prepared.header, sizeof prepared.header, header))
        return false;
    prepared.headerSize = header.size();
    ::clock_gettime(CLOCK_MONOTONIC, &prepared.started);

    // backtrace() loads the unwinder the first time it runs: here, rather than in the handler.
    ::backtrace(frames, static_cast<int>(std::size(frames)));
    // The alternate stack applies to the thread that calls this. A handler cannot run on a stack
    // that has just overflowed, so it needs memory of its own.
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof altStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_SIGINFO passes the code and address, SA_ONSTACK selects the stack set above, and
    // SA_RESETHAND restores the default action as the handler starts.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    // Another fatal signal inside the handler takes its default action at once.
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
    // Last, once the buffers, the stack and the handlers are all in place.
    armed.store(true);
    return true;
}

std::vector<std::string> TakeUntold(const std::string& folder) {
    const fs::path pending = fs::path(folder) / "reports" / kPendingName;
    std::vector<std::string> reports;
    std::error_code ec;
    // A link in place of the list is not followed: removing it deletes the link itself, and no
    // reports are returned.
    if (fs::is_symlink(pending, ec)) {
        fs::remove(pending, ec);
        return reports;
    }
    std::ifstream in(pending, std::ios::binary);
    if (!in) return reports;
    // Blank lines are skipped, as are reports that have since been deleted, so each returned path
    // named a regular file when it was checked.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && fs::is_regular_file(line, ec)) reports.push_back(line);
    in.close();
    fs::remove(pending, ec);
    return reports;
}

// Reads a signal name with an optional step count: "segv:30" gives SIGSEGV and 30 steps, while
// "segv" keeps the default steps. An unknown name gives nothing.
std::optional<CrashTest> CrashTestOf(std::string_view value) {
    struct Named {
        std::string_view name;
        int signal;
    };
    static constexpr Named kNamed[] = {
        {"segv", SIGSEGV}, {"abort", SIGABRT}, {"bus", SIGBUS}, {"fpe", SIGFPE}, {"ill", SIGILL}};
    CrashTest test;
    const size_t colon = value.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view steps = value.substr(colon + 1);
        const auto [end, ec] = std::from_chars(steps.data(), steps.data() + steps.size(), test.steps);
        // The whole text after the colon must be a number of at least 1, so "segv:", "segv:0" and
        // "segv:3x" are all refused.
        if (ec != std::errc() || end != steps.data() + steps.size() || test.steps < 1) return std::nullopt;
        value = value.substr(0, colon);
    }
    for (const Named& n : kNamed) {
        if (n.name != value) continue;
        test.signal = n.signal;
        return test;
    }
    return std::nullopt;
}

// SIGSEGV comes from a real bad write, so the report shows a true faulting address, and SIGABRT
// comes from `abort`. The other signals are simply raised.
void CrashOnPurpose(int signal) {
    if (signal == SIGSEGV) {
        // A write to address 0 that the compiler cannot see is one.
        static volatile uintptr_t nowhere = 0;
        *reinterpret_cast<volatile int*>(nowhere) = 1;
    }
    if (signal == SIGABRT) std::abort();
    ::raise(signal);
    std::_Exit(1);  // not reached: the signal ended the process
}

}  // namespace th::crash
