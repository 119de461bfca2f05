// A small painter for the game's procedural pictures: anti-aliased discs, ellipses, rounded
// rectangles, polygons and thick lines over RGBA pixels, each blended over what is there.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"

namespace th::front {

class Picture {
public:
    Picture(int w, int h);

    int Width() const { return w_; }
    int Height() const { return h_; }
    const std::vector<uint8_t>& Pixels() const { return rgba_; }

    void Fill(Color c);
    // From `top` at the top row to `bottom` at the last.
    void VerticalGradient(Color top, Color bottom);
    void Disc(float cx, float cy, float r, Color c);
    void Ring(float cx, float cy, float r, float width, Color c);
    // An ellipse of half-axes `rx`, `ry` turned by `angle` radians.
    void Ellipse(float cx, float cy, float rx, float ry, float angle, Color c);
    void RoundRect(float x, float y, float w, float h, float radius, Color c);
    // A convex or concave polygon (even-odd), its corners in order.
    void Polygon(const std::vector<Vec2>& points, Color c);
    void Line(float x0, float y0, float x1, float y1, float width, Color c);
    // A line whose width goes from `w0` at (x0, y0) to `w1` at (x1, y1), with round ends (the hull
    // of the two end discs): chained, a smooth stroke that narrows or widens.
    void Capsule(float x0, float y0, float w0, float x1, float y1, float w1, Color c);
    // A five-pointed star.
    void Star(float cx, float cy, float outer, float inner, Color c);

    // From `a` at `from` to `b` at `to`, constant beyond either end: over the whole picture, or
    // only over the shapes painted on `within` (a picture of the same size), at their coverage.
    void LinearGradient(Vec2 from, Color a, Vec2 to, Color b, const Picture* within = nullptr);
    // From `inner` at (cx, cy) to `outer` at `r` and beyond; over the whole picture or `within`.
    void RadialGradient(float cx, float cy, float r, Color inner, Color outer, const Picture* within = nullptr);
    // Blends `layer` over this picture, its top-left corner at (x, y), at `opacity`.
    void Draw(const Picture& layer, int x, int y, float opacity = 1);
    // Multiplies every pixel's alpha by the alpha of `mask` at the same place (clear outside it):
    // clips what is painted to the shapes painted on the mask.
    void KeepInside(const Picture& mask);
    // Blends `c` wherever a covered pixel of `shape` (moved by dx, dy) lies within `grow` pixels,
    // at that pixel's coverage: a thick outline when painted under the shape, or a shadow or glow.
    // `shape` is another picture than this one.
    void Silhouette(const Picture& shape, float grow, int dx, int dy, Color c);

private:
    // Blends `c` at `coverage` (0..1) over the pixel.
    void Blend(int x, int y, Color c, float coverage);
    // The coverage `within` gives the pixel (1 without a mask).
    static float CoverageOf(const Picture* within, int x, int y);
    template <class Coverage>
    void Shade(float x0, float y0, float x1, float y1, Color c, Coverage coverage);

    int w_, h_;
    std::vector<uint8_t> rgba_;
};

}  // namespace th::front
