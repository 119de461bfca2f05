/*
 * Turns a loosely typed argument into the exact variant alternative that an operation's `invoke`
 * reads with std::get, which throws on a mismatch, and puts the kinds into words.
 */
#include "engine/type_info.h"

#include <cmath>

namespace th {

const char* ArgKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None: return "no argument";
        case ArgKind::Int: return "an integer";
        case ArgKind::Float: return "a number";
        case ArgKind::String: return "a string";
        case ArgKind::Bool: return "true or false";
    }
    return "?";
}

bool CoerceArg(const OpArg& in, ArgKind want, OpArg& out) {
    // Except for None, a refusal leaves `out` untouched, so read it only after true.
    switch (want) {
        case ArgKind::None: out = std::monostate{}; return std::holds_alternative<std::monostate>(in);
        case ArgKind::Int:
            if (auto* i = std::get_if<int32_t>(&in)) {
                out = *i;
                return true;
            }
            return false;
        case ArgKind::Float:
            if (auto* f = std::get_if<float>(&in)) {
                out = *f;
                return true;
            }
            // The one conversion between kinds: an integer widens, so 3 becomes 3.0f, and beyond
            // 2^24 it may round. The Int case refuses 3.0f in turn.
            if (auto* i = std::get_if<int32_t>(&in)) {
                out = static_cast<float>(*i);
                return true;
            }
            return false;
        case ArgKind::String:
            if (auto* s = std::get_if<std::string>(&in)) {
                out = *s;
                return true;
            }
            return false;
        case ArgKind::Bool:
            if (auto* b = std::get_if<bool>(&in)) {
                out = *b;
                return true;
            }
            return false;
    }
    return false;
}

}  // namespace th
