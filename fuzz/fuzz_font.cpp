// The font loader on any bytes in place of the game's font file: it refuses the file with a reason
// or loads it, and then measures and rasterises text as the window does, never reading outside
// the file or crashing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "front/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    th::front::Font font;
    std::string error;
    if (!font.Load(std::vector<uint8_t>(data, data + size), "fuzzed.ttf", error)) return 0;
    // Plain letters, digits, accented letters (composite glyphs), a sign outside Latin-1, one no
    // font has, and a character past Unicode's range.
    static const std::string kText = "Tiger Hunt 0123456789 \xC3\xA9\xC3\xBC\xC3\x85\xC3\xB1 \xE2\x82\xAC \xEF\xBF\xBF";
    (void)font.Measure(kText, 24);
    (void)font.CapHeight(24);
    th::front::Font::Bitmap bitmap;
    for (const int pixels : {7, 24, 61}) {
        for (size_t i = 0; i < kText.size();) (void)font.Rasterise(th::front::NextCodepoint(kText, i), pixels, bitmap);
        (void)font.Rasterise(0x10FFFF, pixels, bitmap);
        (void)font.Rasterise(0x7FFFFFFF, pixels, bitmap);
    }
    return 0;
}
