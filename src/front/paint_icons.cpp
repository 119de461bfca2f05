// The interface's small pictures: the coin, the lock and the stars (lit, grey and the rating
// icon's), the reward and header icons (a stack of cash, a diamond, a gift, the level's shield, the
// experience bolt), the graphics-quality buttons, and the question-mark tile a name no painter
// knows gets.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "front/paint_painters.h"

namespace th::front::paint {

// ---- coins, locks and stars ---------------------------------------------------------------------

namespace {

// The coin is built from the outside in, each disc smaller than the last so that a ring of the one
// below stays visible. At r = 56 the dark disc shows about 4.5 units around the rim (0.92 r), and
// the face ends at 0.72 r inside a darker ring at 0.76 r.
void CoinAt(Picture& p, float cx, float cy, float r) {
    const Color dark = Rgb(0.42f, 0.24f, 0.02f);
    Picture body = Layer(p);
    body.Disc(cx, cy, r, kWhite);
    p.Silhouette(body, 1.5f, 0, std::max(1, static_cast<int>(r * 0.07f)), Alpha(kBlack, 0.3f));
    p.Disc(cx, cy, r, dark);
    Picture rim = Layer(p);
    rim.Disc(cx, cy, r * 0.92f, kWhite);
    FillLinear(p, rim, {cx, cy - r}, Rgb(1, 0.93f, 0.55f), {cx, cy + r}, Rgb(0.82f, 0.5f, 0.06f));
    // Forty short spokes, one every 9 degrees, mill the rim. They start at 0.8 r, outside the 0.76
    // r disc painted next.
    for (int i = 0; i < 40; ++i) {
        const float a = static_cast<float>(i) * 2 * kPi / 40;
        p.Line(cx + std::cos(a) * r * 0.8f, cy + std::sin(a) * r * 0.8f, cx + std::cos(a) * r * 0.88f,
               cy + std::sin(a) * r * 0.88f, std::max(1.0f, r * 0.035f), Alpha(dark, 0.22f));
    }
    p.Disc(cx, cy, r * 0.76f, Alpha(dark, 0.6f));
    Picture face = Layer(p);
    face.Disc(cx, cy, r * 0.72f, kWhite);
    // The gradient runs the other way from the rim's, dark above and bright below, which makes the
    // face look pressed in.
    FillLinear(p, face, {cx, cy - r * 0.7f}, Rgb(0.86f, 0.55f, 0.08f), {cx, cy + r * 0.7f}, Rgb(1, 0.85f, 0.32f));
    // The paw, embossed: lit from the top left.
    Picture paw = Layer(p);
    PawPrint(paw, cx, cy - r * 0.02f, r * 0.4f, kWhite);
    // The offset is 2 at r = 56 (1.96 rounded) and at least 1, so that a small coin keeps its
    // emboss. The dark copy goes down and right, the light one up and left, and the paw itself has
    // to come last to cover all but their edges.
    const int o = std::max(1, static_cast<int>(std::lround(r * 0.035f)));
    p.Silhouette(paw, 0, o, o, Rgb(0.55f, 0.32f, 0.02f));
    p.Silhouette(paw, 0, -o, -o, Rgb(1, 0.97f, 0.72f));
    FillLinear(p, paw, {cx, cy - r * 0.4f}, Rgb(1, 0.82f, 0.26f), {cx, cy + r * 0.5f}, Rgb(0.92f, 0.62f, 0.1f));
    Gloss(p, rim, cx - r * 0.28f, cy - r * 0.5f, r * 0.5f, r * 0.22f, -0.45f, 0.4f);
    Sparkle(p, cx + r * 0.5f, cy - r * 0.55f, r * 0.2f, Alpha(kWhite, 0.9f));
}

// The star is finished on a layer of its own because Sticker takes the outline and shadow from the
// whole of it. The rounding stroke is 0.16 r wide and centred on the edge, so the star ends up
// about 0.08 r larger than its radius: 4.3 units at r = 54.
void StarAt(Picture& p, float cx, float cy, float r, Color outline, Color top, Color bottom) {
    const std::vector<Vec2> pts = StarPoints(cx, cy, r, r * 0.46f);
    Picture shape = Layer(p);
    shape.Polygon(pts, kWhite);
    Outline(shape, pts, r * 0.16f, kWhite);  // rounded points
    Picture star = Layer(p);
    FillLinear(star, shape, {cx, cy - r}, top, {cx, cy + r * 0.8f}, bottom);
    // Facets: every other half-point lighter, the rest a touch darker.
    for (size_t i = 0; i < pts.size(); ++i) {
        // The modulo joins the last corner to the first, so the ten triangles close the fan around
        // the centre.
        const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
        star.Polygon({{cx, cy}, a, b}, i % 2 == 0 ? Alpha(kWhite, 0.2f) : Alpha(kBlack, 0.07f));
    }
    Gloss(star, shape, cx - r * 0.2f, cy - r * 0.42f, r * 0.45f, r * 0.22f, -0.3f, 0.45f);
    Sticker(p, star, std::max(2.0f, r * 0.07f), outline, std::max(1, static_cast<int>(r * 0.06f)));
}

}  // namespace

void PaintCoin(Picture& p, const PaintContext&) { CoinAt(p, 64, 62, 56); }

void PaintHeart(Picture& p, const PaintContext&) {
    Picture shape = Layer(p);
    shape.Disc(44, 48, 28, kWhite);
    shape.Disc(84, 48, 28, kWhite);
    // The triangle's upper corners lie almost on the discs' edges (at y = 58 the discs reach from
    // 17.8 to 110.2), so the sides run on without a step. Moving a disc means moving these corners
    // too.
    shape.Polygon({{18, 58}, {110, 58}, {64, 112}}, kWhite);
    Picture heart = Layer(p);
    FillLinear(heart, shape, {0, 20}, Rgb(1, 0.45f, 0.5f), {0, 112}, Rgb(0.78f, 0.05f, 0.15f));
    Gloss(heart, shape, 44, 40, 14, 8, -0.5f, 0.55f);
    Sticker(p, heart, 5, Rgb(0.3f, 0.02f, 0.05f));
}

void PaintFang(Picture& p, const PaintContext&) {
    Picture shape = Layer(p);
    shape.Polygon({{34, 18}, {94, 18}, {90, 40}, {70, 112}, {58, 112}, {38, 40}}, kWhite);
    Picture fang = Layer(p);
    FillLinear(fang, shape, {0, 18}, Rgb(1, 1, 0.96f), {0, 112}, Rgb(0.85f, 0.82f, 0.72f));
    Sticker(p, fang, 6, Rgb(0.35f, 0.02f, 0.08f));
}

void PaintLock(Picture& p, const PaintContext&) {
    Picture lock = Layer(p);
    const Color steelDark = Rgb(0.42f, 0.45f, 0.52f), steel = Rgb(0.78f, 0.81f, 0.87f),
                steelLight = Rgb(0.97f, 0.98f, 1);
    // The shackle is stroked twice, 16 wide in dark steel and then 9 wide in light, which leaves a
    // dark edge of 3.5 on both sides. The arc from pi to 2 pi is the upper half because y grows
    // downwards, and it ends at (40, 50) and (88, 50), where the legs start.
    const auto shackle = [&](float width, Color c) {
        Arc(lock, 64, 50, 24, kPi, 2 * kPi, width, c);
        lock.Line(40, 50, 40, 66, width, c);
        lock.Line(88, 50, 88, 66, width, c);
    };
    shackle(16, steelDark);
    shackle(9, steel);
    Arc(lock, 64, 50, 24, kPi * 1.1f, kPi * 1.45f, 3, steelLight);
    lock.Line(37.5f, 52, 37.5f, 66, 3, Alpha(steelLight, 0.8f));
    Picture body = Layer(p);
    body.RoundRect(20, 60, 88, 52, 13, kWhite);
    // Painted after the shackle, the body starts at y = 60 and hides the ends of the legs at 66.
    FillLinear(lock, body, {0, 60}, Rgb(1, 0.86f, 0.36f), {0, 112}, Rgb(0.84f, 0.5f, 0.06f));
    Gloss(lock, body, 52, 66, 34, 8, 0, 0.5f);
    lock.RoundRect(20, 102, 88, 10, 5, Alpha(Rgb(0.55f, 0.3f, 0), 0.25f));
    const Color hole = Rgb(0.32f, 0.18f, 0.03f);
    lock.Disc(64, 80, 9, hole);
    lock.Polygon({{59.5f, 82}, {68.5f, 82}, {71, 100}, {57, 100}}, hole);
    lock.Disc(62, 78, 3, Alpha(kWhite, 0.25f));
    Sticker(p, lock, 4, Rgb(0.2f, 0.13f, 0.04f));
}

// A five-pointed star reaches r above its centre but only 0.81 r below, so with the centre at 66
// the corners span about 12 to 110.
void PaintGoldStar(Picture& p, const PaintContext&) {
    StarAt(p, 64, 66, 54, Rgb(0.55f, 0.27f, 0), Rgb(1, 0.95f, 0.4f), Rgb(1, 0.6f, 0.04f));
}

// The centre and radius are the gold star's, so one can replace the other without a shift.
void PaintGreyStar(Picture& p, const PaintContext&) {
    StarAt(p, 64, 66, 54, Rgb(0.28f, 0.3f, 0.35f), Rgb(0.8f, 0.82f, 0.86f), Rgb(0.52f, 0.55f, 0.6f));
}

void PaintIconStar(Picture& p, const PaintContext&) {
    StarAt(p, 64, 67, 52, Rgb(0.5f, 0.22f, 0), Rgb(1, 0.93f, 0.35f), Rgb(1, 0.55f, 0.02f));
    Sparkle(p, 104, 22, 12, kWhite);
}

// ---- reward and header icons --------------------------------------------------------------------

namespace {

// Coins go from the bottom up: each one's base lies exactly on the face below and covers it, so
// only the last face stays visible. The dark edge comes first and the side 1.5 higher, which
// leaves a thin line between coins. A count of 0 skips the loop but still paints the top's rings
// at `base`.
void CoinStack(Picture& p, float cx, float base, int count, float rx, float ry, float thick) {
    const Color edge = Rgb(0.55f, 0.32f, 0.03f), side = Rgb(0.9f, 0.6f, 0.12f), face = Rgb(1, 0.84f, 0.3f);
    for (int i = 0; i < count; ++i) {
        const float y = base - static_cast<float>(i) * thick;
        p.Ellipse(cx, y, rx, ry, 0, edge);
        p.Ellipse(cx, y - 1.5f, rx, ry, 0, side);
        p.Polygon({{cx - rx, y - thick}, {cx + rx, y - thick}, {cx + rx, y - 1.5f}, {cx - rx, y - 1.5f}}, side);
        p.Line(cx - rx * 0.7f, y - thick * 0.5f + ry * 0.55f, cx - rx * 0.35f, y - thick * 0.5f + ry * 0.8f, 1.5f,
               Alpha(kWhite, 0.35f));
        p.Ellipse(cx, y - thick, rx, ry, 0, face);
    }
    // This is the height of the last face: for a base of 98 and 6 coins of 10 it is 98 - 60 = 38.
    const float top = base - static_cast<float>(count) * thick;
    p.Ellipse(cx, top, rx * 0.74f, ry * 0.7f, 0, Rgb(0.92f, 0.66f, 0.16f));
    p.Ellipse(cx, top + 0.8f, rx * 0.64f, ry * 0.56f, 0, Rgb(1, 0.8f, 0.28f));
    p.Ellipse(cx - rx * 0.3f, top - ry * 0.35f, rx * 0.3f, ry * 0.2f, 0, Alpha(kWhite, 0.5f));
}

}  // namespace

void PaintCash(Picture& p, const PaintContext&) {
    Picture coins = Layer(p);
    CoinStack(coins, 46, 98, 6, 27, 10, 10);
    // The second stack stands 8 lower and overlaps the first by 16 across, so it must be painted
    // later to stand in front.
    CoinStack(coins, 84, 106, 4, 27, 10, 10);
    Sparkle(coins, 30, 32, 10, kWhite);
    Sticker(p, coins, 3.5f, Rgb(0.3f, 0.16f, 0.02f));
}

void PaintDiamond(Picture& p, const PaintContext&) {
    const Vec2 tl{40, 28}, tr{88, 28}, l{18, 52}, r{110, 52}, bottom{64, 112}, ml{50, 52}, mr{78, 52};
    Picture gem = Layer(p);
    // The whole outline is filled first so that no see-through seam can show where the facets
    // meet.
    gem.Polygon({tl, tr, r, bottom, l}, Rgb(0.3f, 0.7f, 1));
    gem.Polygon({tl, ml, l}, Rgb(0.6f, 0.9f, 1));
    gem.Polygon({tl, tr, mr, ml}, Rgb(0.85f, 0.98f, 1));
    gem.Polygon({tr, r, mr}, Rgb(0.45f, 0.8f, 1));
    gem.Polygon({l, ml, bottom}, Rgb(0.3f, 0.68f, 0.98f));
    gem.Polygon({ml, mr, bottom}, Rgb(0.5f, 0.85f, 1));
    gem.Polygon({mr, r, bottom}, Rgb(0.1f, 0.4f, 0.85f));
    const Color edge = Alpha(kWhite, 0.55f);
    for (const auto& [a, b] : {std::array<Vec2, 2>{l, r}, {tl, ml}, {tr, mr}, {ml, bottom}, {mr, bottom}})
        gem.Line(a.x, a.y, b.x, b.y, 1.5f, edge);
    gem.Polygon({{46, 32}, {60, 32}, {52, 48}}, Alpha(kWhite, 0.6f));
    Sticker(p, gem, 4, Rgb(0.04f, 0.14f, 0.4f));
    // Painted after the sticker, the glints get no outline or shadow of their own.
    Sparkle(p, 100, 24, 13, kWhite);
    Sparkle(p, 28, 86, 8, Alpha(kWhite, 0.9f));
}

void PaintGift(Picture& p, const PaintContext&) {
    Picture gift = Layer(p);
    const Color ribbon = Rgb(1, 0.82f, 0.25f), ribbonDark = Rgb(0.85f, 0.55f, 0.08f);
    // The bow.
    for (float s : {-1.0f, 1.0f}) {
        // The sign mirrors both the position and the tilt, so the two loops match. The lid is
        // painted later and hides their lower parts.
        gift.Ellipse(64 + s * 21, 30, 24, 14, s * 0.45f, ribbonDark);
        gift.Ellipse(64 + s * 21, 29, 19, 9.5f, s * 0.45f, ribbon);
        gift.Ellipse(64 + s * 18, 32, 8, 4.5f, s * 0.45f, ribbonDark);
    }
    Picture box = Layer(p);
    box.RoundRect(24, 60, 80, 52, 6, kWhite);
    FillLinear(gift, box, {0, 60}, Rgb(0.95f, 0.25f, 0.3f), {0, 112}, Rgb(0.65f, 0.06f, 0.14f));
    // The lid covers this strip down to y = 64, so only 64 to 68 shows, as the lid's shadow on the
    // box.
    gift.RoundRect(24, 60, 80, 8, 3, Alpha(kBlack, 0.2f));
    Picture lid = Layer(p);
    lid.RoundRect(17, 42, 94, 22, 6, kWhite);
    FillLinear(gift, lid, {0, 42}, Rgb(1, 0.4f, 0.42f), {0, 64}, Rgb(0.82f, 0.12f, 0.2f));
    Gloss(gift, lid, 50, 46, 30, 5, 0, 0.4f);
    gift.Polygon({{57, 42}, {71, 42}, {71, 112}, {57, 112}}, ribbon);
    gift.Polygon({{57, 42}, {61, 42}, {61, 112}, {57, 112}}, Alpha(kWhite, 0.35f));
    gift.Polygon({{67, 42}, {71, 42}, {71, 112}, {67, 112}}, Alpha(ribbonDark, 0.6f));
    gift.RoundRect(55, 30, 18, 14, 5, ribbon);
    gift.RoundRect(55, 38, 18, 6, 3, Alpha(ribbonDark, 0.6f));
    Sticker(p, gift, 4, Rgb(0.3f, 0.04f, 0.06f));
    Sparkle(p, 106, 28, 10, kWhite);
}

void PaintLevel(Picture& p, const PaintContext&) {
    const auto shield = [](float cx, float cy, float k) {
        std::vector<Vec2> pts;
        const auto at = [&](Vec2 v) { return Vec2{cx + (v.x - 64) * k, cy + (v.y - 62) * k}; };
        for (const Vec2& v : Curve({22, 22}, {64, 8}, {106, 22}, 12)) pts.push_back(at(v));
        const auto right = Curve({106, 22}, {108, 88}, {64, 116}, 16);
        const auto left = Curve({64, 116}, {20, 88}, {22, 22}, 16);
        // Neighbouring curves share their end points, so both loops skip the first point, and the
        // second also drops the last, which is where the outline began: 13 + 16 + 15 = 44 corners
        // without repeats.
        for (size_t i = 1; i < right.size(); ++i) pts.push_back(at(right[i]));
        for (size_t i = 1; i + 1 < left.size(); ++i) pts.push_back(at(left[i]));
        return pts;
    };
    Picture s = Layer(p);
    Picture outer = Layer(p);
    outer.Polygon(shield(64, 62, 1), kWhite);
    FillLinear(s, outer, {0, 10}, Rgb(1, 0.9f, 0.5f), {0, 116}, Rgb(0.75f, 0.45f, 0.08f));
    Picture inner = Layer(p);
    inner.Polygon(shield(64, 63, 0.8f), kWhite);
    s.Silhouette(inner, 1.5f, 0, 0, Rgb(0.45f, 0.28f, 0.05f));
    FillLinear(s, inner, {0, 20}, Rgb(0.4f, 0.65f, 1), {0, 110}, Rgb(0.1f, 0.22f, 0.65f));
    Gloss(s, inner, 54, 34, 30, 12, -0.2f, 0.35f);
    Picture chevrons = Layer(p);
    Polyline(chevrons, {{40, 66}, {64, 44}, {88, 66}}, 13, kWhite);
    Polyline(chevrons, {{44, 88}, {64, 70}, {84, 88}}, 10, Rgb(0.85f, 0.92f, 1));
    // The chevrons share a layer so that the shadow is taken from both at once and neither darkens
    // the other.
    s.Silhouette(chevrons, 2, 0, 2, Alpha(Rgb(0.03f, 0.08f, 0.3f), 0.7f));
    s.Draw(chevrons, 0, 0);
    Sticker(p, s, 4, Rgb(0.18f, 0.1f, 0.02f));
}

void PaintXp(Picture& p, const PaintContext&) {
    std::vector<Vec2> bolt{{74, 6}, {28, 70}, {58, 70}, {44, 122}, {100, 50}, {68, 50}, {88, 6}};
    // Shrinks the bolt to 0.84 around x = 64 and moves its top from 6 to 14, so it ends near 111
    // and leaves room for the glow. Later lines pick corners by index, so the order of the list
    // matters.
    for (Vec2& v : bolt) v = Vec2{64 + (v.x - 64) * 0.84f, 14 + (v.y - 6) * 0.84f};
    Picture glow = Layer(p);
    glow.Polygon(bolt, kWhite);
    p.Silhouette(glow, 9, 0, 0, Rgb(1, 0.9f, 0.3f, 0.15f));
    p.Silhouette(glow, 6, 0, 0, Rgb(1, 0.9f, 0.3f, 0.2f));
    Picture b = Layer(p);
    FillLinear(b, glow, {0, 14}, Rgb(1, 0.97f, 0.5f), {0, 112}, Rgb(1, 0.55f, 0.05f));
    Polyline(b, {Lerp(bolt[0], bolt[1], 0.12f), Lerp(bolt[0], bolt[1], 0.8f)}, 3.5f, Alpha(kWhite, 0.7f));
    b.Polygon({bolt[5], bolt[4], bolt[3]}, Alpha(Rgb(0.8f, 0.3f, 0), 0.25f));
    Sticker(p, b, 4, Rgb(0.4f, 0.18f, 0), 3);
}

// ---- quality buttons ----------------------------------------------------------------------------

void QualityButton(Picture& p, int level, bool on) {
    const float x = 10, y = 9, w = 150, h = 60, r = 18;
    Picture button = Layer(p);
    button.RoundRect(x, y, w, h, r, kWhite);
    if (on) {
        // The three halos overlap, so the glow gets denser towards the button.
        for (const auto& [grow, alpha] : {std::array<float, 2>{7.5f, 0.14f}, {5, 0.18f}, {3, 0.22f}})
            p.Silhouette(button, grow, 0, 0, Rgb(1, 0.95f, 0.45f, alpha));
    } else {
        p.Silhouette(button, 1, 0, 3, Alpha(kBlack, 0.35f));
    }
    p.Silhouette(button, 2.5f, 0, 0, on ? Rgb(0.08f, 0.32f, 0.08f) : Rgb(0.12f, 0.13f, 0.17f));
    if (on)
        FillLinear(p, button, {0, y}, Rgb(0.6f, 0.96f, 0.45f), {0, y + h}, Rgb(0.13f, 0.58f, 0.2f));
    else
        FillLinear(p, button, {0, y}, Rgb(0.44f, 0.47f, 0.53f), {0, y + h}, Rgb(0.24f, 0.26f, 0.31f));
    Picture gloss = Layer(p);
    gloss.RoundRect(x + 7, y + 4, w - 14, h * 0.4f, 12, Alpha(kWhite, on ? 0.3f : 0.12f));
    p.Draw(gloss, 0, 0);
    const float bw = 17, gap = 9;
    // Three bars of 17 and two gaps of 9 take 69, so the first starts at 50.5, and all stand on y
    // = 58.
    const float left = x + w * 0.5f - (3 * bw + 2 * gap) * 0.5f, baseY = y + h - 11;
    for (int i = 0; i < 3; ++i) {
        const float bh = 14 + 12 * static_cast<float>(i), bx = left + static_cast<float>(i) * (bw + gap);
        const bool lit = i < level;
        const Color fill = lit ? (on ? kWhite : Rgb(0.78f, 0.8f, 0.85f)) : Alpha(kWhite, on ? 0.25f : 0.14f);
        // Only a lit bar gets a shadow, because it would show through the translucent fill of an
        // unlit one.
        if (lit) p.RoundRect(bx, baseY - bh + 2.5f, bw, bh, 4, Alpha(kBlack, 0.28f));
        p.RoundRect(bx, baseY - bh, bw, bh, 4, fill);
    }
}

// ---- a picture for a name no painter knows ------------------------------------------------------

void PaintUnknown(Picture& p, const PaintContext&) {
    Picture tile = Layer(p);
    Picture shape = Layer(p);
    shape.RoundRect(12, 12, 104, 104, 20, kWhite);
    FillLinear(tile, shape, {0, 12}, Rgb(0.6f, 0.64f, 0.72f), {0, 116}, Rgb(0.34f, 0.37f, 0.45f));
    Arc(tile, 64, 50, 18, -kPi, 0.45f * kPi, 11, kWhite);
    // The stem starts where the arc ends, so the angle 0.45 pi must stay the same in both lines.
    tile.Line(64 + 18 * std::cos(0.45f * kPi), 50 + 18 * std::sin(0.45f * kPi), 64, 78, 11, kWhite);
    tile.Disc(64, 96, 7, kWhite);
    Sticker(p, tile, 3, Rgb(0.15f, 0.16f, 0.2f));
}

}  // namespace th::front::paint
