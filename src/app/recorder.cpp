#include "app/recorder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <variant>
#include <vector>

#include "app/digest.h"
#include "app/run_session.h"
#include "engine/action_text.h"
#include "engine/hash.h"
#include "engine/store/preference_store.h"

namespace th {

Recorder::Recorder(std::ostream& out, const run::Session& session, const PreferenceStore& store,
                   std::string_view contentHash, std::string_view build)
    : out_(out) {
    out_ << "# A played game, recorded: `tigerhunt run FILE` replays it headless and stops at the first second\n"
            "# whose world differs; `tigerhunt play --script FILE` replays it in the window.\n";
    out_ << "# content " << contentHash << "\n# build " << build << "\n";
    out_ << "seed " << session.seed << "\n";
    out_ << "device platform " << session.device.platform << "\n";
    out_ << "device memory " << session.device.memoryMB << "\n";
    const LocalDateTime t = session.device.LocalNow();
    char clock[32];
    std::snprintf(clock, sizeof clock, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    out_ << "clock " << clock << "\n";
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

void Recorder::CatchUp() {
    if (frames_ > written_) out_ << "frames " << frames_ - written_ << "\n";
    written_ = frames_;
}

void Recorder::Action(std::string_view line) {
    if (finished_) return;
    CatchUp();
    out_ << line << "\n";
}

void Recorder::Focus(bool back) { Action(back ? "focus back" : "focus lost"); }

void Recorder::Stepped(const run::Session& session) {
    if (finished_) return;
    ++frames_;
    if (!session.lastDigest.empty() && session.lastDigest != digest_) {
        digest_ = session.lastDigest;
        CatchUp();
        out_ << "expect digest " << digest_ << "  # frame " << frames_ << "\n";
        out_.flush();
    }
}

void Recorder::Finish() {
    if (finished_) return;
    CatchUp();
    out_ << "# the end: " << frames_ << " frames\n";
    out_.flush();
    finished_ = true;
}

std::string ContentHash(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error)) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    Fnv1a64 h;
    for (const fs::path& file : files) {
        const std::string name = fs::relative(file, folder, error).generic_string();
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
