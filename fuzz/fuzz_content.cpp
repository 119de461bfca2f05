// The content reader on any bytes in place of one content file: it reads typed content or stops
// with a ContentError, never a crash. The first byte picks the file; the rest is its text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/content/content.h"
#include "scenes/game_content.h"

namespace {

const std::map<std::string, std::string>& Shipped() {
    static const std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(TH_CONTENT_DIR)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            out[entry.path().filename().string()] = text.str();
        }
        return out;
    }();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::map<std::string, std::string> files = Shipped();
    auto it = files.begin();
    std::advance(it, data[0] % files.size());
    it->second.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        (void)th::ReadGameContent(th::Content::FromTexts(files));
    } catch (const th::ContentError&) {
        // bad content, reported with its place: the expected answer
    }
    return 0;
}
