// The portable number texts (used where the standard library lacks floating-point charconv) give
// exactly what charconv gives: compared over every kind of float and double and many numbers read
// back.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/number_text.h"

namespace th {
namespace {

// Runs the portable writers and the reader side by side with std::to_chars and std::from_chars and
// asks for the same characters, or the same error, stopping point and bits. It can therefore be
// built only where the standard library has floating-point charconv. Text hands a writer a buffer
// of 512 bytes, checks that it reports no error and returns just what it wrote, so both sides of a
// comparison go through the same path.
template <class F>
std::string Text(F&& f) {
    char buffer[512];
    const auto r = f(buffer, buffer + sizeof buffer);
    EXPECT_EQ(r.ec, std::errc{});
    return std::string(buffer, r.ptr);
}

// Floats of every kind: zeros, subnormals, the powers of two (where the gap below is narrower),
// round decimals, integers, the largest, and a spread of bit patterns.
std::vector<float> Floats() {
    std::vector<float> v = {0.0f,
                            -0.0f,
                            1.0f,
                            0.1f,
                            0.5f,
                            12.0f,
                            1e20f,
                            123456.0f,
                            1234567.0f,
                            12345678.0f,
                            3.14159265f,
                            1e-7f,
                            9.999999e-5f,
                            65504.0f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            16777216.0f};
    // Runs from the smallest subnormal, 2^-149, to the largest power of two a float holds, 2^127.
    for (int e = -149; e <= 127; ++e) v.push_back(std::ldexp(1.0f, e));
    for (int i = 0; i <= 2000; ++i) v.push_back(static_cast<float>(i) / 100.0f);
    uint32_t bits = 0x9e3779b9u;
    for (int i = 0; i < 50000; ++i) {
        // The unsigned product wraps, and the fixed start gives the same patterns on each run, so
        // a failure can be repeated. Read as floats, the patterns reach both signs and very large
        // and small sizes; infinities and NaNs are dropped.
        bits = bits * 1664525u + 1013904223u;
        const float f = std::bit_cast<float>(bits);
        if (std::isfinite(f)) v.push_back(f);
    }
    return v;
}

TEST(NumberText, ShortestFloatsAreCharconvsOwn) {
    int compared = 0;
    for (const float f : Floats()) {
        // With no format given, to_chars writes the fewest digits that read back as the same float
        // and picks plain or scientific form by length, so the portable text must match that
        // choice too.
        const std::string want = Text([&](char* a, char* b) { return std::to_chars(a, b, f); });
        ASSERT_EQ(Text([&](char* a, char* b) { return portable::ShortestText(a, b, f); }), want)
            << std::bit_cast<uint32_t>(f);
        const std::string sci =
            Text([&](char* a, char* b) { return std::to_chars(a, b, f, std::chars_format::scientific); });
        ASSERT_EQ(Text([&](char* a, char* b) { return portable::ShortestScientific(a, b, f); }), sci)
            << std::bit_cast<uint32_t>(f);
        ++compared;
    }
    // Guards against a list that came out nearly empty, with which the loop would pass without
    // proving much.
    EXPECT_GT(compared, 45000);
}

TEST(NumberText, FixedDecimalsAreCharconvsOwn) {
    // Holds exact ties and long carries. 2.5 to no decimals lies halfway and goes to the even 2;
    // 86399.9995 to one decimal carries through all its digits to 86400.0.
    for (const double d : {0.0, 0.0005, 0.0015, 1.0 / 3.0, 2.5, 1234.5678, 1e9 + 0.0625, 86399.9995, 1e-300}) {
        // A negative count stands for printf's default of six decimals.
        for (int decimals : {-1, 0, 1, 3}) {
            const std::string want =
                Text([&](char* a, char* b) { return std::to_chars(a, b, d, std::chars_format::fixed, decimals); });
            EXPECT_EQ(Text([&](char* a, char* b) { return portable::FixedText(a, b, d, decimals); }), want) << d;
        }
    }
}

// Significant digits (printf's %g: the runner's numbers) and scientific decimals (the report's huge
// numbers), over doubles of every kind and the precisions in use and around them.
TEST(NumberText, SignificantDigitsAndScientificDecimalsAreCharconvsOwn) {
    std::vector<double> doubles = {0.0,
                                   -0.0,
                                   0.5,
                                   1.0 / 3.0,
                                   -2.0 / 3.0,
                                   0.1,
                                   1e-5,
                                   1.25e-5,
                                   123456.5,
                                   1234567.5,
                                   9999999.5,
                                   99999995.0,
                                   1e15,
                                   1e15 + 2,
                                   2.5e21,
                                   1e300,
                                   5e-324,
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i <= 2000; ++i) {
        doubles.push_back(static_cast<double>(i) / 100.0);
        // For example, 0.125 to two significant digits lies exactly between 0.12 and 0.13 and goes
        // to the even 0.12.
        doubles.push_back(static_cast<double>(i) / 8.0);  // exact halves, quarters and eighths: ties
    }
    uint64_t bits = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 20000; ++i) {
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        const double d = std::bit_cast<double>(bits);
        if (std::isfinite(d)) doubles.push_back(d);
    }
    for (const double d : doubles) {
        // In the general form a precision of 0 counts as 1. At 7 digits, 9999999.5 rounds up to
        // 10000000; its exponent 7 is then no longer below the precision, so the text is 1e+07.
        // The form must be chosen after rounding.
        for (const int precision : {-1, 0, 1, 2, 7, 9, 17}) {
            const std::string general =
                Text([&](char* a, char* b) { return std::to_chars(a, b, d, std::chars_format::general, precision); });
            ASSERT_EQ(Text([&](char* a, char* b) { return portable::GeneralText(a, b, d, precision); }), general)
                << std::bit_cast<uint64_t>(d) << " to " << precision;
            const std::string sci = Text(
                [&](char* a, char* b) { return std::to_chars(a, b, d, std::chars_format::scientific, precision); });
            ASSERT_EQ(Text([&](char* a, char* b) { return portable::ScientificText(a, b, d, precision); }), sci)
                << std::bit_cast<uint64_t>(d) << " to " << precision;
        }
    }
}

TEST(NumberText, ReadingMatchesCharconv) {
    // Mixes whole numbers with text that is read in part or refused. "7e" gives 7 and stops before
    // the e, and "0x10" gives 0 and stops at the x; "+1" and " 1" are refused, as from_chars takes
    // no plus sign or leading space.
    for (const std::string s : {"0",   "-0",   "12",  "0.5", ".5", "5.", "-3.25e2", "1e400", "1e-400", "2.5E+3",  "7e",
                                "7e+", "1.5x", "abc", "-",   ".",  "",   "+1",      " 1",    "0x10",   "00012.50"}) {
        double want = -1, got = -1;
        const auto a = std::from_chars(s.data(), s.data() + s.size(), want);
        const auto b = portable::ReadDouble(s.data(), s.data() + s.size(), got);
        EXPECT_EQ(a.ec, b.ec) << '"' << s << '"';
        // Value and stopping point are compared only after a successful read; for failing input
        // the matching error code is enough.
        if (a.ec == std::errc{}) {
            EXPECT_EQ(a.ptr - s.data(), b.ptr - s.data()) << '"' << s << '"';
            // Compares bits because -0 and 0 are equal as numbers, and a lost sign would go
            // unseen.
            EXPECT_EQ(std::bit_cast<uint64_t>(want), std::bit_cast<uint64_t>(got)) << '"' << s << '"';
        }
    }
}

TEST(NumberText, ATooSmallBufferIsSaidSo) {
    // Two characters are too few for any of these: "0.125" needs five and "12.5" four. The writers
    // must report it with the same code as to_chars.
    char two[2];
    EXPECT_EQ(portable::ShortestText(two, two + 2, 0.125f).ec, std::errc::value_too_large);
    EXPECT_EQ(portable::FixedText(two, two + 2, 12.5, 1).ec, std::errc::value_too_large);
    EXPECT_EQ(portable::GeneralText(two, two + 2, 0.125, 3).ec, std::errc::value_too_large);
    EXPECT_EQ(portable::ScientificText(two, two + 2, 12.5, 1).ec, std::errc::value_too_large);
}

}  // namespace
}  // namespace th
