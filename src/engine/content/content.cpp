/*
 * Turns JSON text into documents kept by file name, and writes their sections into the fields that
 * a type lists through a FieldVisitor. Text passes through ParseContentJson before it is stored;
 * ApplySection then matches a section's keys to the listed fields and hands each to AssignField,
 * which calls ApplySection again for a nested record. The file name and a slash-separated path
 * travel down with the value, so that a ContentError names the exact spot. CopyDesignerFields
 * moves the same set of fields from one object to another without going through JSON.
 */
#include "engine/content/content.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

#include "engine/files/text_file.h"

namespace th {

using nlohmann::json;

// An empty path stands for the whole document and is shown as "/". A typical message reads:
// units.json: /Unit/speed: expected a number, got "fast".
ContentError::ContentError(const std::string& file, const std::string& path, const std::string& what)
    : std::runtime_error(file + ": " + (path.empty() ? "/" : path) + ": " + what) {}

namespace {

// 4194304 bytes for one file, passed to ReadTextFile by LoadDirectory.
constexpr size_t kMaxContentFileBytes = 4 * 1024 * 1024;
constexpr int kMaxJsonDepth = 64;  // the game's content nests five deep

// Writes `v` as JSON into `out` until `out` holds `budget` characters: a value of any size is
// described by its start, and no more of it is walked than that.
void DescribeInto(const json& v, std::string& out, size_t budget) {
    if (out.size() >= budget) return;
    if (v.is_array() || v.is_object()) {
        out += v.is_array() ? '[' : '{';
        bool first = true;
        // The length is tested before each entry, so a list of a million numbers stops after the
        // few that fill the budget.
        for (auto it = v.begin(); it != v.end() && out.size() < budget; ++it) {
            if (!first) out += ',';
            first = false;
            if (v.is_object()) out += json(it.key()).dump() + ':';
            DescribeInto(*it, out, budget);
        }
        // Added even when the loop stopped early; Describe then cuts the text before this bracket
        // can mislead, as the budget was already reached.
        out += v.is_array() ? ']' : '}';
        return;
    }
    // Bytes that are not valid UTF-8 are replaced, as dump would otherwise throw in the middle of
    // building an error message.
    out += v.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string Describe(const json& v) {
    std::string s;
    // One more than the 60 characters shown, so that a text of exactly 60 can be told from one
    // that was longer. The longer one keeps 57 characters and gets three dots, which makes 60
    // again.
    DescribeInto(v, s, 61);
    if (s.size() > 60) s = s.substr(0, 57) + "...";
    return s;
}
[[noreturn]] void Fail(const std::string& file, const std::string& path, const std::string& expected, const json& got) {
    throw ContentError(file, path, "expected " + expected + ", got " + Describe(got));
}
}  // namespace

// Gives callers elsewhere the same wording as the readers here, since Fail is local to this file.
void ContentFail(const std::string& file, const std::string& path, const std::string& expected, const json& got) {
    Fail(file, path, expected, got);
}

// Checks the text in two passes: a plain scan for depth, then the parse itself with a callback
// that watches for repeated keys. `path` is where the text sits in its file, empty for a whole
// file, and it is put in front of the paths reported from inside the text.
json ParseContentJson(std::string_view text, const std::string& file, const std::string& path) {
    // Nesting is counted before the parser sees the text: a document nested thousands deep would
    // exhaust the stack wherever it was later copied, compared or printed.
    int depth = 0;
    // Brackets inside a string are text and must not count towards the depth.
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and the second of two backslashes does not escape what follows.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 64th open bracket is accepted and the 65th throws. Lists and objects count
            // alike.
            if (++depth > kMaxJsonDepth)
                throw ContentError(file, path,
                                   "expected JSON nested at most " + std::to_string(kMaxJsonDepth) + " deep");
        } else if (c == ']' || c == '}') {
            // A stray closing bracket may take this below zero; the scan does not judge the
            // syntax, and the parser refuses such a text afterwards.
            --depth;
        }
    }
    // A key written twice in one object would quietly lose its first value: the parser's callback
    // sees each key as it comes and stops at the second, with the path to it.
    struct Level {
        bool object = false;
        std::set<std::string, std::less<>> keys;  // an object's keys so far
        std::string key;                          // the one being read
        // Moves on only when an entry is finished, so during an entry it holds that entry's own
        // place, counted from 0.
        size_t index = 0;                         // a list's entry being read
    };
    // The objects and lists open at this moment, outermost first.
    std::vector<Level> levels;
    // Builds the path of a key in the innermost object. The last level is left out of the loop
    // because `key` takes its place: with an object at key "A", a list at entry 2 and an object
    // inside it, the key "hp" gives /A/2/hp.
    const auto here = [&](const std::string& key) {
        std::string at = path;
        for (size_t i = 0; i + 1 < levels.size(); ++i)
            at += "/" + (levels[i].object ? levels[i].key : std::to_string(levels[i].index));
        return at + "/" + key;
    };
    // Called once a plain value, list or object has ended. It counts only when the enclosing level
    // is a list; after the outermost value no level is left, hence the test for empty.
    const auto entryDone = [&] {
        if (!levels.empty() && !levels.back().object) ++levels.back().index;
    };
    const json::parser_callback_t seeKeys = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start: levels.push_back(Level{true, {}, {}, 0}); break;
            case json::parse_event_t::array_start: levels.push_back(Level{false, {}, {}, 0}); break;
            case json::parse_event_t::key: {
                Level& l = levels.back();
                std::string key = parsed.get<std::string>();
                if (!l.keys.insert(key).second)
                    throw ContentError(file, here(key),
                                       "expected each key once in an object, got \"" + key + "\" twice");
                // Stored after the check, so that levels opened under this key find its name when
                // they build a path.
                l.key = std::move(key);
                break;
            }
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                // The pop comes first: the finished list or object is an entry of its parent, and
                // it is the parent's index that must advance.
                levels.pop_back();
                entryDone();
                break;
            case json::parse_event_t::value: entryDone(); break;
        }
        // True keeps the parsed value; false would make the parser drop it from the result.
        return true;
    };
    try {
        return json::parse(text, seeKeys);
    } catch (const json::exception& e) {
        // Only the parser's own exceptions are reworded. The ContentError thrown for a repeated
        // key is not a json::exception, so it passes through with its more exact path.
        throw ContentError(file, path, std::string("expected valid JSON: ") + e.what());
    }
}

// The pointer leads into this Content's own document and must not be used after the Content is
// gone. Null means that no file of that name was loaded.
const json* Content::File(std::string_view file) const {
    auto it = files_.find(file);
    return it == files_.end() ? nullptr : &it->second;
}

Content Content::LoadDirectory(const std::string& dir) {
    Content c;
    std::error_code ec;
    // With `ec` given, a missing path yields false instead of a filesystem exception, so the
    // caller gets a ContentError here too.
    if (!std::filesystem::is_directory(dir, ec)) throw ContentError(dir, "", "expected a content folder");
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json") paths.push_back(entry.path());
    // Directory listings come in no fixed order. Sorting makes the load order repeatable, so of
    // several bad files the same one is reported each time.
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
        // The name without its folder is the key that File and OverrideTop look up.
        const std::string name = p.filename().string();
        auto text = ReadTextFile(p.string(), kMaxContentFileBytes);
        if (auto* refused = std::get_if<FileRefusal>(&text))
            throw ContentError(name, "", "expected a readable content file, but it is " + refused->reason);
        c.files_[name] = ParseContentJson(std::get<std::string>(text), name, "");
    }
    return c;
}

Content Content::FromTexts(const std::map<std::string, std::string>& files) {
    Content c;
    for (const auto& [name, text] : files) c.files_[name] = ParseContentJson(text, name, "");
    return c;
}

// Searches the top-level keys of the documents and stops at the first match, so a type present in
// two files is read from one of them only. A document whose root is not an object is passed over.
// The null pointer, not the empty name, is the sign that nothing was found.
std::pair<std::string, const json*> Content::FindSection(std::string_view type) const {
    for (const auto& [name, doc] : files_) {
        if (!doc.is_object()) continue;
        auto it = doc.find(type);
        if (it != doc.end()) return {name, &*it};
    }
    return {"", nullptr};
}

void Content::Override(const std::string& type, const std::string& field, const std::string& text) {
    auto [file, section] = FindSection(type);
    if (!section) throw ContentError("content", "/" + type, "expected a component type that content configures");
    // The right side is evaluated first, so text that fails to parse throws before the document
    // changes. The new value is checked against the field's kind and range only when the section
    // is applied.
    files_[file][type][field] = ParseContentJson(text, file, "/" + type + "/" + field);
}

// Replaces or adds a key at the root of a named file, where Override looks the file up by its
// section. The file must be loaded already; the key need not exist.
void Content::OverrideTop(std::string_view file, const std::string& key, const std::string& text) {
    auto it = files_.find(file);
    if (it == files_.end()) throw ContentError(std::string(file), "", "expected a content file of that name");
    it->second[key] = ParseContentJson(text, std::string(file), "/" + key);
}

double ReadNumber(const json& value, const std::string& file, const std::string& path) {
    if (!value.is_number()) Fail(file, path, "a number", value);
    return value.get<double>();
}

int32_t ReadInt(const json& value, const std::string& file, const std::string& path, int64_t min, int64_t max) {
    // A number written with a decimal point is refused even when it is whole: 5 passes and 5.0
    // does not.
    if (!value.is_number_integer()) Fail(file, path, "an integer", value);
    // An unsigned number past the 64-bit signed range would wrap in the conversion below.
    if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(max))
        Fail(file, path, "an integer from " + std::to_string(min) + " to " + std::to_string(max), value);
    const int64_t v = value.get<int64_t>();
    if (v < min || v > max)
        Fail(file, path, "an integer from " + std::to_string(min) + " to " + std::to_string(max), value);
    // The narrowing is exact only while `min` and `max` lie within 32 bits, which AssignField sees
    // to by clamping them.
    return static_cast<int32_t>(v);
}

float ReadFloat(const json& value, const std::string& file, const std::string& path) {
    const double v = ReadNumber(value, file, path);
    // Compared as a double, before the conversion: 1e39 is above the largest float, about 3.4e38,
    // and converting it would be undefined. The negated form refuses a NaN as well.
    if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max())))
        Fail(file, path, "a number that fits in 32 bits", value);
    return static_cast<float>(v);
}

std::string ReadString(const json& value, const std::string& file, const std::string& path) {
    if (!value.is_string()) Fail(file, path, "a string", value);
    return value.get<std::string>();
}

Vec3 ReadVec3(const json& value, const std::string& file, const std::string& path) {
    if (!value.is_array() || value.size() != 3) Fail(file, path, "a list of three numbers [x, y, z]", value);
    return Vec3{ReadFloat(value[0], file, path + "/0"), ReadFloat(value[1], file, path + "/1"),
                ReadFloat(value[2], file, path + "/2")};
}

namespace {
std::string EndText(double v) {
    // Whole limits are shown without a fraction, so 100.0 reads "100" while 0.5 stays "0.5". The
    // bound of 1e15 keeps the cast to an integer within range.
    return v == std::floor(v) && std::fabs(v) < 1e15 ? std::to_string(static_cast<int64_t>(v)) : json(v).dump();
}
// `v` read from `value`, checked against the field's range.
template <class T>
T InFieldRange(T v, const FieldRef& field, const json& value, const std::string& file, const std::string& path) {
    // Both ends are allowed. The test is negated so that a NaN, for which each comparison is
    // false, fails too.
    if (!(static_cast<double>(v) >= field.min && static_cast<double>(v) <= field.max))
        Fail(file, path, "a number from " + EndText(field.min) + " to " + EndText(field.max), value);
    return v;
}
}  // namespace

// Writes one JSON value through the field's untyped pointer. `field.kind` alone decides the cast,
// so it must match the real type behind `field.ptr`. Scalars, vectors and colours are read in full
// before they are stored, so a refused value leaves such a field as it was.
void AssignField(FieldRef field, const json& value, const std::string& file, const std::string& path) {
    switch (field.kind) {
        case FieldKind::Int: {
            const auto end = [](double v, int64_t open) {
                // An infinite limit means none was set and becomes the 32-bit one; a finite limit
                // is clamped before the cast. A field with minimum 0 and no maximum thus takes 0
                // to 2147483647.
                return std::isinf(v) ? open : static_cast<int64_t>(std::clamp(v, -2147483648.0, 2147483647.0));
            };
            *static_cast<int32_t*>(field.ptr) =
                ReadInt(value, file, path, end(field.min, INT32_MIN), end(field.max, INT32_MAX));
            return;
        }
        case FieldKind::Float:
            *static_cast<float*>(field.ptr) = InFieldRange(ReadFloat(value, file, path), field, value, file, path);
            return;
        case FieldKind::Double:
            *static_cast<double*>(field.ptr) = InFieldRange(ReadNumber(value, file, path), field, value, file, path);
            return;
        case FieldKind::Bool:
            if (!value.is_boolean()) Fail(file, path, "true or false", value);
            *static_cast<bool*>(field.ptr) = value.get<bool>();
            return;
        case FieldKind::String: *static_cast<std::string*>(field.ptr) = ReadString(value, file, path); return;
        case FieldKind::Vec3: {
            const Vec3 v = ReadVec3(value, file, path);
            const float xyz[3] = {v.x, v.y, v.z};
            // Called for its check only: each of the three parts must lie in the field's range,
            // and an error names the part, such as /1 for y.
            for (size_t k = 0; k < 3; ++k) InFieldRange(xyz[k], field, value[k], file, path + "/" + std::to_string(k));
            *static_cast<Vec3*>(field.ptr) = v;
            return;
        }
        case FieldKind::Color: {
            if (!value.is_array() || value.size() != 4) Fail(file, path, "a colour [r, g, b, a]", value);
            Color c{ReadFloat(value[0], file, path + "/0"), ReadFloat(value[1], file, path + "/1"),
                    ReadFloat(value[2], file, path + "/2"), ReadFloat(value[3], file, path + "/3")};
            *static_cast<Color*>(field.ptr) = c;
            return;
        }
        case FieldKind::Enum: {
            // A name's position in this list is the value given to the enum's setter, so the two
            // must stay in step.
            const auto names = field.Enum().names();
            if (value.is_string()) {
                const std::string name = value.get<std::string>();
                for (size_t i = 0; i < names.size(); ++i) {
                    if (names[i] == name) {
                        field.Enum().set(field.ptr, static_cast<int64_t>(i));
                        return;
                    }
                }
            }
            // Reached by an unknown name and by a value that is not a string; both get the list of
            // accepted names. Fail does not return, so the case cannot run on into the next.
            std::string expected = "one of";
            for (size_t i = 0; i < names.size(); ++i) expected += (i ? ", " : " ") + std::string(names[i]);
            Fail(file, path, expected, value);
        }
        case FieldKind::Record:
            if (!value.is_object()) Fail(file, path, "an object", value);
            ApplySection([&](FieldVisitor& v) { field.Record().visit(field.ptr, v); }, value, file, path);
            return;
        case FieldKind::Array: {
            if (!value.is_array()) Fail(file, path, "a list", value);
            const ArrayOps& ops = field.Array();
            // Resized first so that each entry has a place to be written to. Entries are then
            // assigned in turn through this same function, which lets a list hold records or
            // further lists.
            ops.resize(field.ptr, value.size());
            for (size_t i = 0; i < value.size(); ++i)
                AssignField(ops.at(field.ptr, i), value[i], file, path + "/" + std::to_string(i));
            return;
        }
        case FieldKind::Object:
        case FieldKind::Component:
        case FieldKind::Prefab:
            throw ContentError(file, path, "expected no value: this reference is wired by the scene");
    }
}

namespace {
// Decides which fields belong to content, for loading and for copying alike. References, and lists
// of them, are left out because the scene wires them.
bool IsContentField(const FieldRef& f) {
    if (!f.designer || IsReferenceKind(f.kind)) return false;
    if (f.kind == FieldKind::Array && IsReferenceKind(f.Array().element)) return false;
    return true;
}
}  // namespace

// Holds section and type to an exact match: each content field must have a key, and each key must
// be a field. Fields are written as they are visited, so an error part way leaves the earlier ones
// assigned.
void ApplySection(const std::function<void(FieldVisitor&)>& visit, const json& section, const std::string& file,
                  const std::string& path, std::initializer_list<std::string_view> elsewhere) {
    if (!section.is_object()) Fail(file, path, "an object", section);
    struct Applier : FieldVisitor {
        const json& section;
        const std::string& file;
        const std::string& path;
        std::initializer_list<std::string_view> elsewhere;
        std::vector<std::string> seen;
        Applier(const json& s, const std::string& f, const std::string& p, std::initializer_list<std::string_view> e)
            : section(s), file(f), path(p), elsewhere(e) {}
        void operator()(std::string_view name, FieldRef field) override {
            if (!IsContentField(field)) return;
            // These names are skipped without being noted in `seen`, so a section that does hold
            // such a key is refused below as unknown.
            if (std::find(elsewhere.begin(), elsewhere.end(), name) != elsewhere.end()) return;
            seen.emplace_back(name);
            auto it = section.find(name);
            if (it == section.end())
                throw ContentError(file, path + "/" + std::string(name), "expected a value, found none");
            AssignField(field, *it, file, path + "/" + std::string(name));
        }
    } applier(section, file, path, elsewhere);
    visit(applier);
    for (auto it = section.begin(); it != section.end(); ++it) {
        if (std::find(applier.seen.begin(), applier.seen.end(), it.key()) == applier.seen.end())
            throw ContentError(file, path + "/" + it.key(), "expected no such field: nothing here takes it");
    }
}

namespace {
// The designer value fields of one listing, in order: held in place up to a typical component's
// number of them (a copy made for every object a template builds allocates nothing), beyond that
// on the heap.
class FieldList final : public FieldVisitor {
public:
    void operator()(std::string_view, FieldRef field) override {
        if (!IsContentField(field)) return;
        // The first 40 fields go in the array and later ones in the vector. Index 40 is therefore
        // the vector's entry 0.
        if (count_ < inPlace_.size()) {
            inPlace_[count_] = field;
        } else {
            more_.push_back(field);
        }
        ++count_;
    }
    size_t size() const { return count_; }
    const FieldRef& operator[](size_t i) const {
        return i < inPlace_.size() ? inPlace_[i] : more_[i - inPlace_.size()];
    }

private:
    std::array<FieldRef, 40> inPlace_{};
    std::vector<FieldRef> more_;
    size_t count_ = 0;
};

// Casts both pointers by the kind of `from`, so the two fields must be of the same kind.
void CopyField(const FieldRef& from, const FieldRef& to) {
    switch (from.kind) {
        case FieldKind::Int: *static_cast<int32_t*>(to.ptr) = *static_cast<const int32_t*>(from.ptr); return;
        case FieldKind::Float: *static_cast<float*>(to.ptr) = *static_cast<const float*>(from.ptr); return;
        case FieldKind::Double: *static_cast<double*>(to.ptr) = *static_cast<const double*>(from.ptr); return;
        case FieldKind::Bool: *static_cast<bool*>(to.ptr) = *static_cast<const bool*>(from.ptr); return;
        case FieldKind::String: *static_cast<std::string*>(to.ptr) = *static_cast<const std::string*>(from.ptr); return;
        case FieldKind::Vec3: *static_cast<Vec3*>(to.ptr) = *static_cast<const Vec3*>(from.ptr); return;
        case FieldKind::Color: *static_cast<Color*>(to.ptr) = *static_cast<const Color*>(from.ptr); return;
        // Goes through the enum's own accessors, as its storage type is not known here.
        case FieldKind::Enum: to.Enum().set(to.ptr, from.Enum().get(from.ptr)); return;
        case FieldKind::Record:
            // Copies field by field instead of the whole record, so references inside it keep what
            // the target has.
            CopyDesignerFields([&](FieldVisitor& v) { from.Record().visit(from.ptr, v); },
                               [&](FieldVisitor& v) { to.Record().visit(to.ptr, v); });
            return;
        case FieldKind::Array: {
            const size_t n = from.Array().size(from.ptr);
            to.Array().resize(to.ptr, n);
            for (size_t i = 0; i < n; ++i) CopyField(from.Array().at(from.ptr, i), to.Array().at(to.ptr, i));
            return;
        }
        case FieldKind::Object:
        case FieldKind::Component:
        case FieldKind::Prefab: return;  // references are the scene's, not content
    }
}
}  // namespace

void CopyDesignerFields(const std::function<void(FieldVisitor&)>& from, const std::function<void(FieldVisitor&)>& to) {
    FieldList source, target;
    from(source);
    to(target);
    // Two listings of one type list the same fields in the same order.
    const size_t n = std::min(source.size(), target.size());
    for (size_t i = 0; i < n; ++i) CopyField(source[i], target[i]);
}

}  // namespace th
