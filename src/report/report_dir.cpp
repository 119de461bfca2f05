#include "report/report_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

namespace th::sim {

namespace fs = std::filesystem;

namespace {

// `.DIR.KIND` beside `dir`.
fs::path Beside(const fs::path& dir, std::string_view kind) {
    return dir.parent_path() / ("." + dir.filename().string() + "." + std::string(kind));
}

std::string Reason(int e) { return std::error_code(e, std::generic_category()).message(); }

// The kinds of folder a run or a merge keeps beside its report's place while it works.
constexpr std::string_view kLeftoverKinds[] = {"work", "new", "old"};

}  // namespace

fs::path ReportPlace(const fs::path& dir) {
    std::error_code ec;
    fs::path place = fs::absolute(dir, ec);
    if (ec) place = dir;
    place = place.lexically_normal();
    if (!place.has_filename() && place != place.root_path()) place = place.parent_path();  // "out/" is "out"
    if (fs::is_symlink(fs::symlink_status(place, ec))) {
        const fs::path target = fs::canonical(place, ec);
        if (!ec) place = target;
    }
    return place;
}

std::unique_ptr<ReportLock> ReportLock::Take(const fs::path& dir, std::string& error) {
    std::error_code ec;
    fs::create_directories(dir.parent_path(), ec);
    const fs::path path = Beside(dir, "lock");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = "cannot make the lock " + path.string() + ": " + Reason(errno);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        char holder[32] = {};
        const ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
        std::string pid(holder, n > 0 ? static_cast<size_t>(n) : 0);
        pid.erase(std::remove(pid.begin(), pid.end(), '\n'), pid.end());
        ::close(fd);
        if (e == EWOULDBLOCK)
            error = dir.string() + " is being written by another run or merge" +
                    (pid.empty() ? "" : " (process " + pid + ")") + "; wait for it to end, or choose another --out";
        else
            error = "cannot lock " + path.string() + ": " + Reason(e);
        return nullptr;
    }
    // Who holds it, for the message of the next one that tries.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The lock holds all the same; only the message of another run loses the process number.
    }
    return std::unique_ptr<ReportLock>(new ReportLock(fd));
}

ReportLock::~ReportLock() {
    // The lock file stays: removing it while another process waits to open it would let two runs
    // hold two different files' locks at once.
    ::close(fd_);
}

bool MayHoldReport(const fs::path& dir, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (status.type() == fs::file_type::not_found) return true;
    if (!fs::is_directory(status)) {
        error = dir.string() + " is not a folder: the report needs a folder of its own";
        return false;
    }
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // `.work`: the scratch that earlier builds of the sim kept inside the report's folder.
        if (name == ".work" ||
            std::find(std::begin(kReportFiles), std::end(kReportFiles), name) != std::end(kReportFiles))
            continue;
        error = dir.string() + " holds " + name +
                ", which is not part of a balance report; a report replaces its whole folder, so --out must be a "
                "new or empty folder, or one with a report in it";
        return false;
    }
    if (ec) {
        error = "cannot read " + dir.string() + ": " + ec.message();
        return false;
    }
    return true;
}

void RemoveLeftovers(const fs::path& dir) {
    const std::string prefix = "." + dir.filename().string() + ".";
    std::error_code ec;
    std::vector<fs::path> leftovers;
    for (fs::directory_iterator it(dir.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        for (const std::string_view kind : kLeftoverKinds) {
            // KIND-PID-N, as MakeBeside names them: nothing of another place's ("out.work-1" has
            // ".out.work-1.new-..." beside it, which this does not take for out's).
            if (rest.size() <= kind.size() + 1 || rest.substr(0, kind.size()) != kind || rest[kind.size()] != '-')
                continue;
            const std::string_view tail = rest.substr(kind.size() + 1);
            if (std::all_of(tail.begin(), tail.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; }))
                leftovers.push_back(it->path());
        }
    }
    for (const fs::path& p : leftovers) fs::remove_all(p, ec);
}

fs::path MakeBeside(const fs::path& dir, std::string_view kind, std::string& error) {
    const std::string stem = Beside(dir, kind).string() + "-" + std::to_string(::getpid()) + "-";
    static std::atomic<uint64_t> counter{0};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string path = stem + std::to_string(counter++);
        if (::mkdir(path.c_str(), 0777) == 0) return path;  // as the umask allows, as any folder
        if (errno != EEXIST) {
            error = "cannot make " + path + ": " + Reason(errno);
            return {};
        }
    }
    error = "cannot make a folder of the run's own beside " + dir.string();
    return {};
}

bool PutInPlace(const fs::path& ready, const fs::path& dir, std::string& error) {
    std::error_code ec;
    // Nothing there, or an empty folder: one plain rename.
    if (::rename(ready.c_str(), dir.c_str()) == 0) return true;
    int e = errno;
    if (e == ENOTEMPTY || e == EEXIST) {
        // The report before: swapped with the new one at one step, then removed where the new one was.
        if (::renameat2(AT_FDCWD, ready.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE) == 0) {
            fs::remove_all(ready, ec);
            return true;
        }
        e = errno;
        if (e == EINVAL || e == ENOSYS || e == EOPNOTSUPP) {
            // A file system without the swap: the old report aside, the new one in, the old one out.
            // A process killed in between leaves no report in the place, and both beside it.
            std::string ignored;
            const fs::path aside = MakeBeside(dir, "old", ignored);
            if (aside.empty()) {
                e = errno;
            } else if (::rename(dir.c_str(), aside.c_str()) != 0) {
                e = errno;
                fs::remove_all(aside, ec);  // still the empty folder made for it
            } else if (::rename(ready.c_str(), dir.c_str()) == 0) {
                fs::remove_all(aside, ec);
                return true;
            } else {
                e = errno;
                if (::rename(aside.c_str(), dir.c_str()) != 0) {
                    error = "cannot put the new report in place of " + dir.string() + ": " + Reason(e) +
                            "; the report before is in " + aside.string();
                    fs::remove_all(ready, ec);
                    return false;
                }
            }
        }
    }
    error = "cannot put the new report in place of " + dir.string() + ": " + Reason(e);
    fs::remove_all(ready, ec);
    return false;
}

}  // namespace th::sim
