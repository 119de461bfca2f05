// Text in a TrueType font, checked when it is read and rasterised by stb_truetype at the exact pixel size it is drawn
// at (so it is crisp at any window size) into a glyph atlas that grows as new glyphs and sizes are needed. UTF-8
// throughout.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ui/widgets.h"
#include "front/gl_renderer.h"

namespace th::front {

class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads the font file; false, with the reason, when it cannot or when the file is damaged
    // (every table the rasteriser reads is checked first).
    bool Load(const std::string& path, std::string& error);
    // The same for a font file's bytes; `name` names it in the error.
    bool Load(std::vector<uint8_t> file, const std::string& name, std::string& error);
    // The glyphs' atlas: `place` on a shared texture page, or a texture of its own.
    void Attach(Renderer& renderer, const TexturePlace& place);
    void Attach(Renderer& renderer);

    // Draws `text` inside `box` (screen pixels) at `pixelSize`, wrapped at word boundaries to the
    // box's width, aligned, and centred vertically; false when it does not fit in the box.
    bool Draw(Renderer& renderer, std::string_view text, const Rect& box, float pixelSize, Text::Align align,
              Color color);
    // Whether `text` at `pixelSize` fits in `box`, wrapped as Draw wraps it.
    bool Fits(std::string_view text, const Rect& box, float pixelSize);
    // The width of one line of `text`.
    float Measure(std::string_view text, float pixelSize);
    float LineHeight(float pixelSize) const;

    // One character's glyph at `pixelSize`, rasterised as the atlas receives it: coverage, one
    // byte a pixel, w by h, placed at the offset from the pen on the baseline. False when the
    // glyph draws nothing (a space, or no font loaded).
    struct Bitmap {
        int w = 0, h = 0;
        int offsetX = 0, offsetY = 0;
        float advance = 0;
        std::vector<uint8_t> coverage;
    };
    bool Rasterise(uint32_t codepoint, int pixelSize, Bitmap& out) const;
    // How tall a capital letter ("H") stands at `pixelSize` (0 before a font is loaded).
    float CapHeight(float pixelSize) const;

private:
    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0;  // in the atlas
        float offsetX = 0, offsetY = 0;  // of the bitmap from the pen, at the baseline
        float advance = 0;
    };
    const Glyph& GlyphOf(uint32_t codepoint, int pixelSize);
    // Breaks `text` into lines_ for a box `boxWidth` wide at `size`; the widest line's width.
    float Wrap(std::string_view text, float boxWidth, int size);
    void Clear();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<uint8_t> file_;
    Renderer* renderer_ = nullptr;
    TexturePlace atlas_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    std::vector<uint8_t> scratch_;
    std::vector<std::pair<size_t, size_t>> lines_;  // reused by Draw: each line's byte range
};

// Decodes the UTF-8 code point at `i` of `s` and moves `i` past it; bad bytes read as U+FFFD.
uint32_t NextCodepoint(std::string_view s, size_t& i);

}  // namespace th::front
