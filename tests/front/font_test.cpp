// Text: the font file read safely, and UTF-8 decoded.
#include "front/font.h"

#include <gtest/gtest.h>

#include <stb_truetype.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace th::front {
namespace {

// The tests below rest on this very font: its 6253 glyphs, its glyph numbers (171 for U+00E9, 43
// for 'H') and the layout of its tables are written into the expected messages and byte offsets,
// so another font file needs new numbers.
const std::string kFont = std::string(TH_FONT_DIR) + "/DejaVuSans.ttf";

// A file that cannot be opened gives an empty vector and no error, so a caller that needs real
// bytes has to check the size.
std::vector<char> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that closes at the end of its statement, so the bytes are written out
// before the path goes back to a caller that loads it. The caller removes the file.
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
    // Twice the size should give about twice the width; the 3 allows for widths that do not scale
    // exactly.
    EXPECT_NEAR(font.Measure("Tiger", 48), 2 * font.Measure("Tiger", 24), 3);
}

TEST(Font, ADamagedFontFileIsRefusedWithoutReadingPastItsEnd) {
    const std::vector<char> real = Read(kFont);
    ASSERT_GT(real.size(), 1000u);
    // A 12-byte header comes first, then directory entries of 16 bytes whose last four are the
    // table's length. Byte 24 is therefore the top byte of the first length, and 0x7f in it and
    // the next makes that length at least 0x7f7f0000, over two thousand million bytes.
    std::vector<char> lying = real;
    // The first table claims to run far beyond the end of the file.
    lying[12 + 12] = lying[12 + 13] = static_cast<char>(0x7f);
    struct Case {
        const char* name;
        std::vector<char> bytes;
    };
    // The 12-byte case keeps the header, with its count of tables, but none of the entries it
    // promises.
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

// The game's font, to damage: its tables found through its table directory, its glyphs through
// loca, and big-endian numbers read and written in place.
struct FontBytes {
    std::vector<char> bytes = Read(kFont);

    // Returned as 32 bits so that U32 can shift it up by 16 without losing the high half. Like the
    // other accessors it checks no bounds: the offset must lie within the file.
    uint32_t U16(size_t at) const { return (Byte(at) << 8) | Byte(at + 1); }
    uint32_t U32(size_t at) const { return (U16(at) << 16) | U16(at + 2); }
    // Keeps the low 16 bits of `v` and drops the rest, which lets signed fields be changed by
    // plain unsigned arithmetic. A table's checksum is not brought up to date.
    void Set16(size_t at, uint32_t v) {
        bytes[at] = static_cast<char>(v >> 8);
        bytes[at + 1] = static_cast<char>(v);
    }
    void Set32(size_t at, uint32_t v) {
        Set16(at, v >> 16);
        Set16(at + 2, v & 0xffff);
    }
    // The table directory's entry of `tag`: its tag, checksum, offset and length.
    size_t Entry(const char* tag) const {
        // The count of tables is at byte 4 of the header. A tag that is not found fails the test
        // but does not stop it, and the caller goes on with offset 0.
        for (size_t i = 0; i < U16(4); ++i)
            if (std::memcmp(&bytes[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
        ADD_FAILURE() << "no " << tag << " table";
        return 0;
    }
    size_t Table(const char* tag) const { return U32(Entry(tag) + 8); }
    // Where the glyph of `codepoint` starts in the file (the game's font has 32-bit loca entries).
    size_t Glyph(uint32_t codepoint) const { return Table("glyf") + U32(Table("loca") + 4 * GlyphIndex(codepoint)); }
    // Looked up through the bytes as they stand, so a case has to find its glyph before it damages
    // the tables that lead there. 0, the missing glyph, is also the answer when stb_truetype
    // refuses the font.
    size_t GlyphIndex(uint32_t codepoint) const {
        stbtt_fontinfo info;
        if (!stbtt_InitFont(&info, reinterpret_cast<const unsigned char*>(bytes.data()), 0)) return 0;
        return static_cast<size_t>(stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint)));
    }
    // The cmap subtable stb_truetype reads (the game's font's last Unicode one is of format 12).
    size_t UnicodeMap() const {
        // Encoding records start 4 bytes into cmap and take 8 each: platform, encoding, then an
        // offset counted from the start of cmap. Platforms 0 (Unicode) and 3 (Windows) qualify,
        // and the last such record wins.
        const size_t cmap = Table("cmap");
        size_t chosen = 0;
        for (size_t i = 0; i < U16(cmap + 2); ++i)
            if (U16(cmap + 4 + 8 * i) == 0 || U16(cmap + 4 + 8 * i) == 3) chosen = cmap + U32(cmap + 4 + 8 * i + 4);
        return chosen;
    }

private:
    // Through uint8_t because char may be signed: 0xff would otherwise widen to 0xffffffff and
    // spoil the number built from it.
    uint32_t Byte(size_t at) const { return static_cast<uint8_t>(bytes[at]); }
};

Font::Bitmap Drawn(Font& font, uint32_t codepoint, int size = 24) {
    Font::Bitmap b;
    font.Rasterise(codepoint, size, b);
    return b;
}

TEST(Font, ADamagedTableIsRefusedNamingWhatIsWrong) {
    struct Case {
        const char* name;
        std::function<void(FontBytes&)> damage;
        // A part of the expected message, enough to show that the font was refused for this damage
        // and not for another reason.
        const char* problem;
    };
    // Offsets here follow the TrueType layout. A directory entry has its length at +12. A glyph
    // has a 10-byte header, then either its contour ends or, in a composite, a part's flags at
    // +10, glyph number at +12 and offsets from +14. 'H' has one contour, so its instruction
    // length is at +12, where 'o', with two, has its second contour end. loca has one entry more
    // than there are glyphs, so entry 6253 is the last.
    const Case cases[] = {
        {"cmap of 0xff bytes", [](FontBytes& f) { std::memset(&f.bytes[f.Table("cmap")], 0xff, 12); },
         "cmap's encoding records run past the table"},
        {"cmap subtable past the table",
         [](FontBytes& f) {
             // Every record is changed, so whichever one is chosen is bad. The offset is close to
             // 2^32: added to the table's start in 32 bits it would wrap round to 16 bytes before
             // the table.
             for (size_t i = 0; i < f.U16(f.Table("cmap") + 2); ++i) f.Set32(f.Table("cmap") + 8 + 8 * i, 0xfffffff0u);
         },
         "a cmap subtable past the table"},
        {"cmap subtable of format 2", [](FontBytes& f) { f.Set16(f.UnicodeMap(), 2); }, "format 2, which is not read"},
        {"cmap groups past the table", [](FontBytes& f) { f.Set32(f.UnicodeMap() + 12, 0x10000000u); },
         "a cmap format 12 subtable past the table"},
        {"no Unicode character map",
         [](FontBytes& f) {
             // Platform 1 (Macintosh) in every record leaves none that counts as Unicode.
             for (size_t i = 0; i < f.U16(f.Table("cmap") + 2); ++i) f.Set16(f.Table("cmap") + 4 + 8 * i, 1);
         },
         "no Unicode character map"},
        {"truncated hmtx", [](FontBytes& f) { f.Set32(f.Entry("hmtx") + 12, 100); }, "an hmtx table shorter"},
        {"numberOfHMetrics 0", [](FontBytes& f) { f.Set16(f.Table("hhea") + 34, 0); }, "numberOfHMetrics is 0"},
        {"numberOfHMetrics above numGlyphs", [](FontBytes& f) { f.Set16(f.Table("hhea") + 34, 0xffff); },
         "numberOfHMetrics (65535) is more than the glyphs (6253)"},
        {"flat hhea", [](FontBytes& f) { f.Set16(f.Table("hhea") + 4, f.U16(f.Table("hhea") + 6)); },
         "ascender is not above its descender"},
        {"indexToLocFormat 2", [](FontBytes& f) { f.Set16(f.Table("head") + 50, 2); }, "indexToLocFormat is 2"},
        {"truncated head", [](FontBytes& f) { f.Set32(f.Entry("head") + 12, 50); }, "a head table shorter"},
        {"numGlyphs 0", [](FontBytes& f) { f.Set16(f.Table("maxp") + 4, 0); }, "numGlyphs is 0"},
        {"no glyf table", [](FontBytes& f) { std::memcpy(&f.bytes[f.Entry("glyf")], "gly_", 4); }, "no glyf table"},
        {"CFF outlines", [](FontBytes& f) { std::memcpy(f.bytes.data(), "OTTO", 4); }, "CFF outlines"},
        {"a loca that goes backwards", [](FontBytes& f) { f.Set32(f.Table("loca") + 4 * 40, 0); },
         "loca goes backwards at glyph 40"},
        {"loca past glyf", [](FontBytes& f) { f.Set32(f.Table("loca") + 4 * 6253, 0x7fffffffu); },
         "loca points past the end of glyf"},
        {"truncated loca", [](FontBytes& f) { f.Set32(f.Entry("loca") + 12, 4 * 100); }, "a loca table shorter"},
        {"a composite glyph made of itself",
         [](FontBytes& f) { f.Set16(f.Glyph(0xE9) + 12, static_cast<uint32_t>(f.GlyphIndex(0xE9))); },
         "glyph 171: a composite glyph made of itself"},
        {"a composite part past the font", [](FontBytes& f) { f.Set16(f.Glyph(0xE9) + 12, 0xfff0); },
         "a composite part that is glyph 65520 of 6253"},
        {"a composite part placed by matching points",
         [](FontBytes& f) { f.Set16(f.Glyph(0xE9) + 10, f.U16(f.Glyph(0xE9) + 10) & ~2u); }, "matching points"},
        {"a composite part moved far away",
         [](FontBytes& f) {
             // One part, at 16-bit offsets, the first of which carries its points past 16-bit coordinates.
             f.Set16(f.Glyph(0xE9) + 10, 0x0003);
             // 0x7fff is 32767, the largest signed 16-bit number, so a part's point with any x
             // above 0 lands out of range.
             f.Set16(f.Glyph(0xE9) + 14, 0x7fff);
         },
         "past 16-bit coordinates"},
        {"contour ends that fall", [](FontBytes& f) { f.Set16(f.Glyph('o') + 12, 0); },
         "contour ends that do not rise"},
        {"instructions past the glyph", [](FontBytes& f) { f.Set16(f.Glyph('H') + 12, 0xffff); },
         "glyph 43: instructions past the glyph"},
        {"a glyph of more points than its bytes hold", [](FontBytes& f) { f.Set16(f.Glyph('H') + 10, 0xfffe); },
         "glyph 43: point"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damage does not add up from one to the next.
        FontBytes font;
        c.damage(font);
        const std::string path = Write(c.name, font.bytes);
        Font f;
        std::string error;
        EXPECT_FALSE(f.Load(path, error)) << c.name;
        EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.name << ": " << error;
        std::filesystem::remove(path);
    }
}

TEST(Font, DamageThatLeavesTheTablesWholeIsDrawnWithinTheFont) {
    Font real;
    std::string error;
    ASSERT_TRUE(real.Load(kFont, error)) << error;
    // Loads from memory and only records a failure, with the reason, so the comparisons after it
    // still run.
    const auto load = [&](Font& font, const FontBytes& f) {
        std::string why;
        EXPECT_TRUE(font.Load(std::vector<uint8_t>(f.bytes.begin(), f.bytes.end()), "damaged", why)) << why;
    };
    // A glyph whose box in the file is smaller than its outline is drawn whole all the same.
    FontBytes smallBox;
    const size_t box = smallBox.Glyph('H') + 2;  // xMin, yMin, xMax, yMax
    // The minimums go up and the maximums down by 300 font units. A negative minimum comes out
    // right too: -10 is stored as 65526, and 65826 cut to 16 bits is 290.
    for (size_t k : {0, 2}) smallBox.Set16(box + k, smallBox.U16(box + k) + 300);
    for (size_t k : {4, 6}) smallBox.Set16(box + k, smallBox.U16(box + k) - 300);
    Font boxed;
    load(boxed, smallBox);
    const Font::Bitmap h = Drawn(boxed, 'H'), realH = Drawn(real, 'H');
    // Makes sure that there is a picture to compare, since two empty bitmaps would be equal as
    // well.
    EXPECT_GT(realH.w, 5);
    EXPECT_EQ(h.w, realH.w);
    EXPECT_EQ(h.h, realH.h);
    EXPECT_EQ(h.coverage, realH.coverage);
    // A character map that names a glyph past the font's: drawn as the missing glyph.
    FontBytes pastTheGlyphs;
    // A format 12 subtable has a 16-byte header ending in the count of groups, hence `groups - 4`
    // below. Each group is 12 bytes: first code point, last code point, and the glyph of the
    // first.
    const size_t groups = pastTheGlyphs.UnicodeMap() + 16;
    bool damaged = false;
    for (size_t g = 0; g < pastTheGlyphs.U32(groups - 4); ++g) {
        if (pastTheGlyphs.U32(groups + 12 * g) <= 'A' && 'A' <= pastTheGlyphs.U32(groups + 12 * g + 4)) {
            // The group's code points count up from this glyph, so 'A' gets 0xffff0000 plus its
            // distance from the group's first, far beyond 6253.
            pastTheGlyphs.Set32(groups + 12 * g + 8, 0xffff0000u);
            damaged = true;
        }
    }
    ASSERT_TRUE(damaged);
    Font lost;
    load(lost, pastTheGlyphs);
    // U+FFFF is a noncharacter, used here to get the missing glyph from the undamaged font.
    const Font::Bitmap a = Drawn(lost, 'A'), missing = Drawn(real, 0xFFFF);
    // Without this difference the equalities below would hold even if the damage had changed
    // nothing.
    EXPECT_NE(Drawn(real, 'A').coverage, missing.coverage);
    EXPECT_EQ(a.advance, missing.advance);
    EXPECT_EQ(a.coverage, missing.coverage);
    // The three bytes are U+FFFF in UTF-8, as Measure takes text and not a code point.
    EXPECT_EQ(lost.Measure("A", 24), real.Measure("\xEF\xBF\xBF", 24));
}

TEST(Font, Utf8DecodesCodePointsAndBadBytesAsReplacements) {
    struct Case {
        std::string text;
        std::vector<uint32_t> want;
    };
    // For example C3 A4 gives 3 * 64 + 0x24 = 0xE4. The literals with a bad byte before 'a' are
    // split in two because 'a' is a hex digit and would be read as part of the escape.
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
        // NextCodepoint moves `i` on itself, and must do so by at least one byte even on bad
        // input, or this loop would not end. After a C3 with no continuation it may pass only that
        // byte, so that the 'a' is still decoded.
        for (size_t i = 0; i < c.text.size();) got.push_back(NextCodepoint(c.text, i));
        EXPECT_EQ(got, c.want) << c.text;
    }
}

}  // namespace
}  // namespace th::front
