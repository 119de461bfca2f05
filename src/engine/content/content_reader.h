// The checked reader of designer content: one walk over a content file that reads every value into
// the game's typed content and, on the first value that is missing, of the wrong type, out of range
// or not known here, stops with the file, the path inside it and what was expected (ContentError).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/math.h"
#include "engine/object.h"

namespace th {

class Reader {
public:
    Reader(const nlohmann::json& value, std::string file, std::string path);

    const std::string& File() const { return file_; }
    const std::string& Path() const { return path_; }

    // ---- objects ----------------------------------------------------------------------------------
    // The member `key` of this object; an error when it is missing or this is not an object.
    Reader operator[](std::string_view key);
    // The member `key`, or none when the object leaves it out.
    std::optional<Reader> Optional(std::string_view key);
    // Every member of this object has been read: the first one that was not is an unknown field.
    void Done() const;

    // ---- lists ------------------------------------------------------------------------------------
    bool IsList() const { return value_->is_array(); }
    // The entries of this list, which must hold `min` to `max` of them.
    std::vector<Reader> List(size_t min = 0, size_t max = std::numeric_limits<size_t>::max()) const;

    // ---- values -----------------------------------------------------------------------------------
    int32_t Int(int64_t min = std::numeric_limits<int32_t>::min(),
                int64_t max = std::numeric_limits<int32_t>::max()) const;
    double Number() const;
    float Float() const;   // a number a float holds
    float Radius() const;  // a number above 0
    std::string String() const;
    Vec3 Vector3() const;  // [x, y, z]
    std::vector<std::string> Strings(size_t min = 0) const;

    // Fills the designer value fields that `visit` lists (a component's or a record's) from this
    // object. Every such field must stand here, except those named in `elsewhere`, which other
    // content fills; a member that names no field is an error.
    void Fields(const std::function<void(FieldVisitor&)>& visit,
                std::initializer_list<std::string_view> elsewhere = {});

    // An error at this value's path.
    [[noreturn]] void Fail(const std::string& what) const;

private:
    const nlohmann::json* value_;
    std::string file_;
    std::string path_;
    std::vector<std::string> read_;  // the members read so far
};

// The designer values of one component type, read and checked once. Building a scene copies them
// into the live component: the copy reads no content and cannot fail. Copies share the values.
template <class T>
class DesignerValues {
public:
    DesignerValues() : values_(std::make_shared<T>()) {}

    // Reads the values from `section`; see Reader::Fields.
    void Read(Reader section, std::initializer_list<std::string_view> elsewhere = {}) {
        section.Fields([this](FieldVisitor& v) { values_->Fields(v); }, elsewhere);
    }
    // The values as read, for checks and for content that fills fields from elsewhere. Only the
    // reader edits them, before the content is shared.
    T& Edit() { return *values_; }
    const T& operator*() const { return *values_; }
    const T* operator->() const { return values_.get(); }

    void ApplyTo(T& live) const {
        CopyDesignerFields([this](FieldVisitor& v) { values_->Fields(v); },
                           [&live](FieldVisitor& v) { live.Fields(v); });
    }

private:
    std::shared_ptr<T> values_;  // a component that never joins a scene
};

// Reads a record type (QuestMissions, ColorBlock, ...) from `r` through its field listing.
template <class R>
R ReadRecord(Reader r) {
    R record;
    r.Fields([&record](FieldVisitor& v) { record.Fields(v); });
    return record;
}

}  // namespace th
