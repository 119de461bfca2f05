// The skill badges: a round, rimmed badge in the skill's colours with a white pictogram on it, for
// the pounce, the roar, stealth, the frenzy and the ambush.
#include <array>
#include <cmath>
#include <vector>

#include "front/paint_painters.h"

namespace th::front::paint {

namespace {

void Badge(Picture& p, Color top, Color bottom) {
    Picture disc = Layer(p);
    disc.Disc(64, 63, 58, kWhite);
    p.Silhouette(disc, 1, 0, 3, Alpha(kBlack, 0.3f));
    p.Disc(64, 63, 60, Shade(bottom, 0.35f));
    Picture rim = Layer(p);
    rim.Disc(64, 63, 57, kWhite);
    FillLinear(p, rim, {0, 6}, Rgb(1, 0.92f, 0.55f), {0, 122}, Rgb(0.72f, 0.44f, 0.08f));
    p.Disc(64, 63.5f, 50.5f, Shade(bottom, 0.45f));
    Picture inner = Layer(p);
    inner.Disc(64, 63.5f, 48, kWhite);
    // The gradient starts at (64, 46), above the face's centre, so `top` glows high on the badge
    // and `bottom` gathers towards the lower edge.
    FillRadial(p, inner, 64, 46, 62, top, bottom);
    Gloss(p, inner, 64, 32, 36, 16, 0, 0.22f);
}

// A white pictogram over a badge, outlined and dropping a shadow.
void Pictogram(Picture& p, const Picture& glyph) {
    // Shadow and outline come from the whole glyph layer, so strokes that overlap within it share
    // one outline. Both must go down before the glyph, or they would cover it.
    p.Silhouette(glyph, 3, 0, 4, Alpha(kBlack, 0.3f));
    p.Silhouette(glyph, 2.5f, 0, 0, Rgb(0.16f, 0.08f, 0.06f, 0.9f));
    p.Draw(glyph, 0, 0);
}

}  // namespace

void PaintPounce(Picture& p, const PaintContext&) {
    Badge(p, Rgb(1, 0.66f, 0.25f), Rgb(0.85f, 0.3f, 0.04f));
    Picture g = Layer(p);
    Stroke(
        g, Curve({22, 94}, {40, 14}, {76, 50}), [](float t) { return 2.5f + 8 * t; }, kCream);
    Stroke(
        g, Curve({36, 100}, {50, 52}, {70, 62}), [](float t) { return 2 + 4 * t; }, kCream);
    PawPrint(g, 86, 78, 19, kCream);
    Pictogram(p, g);
}

void PaintRoar(Picture& p, const PaintContext&) {
    Badge(p, Rgb(1, 0.4f, 0.32f), Rgb(0.62f, 0.06f, 0.08f));
    Picture g = Layer(p);
    g.Ellipse(44, 64, 19, 25, 0, kCream);
    g.Ellipse(44, 65, 13, 19, 0, Rgb(0.45f, 0.03f, 0.06f));
    g.Ellipse(44, 78, 8, 5, 0, Rgb(0.95f, 0.45f, 0.5f));
    for (float x : {37.0f, 51.0f}) {
        g.Polygon({{x - 4, 47}, {x + 4, 47}, {x, 59}}, kCream);
        g.Polygon({{x - 3.5f, 83}, {x + 3.5f, 83}, {x, 73}}, kCream);
    }
    // The waves share the mouth's centre (44, 64), with radii 30, 42 and 54, and span 0.62 radians
    // either side of straight right.
    for (int i = 0; i < 3; ++i) Arc(g, 44, 64, 30 + 12 * static_cast<float>(i), -0.62f, 0.62f, 6.5f, kCream);
    Pictogram(p, g);
}

void PaintStealth(Picture& p, const PaintContext&) {
    Badge(p, Rgb(0.45f, 0.4f, 0.85f), Rgb(0.14f, 0.08f, 0.4f));
    Picture g = Layer(p);
    std::vector<Vec2> eye;
    // The upper lid runs left to right and the lower one back again, making one closed loop; with
    // both in the same direction the polygon would cross itself. At i = 12 the lids are at (58,
    // 57) and (58, 89).
    for (int i = 0; i <= 24; ++i) {
        const float t = static_cast<float>(i) / 24;
        eye.push_back({26 + 64 * t, 74 - 17 * std::sin(kPi * t)});
    }
    for (int i = 24; i >= 0; --i) {
        const float t = static_cast<float>(i) / 24;
        eye.push_back({26 + 64 * t, 74 + 15 * std::sin(kPi * t)});
    }
    g.Polygon(eye, kCream);
    Picture eyeMask = Layer(p);
    eyeMask.Polygon(eye, kWhite);
    Picture iris = Layer(p);
    iris.Disc(56, 74, 13, kWhite);
    FillRadial(g, iris, 56, 70, 15, Rgb(0.9f, 1, 0.4f), Rgb(0.4f, 0.7f, 0.1f));
    g.Ellipse(56, 74, 3.5f, 10.5f, 0, Rgb(0.05f, 0.03f, 0.02f));
    g.Disc(51, 69, 3, kWhite);
    // The leaf that hides the upper half.
    const Vec2 a{40, 28}, b{106, 84};
    std::vector<Vec2> leaf = Curve(a, {100, 18}, b);
    const std::vector<Vec2> lower = Curve(b, {50, 82}, a);
    // Skips the first point of `lower`, the corner b on which the upper edge already ended.
    leaf.insert(leaf.end(), lower.begin() + 1, lower.end());
    Picture leafMask = Layer(p);
    leafMask.Polygon(leaf, kWhite);
    g.Silhouette(leafMask, 2, 0, 2, Alpha(Rgb(0.05f, 0.15f, 0.05f), 0.6f));
    g.Silhouette(leafMask, 2, 0, 0, Rgb(0.1f, 0.3f, 0.08f));
    FillLinear(g, leafMask, {60, 30}, Rgb(0.55f, 0.88f, 0.35f), {90, 84}, Rgb(0.15f, 0.5f, 0.15f));
    Picture veins = Layer(p);
    Polyline(veins, Curve(a, {78, 50}, b), 3, Rgb(0.2f, 0.5f, 0.15f));
    for (float t : {0.3f, 0.5f, 0.7f}) {
        // At t = 0.5 the chord's middle (73, 56) becomes (75, 52), nearer the bent midrib. Side
        // veins may overrun the leaf, since KeepInside trims them afterwards.
        const Vec2 m = Lerp(a, b, t) + Vec2{2, -4};
        veins.Line(m.x, m.y, m.x + 12, m.y - 12, 2, Rgb(0.25f, 0.55f, 0.2f));
        veins.Line(m.x, m.y, m.x - 10, m.y + 8, 2, Rgb(0.25f, 0.55f, 0.2f));
    }
    veins.KeepInside(leafMask);
    g.Draw(veins, 0, 0);
    Pictogram(p, g);
}

void PaintFrenzy(Picture& p, const PaintContext&) {
    Badge(p, Rgb(1, 0.3f, 0.42f), Rgb(0.5f, 0.02f, 0.14f));
    Picture g = Layer(p);
    for (int k = 0; k < 3; ++k) {
        const float dx = static_cast<float>(k) * 18;
        // Both strokes follow this curve. The cream one is 1.5 at the tips and 12.5 halfway; the
        // red core shrinks to nothing at the tips, so cream surrounds it.
        const auto pts = Curve({56 + dx, 22}, {52 + dx, 64}, {30 + dx, 104});
        Stroke(
            g, pts, [](float t) { return 1.5f + 11 * std::sin(kPi * t); }, kCream);
        Stroke(
            g, pts, [](float t) { return 3.5f * std::sin(kPi * t); }, Rgb(0.85f, 0.15f, 0.2f));
    }
    Pictogram(p, g);
}

void PaintAmbush(Picture& p, const PaintContext&) {
    Badge(p, Rgb(0.35f, 0.75f, 0.8f), Rgb(0.06f, 0.32f, 0.42f));
    Picture g = Layer(p);
    Picture bush = Layer(p);
    for (const auto& [x, y, r] :
         {std::array<float, 3>{40, 88, 14}, {64, 82, 18}, {88, 88, 14}, {52, 96, 12}, {76, 96, 12}, {64, 98, 10}})
        bush.Disc(x, y, r, kWhite);
    FillLinear(g, bush, {0, 66}, Rgb(0.45f, 0.8f, 0.3f), {0, 106}, Rgb(0.12f, 0.42f, 0.12f));
    Picture leaves = Layer(p);
    for (const auto& [x, y] : {std::array<float, 2>{40, 82}, {60, 74}, {80, 78}, {70, 90}, {50, 92}})
        leaves.Ellipse(x, y, 6, 3, -0.5f, Alpha(Rgb(0.7f, 0.95f, 0.5f), 0.6f));
    leaves.KeepInside(bush);
    g.Draw(leaves, 0, 0);
    for (float x : {57.0f, 71.0f}) {
        g.Ellipse(x, 94, 5, 3, 0, Rgb(1, 0.85f, 0.2f));
        g.Ellipse(x, 94, 1.2f, 2.8f, 0, kBlack);
    }
    g.Ring(64, 48, 20, 6, kCream);
    g.Line(64, 18, 64, 36, 6, kCream);
    // The lower tick reaches 22 from the centre where the other three reach 30, so it ends just
    // inside the bush, whose top is at y = 64.
    g.Line(64, 60, 64, 70, 6, kCream);
    g.Line(34, 48, 52, 48, 6, kCream);
    g.Line(76, 48, 94, 48, 6, kCream);
    g.Disc(64, 48, 4.5f, Rgb(0.95f, 0.2f, 0.15f));
    Pictogram(p, g);
}

}  // namespace th::front::paint
