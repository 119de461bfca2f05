// The trace's last lines kept for a crash report: the newest kLines, oldest first, a long line cut
// to the room a line has, written with write(2) to a file descriptor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/trace_ring.h"

namespace th {
namespace {

// What WriteTo writes, read back from a temporary file.
std::string Written(const TraceRing& ring) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), &std::fclose);
    const int fd = fileno(file.get());
    ring.WriteTo(fd);
    std::string text;
    char bytes[4096];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, bytes, sizeof bytes)) > 0;) text.append(bytes, static_cast<size_t>(n));
    return text;
}

std::string Numbered(int i) { return "{\"frame\":" + std::to_string(i) + "}"; }

TEST(TraceRing, KeepsTheNewestLinesOldestFirst) {
    constexpr int kLines = static_cast<int>(TraceRing::kLines);
    // [lines added, the first line kept]
    const std::vector<std::pair<int, int>> cases = {
        {0, 0}, {1, 0}, {kLines - 1, 0}, {kLines, 0}, {kLines + 1, 1}, {3 * kLines + 5, 2 * kLines + 5},
    };
    for (const auto& [added, first] : cases) {
        auto ring = std::make_unique<TraceRing>();
        for (int i = 0; i < added; ++i) ring->Add(Numbered(i));
        std::string want;
        for (int i = first; i < added; ++i) want += Numbered(i) + "\n";
        EXPECT_EQ(Written(*ring), want) << added << " lines added";
        EXPECT_EQ(ring->Added(), static_cast<uint64_t>(added));
    }
}

TEST(TraceRing, CutsALineLongerThanItsRoom) {
    const size_t room = TraceRing::kLineBytes;
    const std::string whole(room, 'a');
    const std::string longer = std::string(room - 3, 'b') + "cccc";
    auto ring = std::make_unique<TraceRing>();
    ring->Add(whole);
    ring->Add(longer);
    ring->Add("");
    ring->Add("short");
    EXPECT_EQ(Written(*ring), whole + "\n" + std::string(room - 3, 'b') + "...\n\nshort\n");
}

// A long line written over by a short one leaves nothing of itself behind.
TEST(TraceRing, AShortLineOverALongOneIsItself) {
    auto ring = std::make_unique<TraceRing>();
    ring->Add(std::string(TraceRing::kLineBytes + 10, 'x'));
    for (size_t i = 1; i < TraceRing::kLines; ++i) ring->Add("filler");
    ring->Add("new");
    const std::string text = Written(*ring);
    EXPECT_EQ(text.substr(text.size() - 4), "new\n");
    EXPECT_EQ(text.find('x'), std::string::npos);
}

}  // namespace
}  // namespace th
