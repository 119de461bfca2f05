// The loading screens' screenshots, painted scenes of the game: the forest with a path into the
// trees, the hunt (a tiger leaping at a running deer on the plain at sunset) and the rivals (two
// tigers stalking each other on a rock at dusk); and the scenery they are made of.
#include <algorithm>
#include <array>
#include <vector>

#include "engine/hash.h"
#include "front/paint_painters.h"

namespace th::front::paint {

// ---- scenery ------------------------------------------------------------------------------------

namespace {

// Rolling hills across the picture from about y = `base` (tops up to `height` above), filled down
// to the bottom.
void Hills(Picture& p, float base, float height, Rng& rng, Color c) {
    const float w = static_cast<float>(p.Width()), h = static_cast<float>(p.Height());
    // The fill runs 4 units past the sides and the bottom so that no gap shows at the picture's
    // edges.
    p.RoundRect(-4, base, w + 8, h - base + 4, 0, c);
    // Steps are at most 90 and a mound is at least 120 wide, so neighbours overlap.
    for (float x = rng.Range(-60, -20); x < w + 60; x += rng.Range(50, 90)) {
        const float rx = rng.Range(60, 110), top = rng.Range(0.3f, 1.0f) * height;
        // The centre lies half of rx below the wanted top, since that is the mound's half-height.
        // With a top of 9 and an rx of 80 it is 31 under `base`, and only the cap rises above the
        // fill.
        p.Ellipse(x, base - top + rx * 0.5f, rx, rx * 0.5f, 0, c);
    }
}

// Peaked mountains along y = `base`, up to `height` tall.
void Mountains(Picture& p, float base, float height, Rng& rng, Color c) {
    const float w = static_cast<float>(p.Width()), h = static_cast<float>(p.Height());
    p.RoundRect(-4, base, w + 8, h - base + 4, 0, c);
    for (float x = rng.Range(-40, 0); x < w + 40; x += rng.Range(45, 80)) {
        // The half-width follows the height, at 1.3 to 2 times, so low and tall peaks have similar
        // slopes. The feet go 1 below `base` to join the fill without a seam.
        const float top = rng.Range(0.45f, 1.0f) * height, half = top * rng.Range(1.3f, 2.0f);
        p.Polygon({{x - half, base + 1}, {x, base - top}, {x + half, base + 1}}, c);
    }
}

// A pine tree standing on (x, y), `h` tall.
void Pine(Picture& p, float x, float y, float h, Color c) {
    // The trunk comes first and is 0.2 h tall. The lowest tier ends 0.1 h above the ground, so
    // only the trunk's lower half shows.
    p.RoundRect(x - h * 0.035f, y - h * 0.2f, h * 0.07f, h * 0.2f, 1, Mix(c, Rgb(0.3f, 0.2f, 0.1f), 0.6f));
    for (int i = 0; i < 3; ++i) {
        // The tiers widen downwards (0.2, 0.28 and 0.36 h to each side). They are 0.42 h tall but
        // 0.24 h apart, so each overlaps the one above by 0.18 h.
        const float top = y - h + static_cast<float>(i) * h * 0.24f;
        const float half = h * (0.2f + 0.08f * static_cast<float>(i));
        const float bottom = top + h * 0.42f;
        p.Polygon({{x, top}, {x + half, bottom}, {x - half, bottom}}, c);
        p.Polygon({{x, top}, {x, bottom}, {x - half, bottom}}, Alpha(Shade(c, 1.35f), 0.35f));
    }
}

// A blade of grass, from its root (x, y), bending by `lean`.
void Blade(Picture& p, float x, float y, float h, float lean, Color c) {
    // The control point has only 0.3 of the lean at 0.6 of the height, so the blade rises steeply
    // and bends over towards its tip.
    Taper(p, {x, y}, {x + lean * 0.3f, y - h * 0.6f}, {x + lean, y - h}, h * 0.14f, 0.5f, c);
}

// A deer seen from the side, standing on (x, y), `s` about its body's length.
void Deer(Picture& scene, float x, float y, float s, float facing, const PreyLook& look, bool running) {
    // Body parts are given in the deer's own units: u forwards and v downwards from the ground, so
    // heights are negative. With x = 352, y = 190, s = 62 and facing 1, the head at (0.62, -1.05)
    // lands near (390, 125). This mirrors positions only; tilts must be multiplied by `facing` as
    // well, as the head's and the ear's are.
    const auto P = [&](float u, float v) { return Vec2{x + facing * u * s, y + v * s}; };
    const Color coat = Alpha(look.color, 1), pale = Alpha(look.accent, 1), far = Shade(coat, 0.7f);
    const Color antler = Rgb(0.85f, 0.78f, 0.62f);
    Picture d = Layer(scene);
    // The ground shadow goes straight on the scene, before the deer, so it stays out of the
    // outline taken from `d`.
    scene.Ellipse(x, y + 0.02f * s, 0.6f * s, 0.07f * s, 0, Alpha(kBlack, 0.25f));
    const float w = 0.075f * s;
    const auto legLine = [&](Vec2 a, Vec2 b, Vec2 c, Color col) {
        const Vec2 pa = P(a.x, a.y), pb = P(b.x, b.y), pc = P(c.x, c.y);
        d.Line(pa.x, pa.y, pb.x, pb.y, w * 1.3f, col);
        d.Line(pb.x, pb.y, pc.x, pc.y, w * 0.8f, col);
    };
    // The far legs are darker and painted before the body, the near ones after it, so the body
    // sits between the pairs. When running, the hooves stay above v = 0, clear of the shadow on
    // the ground.
    if (running) {
        legLine({-0.35f, -0.6f}, {-0.6f, -0.4f}, {-0.8f, -0.3f}, far);
        legLine({0.35f, -0.6f}, {0.6f, -0.45f}, {0.78f, -0.55f}, far);
    } else {
        legLine({-0.35f, -0.6f}, {-0.38f, -0.3f}, {-0.36f, 0}, far);
        legLine({0.35f, -0.6f}, {0.34f, -0.3f}, {0.36f, 0}, far);
    }
    Picture body = Layer(scene);
    body.Ellipse(P(0, -0.68f).x, P(0, -0.68f).y, 0.5f * s, 0.2f * s, 0, kWhite);
    FillLinear(d, body, P(0, -0.88f), Mix(coat, kWhite, 0.15f), P(0, -0.48f), Shade(coat, 0.85f));
    Picture belly = Layer(scene);
    belly.Ellipse(P(0.02f, -0.52f).x, P(0.02f, -0.52f).y, 0.38f * s, 0.07f * s, 0, pale);
    // The pale ellipse reaches down to v = -0.45 but the body only to -0.48, so it is cut to the
    // body's shape.
    belly.KeepInside(body);
    d.Draw(belly, 0, 0);
    if (running) {
        legLine({-0.3f, -0.6f}, {-0.55f, -0.46f}, {-0.75f, -0.42f}, coat);
        legLine({0.3f, -0.6f}, {0.55f, -0.62f}, {0.72f, -0.7f}, coat);
    } else {
        legLine({-0.3f, -0.6f}, {-0.32f, -0.3f}, {-0.3f, 0}, coat);
        legLine({0.3f, -0.6f}, {0.3f, -0.3f}, {0.3f, 0}, coat);
    }
    const Vec2 n0 = P(0.35f, -0.72f), n1 = P(0.56f, -1.02f);
    d.Line(n0.x, n0.y, n1.x, n1.y, 0.17f * s, coat);
    const Vec2 hd = P(0.62f, -1.05f);
    d.Ellipse(hd.x, hd.y, 0.16f * s, 0.085f * s, facing * 0.35f, coat);
    const Vec2 ear = P(0.5f, -1.14f);
    d.Ellipse(ear.x, ear.y, 0.08f * s, 0.03f * s, -facing * 0.5f, far);
    for (float k : {0.0f, 0.08f}) {
        Polyline(d, {P(0.55f + k, -1.12f), P(0.5f + k, -1.35f), P(0.42f + k, -1.48f)}, 0.035f * s, antler);
        Polyline(d, {P(0.51f + k, -1.28f), P(0.62f + k, -1.42f)}, 0.03f * s, antler);
    }
    const Vec2 tail = P(-0.5f, -0.76f);
    d.Ellipse(tail.x, tail.y, 0.07f * s, 0.045f * s, 0, pale);
    const Vec2 eye = P(0.64f, -1.09f);
    d.Disc(eye.x, eye.y, 0.022f * s, kBlack);
    const Vec2 nose = P(0.77f, -1.0f);
    d.Disc(nose.x, nose.y, 0.025f * s, Rgb(0.15f, 0.1f, 0.08f));
    for (int k = 0; k < 5; ++k) {
        const Vec2 sp = P(-0.3f + 0.13f * static_cast<float>(k), -0.8f + 0.03f * static_cast<float>(k % 2));
        d.Disc(sp.x, sp.y, 0.025f * s, Alpha(pale, 0.7f));
    }
    // The outline is taken from the finished deer, so no lines appear between its parts, and it
    // must go under `d`. The minimum of 1.2 keeps it visible on a small deer.
    scene.Silhouette(d, std::max(1.2f, s * 0.02f), 0, 0, Shade(coat, 0.3f));
    scene.Draw(d, 0, 0);
}

void SunAt(Picture& p, float x, float y, float r, Color c) {
    // Four faint discs, from 3.4 r down to 1.6 r, overlap so that the glow gets denser towards the
    // sun.
    for (int i = 4; i >= 1; --i) p.Disc(x, y, r * (1 + 0.6f * static_cast<float>(i)), Alpha(c, 0.08f));
    p.Disc(x, y, r, c);
}

void GrassFront(Picture& p, Rng& rng, Color c, float y) {
    const float w = static_cast<float>(p.Width());
    for (float x = -4; x < w + 4; x += rng.Range(3, 7))
        Blade(p, x, y + rng.Range(0, 6), rng.Range(10, 26), rng.Range(-8, 8), Shade(c, rng.Range(0.8f, 1.2f)));
}

}  // namespace

// ---- the screenshots ----------------------------------------------------------------------------

void PaintForest(Picture& p, const PaintContext& ctx) {
    // The same name gives the same sequence of random numbers. The whole scene draws from this one
    // generator, so adding or removing a draw changes what is painted after it.
    Rng rng(NameHash(ctx.name));
    p.LinearGradient({0, 0}, Rgb(0.42f, 0.68f, 0.94f), {0, 150}, Rgb(0.98f, 0.9f, 0.72f));
    SunAt(p, 320, 58, 22, Rgb(1, 0.97f, 0.85f));
    Mountains(p, 124, 44, rng, Rgb(0.58f, 0.7f, 0.82f));
    Hills(p, 140, 18, rng, Rgb(0.42f, 0.6f, 0.6f));
    for (float x = -6; x < 450; x += rng.Range(14, 22))
        Pine(p, x, 160 + rng.Range(-4, 4), rng.Range(40, 58), Rgb(0.25f, 0.45f, 0.42f));
    // The mist lies over the far row of pines and under the near row, so it has to stay between
    // the two loops.
    p.RoundRect(-10, 146, 460, 22, 11, Alpha(kWhite, 0.18f));
    for (float x = -10; x < 450; x += rng.Range(22, 34))
        Pine(p, x, 184 + rng.Range(-4, 4), rng.Range(62, 88), Rgb(0.13f, 0.34f, 0.22f));
    // The ground and a path winding into the trees.
    Picture ground = Layer(p);
    // The hills are painted white as a mask, so that one gradient runs across the ground and its
    // mounds alike.
    Hills(ground, 186, 4, rng, kWhite);
    FillLinear(p, ground, {0, 180}, Rgb(0.42f, 0.66f, 0.26f), {0, 220}, Rgb(0.2f, 0.45f, 0.14f));
    std::vector<Vec2> path = Curve({190, 220}, {250, 205}, {214, 186}, 12);
    // The second edge runs back down from the trees, so the polygon does not cross itself. The
    // path is 8 wide at the top and 60 at the bottom.
    const auto other = Curve({206, 186}, {222, 205}, {130, 220}, 12);
    path.insert(path.end(), other.begin(), other.end());
    p.Polygon(path, Rgb(0.72f, 0.6f, 0.4f));
    // Light through the trees.
    for (int i = 0; i < 4; ++i) {
        const float x = 250 + 30 * static_cast<float>(i);
        // The rays start at the sun's centre, (320, 58), so the two have to be moved together.
        p.Polygon({{320, 58}, {x, 220}, {x + 18, 220}}, Alpha(Rgb(1, 0.97f, 0.8f), 0.07f));
    }
    // Big trees framing the view.
    for (const auto& [x, h] : {std::array<float, 2>{18, 190}, {62, 150}, {396, 170}, {432, 200}})
        Pine(p, x, 224, h, Rgb(0.06f, 0.2f, 0.11f));
    GrassFront(p, rng, Rgb(0.16f, 0.4f, 0.14f), 220);
    p.Draw(
        [&] {
            Picture bush = Layer(p);
            for (const auto& [x, y, r] :
                 {std::array<float, 3>{110, 214, 16}, {130, 208, 20}, {150, 216, 14}, {320, 212, 18}, {342, 216, 13}})
                bush.Disc(x, y, r, Rgb(0.1f, 0.32f, 0.13f));
            return bush;
        }(),
        0, 0);
}

void PaintHunt(Picture& p, const PaintContext& ctx) {
    Rng rng(NameHash(ctx.name));
    p.LinearGradient({0, 0}, Rgb(0.96f, 0.55f, 0.32f), {0, 140}, Rgb(1, 0.9f, 0.6f));
    SunAt(p, 96, 118, 30, Rgb(1, 0.95f, 0.72f));
    Hills(p, 140, 12, rng, Rgb(0.78f, 0.55f, 0.42f));
    // Flat-topped trees far off.
    for (const auto& [x, h] : {std::array<float, 2>{40, 34}, {250, 42}, {400, 30}}) {
        const Color c = Rgb(0.42f, 0.28f, 0.22f);
        p.Line(x, 146, x + 3, 146 - h, 4, c);
        p.Ellipse(x + 3, 146 - h, h * 0.8f, h * 0.2f, 0, c);
        p.Ellipse(x - h * 0.3f, 146 - h + 4, h * 0.45f, h * 0.14f, 0, c);
    }
    Picture ground = Layer(p);
    Hills(ground, 150, 3, rng, kWhite);
    FillLinear(p, ground, {0, 146}, Rgb(0.9f, 0.72f, 0.36f), {0, 220}, Rgb(0.62f, 0.44f, 0.16f));
    for (int i = 0; i < 40; ++i)
        Blade(p, rng.Range(0, 440), rng.Range(150, 200), rng.Range(6, 12), rng.Range(-4, 4), Rgb(0.7f, 0.52f, 0.2f));
    const PreyLook deer = PreyLookOf(ctx.looks, "deer", PreyLook{Rgb(0.7f, 0.46f, 0.26f), Rgb(0.92f, 0.85f, 0.72f)});
    // The deer faces the same way as the tiger painted below and stands 162 ahead of it on nearly
    // the same ground line, which makes the chase.
    Deer(p, 352, 190, 62, 1, deer, true);
    // Dust and speed behind the leaping tiger.
    for (int i = 0; i < 6; ++i)
        p.Disc(88 + rng.Range(-14, 14), 192 + rng.Range(-6, 4), rng.Range(6, 12),
               Alpha(Rgb(0.95f, 0.85f, 0.65f), 0.35f));
    for (int i = 0; i < 4; ++i) {
        const float y = 120 + 14 * static_cast<float>(i);
        p.Line(44 + 8 * static_cast<float>(i % 2), y, 96, y + 4, 3, Alpha(kWhite, 0.5f));
    }
    // The tiger comes after the dust and the speed lines so that it stays in front of them.
    TigerSide(p, 190, 192, 62, 1, FirstSkinCoat(ctx.looks), Pose::Leap, true);
    GrassFront(p, rng, Rgb(0.72f, 0.52f, 0.18f), 222);
}

void PaintRivals(Picture& p, const PaintContext& ctx) {
    Rng rng(NameHash(ctx.name));
    p.LinearGradient({0, 0}, Rgb(0.2f, 0.14f, 0.36f), {0, 150}, Rgb(0.96f, 0.52f, 0.36f));
    SunAt(p, 370, 44, 16, Rgb(1, 0.97f, 0.88f));
    for (int i = 0; i < 24; ++i)
        p.Disc(rng.Range(0, 440), rng.Range(0, 70), rng.Range(0.6f, 1.3f), Alpha(kWhite, rng.Range(0.4f, 0.9f)));
    Mountains(p, 134, 50, rng, Rgb(0.45f, 0.28f, 0.45f));
    Hills(p, 150, 16, rng, Rgb(0.3f, 0.18f, 0.3f));
    Picture rock = Layer(p);
    rock.Polygon({{-4, 224}, {-4, 176}, {60, 168}, {160, 162}, {290, 164}, {380, 170}, {444, 178}, {444, 224}}, kWhite);
    FillLinear(p, rock, {0, 160}, Rgb(0.46f, 0.34f, 0.36f), {0, 220}, Rgb(0.2f, 0.13f, 0.17f));
    // The upper edge repeats the rock's own corners, so the light lies exactly along its top. A
    // change to one list needs the same change in the other.
    p.Polygon({{-4, 176}, {60, 168}, {160, 162}, {290, 164}, {380, 170}, {444, 178}, {444, 182}, {-4, 180}},
              Alpha(Rgb(1, 0.75f, 0.6f), 0.3f));
    // Each rival has a fallback of its own, so the two still differ when the looks name no coats
    // for them.
    const CoatLook first = RivalCoat(ctx.looks, 0, CoatLook{Rgb(0.85f, 0.45f, 0.1f), Rgb(0.15f, 0.05f, 0.02f)});
    const CoatLook second = RivalCoat(ctx.looks, 1, CoatLook{Rgb(0.55f, 0.32f, 0.25f), Rgb(0.12f, 0.06f, 0.08f)});
    TigerSide(p, 104, 196, 68, 1, first, Pose::Stalk, true);
    TigerSide(p, 336, 196, 68, -1, second, Pose::Stalk, true);
    // Where their glares meet.
    const float cx = 220, cy = 136;
    for (int i = 3; i >= 1; --i) p.Disc(cx, cy, 10.0f * static_cast<float>(i), Alpha(Rgb(1, 0.9f, 0.5f), 0.12f));
    p.Polygon(StarPoints(cx, cy, 26, 9, 8, 0.2f), Rgb(1, 0.85f, 0.3f));
    // The inner star is turned 0.2 further than the outer one, so their tips do not line up.
    p.Polygon(StarPoints(cx, cy, 15, 6, 8, 0.4f), Rgb(1, 0.98f, 0.85f));
}

}  // namespace th::front::paint
