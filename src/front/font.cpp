#include "front/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace th::front {

namespace {
constexpr int kAtlasSize = 1024;
}

struct Font::Impl {
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

uint32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    const int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra == 0) {
        ++i;
        return c;
    }
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char n = byte(i + static_cast<size_t>(k));
        if ((n & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (n & 0x3Fu);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

namespace {

uint32_t Be32(const std::vector<uint8_t>& f, size_t at) {
    return (uint32_t{f[at]} << 24) | (uint32_t{f[at + 1]} << 16) | (uint32_t{f[at + 2]} << 8) | uint32_t{f[at + 3]};
}
uint16_t Be16(const std::vector<uint8_t>& f, size_t at) { return static_cast<uint16_t>((f[at] << 8) | f[at + 1]); }

// Whether the font at `start` of the file is whole: a TrueType or OpenType header whose table
// directory, and every table it lists, lie inside the file. The rasteriser trusts these offsets,
// so a truncated or damaged file must not reach it.
bool WholeFont(const std::vector<uint8_t>& f, size_t start) {
    if (start > f.size() || f.size() - start < 12) return false;
    const uint32_t tag = Be32(f, start);
    if (tag != 0x00010000u && tag != 0x74727565u /* true */ && tag != 0x4F54544Fu /* OTTO */) return false;
    const size_t tables = Be16(f, start + 4);
    if (tables == 0 || (f.size() - start - 12) / 16 < tables) return false;
    for (size_t i = 0; i < tables; ++i) {
        const size_t entry = start + 12 + i * 16;
        const uint64_t offset = Be32(f, entry + 8), length = Be32(f, entry + 12);
        if (offset + length > f.size()) return false;
    }
    return true;
}

constexpr size_t kMaxFontBytes = 64u << 20;

}  // namespace

bool Font::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the font " + path;
        return false;
    }
    std::vector<uint8_t> file;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        file.insert(file.end(), chunk, chunk + in.gcount());
        if (file.size() > kMaxFontBytes) {
            error = "the font " + path + " is larger than 64 MiB";
            return false;
        }
    }
    // A collection: its first font.
    size_t start = 0;
    if (file.size() >= 16 && Be32(file, 0) == 0x74746366u /* ttcf */) start = Be32(file, 12);
    if (!WholeFont(file, start)) {
        error = "not a TrueType font, or a damaged one: " + path;
        return false;
    }
    file_ = std::move(file);
    if (!stbtt_InitFont(&impl_->info, file_.data(), static_cast<int>(start))) {
        error = "not a TrueType font: " + path;
        return false;
    }
    stbtt_GetFontVMetrics(&impl_->info, &impl_->ascent, &impl_->descent, &impl_->lineGap);
    return true;
}

void Font::Attach(Renderer& renderer, const TexturePlace& place) {
    renderer_ = &renderer;
    atlas_ = place;
    Clear();
}

void Font::Attach(Renderer& renderer) {
    const TextureId own = renderer.CreateTexture(kAtlasSize, kAtlasSize, nullptr);
    Attach(renderer, TexturePlace{own, 0, 0, kAtlasSize, kAtlasSize, kAtlasSize, kAtlasSize});
}

void Font::Clear() {
    glyphs_.clear();
    shelfX_ = shelfY_ = shelfH_ = 0;
}

float Font::LineHeight(float pixelSize) const { return std::round(pixelSize * 1.2f); }

float Font::CapHeight(float pixelSize) const {
    if (file_.empty()) return 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!stbtt_GetCodepointBox(&impl_->info, 'H', &x0, &y0, &x1, &y1)) return 0;
    return static_cast<float>(y1) * stbtt_ScaleForPixelHeight(&impl_->info, pixelSize);
}

const Font::Glyph& Font::GlyphOf(uint32_t codepoint, int pixelSize) {
    const uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | codepoint;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Glyph g;
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(pixelSize));
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(codepoint), &advance, &bearing);
    g.advance = static_cast<float>(advance) * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&impl_->info, static_cast<int>(codepoint), scale, scale, &x0, &y0, &x1, &y1);
    g.w = x1 - x0;
    g.h = y1 - y0;
    g.offsetX = static_cast<float>(x0);
    g.offsetY = static_cast<float>(y0);
    if (g.w > 0 && g.h > 0 && atlas_.texture && g.w < atlas_.w && g.h < atlas_.h) {
        // A shelf packer; a full atlas starts over (the text of the next frames fills it again).
        if (shelfX_ + g.w + 1 > atlas_.w) {
            shelfX_ = 0;
            shelfY_ += shelfH_ + 1;
            shelfH_ = 0;
        }
        if (shelfY_ + g.h + 1 > atlas_.h) {
            Clear();
            return GlyphOf(codepoint, pixelSize);
        }
        g.x = shelfX_;
        g.y = shelfY_;
        shelfX_ += g.w + 1;
        shelfH_ = std::max(shelfH_, g.h);
        std::vector<uint8_t> coverage(static_cast<size_t>(g.w) * static_cast<size_t>(g.h));
        stbtt_MakeCodepointBitmap(&impl_->info, coverage.data(), g.w, g.h, g.w, scale, scale,
                                  static_cast<int>(codepoint));
        scratch_.resize(coverage.size() * 4);
        for (size_t i = 0; i < coverage.size(); ++i) {
            scratch_[i * 4] = scratch_[i * 4 + 1] = scratch_[i * 4 + 2] = 255;
            scratch_[i * 4 + 3] = coverage[i];
        }
        renderer_->UpdateTexture(atlas_.texture, atlas_.x + g.x, atlas_.y + g.y, g.w, g.h, scratch_.data());
    }
    return glyphs_.emplace(key, g).first->second;
}

float Font::Measure(std::string_view text, float pixelSize) {
    const int size = std::max(1, static_cast<int>(std::lround(pixelSize)));
    float w = 0;
    for (size_t i = 0; i < text.size();) w += GlyphOf(NextCodepoint(text, i), size).advance;
    return w;
}

float Font::Wrap(std::string_view text, float boxWidth, int size) {
    // Lines: the text's own line breaks, and words wrapped at the box's width.
    lines_.clear();
    size_t lineStart = 0, lastBreak = std::string_view::npos;
    float width = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        const uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            lines_.emplace_back(lineStart, at);
            lineStart = i;
            lastBreak = std::string_view::npos;
            width = 0;
            continue;
        }
        if (cp == ' ') lastBreak = at;
        width += GlyphOf(cp, size).advance;
        if (width > boxWidth && lastBreak != std::string_view::npos && lastBreak > lineStart) {
            lines_.emplace_back(lineStart, lastBreak);
            lineStart = lastBreak + 1;
            i = lineStart;
            lastBreak = std::string_view::npos;
            width = 0;
        }
    }
    lines_.emplace_back(lineStart, text.size());
    float widest = 0;
    for (const auto& [from, to] : lines_)
        widest = std::max(widest, Measure(text.substr(from, to - from), static_cast<float>(size)));
    return widest;
}

bool Font::Fits(std::string_view text, const Rect& box, float pixelSize) {
    if (text.empty() || !atlas_.texture) return true;
    const int size = std::max(1, static_cast<int>(std::lround(pixelSize)));
    const float widest = Wrap(text, box.w, size);
    const float lineHeight = LineHeight(static_cast<float>(size));
    return widest <= box.w + 1 && lineHeight * static_cast<float>(lines_.size()) <= box.h + lineHeight * 0.3f;
}

bool Font::Draw(Renderer& renderer, std::string_view text, const Rect& box, float pixelSize, Text::Align align,
                Color color) {
    if (text.empty() || !atlas_.texture) return true;
    const int size = std::max(1, static_cast<int>(std::lround(pixelSize)));
    Wrap(text, box.w, size);

    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(size));
    const float ascent = static_cast<float>(impl_->ascent) * scale;
    const float lineHeight = LineHeight(static_cast<float>(size));
    const float total = lineHeight * static_cast<float>(lines_.size());
    float baseline =
        std::round(box.y + (box.h - total) * 0.5f + (lineHeight - static_cast<float>(size)) * 0.5f + ascent);
    float widest = 0;
    for (const auto& [from, to] : lines_) {
        const std::string_view line = text.substr(from, to - from);
        const float w = Measure(line, static_cast<float>(size));
        widest = std::max(widest, w);
        float pen = align == Text::Align::Left    ? box.x
                    : align == Text::Align::Right ? box.x + box.w - w
                                                  : box.x + (box.w - w) * 0.5f;
        pen = std::round(pen);
        for (size_t i = 0; i < line.size();) {
            const Glyph& g = GlyphOf(NextCodepoint(line, i), size);
            if (g.w > 0 && g.h > 0) {
                const Rect quad{pen + g.offsetX, baseline + g.offsetY, static_cast<float>(g.w),
                                static_cast<float>(g.h)};
                const Rect uv = atlas_.Uv(static_cast<float>(g.x), static_cast<float>(g.y), static_cast<float>(g.w),
                                          static_cast<float>(g.h));
                renderer.Quad(atlas_.texture, quad, uv, color);
            }
            pen += g.advance;
        }
        baseline += lineHeight;
    }
    return widest <= box.w + 1 && total <= box.h + lineHeight * 0.3f;
}

}  // namespace th::front
