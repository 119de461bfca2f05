/*
 * Turns a played session into a script that can be replayed, and packs a problem report into one
 * JSON file. The recorder first writes the state the game starts from, then interleaves the
 * player's actions with counts of the frames stepped between them, and adds digests of the world
 * as checkpoints. Its calls must come in the order things happened, because an action's place in
 * the script is its only timestamp. The report writer and the content hash are free functions that
 * share no state with the recorder.
 */
#include "app/recorder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/digest.h"
#include "app/run_session.h"
#include "engine/action_text.h"
#include "engine/hash.h"
#include "engine/store/preference_store.h"
#include "game/rewards/date_time_text.h"

namespace th {

// Must run after the session's clock and ad cap are set and before its launch: the values are read
// here once, and a launch that had already changed the store would give the replay a different
// start.
Recorder::Recorder(std::ostream& out, const run::Session& session, const PreferenceStore& store,
                   std::string_view contentHash, std::string_view build)
    : out_(out) {
    out_ << "# A played game, recorded: `tigerhunt run FILE` replays it headless and stops at the first second\n"
            "# whose world differs; `tigerhunt play --script FILE` replays it in the window.\n";
    out_ << "# content " << contentHash << "\n# build " << build << "\n";
    out_ << "seed " << session.seed << "\n";
    out_ << "device platform " << session.device.platform << "\n";
    out_ << "device memory " << session.device.memoryMB << "\n";
    out_ << "clock " << date_time_text::Format(ToEpochSeconds(session.device.LocalNow())) << "\n";
    if (session.adsCap) out_ << "ads cap on\n";
    out_ << "# the store as the game started (" << store.Values().size() << " values)\n";
    for (const auto& [key, value] : store.Values()) {
        out_ << "store " << ActionText(key) << " ";
        if (const auto* i = std::get_if<int32_t>(&value)) out_ << "int " << *i;
        if (const auto* f = std::get_if<float>(&value)) out_ << "float " << ActionNumber(*f);
        if (const auto* s = std::get_if<std::string>(&value)) out_ << "string " << ActionText(*s);
        out_ << "\n";
    }
    out_ << "launch\n";
    out_.flush();
}

// Frames are counted silently and written as one line just before something else needs its place.
// With 130 frames stepped and 100 written, it puts out "frames 30"; with none pending it writes
// nothing.
void Recorder::CatchUp() {
    if (frames_ > written_) out_ << "frames " << frames_ - written_ << "\n";
    written_ = frames_;
}

// Lines that arrive after Finish are dropped, so nothing the shutdown sets off can follow the end
// line.
void Recorder::Action(std::string_view line) {
    if (finished_) return;
    CatchUp();
    out_ << line << "\n";
}

void Recorder::Focus(bool back) { Action(back ? "focus back" : "focus lost"); }

void Recorder::Stepped(const run::Session& session) {
    if (finished_) return;
    ++frames_;
    // The session keeps its last digest between checks, so comparing it with the one already
    // written stops the same line from repeating on every frame.
    if (!session.lastDigest.empty() && session.lastDigest != digest_) {
        digest_ = session.lastDigest;
        CatchUp();
        out_ << "expect digest " << digest_ << "  # frame " << frames_ << "\n";
        // Flushing at each checkpoint leaves a usable script up to here if the process dies
        // suddenly.
        out_.flush();
    }
}

// Writes the frames stepped since the last line, which would otherwise be lost. A second call does
// nothing.
void Recorder::Finish() {
    if (finished_) return;
    CatchUp();
    out_ << "# the end: " << frames_ << " frames\n";
    out_.flush();
    finished_ = true;
}

namespace {

std::string Base64(const std::vector<uint8_t>& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for every started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Missing bytes of the last group count as zero and their digits become '='. The single
        // byte 0x4D gives 0x4D0000, digits 19 and 16, so "TQ==".
        const uint32_t n = (uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                           (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Returns the file written, or an empty string with the reason in `error`.
std::string WriteProblemReport(const ProblemReportParts& parts, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(parts.folder, ec);
    if (ec) {
        error = "cannot make " + parts.folder + ": " + ec.message();
        return {};
    }
    nlohmann::json report = {
        {"kind", "tigerhunt problem report"},
        {"build", parts.build},
        {"platform", parts.platform},
        {"madeAt", parts.madeAt},
        {"frame", parts.frame},
        {"recording", parts.recording},
        {"events", parts.events},
        {"screenshot", Base64(parts.screenshot)},
    };
    nlohmann::json store = nlohmann::json::array();
    for (const std::string& file : parts.storeFiles)
        store.push_back({{"name", fs::path(file).filename().string()}, {"base64", Base64(ReadBytes(file))}});
    report["store"] = store;
    std::string stamp = parts.madeAt;
    // Colons are not allowed in file names on every system.
    for (char& c : stamp)
        if (c == ' ' || c == ':') c = '-';
    const fs::path file = fs::path(parts.folder) / ("report-" + stamp + "-" + std::to_string(parts.frame) + ".json");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Text that is not valid UTF-8 gets replacement characters here; the default handler would
    // throw and lose the report.
    out << report.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    if (!out) {
        error = "cannot write " + file.string();
        return {};
    }
    return file.string();
}

std::string ContentHash(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error)) files.push_back(it->path());
    // Directory iteration has no fixed order, so without sorting the same content could hash
    // differently.
    std::sort(files.begin(), files.end());
    Fnv1a64 h;
    for (const fs::path& file : files) {
        const std::string name = fs::relative(file, folder, error).generic_string();
        // Each length goes in before its bytes, so that "ab" then "c" does not feed the hash the
        // same as "a" then "bc". Names are relative, which keeps the folder's own location out of
        // the result.
        h.U64(name.size());
        h.Bytes(name);
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        h.U64(bytes.size());
        h.Bytes(bytes);
    }
    return FormatDigest(h.Value());
}

}  // namespace th
