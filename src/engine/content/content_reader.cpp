/*
 * Walks a JSON value by handing out child readers that carry the file name and the path so far, so
 * a failure at depth can name its place. Each reader points into the parsed JSON, which must
 * outlive it, and remembers the members taken from its own object. Reading those members first and
 * calling Done last on the same reader turns leftover members into errors.
 */
#include "engine/content/content_reader.h"

#include <algorithm>

namespace th {

using nlohmann::json;

Reader::Reader(const json& value, std::string file, std::string path)
    : value_(&value), file_(std::move(file)), path_(std::move(path)) {}

void Reader::Fail(const std::string& what) const { throw ContentError(file_, path_, what); }

Reader Reader::operator[](std::string_view key) {
    if (!value_->is_object()) ContentFail(file_, path_, "an object", *value_);
    auto it = value_->find(key);
    const std::string path = path_ + "/" + std::string(key);
    if (it == value_->end()) throw ContentError(file_, path, "expected a value, found none");
    // Noted only once the member is found, since Done compares the object's keys with this list.
    // The returned child starts with an empty list of its own.
    read_.emplace_back(key);
    return Reader(*it, file_, path);
}

std::optional<Reader> Reader::Optional(std::string_view key) {
    if (!value_->is_object()) ContentFail(file_, path_, "an object", *value_);
    if (!value_->contains(key)) return std::nullopt;
    return (*this)[key];
}

void Reader::Done() const {
    if (!value_->is_object()) ContentFail(file_, path_, "an object", *value_);
    for (auto it = value_->begin(); it != value_->end(); ++it) {
        // Checks this level alone; nested objects need their own Done.
        if (std::find(read_.begin(), read_.end(), it.key()) == read_.end())
            throw ContentError(file_, path_ + "/" + it.key(), "expected no such field: nothing here takes it");
    }
}

std::vector<Reader> Reader::List(size_t min, size_t max) const {
    if (!value_->is_array()) ContentFail(file_, path_, "a list", *value_);
    const size_t n = value_->size();
    if (n < min || n > max) {
        // List(3, 3) asks for "exactly 3", List(1) for "at least 1" and List(2, 4) for "2 to 4".
        const std::string wanted = min == max ? "exactly " + std::to_string(min)
                                   : max == std::numeric_limits<size_t>::max()
                                       ? "at least " + std::to_string(min)
                                       : std::to_string(min) + " to " + std::to_string(max);
        throw ContentError(file_, path_, "expected a list of " + wanted + " entries, got " + std::to_string(n));
    }
    std::vector<Reader> entries;
    entries.reserve(n);
    for (size_t i = 0; i < n; ++i) entries.emplace_back((*value_)[i], file_, path_ + "/" + std::to_string(i));
    return entries;
}

int32_t Reader::Int(int64_t min, int64_t max) const { return ReadInt(*value_, file_, path_, min, max); }

double Reader::Number() const { return ReadNumber(*value_, file_, path_); }

float Reader::Radius() const {
    const float r = ReadFloat(*value_, file_, path_);
    // The negated test refuses zero and negatives, and would refuse a NaN too.
    if (!(r > 0)) Fail("expected a radius above 0");
    return r;
}

float Reader::Float() const { return ReadFloat(*value_, file_, path_); }

std::string Reader::String() const { return ReadString(*value_, file_, path_); }

Vec3 Reader::Vector3() const { return ReadVec3(*value_, file_, path_); }

std::vector<std::string> Reader::Strings(size_t min) const {
    std::vector<std::string> out;
    for (const Reader& entry : List(min)) out.push_back(entry.String());
    return out;
}

void Reader::Fields(const std::function<void(FieldVisitor&)>& visit,
                    std::initializer_list<std::string_view> elsewhere) {
    // Leaves read_ untouched, because ApplySection itself refuses unknown keys. A Done on this
    // reader would still report members taken only here.
    ApplySection(visit, *value_, file_, path_, elsewhere);
}

}  // namespace th
