#include "engine/files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace th {

namespace {
std::string Size(size_t bytes) {
    if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
    if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// Closes the descriptor however the read ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};
}  // namespace

std::variant<std::string, FileRefusal> ReadTextFile(const std::string& path, size_t maxBytes) {
    // Opened without blocking, so that a FIFO cannot hold the open; then checked on the descriptor
    // itself, so that what is read is what was checked.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return FileRefusal{std::strerror(errno)};
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return FileRefusal{std::strerror(errno)};
    if (!S_ISREG(info.st_mode))
        return FileRefusal{S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file"};
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes)
        return FileRefusal{"larger than " + Size(maxBytes)};
    std::string text;
    text.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(file.fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileRefusal{std::strerror(errno)};
        if (n == 0) break;  // it shrank meanwhile
        done += static_cast<size_t>(n);
    }
    text.resize(done);  // a file that grows meanwhile is read up to the size it had
    return text;
}

}  // namespace th
