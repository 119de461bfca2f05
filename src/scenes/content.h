// Designer content: JSON files under content/, keyed by component type and field name. Content is
// checked when it is loaded and when a scene applies it: a wrong type, a missing or unknown field,
// a list of the wrong length or a value out of range stops with the file, the path inside it and
// what was expected.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/fields.h"
#include "platform/engine/object.h"

namespace th {

class ContentError : public std::runtime_error {
public:
    ContentError(const std::string& file, const std::string& path, const std::string& what);
};

class Content {
public:
    // Reads every *.json file of `dir`. Throws ContentError for a file that is not valid JSON.
    static Content LoadDirectory(const std::string& dir);
    // Content from files given in memory (tests): file name -> JSON text.
    static Content FromTexts(const std::map<std::string, std::string>& files);

    // The top-level value `key` of `file`; throws ContentError when it is missing.
    const nlohmann::json& Get(std::string_view file, std::string_view key) const;
    bool Has(std::string_view file, std::string_view key) const;

    // Overrides field `field` of the section `type` (a component type), wherever that section
    // lives. Throws ContentError when no file has such a section or `json` is not valid JSON.
    void Override(const std::string& type, const std::string& field, const std::string& json);
    // Replaces the top-level value `key` of `file`.
    void OverrideTop(std::string_view file, const std::string& key, const std::string& json);

    // Fills every designer value field of `component` from the section named after its type.
    void Apply(Component& component) const;
    void Apply(Component& component, std::string_view file, std::string_view key) const;

private:
    std::pair<std::string, const nlohmann::json*> FindSection(std::string_view type) const;
    std::map<std::string, nlohmann::json, std::less<>> files_;
};

// Assigns `value` to `field`. `file` and `path` locate the value for error messages.
void AssignField(FieldRef field, const nlohmann::json& value, const std::string& file, const std::string& path);
// Fills every designer value field listed by `visit` from the JSON object `section`; a missing
// designer field or a key that names no field is an error.
void ApplySection(const std::function<void(FieldVisitor&)>& visit, const nlohmann::json& section,
                  const std::string& file, const std::string& path);

// Reads [x, y, z].
Vec3 ReadVec3(const nlohmann::json& value, const std::string& file, const std::string& path);
// Reads a number, an integer or a string, checking its type (and range, where given).
double ReadNumber(const nlohmann::json& value, const std::string& file, const std::string& path);
int32_t ReadInt(const nlohmann::json& value, const std::string& file, const std::string& path,
                int64_t min = INT32_MIN, int64_t max = INT32_MAX);
std::string ReadString(const nlohmann::json& value, const std::string& file, const std::string& path);
const nlohmann::json& Member(const nlohmann::json& object, std::string_view key, const std::string& file,
                             const std::string& path);
const nlohmann::json& ArrayOf(const nlohmann::json& value, const std::string& file, const std::string& path,
                              size_t minLength = 0);

}  // namespace th
