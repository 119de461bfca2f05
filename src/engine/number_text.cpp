/*
 * Turns floats and doubles into text and text into doubles, writing into the caller's range and
 * answering with charconv's result types. The shortest forms go from the value to its digits, from
 * those to a plain or scientific string, and last into the range; the fixed, general and
 * scientific forms take printf's output instead. The portable set is compiled in every build,
 * while the functions after it either forward to that set or to the standard library, as the
 * platform decides. Nothing here keeps state between calls.
 */
#include "engine/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace th {

namespace portable {

namespace {

// All or nothing: when the text does not fit, the range is left unwritten and the result points at
// `last`. No terminating zero is added, so callers must use the returned pointer as the end.
std::to_chars_result Put(char* first, char* last, const char* text, size_t n) {
    if (static_cast<size_t>(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, std::errc{}};
}

// The shortest decimal digits that read back as `v` (positive, finite, not zero), and the decimal
// exponent of the first: v ≈ 0.d1d2… × 10^(exponent + 1). Of the shortest, the closest to `v`.
int ShortestDigits(float v, char digits[16], int& exponent) {
    char buf[48];
    // Nine significant digits tell any two floats apart, so the loop ends by then, and counting up
    // makes the first hit the shortest. For 12.5 one and two digits give 10 and 12, three give
    // 12.5: digits "125", exponent 1.
    for (int n = 1; n <= 9; ++n) {
        // %e counts the digits after the point, hence n - 1 for n in all.
        std::snprintf(buf, sizeof buf, "%.*e", n - 1, static_cast<double>(v));
        // buf: d[.ddd]e±xx
        int count = 0;
        char* p = buf;
        for (; *p && *p != 'e'; ++p)
            if (*p != '.') digits[count++] = *p;
        // p rests on the 'e', so atoi reads the signed exponent after it: "e-05" gives -5.
        exponent = std::atoi(p + 1);
        if (std::strtof(buf, nullptr) == v) return count;
        // The nearest n digits may miss where the gap below a power of two is narrower; a
        // neighbour one unit away may still read back.
        for (const int step : {-1, 1}) {
            // Each step works on a copy, so that the upward try starts from the printed digits and
            // not from those the downward try changed.
            char other[16];
            std::memcpy(other, digits, static_cast<size_t>(count));
            int e = exponent;
            int i = count - 1;
            // Adds one in the last place with the carry: "1299" turns its nines to zeros and
            // becomes "1300".
            if (step > 0) {
                while (i >= 0 && other[i] == '9') other[i--] = '0';
                if (i < 0) continue;  // 99…9 + 1: a digit more, not the same count
                ++other[i];
            } else {
                while (i >= 0 && other[i] == '0') other[i--] = '9';
                // The borrow runs the other way, "1300" to "1299". A lone "1" has no neighbour
                // below with one digit, as it would become 0.
                if (i < 0 || (i == 0 && other[0] == '1' && count == 1)) continue;
                --other[i];
                if (other[0] == '0') continue;  // fewer significant digits: tried already
            }
            char text[48];
            int t = 0;
            text[t++] = other[0];
            if (count > 1) {
                text[t++] = '.';
                for (int k = 1; k < count; ++k) text[t++] = other[k];
            }
            // The exponent stays as printed, since steps that would change the number of digits
            // were skipped above.
            std::snprintf(text + t, sizeof text - static_cast<size_t>(t), "e%d", e);
            if (std::strtof(text, nullptr) == v) {
                std::memcpy(digits, other, static_cast<size_t>(count));
                exponent = e;
                return count;
            }
        }
    }
    return 0;  // not reached for a finite float
}

std::string Scientific(const char* digits, int count, int exponent) {
    std::string s(1, digits[0]);
    if (count > 1) {
        s += '.';
        s.append(digits + 1, static_cast<size_t>(count - 1));
    }
    char e[16];
    // The sign is written apart from the absolute value so that it does not count toward the two
    // digits: 5 gives "e+05", -5 gives "e-05", and 38 needs no padding.
    std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return s + e;
}

// Places the point by the exponent. With digits "125", exponent 4 pads to "12500", exponent 1
// splits into "12.5", and exponent -2 puts one zero after the point: "0.0125".
std::string Fixed(const char* digits, int count, int exponent) {
    std::string s;
    if (exponent >= count - 1) {
        s.assign(digits, static_cast<size_t>(count));
        s.append(static_cast<size_t>(exponent - count + 1), '0');
    } else if (exponent >= 0) {
        s.assign(digits, static_cast<size_t>(exponent + 1));
        s += '.';
        s.append(digits + exponent + 1, static_cast<size_t>(count - exponent - 1));
    } else {
        s = "0.";
        s.append(static_cast<size_t>(-exponent - 1), '0');
        s.append(digits, static_cast<size_t>(count));
    }
    return s;
}

// `done` tells the caller whether the result is final; when it is false, the returned value
// carries nothing and must be ignored.
std::to_chars_result Special(char* first, char* last, float value, bool& done) {
    done = true;
    // The sign comes from signbit because every ordering comparison with a NaN is false.
    if (std::isnan(value)) return Put(first, last, std::signbit(value) ? "-nan" : "nan", std::signbit(value) ? 4 : 3);
    if (std::isinf(value)) return Put(first, last, value < 0 ? "-inf" : "inf", value < 0 ? 4 : 3);
    done = false;
    return {first, std::errc{}};
}

std::to_chars_result Shortest(char* first, char* last, float value, bool scientificOnly) {
    bool done = false;
    const auto special = Special(first, last, value, done);
    if (done) return special;
    std::string out = std::signbit(value) ? "-" : "";
    // Zero has no first significant digit to search for, so it ends here. Negative zero compares
    // equal to 0 but has its sign bit set, and comes out as "-0".
    if (value == 0.0f) {
        out += scientificOnly ? "0e+00" : "0";
        return Put(first, last, out.data(), out.size());
    }
    char digits[16];
    int exponent = 0;
    const int count = ShortestDigits(std::fabs(value), digits, exponent);
    const std::string sci = Scientific(digits, count, exponent);
    if (scientificOnly) {
        out += sci;
    } else {
        std::string fixed = Fixed(digits, count, exponent);
        // The sign is in neither length, as it would add the same to both. 10000 ties with "1e+04"
        // at five characters and stays plain; 100000 has six against five and becomes "1e+05".
        if (fixed.size() <= sci.size()) {  // the shorter; plain when they tie
            // A whole number in plain form is written exactly (134217728, not the shortest
            // digits padded with zeros, 134217730); it has as many characters either way.
            if (exponent >= count - 1) {
                char whole[64];
                // No rounding happens here: whole numbers up to 2^24 are floats themselves, and
                // larger floats have no fraction.
                std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
                fixed = whole;
            }
            out += fixed;
        } else {
            out += sci;
        }
    }
    return Put(first, last, out.data(), out.size());
}

}  // namespace

std::to_chars_result ShortestText(char* first, char* last, float value) { return Shortest(first, last, value, false); }
std::to_chars_result ShortestScientific(char* first, char* last, float value) {
    return Shortest(first, last, value, true);
}

namespace {

// A double through printf's `format` (%.*f, %.*g or %.*e) at `precision` (a negative one is
// printf's default, 6, as in charconv); not-a-number and the infinities as charconv writes them.
std::to_chars_result Printed(char* first, char* last, const char* format, double value, int precision) {
    // Handled before printf, whose spelling of these values differs between C libraries.
    if (std::isnan(value)) return Put(first, last, std::signbit(value) ? "-nan" : "nan", std::signbit(value) ? 4 : 3);
    if (std::isinf(value)) return Put(first, last, value < 0 ? "-inf" : "inf", value < 0 ? 4 : 3);
    // The largest double has 309 digits before the point; with a sign and the point, that leaves
    // room for 88 decimals.
    char buf[400];
    const int n = std::snprintf(buf, sizeof buf, format, precision, value);
    // snprintf returns the length it wanted, so n at or above the size means cut text, which is
    // reported rather than passed on.
    if (n < 0 || static_cast<size_t>(n) >= sizeof buf) return {last, std::errc::value_too_large};
    return Put(first, last, buf, static_cast<size_t>(n));
}

}  // namespace

std::to_chars_result FixedText(char* first, char* last, double value, int decimals) {
    return Printed(first, last, "%.*f", value, decimals);
}
std::to_chars_result GeneralText(char* first, char* last, double value, int digits) {
    return Printed(first, last, "%.*g", value, digits);
}
std::to_chars_result ScientificText(char* first, char* last, double value, int decimals) {
    return Printed(first, last, "%.*e", value, decimals);
}

// Finds the end of the number by hand, since strtod alone would also take leading spaces, a '+' or
// hexadecimal. `value` is written only on success.
std::from_chars_result ReadDouble(const char* first, const char* last, double& value) {
    // [-]digits[.digits][(e|E)[+|-]digits], or [-].digits…, as charconv's general format reads.
    const char* p = first;
    if (p != last && *p == '-') ++p;
    const char* mantissa = p;
    while (p != last && *p >= '0' && *p <= '9') ++p;
    size_t digits = static_cast<size_t>(p - mantissa);
    if (p != last && *p == '.') {
        ++p;
        const char* fraction = p;
        while (p != last && *p >= '0' && *p <= '9') ++p;
        digits += static_cast<size_t>(p - fraction);
    }
    // Digits on both sides of the point count together, so ".5" and "5." are numbers while "-" and
    // "." are not.
    if (digits == 0) return {first, std::errc::invalid_argument};
    if (p != last && (*p == 'e' || *p == 'E')) {
        // Looks ahead with a second pointer, so "2em" reads as 2 and leaves the result pointing at
        // the 'e'.
        const char* e = p + 1;
        if (e != last && (*e == '+' || *e == '-')) ++e;
        const char* exponent = e;
        while (e != last && *e >= '0' && *e <= '9') ++e;
        if (e != exponent) p = e;  // an "e" without digits is not part of the number
    }
    // strtod needs a terminated string, which the range may not be; the copy also ends exactly
    // where the scan did.
    const std::string text(first, p);
    // strtod sets errno on failure but does not clear it on success, so an old ERANGE would
    // otherwise look like a new one.
    errno = 0;
    const double v = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE) return {p, std::errc::result_out_of_range};  // too large or too small
    value = v;
    return {p, std::errc{}};
}

}  // namespace portable

#if defined(__EMSCRIPTEN__)
// The web build's standard library has no floating-point charconv.
std::to_chars_result ShortestText(char* first, char* last, float value) {
    // The qualifier is needed: the bare name would find this very function and recurse without
    // end.
    return portable::ShortestText(first, last, value);
}
std::to_chars_result ShortestScientific(char* first, char* last, float value) {
    return portable::ShortestScientific(first, last, value);
}
std::to_chars_result FixedText(char* first, char* last, double value, int decimals) {
    return portable::FixedText(first, last, value, decimals);
}
std::to_chars_result GeneralText(char* first, char* last, double value, int digits) {
    return portable::GeneralText(first, last, value, digits);
}
std::to_chars_result ScientificText(char* first, char* last, double value, int decimals) {
    return portable::ScientificText(first, last, value, decimals);
}
std::from_chars_result ReadDouble(const char* first, const char* last, double& value) {
    return portable::ReadDouble(first, last, value);
}
#else
// The float overload matters: widened to double, 0.1f would come out as 0.10000000149011612.
std::to_chars_result ShortestText(char* first, char* last, float value) { return std::to_chars(first, last, value); }
std::to_chars_result ShortestScientific(char* first, char* last, float value) {
    return std::to_chars(first, last, value, std::chars_format::scientific);
}
std::to_chars_result FixedText(char* first, char* last, double value, int decimals) {
    return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
}
std::to_chars_result GeneralText(char* first, char* last, double value, int digits) {
    return std::to_chars(first, last, value, std::chars_format::general, digits);
}
std::to_chars_result ScientificText(char* first, char* last, double value, int decimals) {
    return std::to_chars(first, last, value, std::chars_format::scientific, decimals);
}
std::from_chars_result ReadDouble(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}
#endif

}  // namespace th
