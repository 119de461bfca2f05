// Designer content: JSON files under content/, keyed by component type and field name. `Content`
// holds the files as written (and the runner's overrides); the game reads them once, through the
// checked reader of game_content.h, into typed values that the scenes are built from.
#pragma once

#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/fields.h"
#include "engine/object.h"

namespace th {

class ContentError : public std::runtime_error {
public:
    ContentError(const std::string& file, const std::string& path, const std::string& what);
};

class Content {
public:
    // Reads every *.json file of `dir`. Throws ContentError for a file that is not a regular file
    // of at most 4 MiB, or not valid JSON nested at most 64 deep.
    static Content LoadDirectory(const std::string& dir);
    // Content from files given in memory (tests): file name -> JSON text.
    static Content FromTexts(const std::map<std::string, std::string>& files);

    // Overrides field `field` of the section `type` (a component type), wherever that section
    // lives. Throws ContentError when no file has such a section or `json` is not valid JSON.
    void Override(const std::string& type, const std::string& field, const std::string& json);
    // Replaces the top-level value `key` of `file`.
    void OverrideTop(std::string_view file, const std::string& key, const std::string& json);

    // The whole of `file`, or null when there is no such file.
    const nlohmann::json* File(std::string_view file) const;

private:
    std::pair<std::string, const nlohmann::json*> FindSection(std::string_view type) const;
    std::map<std::string, nlohmann::json, std::less<>> files_;
};

// Assigns `value` to `field`. `file` and `path` locate the value for error messages.
void AssignField(FieldRef field, const nlohmann::json& value, const std::string& file, const std::string& path);
// Fills every designer value field listed by `visit` from the JSON object `section`; a missing
// designer field or a key that names no field is an error. Fields named in `elsewhere` are filled
// from other content and must not stand in the section.
void ApplySection(const std::function<void(FieldVisitor&)>& visit, const nlohmann::json& section,
                  const std::string& file, const std::string& path,
                  std::initializer_list<std::string_view> elsewhere = {});

// Copies every designer value field (what content fills) of `from` into `to`, two listings of the
// same type: lists are resized, records copied field by field. References are left alone.
void CopyDesignerFields(const std::function<void(FieldVisitor&)>& from, const std::function<void(FieldVisitor&)>& to);

// Reads [x, y, z].
Vec3 ReadVec3(const nlohmann::json& value, const std::string& file, const std::string& path);
// Reads a number, an integer or a string, checking its type (and range, where given).
double ReadNumber(const nlohmann::json& value, const std::string& file, const std::string& path);
int32_t ReadInt(const nlohmann::json& value, const std::string& file, const std::string& path, int64_t min = INT32_MIN,
                int64_t max = INT32_MAX);
float ReadFloat(const nlohmann::json& value, const std::string& file,
                const std::string& path);  // a number a float holds
std::string ReadString(const nlohmann::json& value, const std::string& file, const std::string& path);
// Parses `text` as JSON; too deep a nesting or invalid JSON is a ContentError at `path` of `file`.
nlohmann::json ParseContentJson(std::string_view text, const std::string& file, const std::string& path);
// "expected `expected`, got VALUE" at `path` of `file`.
[[noreturn]] void ContentFail(const std::string& file, const std::string& path, const std::string& expected,
                              const nlohmann::json& got);

}  // namespace th
