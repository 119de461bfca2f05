// A played game written down as a scenario script, so that `tigerhunt run` replays it headless to
// the same world: a header (the seed, the device, the start clock and a copy of the store, with
// the content's hash and the build as comments, then `launch`), then what the player did at the
// game's operations (clicks, slides, typing, the stick, advertisements closed or rewarded, the
// consent answer, the focus lost and back), each after the fixed steps before it (`frames N`), and
// once a second the world's digest as an `expect digest` line.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace th {

namespace run {
class Session;
}
class PreferenceStore;

class Recorder {
public:
    // Writes the header for `session`, about to launch on `store`. `contentHash` and `build` are
    // written as comments.
    Recorder(std::ostream& out, const run::Session& session, const PreferenceStore& store, std::string_view contentHash,
             std::string_view build);
    // One of the player's actions, as a script line (the engine's action watch).
    void Action(std::string_view line);
    // The focus went (false) or came back (true).
    void Focus(bool back);
    // After each fixed step: counts it, and writes the second's digest when the session took one.
    void Stepped(const run::Session& session);
    // The last steps, and a closing comment.
    void Finish();
    // The fixed steps written so far.
    int64_t Frames() const { return frames_; }

private:
    void CatchUp();  // `frames N` up to the current step
    std::ostream& out_;
    int64_t frames_ = 0;   // fixed steps taken
    int64_t written_ = 0;  // fixed steps the script has reached
    std::string digest_;   // the last digest written
    bool finished_ = false;
};

// What a problem report bundles, and where it goes.
struct ProblemReportParts {
    std::string folder;                   // made if need be
    std::string build, platform, madeAt;  // madeAt: the device's clock, "YYYY-MM-DD HH:MM:SS"
    int64_t frame = 0;
    std::string recording;                // the recording so far (a scenario script)
    std::string events;                   // the events so far, a JSON object a line
    std::vector<std::string> storeFiles;  // the store's file and its copies beside it
    std::vector<uint8_t> screenshot;      // a PNG
};
// Writes one JSON file into `parts.folder` holding every part (files as base64); its path, or an
// empty string with `error` set.
std::string WriteProblemReport(const ProblemReportParts& parts, std::string& error);

// A hash of every file under the content folder (names and bytes, in the names' order): a
// recording's header names the content it was played on.
std::string ContentHash(const std::string& folder);

}  // namespace th
