// The date-time text of the daily reward calendar: the one form in which the claim time and the
// next reward time are kept in the store, "YYYY-MM-DD hh:mm:ss" (for example "2026-12-23 10:00:00").
// Local times only, no time zone, to the whole second; a time written by Format reads back by
// Parse to the same second.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace th::date_time_text {

// The text of a local time given in seconds since 1970-01-01 00:00:00 local. Years 1 to 9999 have
// a text that Parse reads back; a time outside them is written anyway and does not read back.
std::string Format(int64_t seconds);

// The local time, in seconds since 1970-01-01 00:00:00 local, of a text of exactly the form that
// Format writes (nineteen characters, nothing before or after) naming a valid date and time;
// nothing for any other text.
std::optional<int64_t> Parse(std::string_view text);

}  // namespace th::date_time_text
