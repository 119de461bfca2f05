// What every painter of the sprite atlas (front/sprites.h) paints with: colours and their mixes,
// the seeded generator that keeps the pictures the same from build to build, curves, star points
// and arcs, tapered strokes, fills kept inside a mask, gloss, a sticker's outline and shadow,
// glints and paw prints; and what a painter gets (the looks and the sprite's name), with the coats
// and prey looks it paints in. Only the atlas and its painters include it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/random.h"
#include "front/picture.h"
#include "game/view/looks.h"

namespace th::front::paint {

inline constexpr float kPi = 3.14159265f;

// ---- colours ----------------------------------------------------------------------------------

constexpr Color Rgb(float r, float g, float b, float a = 1) { return Color{r, g, b, a}; }
constexpr Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
constexpr Color Shade(Color c, float k) {
    return {std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a};
}
constexpr Color Alpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
constexpr float Luma(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

inline constexpr Color kWhite = Rgb(1, 1, 1);
inline constexpr Color kBlack = Rgb(0, 0, 0);
inline constexpr Color kCream = Rgb(1, 0.97f, 0.88f);

// ---- a seeded generator, so that every build paints the same pictures ---------------------------

using Rng = XorShift32<float>;

// ---- geometry ---------------------------------------------------------------------------------

Vec2 Lerp(Vec2 a, Vec2 b, float t);
// A quadratic Bézier curve from `a` to `b`, pulled towards `c`.
std::vector<Vec2> Curve(Vec2 a, Vec2 c, Vec2 b, int n = 12);
// The corners of a star of `points` points around (cx, cy), the first at angle `turn` (by default
// straight up).
std::vector<Vec2> StarPoints(float cx, float cy, float outer, float inner, int points = 5, float turn = -kPi / 2);

// ---- painting helpers -------------------------------------------------------------------------

// An empty picture of the size of `like`.
Picture Layer(const Picture& like);
void Polyline(Picture& p, const std::vector<Vec2>& pts, float width, Color c);
// The closed outline of `pts` with round corners.
void Outline(Picture& p, const std::vector<Vec2>& pts, float width, Color c);
void Arc(Picture& p, float cx, float cy, float r, float a0, float a1, float width, Color c);

// A stroke along `pts` whose width at t (0 at the first point, 1 at the last) is width(t). A
// translucent stroke is painted whole first, so that it blends once.
template <class Width>
void Stroke(Picture& p, const std::vector<Vec2>& pts, Width width, Color c) {
    if (c.a < 1) {
        Picture layer = Layer(p);
        Stroke(layer, pts, width, Alpha(c, 1));
        p.Draw(layer, 0, 0, c.a);
        return;
    }
    const float last = static_cast<float>(pts.size() - 1);
    for (size_t i = 1; i < pts.size(); ++i)
        p.Capsule(pts[i - 1].x, pts[i - 1].y, width(static_cast<float>(i - 1) / last), pts[i].x, pts[i].y,
                  width(static_cast<float>(i) / last), c);
}

// A curved stroke narrowing (or widening) from `w0` to `w1`: a stripe, a claw mark, a blade.
void Taper(Picture& p, Vec2 a, Vec2 c, Vec2 b, float w0, float w1, Color col);
void FillLinear(Picture& p, const Picture& mask, Vec2 from, Color a, Vec2 to, Color b);
void FillRadial(Picture& p, const Picture& mask, float cx, float cy, float r, Color inner, Color outer);
// A soft highlight, kept inside `mask`.
void Gloss(Picture& p, const Picture& mask, float cx, float cy, float rx, float ry, float angle, float alpha);
// `layer` with a dark outline of `width` and a soft shadow below it.
void Sticker(Picture& p, const Picture& layer, float width, Color outline, int drop = 4);
// A four-pointed glint.
void Sparkle(Picture& p, float cx, float cy, float r, Color c);
// A paw print `s` half-widths wide, centred on (cx, cy).
void PawPrint(Picture& p, float cx, float cy, float s, Color c);

// ---- what a painter gets ------------------------------------------------------------------------

struct PaintContext {
    const Looks& looks;
    std::string_view name;
};

// The coat of `material`, or `fallback` when the looks have none.
CoatLook CoatNamed(const Looks& looks, std::string_view material, CoatLook fallback);
// The coat of the skin whose picture is `name`.
CoatLook CoatOfSkinPicture(const PaintContext& ctx);
// The player's coat at the start of the game: the first skin's.
CoatLook FirstSkinCoat(const Looks& looks);
// The coat of the `i`th rival tiger, or `fallback`.
CoatLook RivalCoat(const Looks& looks, size_t i, CoatLook fallback);
// How the prey `species` looks, or `fallback` when the looks have no such prey.
PreyLook PreyLookOf(const Looks& looks, std::string_view species, PreyLook fallback);

}  // namespace th::front::paint
