/*
 * Builds curves, stars and arcs as lists of points, and paints strokes, masked gradients,
 * highlights and stickers on a Picture. Helpers that need a separate surface take a Layer of the
 * target's size, so coordinates mean the same on both. The last functions look up coats and prey
 * in the looks and give a fallback when nothing matches. No state is kept between calls.
 */
#include "front/paint_kit.h"

#include <cmath>

namespace th::front::paint {

// ---- geometry ---------------------------------------------------------------------------------

Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

// `n` steps give n + 1 points, both ends included, so `n` must be at least 1. The middle goes only
// half way to `c`: from y = 22 through 8 back to 22 it lies at 15.
std::vector<Vec2> Curve(Vec2 a, Vec2 c, Vec2 b, int n) {
    std::vector<Vec2> pts;
    for (int i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        pts.push_back(Lerp(Lerp(a, c, t), Lerp(c, b, t), t));
    }
    return pts;
}

// Outer and inner corners alternate, pi / `points` apart, so 5 points give 10 corners 36 degrees
// from each other.
std::vector<Vec2> StarPoints(float cx, float cy, float outer, float inner, int points, float turn) {
    std::vector<Vec2> pts;
    for (int i = 0; i < points * 2; ++i) {
        const float r = i % 2 == 0 ? outer : inner;
        const float a = turn + static_cast<float>(i) * kPi / static_cast<float>(points);
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

// ---- painting helpers -------------------------------------------------------------------------

Picture Layer(const Picture& like) { return Picture(like.Width(), like.Height()); }

void Polyline(Picture& p, const std::vector<Vec2>& pts, float width, Color c) {
    for (size_t i = 1; i < pts.size(); ++i) p.Line(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, width, c);
}

void Outline(Picture& p, const std::vector<Vec2>& pts, float width, Color c) {
    // Starting j at the last point closes the shape. For an empty list j wraps around, but the
    // loop body does not run.
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
        p.Line(pts[j].x, pts[j].y, pts[i].x, pts[i].y, width, c);
}

void Arc(Picture& p, float cx, float cy, float r, float a0, float a1, float width, Color c) {
    std::vector<Vec2> pts;
    // About one segment for every 4 units of arc, and at least 4: a half circle of radius 24 gets
    // 18.
    const int n = std::max(4, static_cast<int>(std::fabs(a1 - a0) * r / 4));
    for (int i = 0; i <= n; ++i) {
        const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n);
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    Polyline(p, pts, width, c);
}

void Taper(Picture& p, Vec2 a, Vec2 c, Vec2 b, float w0, float w1, Color col) {
    Stroke(
        p, Curve(a, c, b), [&](float t) { return w0 + (w1 - w0) * t; }, col);
}

void FillLinear(Picture& p, const Picture& mask, Vec2 from, Color a, Vec2 to, Color b) {
    p.LinearGradient(from, a, to, b, &mask);
}

void FillRadial(Picture& p, const Picture& mask, float cx, float cy, float r, Color inner, Color outer) {
    p.RadialGradient(cx, cy, r, inner, outer, &mask);
}

void Gloss(Picture& p, const Picture& mask, float cx, float cy, float rx, float ry, float angle, float alpha) {
    Picture g = Layer(p);
    for (int i = 0; i < 4; ++i) {
        const float k = 1.0f - 0.12f * static_cast<float>(i);
        // Each ellipse is faint, smaller than the one before and a little higher, so the light
        // builds up above the middle.
        g.Ellipse(cx, cy - ry * (1 - k) * 0.5f, rx * k, ry * k, angle, Alpha(kWhite, alpha * 0.4f));
    }
    // Cutting to the mask is done on the highlight's own layer, which leaves the rest of `p`
    // alone.
    g.KeepInside(mask);
    p.Draw(g, 0, 0);
}

// The shadows go first, the outline over them and the layer on top. The result reaches `width` + 2
// beyond the layer and `drop` more below (6 and 10 for a width and drop of 4), so a painter has to
// leave that margin.
void Sticker(Picture& p, const Picture& layer, float width, Color outline, int drop) {
    p.Silhouette(layer, width + 2, 0, drop, Alpha(kBlack, 0.18f));
    p.Silhouette(layer, width + 0.5f, 0, drop, Alpha(kBlack, 0.18f));
    p.Silhouette(layer, width, 0, 0, outline);
    p.Draw(layer, 0, 0);
}

void Sparkle(Picture& p, float cx, float cy, float r, Color c) {
    p.Polygon(StarPoints(cx, cy, r, r * 0.22f, 4), c);
    p.Disc(cx, cy, r * 0.22f, c);
}

void PawPrint(Picture& p, float cx, float cy, float s, Color c) {
    p.Ellipse(cx, cy + s * 0.38f, s * 0.5f, s * 0.4f, 0, c);
    p.Ellipse(cx - s * 0.3f, cy + s * 0.52f, s * 0.3f, s * 0.27f, 0, c);
    p.Ellipse(cx + s * 0.3f, cy + s * 0.52f, s * 0.3f, s * 0.27f, 0, c);
    p.Ellipse(cx - s * 0.8f, cy - s * 0.12f, s * 0.2f, s * 0.27f, -0.45f, c);
    p.Ellipse(cx - s * 0.32f, cy - s * 0.55f, s * 0.21f, s * 0.28f, -0.15f, c);
    p.Ellipse(cx + s * 0.32f, cy - s * 0.55f, s * 0.21f, s * 0.28f, 0.15f, c);
    p.Ellipse(cx + s * 0.8f, cy - s * 0.12f, s * 0.2f, s * 0.27f, 0.45f, c);
}

// ---- what a painter gets ------------------------------------------------------------------------

CoatLook CoatNamed(const Looks& looks, std::string_view material, CoatLook fallback) {
    const CoatLook* coat = looks.CoatNamed(material);
    return coat ? *coat : fallback;
}

namespace {

// The coat of a skin whose material the looks do not know, and of the player when there is no skin.
const CoatLook kDefaultCoat{Rgb(0.93f, 0.52f, 0.16f), Rgb(0.1f, 0.07f, 0.05f)};

}  // namespace

CoatLook CoatOfSkinPicture(const PaintContext& ctx) {
    for (const Looks::Skin& skin : ctx.looks.skins)
        if (skin.sprite == ctx.name) return CoatNamed(ctx.looks, skin.material, kDefaultCoat);
    return kDefaultCoat;
}

CoatLook FirstSkinCoat(const Looks& looks) {
    // The check for an empty list has to come first, as front() needs at least one skin.
    return looks.skins.empty() ? kDefaultCoat : CoatNamed(looks, looks.skins.front().material, kDefaultCoat);
}

CoatLook RivalCoat(const Looks& looks, size_t i, CoatLook fallback) {
    // The fallback serves both an index past the list and a material the looks do not know.
    return i < looks.rivalCoats.size() ? CoatNamed(looks, looks.rivalCoats[i], fallback) : fallback;
}

PreyLook PreyLookOf(const Looks& looks, std::string_view species, PreyLook fallback) {
    const Looks::Species* prey = looks.PreyOf(looks.PreyModel(species));
    return prey ? prey->look : fallback;
}

}  // namespace th::front::paint
