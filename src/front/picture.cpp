/*
 * Rasterises shapes in software into an 8-bit RGBA buffer whose colours are not multiplied by
 * their alpha. A shape method hands Shade a bounding box and a function for the coverage at a
 * pixel centre; that function measures a signed distance to the outline, Edge turns it into
 * coverage, and Shade passes the result to Blend. Gradients, layers and silhouettes loop over
 * pixels themselves and call Blend directly, so clipping and compositing stay in one place. Calls
 * take effect at once, so their order is the stacking order.
 */
#include "front/picture.h"

#include <algorithm>
#include <cmath>

namespace th::front {

namespace {
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Coverage of a pixel whose centre lies `d` outside an edge (negative: inside).
float Edge(float d) { return Clamp01(0.5f - d); }
}  // namespace

// Zeroed bytes make a new picture fully transparent.
Picture::Picture(int w, int h) : w_(w), h_(h), rgba_(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0) {}

// Source-over on unmultiplied colour: the two colours are mixed by weight, then divided by the
// resulting alpha. White at coverage 0.5 on a clear pixel gives outA 0.5 and colour 0.5 / 0.5 = 1,
// so the pixel is pure white with alpha byte 128.
void Picture::Blend(int x, int y, Color c, float coverage) {
    // Pixels off the picture are dropped here, which lets Draw and Silhouette pass positions that
    // are negative or past the edge.
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || coverage <= 0) return;
    uint8_t* p = &rgba_[(static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4];
    const float a = Clamp01(c.a * coverage);
    const float da = p[3] / 255.0f;
    const float outA = a + da * (1 - a);
    // A clear colour over a clear pixel would divide zero by zero below.
    if (outA <= 0) return;
    const float src[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; ++k) {
        const float d = p[k] / 255.0f;
        const float out = (src[k] * a + d * da * (1 - a)) / outA;
        p[k] = static_cast<uint8_t>(Clamp01(out) * 255.0f + 0.5f);
    }
    p[3] = static_cast<uint8_t>(outA * 255.0f + 0.5f);
}

template <class Coverage>
void Picture::Shade(float x0, float y0, float x1, float y1, Color c, Coverage coverage) {
    // The margin beyond the box takes in the soft edge, which reaches half a pixel outside the
    // outline. A box far off the picture leaves an empty range.
    const int ix0 = std::max(0, FloorToInt(x0) - 1), iy0 = std::max(0, FloorToInt(y0) - 1);
    const int ix1 = std::min(w_ - 1, CeilToInt(x1) + 1), iy1 = std::min(h_ - 1, CeilToInt(y1) + 1);
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x)
            Blend(x, y, c, coverage(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
}

// Overwrites instead of blending, so it can also clear a picture. Bytes are truncated here: 0.5 is
// stored as 127, where Blend would store 128.
void Picture::Fill(Color c) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            uint8_t* p = &rgba_[(static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4];
            p[0] = static_cast<uint8_t>(Clamp01(c.r) * 255);
            p[1] = static_cast<uint8_t>(Clamp01(c.g) * 255);
            p[2] = static_cast<uint8_t>(Clamp01(c.b) * 255);
            p[3] = static_cast<uint8_t>(Clamp01(c.a) * 255);
        }
}

void Picture::VerticalGradient(Color top, Color bottom) {
    for (int y = 0; y < h_; ++y) {
        // Dividing by h_ - 1 lets the last row reach `bottom`: of five rows, row 1 gets t = 0.25.
        // A single row takes `top`.
        const float t = h_ > 1 ? static_cast<float>(y) / static_cast<float>(h_ - 1) : 0;
        const Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
                      top.a + (bottom.a - top.a) * t};
        for (int x = 0; x < w_; ++x) Blend(x, y, c, 1);
    }
}

void Picture::Disc(float cx, float cy, float r, Color c) {
    // A pixel centre 0.25 outside the radius gets coverage 0.5 - 0.25 = 0.25; one exactly on the
    // circle gets half.
    Shade(cx - r, cy - r, cx + r, cy + r, c, [&](float x, float y) { return Edge(std::hypot(x - cx, y - cy) - r); });
}

void Picture::Ring(float cx, float cy, float r, float width, Color c) {
    // The band straddles the circle: `r` = 10 and `width` = 4 paint from 8 to 12.
    Shade(cx - r - width, cy - r - width, cx + r + width, cy + r + width, c,
          [&](float x, float y) { return Edge(std::fabs(std::hypot(x - cx, y - cy) - r) - width * 0.5f); });
}

void Picture::Ellipse(float cx, float cy, float rx, float ry, float angle, Color c) {
    const float ca = std::cos(angle), sa = std::sin(angle);
    // The longer half-axis in both directions holds the ellipse at any angle.
    const float reach = std::max(rx, ry);
    Shade(cx - reach, cy - reach, cx + reach, cy + reach, c, [&](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        // Turns the pixel into the ellipse's own axes and scales it so that the outline becomes
        // the unit circle. Both half-axes must be above zero, as they divide.
        const float u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
        const float k = std::sqrt(u * u + v * v);
        // Scaling by the shorter half-axis approximates a distance in pixels. It is exact along
        // that axis; along the longer one the edge is softer.
        return Edge((k - 1) * std::min(rx, ry));
    });
}

void Picture::RoundRect(float x, float y, float w, float h, float radius, Color c) {
    // Beyond half the shorter side the corner circles would overlap: 40 × 10 with radius 8 uses 5
    // and becomes a pill.
    const float r = std::min({radius, w * 0.5f, h * 0.5f});
    Shade(x, y, x + w, y + h, c, [&](float px, float py) {
        // Symmetry folds the pixel into one quadrant, measured from the centre of that corner's
        // circle. In a 40 × 20 box with r = 5 the middle has qx = -15 and qy = -5, so `outside` is
        // -5 and the distance -10, which is the way to the nearest side.
        const float qx = std::fabs(px - (x + w * 0.5f)) - (w * 0.5f - r);
        const float qy = std::fabs(py - (y + h * 0.5f)) - (h * 0.5f - r);
        const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
        return Edge(outside - r);
    });
}

void Picture::Polygon(const std::vector<Vec2>& pts, Color c) {
    if (pts.size() < 3) return;
    float x0 = pts[0].x, y0 = pts[0].y, x1 = x0, y1 = y0;
    for (const Vec2& p : pts) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    Shade(x0, y0, x1, y1, c, [&](float px, float py) {
        bool inside = false;
        float nearest = 1e9f;
        // `j` trails `i` and starts at the last corner, so the closing edge is included.
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const Vec2 a = pts[j], b = pts[i];
            // Counts the edges crossed by a ray towards larger x. Comparing with > at both ends
            // counts a shared corner once, and leaves out level edges, whose b.y - a.y would be
            // zero.
            if (((a.y > py) != (b.y > py)) && (px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)) inside = !inside;
            const float ex = b.x - a.x, ey = b.y - a.y;
            // The nearest point of the edge, held between its ends. The small floor keeps a
            // repeated corner from dividing by zero; t is then 0.
            const float t = Clamp01(((px - a.x) * ex + (py - a.y) * ey) / std::max(ex * ex + ey * ey, 1e-6f));
            nearest = std::min(nearest, std::hypot(px - (a.x + ex * t), py - (a.y + ey * t)));
        }
        return Edge(inside ? -nearest : nearest);
    });
}

void Picture::Line(float x0, float y0, float x1, float y1, float width, Color c) {
    const float half = width * 0.5f;
    Shade(std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half, std::max(y0, y1) + half, c,
          [&](float px, float py) {
              const float ex = x1 - x0, ey = y1 - y0;
              // Holding t within the segment makes the ends round, and a line of no length a dot
              // `width` across.
              const float t = Clamp01(((px - x0) * ex + (py - y0) * ey) / std::max(ex * ex + ey * ey, 1e-6f));
              return Edge(std::hypot(px - (x0 + ex * t), py - (y0 + ey * t)) - half);
          });
}

void Picture::Star(float cx, float cy, float outer, float inner, Color c) {
    std::vector<Vec2> pts;
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 == 0 ? outer : inner;
        // The first corner points straight up, as y grows downwards, and the rest follow every 36
        // degrees, outer and inner in turn.
        const float a = -1.5707963f + static_cast<float>(i) * 3.14159265f / 5.0f;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    Polygon(pts, c);
}

namespace {
Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

// Only the mask's alpha counts, and pixels beyond a smaller mask get nothing. Callers pass x and y
// from zero up, so there is no lower check.
float Picture::CoverageOf(const Picture* within, int x, int y) {
    if (!within) return 1;
    if (x >= within->w_ || y >= within->h_) return 0;
    return within->rgba_[(static_cast<size_t>(y) * static_cast<size_t>(within->w_) + static_cast<size_t>(x)) * 4 + 3] /
           255.0f;
}

void Picture::LinearGradient(Vec2 from, Color a, Vec2 to, Color b, const Picture* within) {
    const float ex = to.x - from.x, ey = to.y - from.y;
    const float length2 = std::max(ex * ex + ey * ey, 1e-6f);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const float coverage = CoverageOf(within, x, y);
            if (coverage <= 0) continue;
            const float px = static_cast<float>(x) + 0.5f - from.x, py = static_cast<float>(y) + 0.5f - from.y;
            // Projects the pixel centre onto the line between the ends. From (0, 0) to (100, 0),
            // the pixel at x = 25 has its centre at 25.5 and gets t = 0.255.
            Blend(x, y, Lerp(a, b, Clamp01((px * ex + py * ey) / length2)), coverage);
        }
}

void Picture::RadialGradient(float cx, float cy, float r, Color inner, Color outer, const Picture* within) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const float coverage = CoverageOf(within, x, y);
            if (coverage <= 0) continue;
            const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            Blend(x, y, Lerp(inner, outer, Clamp01(std::sqrt(dx * dx + dy * dy) / std::max(r, 1e-6f))), coverage);
        }
}

void Picture::Draw(const Picture& layer, int x, int y, float opacity) {
    for (int j = 0; j < layer.h_; ++j)
        for (int i = 0; i < layer.w_; ++i) {
            const uint8_t* s =
                &layer.rgba_[(static_cast<size_t>(j) * static_cast<size_t>(layer.w_) + static_cast<size_t>(i)) * 4];
            if (s[3] == 0) continue;
            // The layer's alpha goes into the coverage, so the colour itself is passed opaque: an
            // alpha byte of 128 at opacity 0.5 blends at about 0.25.
            Blend(x + i, y + j, Color{s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, 1}, s[3] / 255.0f * opacity);
        }
}

void Picture::KeepInside(const Picture& mask) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            uint8_t& a = rgba_[(static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4 + 3];
            const int m =
                x < mask.w_ && y < mask.h_
                    ? mask.rgba_[(static_cast<size_t>(y) * static_cast<size_t>(mask.w_) + static_cast<size_t>(x)) * 4 +
                                 3]
                    : 0;
            // Adding 127 rounds to the nearest byte: 200 under a mask of 128 becomes 100. A mask
            // of 255 leaves the alpha as it was.
            a = static_cast<uint8_t>((a * m + 127) / 255);
        }
}

void Picture::Capsule(float x0, float y0, float w0, float x1, float y1, float w1, Color c) {
    const float ra = std::max(w0, 0.0f) * 0.5f, rb = std::max(w1, 0.0f) * 0.5f;
    const float ex = x1 - x0, ey = y1 - y0, h = ex * ex + ey * ey, b = ra - rb;
    // Also catches two equal ends at one point, where h is zero and would divide below. Radii 10
    // and 4 with centres 5 apart give 25 <= 36, so the larger disc is the whole shape.
    if (h <= b * b) {  // one end's disc holds the other
        if (ra >= rb)
            Disc(x0, y0, ra, c);
        else
            Disc(x1, y1, rb, c);
        return;
    }
    // The distance to the hull of the two discs, in the segment's own frame.
    const float cx = std::sqrt(h - b * b), cy = b;
    const float reach = std::max(ra, rb);
    Shade(std::min(x0, x1) - reach, std::min(y0, y1) - reach, std::max(x0, x1) + reach, std::max(y0, y1) + reach, c,
          [&](float px, float py) {
              const float dx = px - x0, dy = py - y0;
              // qx is the distance across the segment, folded to one side, and qy the position
              // along it, both in segment lengths: qy is 0 at the first end and 1 at the second.
              const float qx = std::fabs(dx * ey - dy * ex) / h, qy = (dx * ex + dy * ey) / h;
              // k tells which part of the outline is nearest: below 0 the first disc, above cx the
              // second, between them the straight side touching both. With equal widths this is
              // simply before, beyond or beside the segment.
              const float k = cx * qy - cy * qx, m = cx * qx + cy * qy, n = qx * qx + qy * qy;
              float d;
              if (k < 0)
                  d = std::sqrt(h * n) - ra;
              else if (k > cx)
                  d = std::sqrt(std::max(h * (n + 1 - 2 * qy), 0.0f)) - rb;
              else
                  d = m - ra;
              return Edge(d);
          });
}

namespace {
// The squared distance transform of one line (Felzenszwalb and Huttenlocher): d[q] = min over p of
// (q - p)² + f[p], and the p that gives it. `v` and `z` are scratch of n and n + 1 entries.
void DistanceLine(const double* f, int n, double* d, int* arg, int* v, double* z) {
    const auto parabolasMeet = [&](int q, int p) {
        return ((f[q] + static_cast<double>(q) * q) - (f[p] + static_cast<double>(p) * p)) / (2.0 * (q - p));
    };
    // Builds the lower envelope of the parabolas: v[0..k] are their positions, and v[i] is lowest
    // from z[i] to z[i + 1].
    int k = 0;
    v[0] = 0;
    z[0] = -1e30, z[1] = 1e30;  // beyond any meeting point (|s| < 1e21 here)
    for (int q = 1; q < n; ++q) {
        // A newcomer that is already lower where the last parabola's range begins removes it
        // altogether. z[0] is so low that the first entry is not popped past.
        double s = parabolasMeet(q, v[k]);
        while (s <= z[k]) s = parabolasMeet(q, v[--k]);
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = 1e30;
    }
    // Reads the envelope from left to right. With f = {0, 1e20, 1e20, 0} the parabolas meet at
    // 1.5, giving d = {0, 1, 1, 0} and arg = {0, 0, 3, 3}.
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        const double dq = q - v[k];
        d[q] = dq * dq + f[v[k]];
        arg[q] = v[k];
    }
}
}  // namespace

void Picture::Silhouette(const Picture& shape, float grow, int dx, int dy, Color c) {
    grow = std::max(grow, 0.0f);
    const int reach = CeilToInt(grow) + 2;
    const auto alphaAt = [&](int x, int y) {
        return shape.rgba_[(static_cast<size_t>(y) * static_cast<size_t>(shape.w_) + static_cast<size_t>(x)) * 4 + 3];
    };
    // The shape's covered pixels, and the region (of the shape) within reach of them.
    int x0 = shape.w_, y0 = shape.h_, x1 = -1, y1 = -1;
    for (int y = 0; y < shape.h_; ++y)
        for (int x = 0; x < shape.w_; ++x)
            if (alphaAt(x, y) != 0)
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    if (x1 < 0) return;
    // The region may now stick out of the shape, so `covered` checks the bounds that alphaAt does
    // not.
    x0 -= reach, y0 -= reach, x1 += reach, y1 += reach;
    const int rw = x1 - x0 + 1, rh = y1 - y0 + 1;
    const auto covered = [&](int rx, int ry) {
        const int x = rx + x0, y = ry + y0;
        return x >= 0 && y >= 0 && x < shape.w_ && y < shape.h_ && alphaAt(x, y) != 0;
    };
    // Each region pixel's nearest covered pixel: down the columns, then along the rows.
    const size_t cells = static_cast<size_t>(rw) * static_cast<size_t>(rh);
    std::vector<double> columnDistance(cells), f(static_cast<size_t>(std::max(rw, rh))), d(f.size()), z(f.size() + 1);
    std::vector<int> nearestRow(cells), arg(f.size()), v(f.size());
    for (int rx = 0; rx < rw; ++rx) {
        // 1e20 means not covered, and is far above any squared distance in the region.
        for (int ry = 0; ry < rh; ++ry) f[static_cast<size_t>(ry)] = covered(rx, ry) ? 0 : 1e20;
        DistanceLine(f.data(), rh, d.data(), arg.data(), v.data(), z.data());
        for (int ry = 0; ry < rh; ++ry) {
            columnDistance[static_cast<size_t>(ry) * static_cast<size_t>(rw) + static_cast<size_t>(rx)] =
                d[static_cast<size_t>(ry)];
            nearestRow[static_cast<size_t>(ry) * static_cast<size_t>(rw) + static_cast<size_t>(rx)] =
                arg[static_cast<size_t>(ry)];
        }
    }
    // Feeding the squared column distances in as f adds the squared distance along the row, which
    // gives the true squared distance in two dimensions.
    for (int ry = 0; ry < rh; ++ry) {
        const size_t row = static_cast<size_t>(ry) * static_cast<size_t>(rw);
        for (int rx = 0; rx < rw; ++rx) f[static_cast<size_t>(rx)] = columnDistance[row + static_cast<size_t>(rx)];
        DistanceLine(f.data(), rw, d.data(), arg.data(), v.data(), z.data());
        for (int rx = 0; rx < rw; ++rx) {
            const double distance2 = d[static_cast<size_t>(rx)];
            // Coverage cannot be above zero past grow + 1. This also drops results that found no
            // covered pixel, so the alphaAt below stays inside the shape.
            if (distance2 > (grow + 1.0) * (grow + 1.0)) continue;
            const int nx = arg[static_cast<size_t>(rx)];
            const int ny = nearestRow[row + static_cast<size_t>(nx)];
            // The nearest pixel's own coverage places the shape's edge within it.
            const float a = alphaAt(nx + x0, ny + y0) / 255.0f;
            // With grow = 3, a pixel 3 away from one of alpha 0.5 gets 0.5. With grow = 0 a
            // covered pixel just gets its own alpha.
            const float coverage = Clamp01(grow + a - static_cast<float>(std::sqrt(distance2)));
            if (coverage > 0) Blend(rx + x0 + dx, ry + y0 + dy, c, coverage);
        }
    }
}

}  // namespace th::front
