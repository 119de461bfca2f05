// Sine, cosine, arc tangent and exponential for the game's logic, the same to the last bit on every
// platform: built from additions, multiplications and divisions in double precision (which every
// platform rounds alike), where each C library's own functions may differ in the last bit, and a
// last bit is enough for two builds of a hunt to part ways. Accurate to about 1e-7 (a float's
// precision): what the creatures' headings and bearings need. Drawing may use the library's own.
#pragma once

#include <cmath>

namespace th::exact {

namespace detail {
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kHalfPi = kPi / 2;
inline constexpr double kQuarterPi = kPi / 4;

// On [-π/4, π/4].
inline double SinNear(double x) {
    const double x2 = x * x;
    return x *
           (1 + x2 * (-1.0 / 6 + x2 * (1.0 / 120 + x2 * (-1.0 / 5040 + x2 * (1.0 / 362880 + x2 * (-1.0 / 39916800))))));
}
inline double CosNear(double x) {
    const double x2 = x * x;
    return 1 +
           x2 * (-0.5 + x2 * (1.0 / 24 +
                              x2 * (-1.0 / 720 + x2 * (1.0 / 40320 + x2 * (-1.0 / 3628800 + x2 * (1.0 / 479001600))))));
}
// sin (which 0) or cos (which 1) of x: reduced to a quarter turn about a multiple of π/2.
inline double SinCos(double x, int which) {
    if (!std::isfinite(x)) return std::nan("");
    const double k = std::floor(x / kHalfPi + 0.5);
    const double r = x - k * kHalfPi;
    const long long q = static_cast<long long>(std::fmod(k, 4.0) + 4.0) + which;
    switch (q % 4) {
        case 0: return SinNear(r);
        case 1: return CosNear(r);
        case 2: return -SinNear(r);
        default: return -CosNear(r);
    }
}
// atan on [0, 1], by atan(x) = π/4 + atan((x - 1) / (x + 1)) above tan(π/8) and a series below.
inline double AtanUnit(double x) {
    constexpr double kTanEighth = 0.41421356237309504880;
    double base = 0;
    if (x > kTanEighth) {
        base = kQuarterPi;
        x = (x - 1) / (x + 1);
    }
    // |x| <= tan(π/8): the odd series to x^23 is within 1e-10.
    const double x2 = x * x;
    double sum = 0;
    for (int n = 23; n >= 3; n -= 2) sum = x2 * ((n % 4 == 1 ? 1.0 : -1.0) / n + sum);
    return base + x * (1 + sum);
}
}  // namespace detail

inline float Sin(float x) { return static_cast<float>(detail::SinCos(x, 0)); }
inline float Cos(float x) { return static_cast<float>(detail::SinCos(x, 1)); }

// The angle of (x, y) from the x axis, in (-π, π], as std::atan2(y, x).
inline float Atan2(float y, float x) {
    if (std::isnan(x) || std::isnan(y)) return std::nanf("");
    const double ax = std::fabs(static_cast<double>(x)), ay = std::fabs(static_cast<double>(y));
    if (ax == 0 && ay == 0)
        return std::signbit(x) ? (std::signbit(y) ? -static_cast<float>(detail::kPi) : static_cast<float>(detail::kPi))
                               : (std::signbit(y) ? -0.0f : 0.0f);
    double a;
    if (std::isinf(ax) || std::isinf(ay)) {
        a = std::isinf(ax) && std::isinf(ay) ? detail::kQuarterPi : (std::isinf(ay) ? detail::kHalfPi : 0.0);
    } else {
        a = ay <= ax ? detail::AtanUnit(ay / ax) : detail::kHalfPi - detail::AtanUnit(ax / ay);
    }
    if (std::signbit(x)) a = detail::kPi - a;
    return static_cast<float>(std::signbit(y) ? -a : a);
}

// e^x.
inline float Exp(float x) {
    if (std::isnan(x)) return x;
    if (x > 89.0f) return INFINITY;
    if (x < -104.0f) return 0.0f;
    constexpr double kLn2 = 0.69314718055994530942;
    const double k = std::floor(static_cast<double>(x) / kLn2 + 0.5);
    const double r = static_cast<double>(x) - k * kLn2;  // |r| <= ln2 / 2
    double term = 1, sum = 1;
    for (int n = 1; n <= 13; ++n) {
        term = term * r / n;
        sum += term;
    }
    return static_cast<float>(std::ldexp(sum, static_cast<int>(k)));
}

}  // namespace th::exact
