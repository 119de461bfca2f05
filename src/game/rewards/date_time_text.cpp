/*
 * Turns epoch seconds into fixed-width text and back. Parse matches the text's shape against one
 * pattern before it reads any number, then checks the date, so malformed text yields nothing.
 */
#include "game/rewards/date_time_text.h"

#include <cstdio>

#include "engine/device.h"

namespace th::date_time_text {

namespace {
constexpr std::string_view kPattern = "dddd-dd-dd dd:dd:dd";  // 'd' stands for one decimal digit

// The number written by the digits at [at, at + count).
int Digits(std::string_view text, size_t at, size_t count) {
    // Parse has already matched the pattern, so each character here is a digit: "12" gives 1, then
    // 1 * 10 + 2.
    int value = 0;
    for (size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}
}  // namespace

std::string Format(int64_t seconds) {
    const LocalDateTime t = FromEpochSeconds(seconds);
    char buffer[48];
    const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                                t.minute, t.second);
    // A negative n, snprintf's error result, gives an empty text.
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

std::optional<int64_t> Parse(std::string_view text) {
    if (text.size() != kPattern.size()) return std::nullopt;
    for (size_t i = 0; i < kPattern.size(); ++i) {
        const bool ok = kPattern[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == kPattern[i];
        if (!ok) return std::nullopt;
    }
    const LocalDateTime t{Digits(text, 0, 4),  Digits(text, 5, 2),  Digits(text, 8, 2),
                          Digits(text, 11, 2), Digits(text, 14, 2), Digits(text, 17, 2)};
    // The pattern alone would let month 13 through.
    if (!IsValid(t)) return std::nullopt;
    return ToEpochSeconds(t);
}

}  // namespace th::date_time_text
