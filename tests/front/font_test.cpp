// Text: the font file read safely, and UTF-8 decoded.
#include "front/font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace th::front {
namespace {

const std::string kFont = std::string(TH_FONT_DIR) + "/DejaVuSans.ttf";

std::vector<char> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Write(const std::string& name, const std::vector<char>& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() / ("th_font_test_" + name)).string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(Font, TheGamesFontLoadsAndMeasures) {
    Font font;
    std::string error;
    ASSERT_TRUE(font.Load(kFont, error)) << error;
    EXPECT_EQ(font.Measure("", 24), 0);
    EXPECT_GT(font.Measure("Tiger", 24), 30);
    EXPECT_GT(font.Measure("Tiger Hunt", 24), font.Measure("Tiger", 24));
    EXPECT_NEAR(font.Measure("Tiger", 48), 2 * font.Measure("Tiger", 24), 3);
}

TEST(Font, ADamagedFontFileIsRefusedWithoutReadingPastItsEnd) {
    const std::vector<char> real = Read(kFont);
    ASSERT_GT(real.size(), 1000u);
    std::vector<char> lying = real;
    // The first table claims to run far beyond the end of the file.
    lying[12 + 12] = lying[12 + 13] = static_cast<char>(0x7f);
    struct Case {
        const char* name;
        std::vector<char> bytes;
    };
    for (const Case& c :
         {Case{"empty", {}}, Case{"text", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}},
          Case{"truncated", std::vector<char>(real.begin(), real.begin() + 1000)},
          Case{"header only", std::vector<char>(real.begin(), real.begin() + 12)}, Case{"lying table", lying}}) {
        const std::string path = Write(c.name, c.bytes);
        Font font;
        std::string error;
        EXPECT_FALSE(font.Load(path, error)) << c.name;
        EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
        std::filesystem::remove(path);
    }
    Font missing;
    std::string error;
    EXPECT_FALSE(missing.Load("/nonexistent/font.ttf", error));
}

TEST(Font, Utf8DecodesCodePointsAndBadBytesAsReplacements) {
    struct Case {
        std::string text;
        std::vector<uint32_t> want;
    };
    for (const Case& c : {Case{"Tiger", {'T', 'i', 'g', 'e', 'r'}}, Case{"Kh\xC3\xA4n", {'K', 'h', 0xE4, 'n'}},
                          Case{"\xE2\x82\xAC", {0x20AC}}, Case{"\xF0\x9F\x90\xAF", {0x1F42F}},
                          Case{"\xE2\x82", {0xFFFD, 0xFFFD}},  // cut short: each byte stands alone
                          Case{"\x80"
                               "a",
                               {0xFFFD, 'a'}},
                          Case{"\xC3"
                               "a",
                               {0xFFFD, 'a'}}}) {
        std::vector<uint32_t> got;
        for (size_t i = 0; i < c.text.size();) got.push_back(NextCodepoint(c.text, i));
        EXPECT_EQ(got, c.want) << c.text;
    }
}

}  // namespace
}  // namespace th::front
