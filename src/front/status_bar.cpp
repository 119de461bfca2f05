/*
 * Paints one health bar from back to front: dark backing, coloured fill, the marks that tell its
 * bearer, then an optional number. Nothing is kept between calls, and alpha scales each colour, so
 * the whole display fades together.
 */
#include "front/status_bar.h"

#include <algorithm>

namespace th::front {

namespace {
Color Faded(Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }
}  // namespace

Color StatusFill(Bearer bearer) {
    switch (bearer) {
        case Bearer::Player: return {1, 0.8f, 0.25f, 1};
        case Bearer::Prey: return {0.3f, 0.85f, 0.95f, 1};
        case Bearer::Rival: break;
    }
    // Reached for Rival, and for a value outside the enum.
    return {0.9f, 0.12f, 0.3f, 1};
}

void DrawStatusBar(Painter& p, Vec2 centre, float width, float height, float fraction, Bearer bearer, float alpha,
                   std::string_view number, float textPixels) {
    const float h = std::max(3.0f, height);
    const Rect back{centre.x - width * 0.5f, centre.y - h * 0.5f, width, h};
    const float full = width * std::clamp(fraction, 0.0f, 1.0f);
    const Color fill = Faded(StatusFill(bearer), alpha);
    const Color dark{0, 0, 0, 0.6f * alpha};
    if (bearer == Bearer::Rival) {
        // Square ends, quarters cut by dark notches, a fang at the left.
        p.Fill(Rect{back.x - 1, back.y - 1, back.w + 2, back.h + 2}, dark);
        p.Fill(Rect{back.x, back.y, full, h}, fill);
        // Notches go on after the fill so that they cut it too; a width of 80 centres them at 20,
        // 40 and 60.
        for (int k = 1; k < 4; ++k)
            p.Fill(Rect{back.x + width * static_cast<float>(k) / 4 - 1, back.y, 2, h}, Color{0, 0, 0, 0.75f * alpha});
        const float f = h * 2.2f;
        p.Sprite("icon_fang", Rect{back.x - f - 2, centre.y - f * 0.5f, f, f}, Color{1, 1, 1, alpha});
    } else {
        p.Round(Rect{back.x - 1, back.y - 1, back.w + 2, back.h + 2}, h * 0.5f + 1, dark);
        // The fill is never narrower than its height, which its round ends need: with h 6, a full
        // of 3 is drawn 6 wide, and so is 0.
        p.Round(Rect{back.x, back.y, std::max(h, full), h}, h * 0.5f, fill);
    }
    if (bearer == Bearer::Player) {
        const float f = h * 2.2f;
        p.Sprite("icon_heart", Rect{back.x - f - 2, centre.y - f * 0.5f, f, f}, Color{1, 1, 1, alpha});
    }
    if (!number.empty() && textPixels > 0)
        p.ShadowedText(number, Rect{back.x + width + h * 0.6f, centre.y - textPixels, textPixels * 5, textPixels * 2},
                       textPixels, th::Text::Align::Left, Color{1, 1, 1, alpha});
}

}  // namespace th::front
