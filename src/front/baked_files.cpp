/*
 * Makes the folder for built data, then writes and reads its JSON index.
 */
#include "front/baked_files.h"

#include <filesystem>
#include <fstream>
#include <variant>

#include "engine/files/text_file.h"

namespace th::front {

bool MakeBakedFolder(const std::string& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) error = "cannot make " + folder + ": " + ec.message();
    return !ec;
}

bool WriteBakedIndex(const std::string& path, const nlohmann::ordered_json& index, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << index.dump(1) << "\n";
    // Flushing here brings a failed open or a full disk to light before success is reported.
    if (!out.flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

nlohmann::json ReadBakedIndex(const std::string& path) {
    const auto text = ReadTextFile(path, size_t{1} << 20);
    // The false turns parse exceptions off, so text that is no JSON comes back discarded, like a
    // file that cannot be read.
    if (const std::string* t = std::get_if<std::string>(&text)) return nlohmann::json::parse(*t, nullptr, false);
    return nlohmann::json(nlohmann::json::value_t::discarded);
}

}  // namespace th::front
