#include "front/painter.h"

#include <algorithm>
#include <cmath>

#include "front/picture.h"

namespace th::front {

namespace {

// The shape sheet: four 64-pixel cells side by side.
constexpr int kCell = 64;
constexpr int kSheetW = Painter::kSheetWidth, kSheetH = Painter::kSheetHeight;
static_assert(kSheetW == kCell * 4 && kSheetH == kCell);
constexpr float kCorner = 24;  // the rounded cell's corner radius, in sheet pixels

// The value is the cell's column on the sheet, so the disc's cell starts at x = 2 * 64 = 128;
// painting and UV lookup both rely on it.
enum Cell { kWhite = 0, kRounded = 1, kDisc = 2, kSoft = 3 };

std::vector<uint8_t> MakeSheet() {
    Picture p(kSheetW, kSheetH);
    const Color white{1, 1, 1, 1};
    p.RoundRect(static_cast<float>(kWhite * kCell), 0, kCell, kCell, 0, white);
    // A clear pixel is left around the outline. Radius 23 plus that margin puts the corner's
    // centre 24 pixels in from the cell's border, which is `kCorner`.
    p.RoundRect(static_cast<float>(kRounded * kCell) + 1, 1, kCell - 2, kCell - 2, kCorner - 1, white);
    p.Disc(static_cast<float>(kDisc * kCell) + kCell / 2.0f, kCell / 2.0f, kCell / 2.0f - 1, white);
    std::vector<uint8_t> pixels = p.Pixels();
    // The soft disc: opaque at the centre, gone at the edge, falling off smoothly.
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - kCell / 2.0f) / (kCell / 2.0f);
            const float dy = (static_cast<float>(y) + 0.5f - kCell / 2.0f) / (kCell / 2.0f);
            const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            const float a = (1 - d) * (1 - d) * (1 + 2 * d);  // smooth: flat at the centre, zero at the edge
            uint8_t* px = &pixels[(static_cast<size_t>(y) * kSheetW + static_cast<size_t>(kSoft * kCell + x)) * 4];
            // White even where the alpha is zero, so mixing neighbouring texels changes the
            // opacity and does not darken the tint.
            px[0] = px[1] = px[2] = 255;
            px[3] = static_cast<uint8_t>(std::lround(a * 255));
        }
    return pixels;
}

}  // namespace

Painter::Painter(Renderer& renderer, Font& f, const SpriteAtlas& s, const TexturePlace& sheet)
    : gl(renderer), font(f), sprites(s), sheet_(sheet) {
    const std::vector<uint8_t> pixels = MakeSheet();
    if (sheet_.texture && sheet_.w >= kSheetW && sheet_.h >= kSheetH) {
        gl.UpdateTexture(sheet_.texture, sheet_.x, sheet_.y, kSheetW, kSheetH, pixels.data());
    } else {
        sheet_ =
            TexturePlace{gl.CreateTexture(kSheetW, kSheetH, pixels.data()), 0, 0, kSheetW, kSheetH, kSheetW, kSheetH};
    }
}

// `inset` keeps the filter off the neighbouring cell: half a texel at least.
Rect Painter::CellUv(int cell, float inset) const {
    inset = std::max(inset, 0.5f);
    return sheet_.Uv(static_cast<float>(cell * kCell) + inset, inset, kCell - 2 * inset, kCell - 2 * inset);
}

// Samples 8 texels inside the solid cell, so the rectangle stays fully covered right up to its
// edges.
void Painter::Fill(const Rect& r, Color c) { gl.Quad(sheet_.texture, r, CellUv(kWhite, 8), c); }

void Painter::Round(const Rect& r, float radius, Color c) {
    // Limiting the radius to half the shorter side stops opposite corners overlapping: a 10 x 40
    // rectangle asked for 20 gets 5.
    const float k = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
    if (k < 0.5f) return Fill(r, c);
    // Nine slices: the corners keep their shape, the edges and middle stretch.
    const Rect cellUv = CellUv(kRounded);
    const float u0 = cellUv.x, v0 = cellUv.y, uw = cellUv.w, vh = cellUv.h;
    // `CellUv` trims half a texel from each side, leaving 63, so a 24-texel corner takes 24/63 of
    // the UV span.
    const float uk = uw * kCorner / (kCell - 1), vk = vh * kCorner / (kCell - 1);
    const float xs[4] = {r.x, r.x + k, r.x + r.w - k, r.x + r.w};
    const float ys[4] = {r.y, r.y + k, r.y + r.h - k, r.y + r.h};
    const float us[4] = {u0, u0 + uk, u0 + uw - uk, u0 + uw};
    const float vs[4] = {v0, v0 + vk, v0 + vh - vk, v0 + vh};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const Rect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            // At the largest radius the middle slices have no size: a 20 x 20 box with radius 10
            // is drawn as four corners alone.
            if (cell.w <= 0 || cell.h <= 0) continue;
            gl.Quad(sheet_.texture, cell, Rect{us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}, c);
        }
}

// The cell's disc has radius 31 within a sampled half-width of 31.5, so the visible rim sits just
// inside `radius`: at about 62 pixels for 63.
void Painter::Disc(Vec2 centre, float radius, Color c) {
    gl.Quad(sheet_.texture, Rect{centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, CellUv(kDisc), c);
}

void Painter::Soft(Vec2 centre, float radius, Color c) {
    gl.Quad(sheet_.texture, Rect{centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, CellUv(kSoft), c);
}

void Painter::Ring(Vec2 centre, float radius, Color c) {
    // A thin ring, drawn as short segments.
    constexpr int kSides = 24;
    for (int i = 0; i < kSides; ++i) {
        const float a0 = static_cast<float>(i) / kSides * 6.2831853f,
                    a1 = static_cast<float>(i + 1) / kSides * 6.2831853f;
        Line({centre.x + std::cos(a0) * radius, centre.y + std::sin(a0) * radius},
             {centre.x + std::cos(a1) * radius, centre.y + std::sin(a1) * radius}, 2, c);
    }
}

// Rotates each corner about `c`; y grows downward, so a positive angle turns clockwise on screen.
void Painter::Turned(TextureId texture, const Rect& uv, Vec2 c, float rx, float ry, float angle, Color tint) {
    const float cs = std::cos(angle), sn = std::sin(angle);
    // The quad's corners, clockwise from the top-left, in its own frame (x along `angle`).
    const Vec2 local[4] = {{-rx, -ry}, {rx, -ry}, {rx, ry}, {-rx, ry}};
    Vec2 corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = {c.x + local[i].x * cs - local[i].y * sn, c.y + local[i].x * sn + local[i].y * cs};
    gl.Quad(texture, corners, uv, tint);
}

void Painter::Ellipse(Vec2 centre, float rx, float ry, float angle, Color c) {
    Turned(sheet_.texture, CellUv(kDisc), centre, rx, ry, angle, c);
}

void Painter::SoftEllipse(Vec2 centre, float rx, float ry, float angle, Color c) {
    Turned(sheet_.texture, CellUv(kSoft), centre, rx, ry, angle, c);
}

void Painter::Line(Vec2 a, Vec2 b, float width, Color c) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length < 1e-3f) return;
    Turned(sheet_.texture, CellUv(kWhite, 8), {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}, length * 0.5f, width * 0.5f,
           std::atan2(dy, dx), c);
}

bool Painter::Sprite(std::string_view name, const Rect& r, Color tint) {
    const SpriteAtlas::Sprite* s = sprites.Find(name);
    if (!s) return false;
    Sprite(*s, r, tint);
    return true;
}

void Painter::Sprite(const SpriteAtlas::Sprite& s, const Rect& r, Color tint) {
    // Kept in proportion, centred in `r` (as an image that preserves its aspect).
    const float aspect = s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
    Rect fit = r;
    // A 200 x 100 sprite in a 100 x 100 box has aspect 2: the width fits, the height becomes 50
    // and y moves down 25.
    if (r.w > r.h * aspect) {
        fit.w = r.h * aspect;
        fit.x = r.x + (r.w - fit.w) * 0.5f;
    } else {
        fit.h = r.w / aspect;
        fit.y = r.y + (r.h - fit.h) * 0.5f;
    }
    gl.Quad(s.texture, fit, s.uv, tint);
}

// Stretches the sprite over the whole of `r`; proportions are not kept as they are in `Sprite`.
void Painter::SpriteTurned(const SpriteAtlas::Sprite& s, const Rect& r, float angle, Color tint) {
    Turned(s.texture, s.uv, {r.x + r.w * 0.5f, r.y + r.h * 0.5f}, r.w * 0.5f, r.h * 0.5f, angle, tint);
}

float Painter::FittedSize(std::string_view text, const Rect& box, float pixelSize) {
    // Drawn a little smaller, down to seven tenths, when it would not fit its box (a longer
    // translation, a larger text size). The game's own English at its own size is laid out to fit
    // (the menu's test checks it): it is not measured twice.
    if (textScale == 1 && (!translator || translator->Code().empty() || translator->Code() == "en")) return pixelSize;
    for (const float shrink : {1.0f, 0.9f, 0.8f, 0.7f})
        if (font.Fits(text, box, pixelSize * shrink)) return pixelSize * shrink;
    return pixelSize * 0.7f;
}

void Painter::Text(std::string_view text, const Rect& box, float pixelSize, th::Text::Align align, Color c) {
    if (translator) text = translator->Translate(text);
    if (!font.Draw(gl, text, box, FittedSize(text, box, pixelSize * textScale), align, c)) Overflowed(text);
}

void Painter::ShadowedText(std::string_view text, const Rect& box, float pixelSize, th::Text::Align align, Color c) {
    if (translator) text = translator->Translate(text);
    pixelSize = FittedSize(text, box, pixelSize * textScale);
    const float d = std::max(1.0f, std::round(pixelSize / 18.0f));
    font.Draw(gl, text, Rect{box.x + d, box.y + d, box.w, box.h}, pixelSize, align, Color{0, 0, 0, c.a * 0.6f});
    if (!font.Draw(gl, text, box, pixelSize, align, c)) Overflowed(text);
}

void Painter::Overflowed(std::string_view text) {
    ++overflows;
    lastOverflow.assign(text);
}

}  // namespace th::front
