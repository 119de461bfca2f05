// Reading a text file that outside hands name: only a regular file (or a link to one) is read, and
// only up to a size limit, so that a FIFO, a device, a folder or an endless file is refused with a
// clear reason instead of hanging the game or exhausting its memory.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

namespace th {

struct FileRefusal {
    std::string reason;  // "not a regular file", "larger than 8 MiB", ...
};

// The whole text of `path`, or why it was not read.
std::variant<std::string, FileRefusal> ReadTextFile(const std::string& path, size_t maxBytes);

}  // namespace th
