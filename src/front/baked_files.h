// The files the build makes for the window (the sprite atlas, the sounds): each kind's data beside a
// JSON index that says what it holds, in one folder.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace th::front {

// Makes `folder` if need be; false, with the reason, when it cannot.
bool MakeBakedFolder(const std::string& folder, std::string& error);
// Writes `index` as the JSON file `path`; false, with the reason, when it cannot.
bool WriteBakedIndex(const std::string& path, const nlohmann::ordered_json& index, std::string& error);
// The JSON index at `path`; a discarded value when it cannot be read (no regular file, over a MiB)
// or is no JSON.
nlohmann::json ReadBakedIndex(const std::string& path);

}  // namespace th::front
