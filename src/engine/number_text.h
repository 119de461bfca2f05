// Numbers as text, the same on every build: the shortest text that reads back as the same float
// (plain, or d.ddde±xx), a double with a fixed count of decimals, to a count of significant digits
// (as printf's %g writes it) or in scientific form to a count of decimals, and a double read back. The
// desktop builds use the standard library's charconv; a standard library without its
// floating-point forms (the web build's) uses the portable versions below, which give the same
// text, so that traces and digests agree across builds.
#pragma once

#include <charconv>

namespace th {

std::to_chars_result ShortestText(char* first, char* last, float value);                   // 0.5, 12, 1e+20
std::to_chars_result ShortestScientific(char* first, char* last, float value);             // 5e-01, 1.2e+01
std::to_chars_result FixedText(char* first, char* last, double value, int decimals);       // 1.500
std::to_chars_result GeneralText(char* first, char* last, double value, int digits);       // 0.3333333, 1e+15
std::to_chars_result ScientificText(char* first, char* last, double value, int decimals);  // 1.50e+15
std::from_chars_result ReadDouble(const char* first, const char* last, double& value);

namespace portable {
// The same, from printf and strtod: used where charconv lacks them, and checked against it.
std::to_chars_result ShortestText(char* first, char* last, float value);
std::to_chars_result ShortestScientific(char* first, char* last, float value);
std::to_chars_result FixedText(char* first, char* last, double value, int decimals);
std::to_chars_result GeneralText(char* first, char* last, double value, int digits);
std::to_chars_result ScientificText(char* first, char* last, double value, int decimals);
std::from_chars_result ReadDouble(const char* first, const char* last, double& value);
}  // namespace portable

}  // namespace th
