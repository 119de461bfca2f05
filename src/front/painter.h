// What the views draw with: flat and rounded rectangles, discs, soft shadows, rotated quads,
// sprites and text, all in screen pixels on the renderer. The painter owns a small sheet of
// anti-aliased shapes; rounded rectangles are drawn from it in nine slices, so corners stay round
// and crisp at any size.
#pragma once

#include <string>
#include <string_view>

#include "front/font.h"
#include "front/gl_renderer.h"
#include "front/sprites.h"
#include "front/translator.h"

namespace th::front {

class Painter {
public:
    // The shape sheet goes to `sheet` on a shared texture page (kSheetWidth × kSheetHeight), or to
    // a texture of its own when `sheet` has none.
    Painter(Renderer& renderer, Font& font, const SpriteAtlas& sprites, const TexturePlace& sheet = {});
    static constexpr int kSheetWidth = 256, kSheetHeight = 64;

    Renderer& gl;
    Font& font;
    const SpriteAtlas& sprites;
    Translator* translator = nullptr;  // every text drawn is in its language
    float textScale = 1;               // every text is drawn this much larger (the player's text size)
    // The texts that did not fit their boxes since the count was last cleared, and the last of them.
    int overflows = 0;
    std::string lastOverflow;

    void Fill(const Rect& r, Color c);
    // A rectangle with corners of `radius` pixels (at most half its shorter side).
    void Round(const Rect& r, float radius, Color c);
    void Disc(Vec2 centre, float radius, Color c);
    // A disc fading out from its centre: shadows, glows, glades.
    void Soft(Vec2 centre, float radius, Color c);
    void Ring(Vec2 centre, float radius, Color c);
    // An ellipse of half-axes `rx` (along `angle`) and `ry`, turned by `angle` radians.
    void Ellipse(Vec2 centre, float rx, float ry, float angle, Color c);
    void SoftEllipse(Vec2 centre, float rx, float ry, float angle, Color c);
    // A line of `width` pixels with square ends.
    void Line(Vec2 a, Vec2 b, float width, Color c);
    // A sprite by name over `r`; false when no sprite has that name (nothing is drawn).
    bool Sprite(std::string_view name, const Rect& r, Color tint);
    void Sprite(const SpriteAtlas::Sprite& sprite, const Rect& r, Color tint);
    // A sprite turned by `angle` radians about the centre of `r`.
    void SpriteTurned(const SpriteAtlas::Sprite& sprite, const Rect& r, float angle, Color tint);
    void Text(std::string_view text, const Rect& box, float pixelSize, th::Text::Align align, Color c);
    // Text with a dark shadow under it, for text over busy pictures.
    void ShadowedText(std::string_view text, const Rect& box, float pixelSize, th::Text::Align align, Color c);

private:
    void Overflowed(std::string_view text);
    float FittedSize(std::string_view text, const Rect& box, float pixelSize);
    void Turned(TextureId texture, const Rect& uv, Vec2 centre, float rx, float ry, float angle, Color c);
    Rect CellUv(int cell, float inset = 0) const;
    TexturePlace sheet_;
};

}  // namespace th::front
