// The last lines of a session's trace, kept in memory set aside once, so that a crash report can
// write them out from a signal handler (which may neither allocate nor lock).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace th {

// Writes all of `size` bytes to the file descriptor `fd`, past short writes and interruptions, with
// write(2) only: safe in a signal handler. Stops quietly at an error.
void WriteAll(int fd, const char* bytes, size_t size);

class TraceRing {
public:
    static constexpr size_t kLines = 64;
    static constexpr size_t kLineBytes = 512;  // a longer line is cut, and ends with "..."

    // Keeps `line` (without its newline) in place of the oldest.
    void Add(std::string_view line);
    // Writes the lines kept, oldest first, each with a newline, to the file descriptor `fd` with
    // write(2) only: safe in a signal handler. A line being added meanwhile may come out cut.
    void WriteTo(int fd) const;
    // How many lines were ever added.
    uint64_t Added() const { return added_.load(std::memory_order_acquire); }

private:
    struct Slot {
        std::atomic<uint32_t> size{0};
        std::array<char, kLineBytes> bytes{};
    };
    std::array<Slot, kLines> slots_{};
    std::atomic<uint64_t> added_{0};
};

}  // namespace th
