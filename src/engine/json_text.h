// Text as a JSON string, for the lines machines read (the trace, the analytics event log, the
// engine's event details): written by the JSON library, quotes and escapes included, its UTF-8 kept
// as it is (not \u escapes) and invalid UTF-8 replaced with U+FFFD, so that every line stays valid
// JSON whatever the text. Control characters are escaped as the library does: \b \f \n \r \t, the
// others \u00XX.
#pragma once

#include <string>
#include <string_view>

namespace th {

std::string JsonString(std::string_view text);  // say "hi" -> "say \"hi\""

}  // namespace th
