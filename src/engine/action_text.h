// The pieces of the player's actions as a recording writes them: lines of a scenario script.
#pragma once

#include <string>
#include <string_view>

#include "engine/number_text.h"

namespace th {

// A float written so that it reads back to the bit: its exact value, to 17 significant digits.
inline std::string ActionNumber(float v) {
    char text[40];
    const auto end = GeneralText(text, text + sizeof text, static_cast<double>(v), 17).ptr;
    return std::string(text, end);
}

// A text in a script's double quotes, its quotes and backslashes escaped.
inline std::string ActionText(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

}  // namespace th
