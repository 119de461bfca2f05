/*
 * Converts between calendar dates and seconds since 1970 by pure integer arithmetic, and keeps the
 * device's local clock on top of that. The clock is a base plus the real seconds elapsed, so
 * setting or shifting it changes the base alone.
 */
#include "engine/device.h"

#include <algorithm>
#include <cmath>

namespace th {
namespace {
// Howard Hinnant's civil-from-days algorithms.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last. For 1970-01-01, y becomes 1969,
    // era 4, yoe 369, doy 306 and doe 135080, and the result is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}
}  // namespace

int64_t ToEpochSeconds(const LocalDateTime& t) {
    return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * 86400 + t.hour * 3600 +
           t.minute * 60 + t.second;
}

LocalDateTime FromEpochSeconds(int64_t s) {
    // Rounds days down before 1970 too, so rest stays within 0 to 86399: s = -1 gives day -1 and
    // 23:59:59.
    int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    int64_t rest = s - days * 86400;
    LocalDateTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest % 3600 / 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

bool IsValid(const LocalDateTime& t) {
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 ||
        t.second < 0 || t.second > 59 || t.year < 1 || t.year > 9999)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    // The month was checked above, so the index is in range. February has 29 days in 2000 and 28
    // in 1900.
    const int max = kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
    return t.day <= max;
}

// Subtracting the elapsed real time makes the sum in LocalNowSeconds equal t at this moment.
void Device::SetClock(const LocalDateTime& t) { clockBase_ = static_cast<double>(ToEpochSeconds(t)) - realSeconds_; }

void Device::ShiftClock(double seconds) {
    // The clock stays within the years 1 to 9999 that a date can show.
    constexpr double kEarliest = -62135596800.0;  // 0001-01-01 00:00:00
    constexpr double kLatest = 253402300799.0;    // 9999-12-31 23:59:59
    // The limits apply to base plus elapsed time, hence the subtraction on both.
    clockBase_ = std::clamp(clockBase_ + seconds, kEarliest - realSeconds_, kLatest - realSeconds_);
}

LocalDateTime Device::LocalNow() const {
    // A plain cast would round -0.5 up to 0; floor gives -1, the second still running.
    return FromEpochSeconds(static_cast<int64_t>(std::floor(LocalNowSeconds() + 1e-9)));
}

}  // namespace th
