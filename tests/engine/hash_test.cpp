// The game's FNV-1a hashes are the published FNV-1a (its reference values), and the 64-bit hasher
// takes numbers in their bytes from the lowest up, as the world's digest relies on.
#include "engine/hash.h"

#include <gtest/gtest.h>

#include <string_view>

namespace th {
namespace {

TEST(Fnv1a, GivesTheReferenceValues) {
    struct Case {
        std::string_view text;
        uint32_t fnv32;
        uint64_t fnv64;
    };
    const Case cases[] = {
        {"", 0x811c9dc5u, 0xcbf29ce484222325ull},
        {"a", 0xe40c292cu, 0xaf63dc4c8601ec8cull},
        {"foobar", 0xbf9cf968u, 0x85944171f73967e8ull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fnv1a32(c.text), c.fnv32) << '"' << c.text << '"';
        EXPECT_EQ(NameHash(c.text), c.fnv32) << '"' << c.text << '"';
        Fnv1a64 h;
        h.Bytes(c.text);
        EXPECT_EQ(h.Value(), c.fnv64) << '"' << c.text << '"';
    }
}

TEST(Fnv1a64, TakesNumbersFromTheLowestByteAndAWordInOneStep) {
    Fnv1a64 numbers, bytes;
    numbers.U32(0x626f6f66u);            // "foob"
    numbers.U64(0x0000000000007261ull);  // "ar" and six zero bytes
    numbers.Byte('!');
    bytes.Bytes(std::string_view("foobar\0\0\0\0\0\0!", 13));
    EXPECT_EQ(numbers.Value(), bytes.Value());

    // A word folds in as one symbol: not the same as its eight bytes.
    constexpr uint64_t kWord = 0x0123456789abcdefull;
    Fnv1a64 word, eight;
    word.Word(kWord);
    eight.U64(kWord);
    EXPECT_EQ(word.Value(), (kFnv64Offset ^ kWord) * kFnv64Prime);
    EXPECT_NE(word.Value(), eight.Value());
}

}  // namespace
}  // namespace th
