/*
 * A fixed ring of text slots: one thread adds lines, overwriting the oldest, and a dump walks the
 * slots by the running count of lines added.
 */
#include "app/trace_ring.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace th {

void WriteAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

void TraceRing::Add(std::string_view line) {
    // A plain load and a later store, not an atomic increment, so there must be only one writer at
    // a time.
    const uint64_t at = added_.load(std::memory_order_relaxed);
    Slot& slot = slots_[at % kLines];
    // Emptied first, so that a dump during the copy normally sees no line here.
    slot.size.store(0, std::memory_order_release);
    constexpr std::string_view kCut = "...";
    size_t size = line.size();
    if (size > kLineBytes) {
        // A 600-byte line keeps its first 509 bytes, and "..." fills the slot to 512.
        size = kLineBytes - kCut.size();
        std::memcpy(slot.bytes.data() + size, kCut.data(), kCut.size());
    }
    std::memcpy(slot.bytes.data(), line.data(), size);
    slot.size.store(static_cast<uint32_t>(std::min(line.size(), kLineBytes)), std::memory_order_release);
    added_.store(at + 1, std::memory_order_release);
}

void TraceRing::WriteTo(int fd) const {
    const uint64_t end = added_.load(std::memory_order_acquire);
    // After 70 lines this starts at 6 and writes 64.
    for (uint64_t i = end > kLines ? end - kLines : 0; i < end; ++i) {
        const Slot& slot = slots_[i % kLines];
        const uint32_t size = std::min<uint32_t>(slot.size.load(std::memory_order_acquire), kLineBytes);
        WriteAll(fd, slot.bytes.data(), size);
        WriteAll(fd, "\n", 1);
    }
}

}  // namespace th
