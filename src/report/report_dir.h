// Where a balance report goes (`--out DIR`), and the files beside DIR, in the same folder, that a
// run or a merge uses while it works:
//   .DIR.lock          locked (flock) by the run or merge that writes DIR, for as long as it works;
//                      the lock goes with the process however it ends, even killed
//   .DIR.work-XXXXXX   a run's scratch: its players' store files while they play
//   .DIR.new-XXXXXX    the report being written; it becomes DIR at one rename when every file is in
// So DIR only ever holds one whole report: the one before, until the next is complete, never a
// mix of two runs' files nor a report cut short. A run that was killed leaves its scratch and its
// half-written report beside DIR; the next one into DIR removes them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace th::sim {

// The files a report consists of.
inline constexpr std::string_view kReportFiles[] = {"summary.json", "players.csv", "players.jsonl", "run.json",
                                                    "report.html"};

// `dir` as the report's place: absolute, without a trailing separator, with a link at its end
// followed (a link to a folder keeps pointing at it).
std::filesystem::path ReportPlace(const std::filesystem::path& dir);

// The lock of one report's place, held while this object lives.
class ReportLock {
public:
    // Takes the lock beside `dir` (a ReportPlace), without waiting: null, with `error` saying
    // which process holds it, when another run or merge holds it.
    static std::unique_ptr<ReportLock> Take(const std::filesystem::path& dir, std::string& error);
    ~ReportLock();
    ReportLock(const ReportLock&) = delete;
    ReportLock& operator=(const ReportLock&) = delete;

private:
    explicit ReportLock(int fd) : fd_(fd) {}
    int fd_;
};

// Whether a report may take the place of what `dir` holds: nothing there, an empty folder, or a
// folder of a report's files only (a report replaces them all). False, with `error` naming what is
// in the way, for anything else, so that `--out` pointed at a folder of other things leaves it be.
bool MayHoldReport(const std::filesystem::path& dir, std::string& error);

// Removes the scratch and the half-written reports that runs into `dir` which did not finish left
// beside it. Only for the holder of the lock: every other run that could own them has ended.
void RemoveLeftovers(const std::filesystem::path& dir);

// Makes a new folder of this process's own beside `dir`, named `.DIR.KIND-XXXXXX`; empty, with
// `error` set, when it cannot.
std::filesystem::path MakeBeside(const std::filesystem::path& dir, std::string_view kind, std::string& error);

// Puts the complete report in folder `ready` (made by MakeBeside beside `dir`) in the place of
// `dir`, at one rename (the old report, if any, is swapped out and then removed). False, with
// `error` set, when it cannot: `dir` is then as it was and `ready` is removed.
bool PutInPlace(const std::filesystem::path& ready, const std::filesystem::path& dir, std::string& error);

}  // namespace th::sim
