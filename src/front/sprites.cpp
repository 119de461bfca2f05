#include "front/sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numeric>

#include "front/paint_kit.h"
#include "front/paint_painters.h"
#include "front/picture.h"
#include "engine/hash.h"
#include "engine/number_text.h"

namespace th::front {

namespace paint {
namespace {

// Rolling hills across the picture from about y = `base` (tops up to `height` above), filled down
// to the bottom.
void Hills(Picture& p, float base, float height, Rng& rng, Color c) {
    const float w = static_cast<float>(p.Width()), h = static_cast<float>(p.Height());
    p.RoundRect(-4, base, w + 8, h - base + 4, 0, c);
    for (float x = rng.Range(-60, -20); x < w + 60; x += rng.Range(50, 90)) {
        const float rx = rng.Range(60, 110), top = rng.Range(0.3f, 1.0f) * height;
        p.Ellipse(x, base - top + rx * 0.5f, rx, rx * 0.5f, 0, c);
    }
}

// Peaked mountains along y = `base`, up to `height` tall.
void Mountains(Picture& p, float base, float height, Rng& rng, Color c) {
    const float w = static_cast<float>(p.Width()), h = static_cast<float>(p.Height());
    p.RoundRect(-4, base, w + 8, h - base + 4, 0, c);
    for (float x = rng.Range(-40, 0); x < w + 40; x += rng.Range(45, 80)) {
        const float top = rng.Range(0.45f, 1.0f) * height, half = top * rng.Range(1.3f, 2.0f);
        p.Polygon({{x - half, base + 1}, {x, base - top}, {x + half, base + 1}}, c);
    }
}

// A pine tree standing on (x, y), `h` tall.
void Pine(Picture& p, float x, float y, float h, Color c) {
    p.RoundRect(x - h * 0.035f, y - h * 0.2f, h * 0.07f, h * 0.2f, 1, Mix(c, Rgb(0.3f, 0.2f, 0.1f), 0.6f));
    for (int i = 0; i < 3; ++i) {
        const float top = y - h + static_cast<float>(i) * h * 0.24f;
        const float half = h * (0.2f + 0.08f * static_cast<float>(i));
        const float bottom = top + h * 0.42f;
        p.Polygon({{x, top}, {x + half, bottom}, {x - half, bottom}}, c);
        p.Polygon({{x, top}, {x, bottom}, {x - half, bottom}}, Alpha(Shade(c, 1.35f), 0.35f));
    }
}

// A blade of grass, from its root (x, y), bending by `lean`.
void Blade(Picture& p, float x, float y, float h, float lean, Color c) {
    Taper(p, {x, y}, {x + lean * 0.3f, y - h * 0.6f}, {x + lean, y - h}, h * 0.14f, 0.5f, c);
}

// ---- tigers -------------------------------------------------------------------------------------

Color EyeColourOf(Color coat) {
    const float luma = Luma(coat);
    if (luma > 0.85f) return Rgb(0.4f, 0.7f, 0.98f);
    if (luma < 0.3f) return Rgb(0.7f, 0.98f, 0.3f);
    return Rgb(1, 0.78f, 0.15f);
}

// A tiger's head facing the viewer, filling a 256 × 256 picture on a round jungle backdrop. The
// stripes vary a little with `rng`, so skins of like coats still differ.
void TigerHead(Picture& p, const CoatLook& look, Rng& rng) {
    const Color coat = Alpha(look.coat, 1), stripe = Alpha(look.stripes, 1);
    const Color light = Mix(coat, kWhite, 0.3f), deep = Shade(coat, 0.7f);
    const Color muzzle = Mix(coat, kWhite, 0.8f);
    const Color line = Mix(stripe, kBlack, 0.45f);
    const auto m = [](Vec2 v) { return Vec2{256 - v.x, v.y}; };

    // The backdrop.
    p.Disc(128, 128, 126, Rgb(0.04f, 0.14f, 0.1f));
    Picture back = Layer(p);
    back.Disc(128, 128, 121, kWhite);
    FillRadial(p, back, 128, 92, 150, Rgb(0.36f, 0.64f, 0.48f), Rgb(0.06f, 0.22f, 0.16f));
    Picture fronds = Layer(p);
    for (int i = 0; i < 9; ++i) {
        const float x = 12 + static_cast<float>(i) * 29, lean = (x - 128) / 128;
        fronds.Ellipse(x + lean * 20, 236 - (1 - std::fabs(lean)) * 18, 16, 52, lean * 0.7f, Alpha(Rgb(0.05f, 0.3f, 0.15f), 0.5f));
    }
    fronds.KeepInside(back);
    p.Draw(fronds, 0, 0);
    p.Ring(128, 128, 120, 3, Alpha(kWhite, 0.2f));

    // The head's outline shape: ears, face, cheek ruffs, chin.
    const std::vector<Vec2> ruff{{76, 112}, {30, 134}, {46, 146}, {20, 164}, {48, 172}, {30, 194}, {66, 190}, {76, 210}, {104, 176}};
    std::vector<Vec2> ruffRight;
    for (const Vec2& v : ruff) ruffRight.push_back(m(v));
    Picture face = Layer(p);
    face.Ellipse(128, 138, 90, 78, 0, kWhite);
    face.Polygon(ruff, kWhite);
    face.Polygon(ruffRight, kWhite);
    face.Ellipse(128, 202, 44, 24, 0, kWhite);
    Picture head = Layer(p);
    head.Draw(face, 0, 0);
    const auto ear = [&](Picture& pic, float s, float grow, Color c) {
        const float ex = 128 + s * 64, ey = 70;
        pic.Ellipse(ex, ey, 27 + grow, 25 + grow, -s * 0.5f, c);
        pic.Polygon({{ex - 24 - grow, ey + 10}, {ex + s * 8, ey - 30 - grow}, {ex + 24 + grow, ey + 10}}, c);
    };
    ear(head, -1, 2, kWhite);
    ear(head, 1, 2, kWhite);
    p.Silhouette(head, 8, 0, 7, Alpha(kBlack, 0.3f));
    p.Silhouette(head, 5, 0, 0, line);

    // Ears: dark rims with pale fur inside.
    for (float s : {-1.0f, 1.0f}) {
        const float ex = 128 + s * 64;
        ear(p, s, 2, Mix(coat, stripe, 0.6f));
        p.Ellipse(ex + s * 1, 74, 16, 17, -s * 0.5f, Mix(muzzle, Rgb(0.95f, 0.66f, 0.62f), 0.3f));
        for (int k = 0; k < 3; ++k)
            p.Line(ex - s * (10 - 6 * static_cast<float>(k)), 88, ex - s * (4 - 5 * static_cast<float>(k)), 66, 2,
                   Alpha(kWhite, 0.7f));
    }
    // The face, lit from above, with pale fur where the cheek ruffs and the chin poke out of it.
    Picture ruffs = Layer(p);
    ruffs.Polygon(ruff, kWhite);
    ruffs.Polygon(ruffRight, kWhite);
    ruffs.Ellipse(128, 202, 44, 24, 0, kWhite);
    FillLinear(p, ruffs, {0, 120}, Mix(coat, muzzle, 0.45f), {0, 210}, Mix(coat, muzzle, 0.85f));
    Picture oval = Layer(p);
    oval.Ellipse(128, 138, 90, 78, 0, kWhite);
    FillRadial(p, oval, 128, 108, 130, light, deep);
    for (float s : {-1.0f, 1.0f})
        p.Ellipse(128 + s * 46, 172, 30, 20, s * 0.35f, Alpha(Mix(coat, muzzle, 0.7f), 0.85f));
    for (float s : {-1.0f, 1.0f}) p.Ellipse(128 + s * 34, 110, 22, 10, -s * 0.35f, Alpha(muzzle, 0.85f));
    p.Polygon({{114, 108}, {142, 108}, {150, 158}, {106, 158}}, Alpha(light, 0.45f));

    // Stripes, kept on the face.
    Picture st = Layer(p);
    const float thick = rng.Range(0.85f, 1.2f);
    Taper(st, {128, 58}, {128 + rng.Range(-3, 3), 76}, {128, 100}, 10 * thick, 0, stripe);
    for (float s : {-1.0f, 1.0f}) {
        const auto at = [&](Vec2 v) { return s < 0 ? v : m(v); };
        Taper(st, at({108, 58}), at({111, 74}), at({117, 92}), 8 * thick, 0, stripe);
        Taper(st, at({86, 62}), at({92, 76}), at({98, 90 + rng.Range(-3, 3)}), 7 * thick, 0, stripe);
        Taper(st, at({106, 100}), at({90, 88}), at({66, 92}), 3, 6 * thick, stripe);
        const int count = 3 + static_cast<int>(rng.Unit() * 2);
        for (int k = 0; k < count; ++k) {
            const float y = 120 + static_cast<float>(k) * (62.0f / static_cast<float>(count)) + rng.Range(-3, 3);
            const float reach = rng.Range(74, 86) - static_cast<float>(k) * 2;
            Taper(st, at({24, y}), at({48, y - 8}), at({reach, y + 6}), 13 * thick, 0, stripe);
        }
        Taper(st, at({38, 182}), at({56, 186}), at({72, 180}), 8 * thick, 0, stripe);
    }
    st.KeepInside(face);
    p.Draw(st, 0, 0);

    // The muzzle.
    Picture mz = Layer(p);
    mz.Ellipse(108, 172, 26, 19, 0.15f, kWhite);
    mz.Ellipse(148, 172, 26, 19, -0.15f, kWhite);
    mz.Ellipse(128, 196, 24, 14, 0, kWhite);
    p.Silhouette(mz, 1.5f, 0, 2, Alpha(line, 0.3f));
    FillLinear(p, mz, {0, 154}, Mix(muzzle, kWhite, 0.5f), {0, 210}, Shade(muzzle, 0.9f));
    for (float s : {-1.0f, 1.0f})
        for (const auto& [dx, dy] : {std::array<float, 2>{14, 168}, {22, 164}, {30, 170}, {18, 176}, {26, 180}})
            p.Disc(128 + s * dx, dy, 2, Alpha(line, 0.7f));

    // Eyes.
    const Color iris = EyeColourOf(coat);
    for (float s : {-1.0f, 1.0f}) {
        const float ex = 128 + s * 34, ey = 136, a = -s * 0.3f;
        p.Ellipse(ex, ey, 21, 14, a, line);
        Picture eye = Layer(p);
        eye.Ellipse(ex, ey, 17, 10.5f, a, kWhite);
        FillRadial(p, eye, ex, ey - 2, 16, Mix(iris, kWhite, 0.4f), Shade(iris, 0.75f));
        Picture lid = Layer(p);
        lid.Ellipse(ex, ey - 9, 20, 7, a, Alpha(line, 0.55f));
        lid.Ellipse(ex, ey, 6, 9, 0, Rgb(0.04f, 0.03f, 0.02f));
        lid.KeepInside(eye);
        p.Draw(lid, 0, 0);
        p.Disc(ex - 5, ey - 4, 3.2f, Alpha(kWhite, 0.95f));
        p.Disc(ex + 4, ey + 3, 1.5f, Alpha(kWhite, 0.6f));
        Taper(p, {ex - s * 15, ey + 4}, {ex - s * 17, ey + 14}, {ex - s * 13, ey + 26}, 5, 0, line);
    }

    // Nose and mouth.
    const std::vector<Vec2> nose{{110, 154}, {146, 154}, {128, 175}};
    const Color noseColour = Mix(Rgb(0.86f, 0.46f, 0.43f), stripe, Luma(coat) < 0.35f ? 0.6f : 0);
    Outline(p, nose, 7, line);
    Picture noseMask = Layer(p);
    noseMask.Polygon(nose, kWhite);
    Outline(noseMask, nose, 3, kWhite);
    FillLinear(p, noseMask, {0, 152}, Mix(noseColour, kWhite, 0.3f), {0, 176}, Shade(noseColour, 0.75f));
    p.Ellipse(122, 159, 7, 3, 0, Alpha(kWhite, 0.5f));
    p.Line(128, 176, 128, 188, 3.5f, line);
    for (float s : {-1.0f, 1.0f}) Polyline(p, Curve({128, 188}, {128 + s * 6, 197}, {128 + s * 20, 192}, 8), 3.5f, line);

    // Whiskers.
    for (float s : {-1.0f, 1.0f})
        for (int k = 0; k < 3; ++k)
            p.Line(128 + s * 32, 172 + 6 * static_cast<float>(k), 128 + s * 100, 160 + 16 * static_cast<float>(k), 1.8f,
                   Alpha(kWhite, 0.8f));
}

void PaintSkin(Picture& p, const PaintContext& ctx) {
    Rng rng(NameHash(ctx.name));
    TigerHead(p, CoatOfSkinPicture(ctx), rng);
}

enum class Pose { Stand, Stalk, Leap };

// A tiger seen from the side, standing on (x, y) (its body about 2 × `s` long), facing right when
// `facing` is 1 and left when -1.
void TigerSide(Picture& scene, float x, float y, float s, float facing, const CoatLook& look, Pose pose, bool snarl) {
    const float lift = pose == Pose::Leap ? 0.28f : 0.0f;
    const float A = -facing * lift, ca = std::cos(A), sa = std::sin(A);
    const float drop = pose == Pose::Stalk ? 0.12f : 0.0f;  // a stalking tiger keeps low
    const float rise = pose == Pose::Leap ? 0.35f : 0.0f;   // a leaping one is off the ground
    const auto P = [&](float u, float v) {
        const float dx = facing * u * s, dy = (v + drop - rise) * s;
        return Vec2{x + dx * ca - dy * sa, y + dx * sa + dy * ca};
    };
    const Color coat = Alpha(look.coat, 1), stripe = Alpha(look.stripes, 1);
    const Color far = Shade(coat, 0.62f), belly = Mix(coat, kWhite, 0.75f), line = Mix(stripe, kBlack, 0.5f);

    scene.Ellipse(x + facing * 0.1f * s, y + 0.02f * s, (pose == Pose::Leap ? 0.7f : 0.95f) * s, 0.1f * s, 0,
                  Alpha(kBlack, pose == Pose::Leap ? 0.18f : 0.3f));

    Picture t = Layer(scene);
    const float leg = 0.17f * s;
    struct Leg {
        Vec2 hip, knee, paw;
    };
    std::array<Leg, 4> legs;  // far back, far front, near back, near front
    switch (pose) {
        case Pose::Stand:
            legs = {Leg{{-0.55f, -0.4f}, {-0.62f, -0.18f}, {-0.58f, 0}}, Leg{{0.5f, -0.4f}, {0.48f, -0.18f}, {0.5f, 0}},
                    Leg{{-0.42f, -0.4f}, {-0.5f, -0.18f}, {-0.44f, 0}}, Leg{{0.62f, -0.4f}, {0.64f, -0.18f}, {0.66f, 0}}};
            break;
        case Pose::Stalk:
            legs = {Leg{{-0.55f, -0.4f}, {-0.7f, -0.2f}, {-0.62f, -0.12f}}, Leg{{0.5f, -0.4f}, {0.42f, -0.22f}, {0.52f, -0.12f}},
                    Leg{{-0.42f, -0.4f}, {-0.55f, -0.2f}, {-0.44f, -0.12f}}, Leg{{0.62f, -0.4f}, {0.78f, -0.28f}, {0.86f, -0.12f}}};
            break;
        case Pose::Leap:
            legs = {Leg{{-0.55f, -0.45f}, {-0.88f, -0.4f}, {-1.18f, -0.46f}}, Leg{{0.5f, -0.45f}, {0.8f, -0.55f}, {1.02f, -0.5f}},
                    Leg{{-0.45f, -0.42f}, {-0.8f, -0.3f}, {-1.12f, -0.3f}}, Leg{{0.6f, -0.45f}, {0.9f, -0.45f}, {1.12f, -0.36f}}};
            break;
    }
    const auto paintLeg = [&](const Leg& l, Color c) {
        const Vec2 h = P(l.hip.x, l.hip.y), k = P(l.knee.x, l.knee.y), f = P(l.paw.x, l.paw.y);
        t.Line(h.x, h.y, k.x, k.y, leg * 1.2f, c);
        t.Line(k.x, k.y, f.x, f.y, leg, c);
        t.Ellipse(f.x + facing * 0.04f * s, f.y - 0.02f * s, 0.1f * s, 0.055f * s, 0, c);
    };
    paintLeg(legs[0], far);
    paintLeg(legs[1], far);

    // The tail, curling up, its tip dark.
    {
        const auto tail = pose == Pose::Leap ? Curve(P(-0.66f, -0.58f), P(-1.0f, -0.62f), P(-1.3f, -0.9f), 16)
                                             : Curve(P(-0.68f, -0.5f), P(-1.05f, -0.79f), P(-1.18f, -0.75f), 16);
        Stroke(t, tail, [&](float k) { return (0.1f - 0.035f * k) * s; }, coat);
        const std::vector<Vec2> tip(tail.end() - 4, tail.end());
        Stroke(t, tip, [&](float) { return 0.07f * s; }, stripe);
    }

    Picture body = Layer(scene);
    body.Ellipse(P(0, -0.5f).x, P(0, -0.5f).y, 0.72f * s, 0.24f * s, A, kWhite);
    body.Ellipse(P(0.46f, -0.52f).x, P(0.46f, -0.52f).y, 0.27f * s, 0.26f * s, A, kWhite);
    body.Ellipse(P(-0.46f, -0.52f).x, P(-0.46f, -0.52f).y, 0.27f * s, 0.25f * s, A, kWhite);
    FillLinear(t, body, P(0, -0.78f), Mix(coat, kWhite, 0.15f), P(0, -0.26f), Shade(coat, 0.85f));
    Picture under = Layer(scene);
    under.Ellipse(P(0.05f, -0.3f).x, P(0.05f, -0.3f).y, 0.55f * s, 0.1f * s, A, belly);
    under.KeepInside(body);
    t.Draw(under, 0, 0);

    paintLeg(legs[2], coat);
    paintLeg(legs[3], coat);

    // Stripes across the back and down the legs.
    Picture st = Layer(scene);
    for (int k = 0; k < 9; ++k) {
        const float u = -0.66f + static_cast<float>(k) * 0.16f;
        Taper(st, P(u, -0.8f), P(u + 0.05f, -0.6f), P(u - 0.02f, -0.36f), 0.075f * s, 0, stripe);
    }
    for (int i = 2; i < 4; ++i) {
        const Vec2 k = Lerp(legs[i].hip, legs[i].knee, 0.5f);
        st.Line(P(k.x - 0.07f, k.y).x, P(k.x - 0.07f, k.y).y, P(k.x + 0.04f, k.y + 0.02f).x, P(k.x + 0.04f, k.y + 0.02f).y,
                0.04f * s, stripe);
    }
    Picture striped = Layer(scene);
    striped.Draw(body, 0, 0);
    for (int i = 2; i < 4; ++i) {
        const Vec2 h = P(legs[i].hip.x, legs[i].hip.y), k = P(legs[i].knee.x, legs[i].knee.y);
        striped.Line(h.x, h.y, k.x, k.y, leg * 1.2f, kWhite);
    }
    st.KeepInside(striped);
    t.Draw(st, 0, 0);

    // The head.
    const float hu = pose == Pose::Stalk ? 0.98f : 0.9f, hv = pose == Pose::Stalk ? -0.58f : -0.7f;
    const auto H = [&](float du, float dv) { return P(hu + du, hv + dv); };
    const Vec2 ear = H(-0.1f, -0.2f);
    t.Disc(ear.x, ear.y, 0.09f * s, Mix(coat, stripe, 0.5f));
    t.Disc(ear.x, ear.y + 0.01f * s, 0.05f * s, belly);
    const Vec2 hc = H(0, 0);
    Picture headMask = Layer(scene);
    headMask.Disc(hc.x, hc.y, 0.25f * s, kWhite);
    const std::vector<Vec2> ruff{H(-0.22f, -0.02f), H(-0.3f, 0.16f), H(-0.16f, 0.12f), H(-0.18f, 0.28f), H(-0.02f, 0.18f)};
    headMask.Polygon(ruff, kWhite);
    FillLinear(t, headMask, H(0, -0.25f), Mix(coat, kWhite, 0.15f), H(0, 0.25f), Shade(coat, 0.85f));
    t.Polygon(ruff, belly);
    Picture headStripes = Layer(scene);
    for (int k = 0; k < 3; ++k) {
        const float du = -0.1f + 0.08f * static_cast<float>(k);
        const Vec2 a = H(du, -0.26f), b = H(du + 0.02f, -0.12f);
        headStripes.Line(a.x, a.y, b.x, b.y, 0.035f * s, stripe);
    }
    const Vec2 cs0 = H(-0.24f, 0.04f), cs1 = H(-0.08f, 0.06f);
    headStripes.Line(cs0.x, cs0.y, cs1.x, cs1.y, 0.04f * s, stripe);
    headStripes.KeepInside(headMask);
    t.Draw(headStripes, 0, 0);
    const Vec2 mz = H(0.17f, 0.08f);
    t.Ellipse(mz.x, mz.y, 0.15f * s, 0.12f * s, A, belly);
    if (snarl) {
        const std::vector<Vec2> mouth{H(0.08f, 0.12f), H(0.32f, 0.1f), H(0.26f, 0.24f), H(0.1f, 0.2f)};
        t.Polygon(mouth, Rgb(0.45f, 0.05f, 0.07f));
        const Vec2 f0 = H(0.22f, 0.11f), f1 = H(0.16f, 0.11f);
        t.Polygon({f0, f1, H(0.2f, 0.18f)}, kWhite);
    }
    const Vec2 nose = H(0.3f, 0.02f);
    t.Ellipse(nose.x, nose.y, 0.05f * s, 0.035f * s, A, Rgb(0.3f, 0.15f, 0.12f));
    const Vec2 eye = H(0.08f, -0.06f);
    t.Ellipse(eye.x, eye.y, 0.055f * s, 0.035f * s, A - facing * 0.2f, EyeColourOf(coat));
    t.Disc(eye.x + facing * 0.01f * s, eye.y, 0.022f * s, kBlack);

    scene.Silhouette(t, std::max(1.5f, s * 0.025f), 0, 0, line);
    scene.Draw(t, 0, 0);
}

// A deer seen from the side, standing on (x, y), `s` about its body's length.
void Deer(Picture& scene, float x, float y, float s, float facing, const PreyLook& look, bool running) {
    const auto P = [&](float u, float v) { return Vec2{x + facing * u * s, y + v * s}; };
    const Color coat = Alpha(look.color, 1), pale = Alpha(look.accent, 1), far = Shade(coat, 0.7f);
    const Color antler = Rgb(0.85f, 0.78f, 0.62f);
    Picture d = Layer(scene);
    scene.Ellipse(x, y + 0.02f * s, 0.6f * s, 0.07f * s, 0, Alpha(kBlack, 0.25f));
    const float w = 0.075f * s;
    const auto legLine = [&](Vec2 a, Vec2 b, Vec2 c, Color col) {
        const Vec2 pa = P(a.x, a.y), pb = P(b.x, b.y), pc = P(c.x, c.y);
        d.Line(pa.x, pa.y, pb.x, pb.y, w * 1.3f, col);
        d.Line(pb.x, pb.y, pc.x, pc.y, w * 0.8f, col);
    };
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
    scene.Silhouette(d, std::max(1.2f, s * 0.02f), 0, 0, Shade(coat, 0.3f));
    scene.Draw(d, 0, 0);
}

// ---- loading screenshots ------------------------------------------------------------------------

void SunAt(Picture& p, float x, float y, float r, Color c) {
    for (int i = 4; i >= 1; --i) p.Disc(x, y, r * (1 + 0.6f * static_cast<float>(i)), Alpha(c, 0.08f));
    p.Disc(x, y, r, c);
}

void GrassFront(Picture& p, Rng& rng, Color c, float y) {
    const float w = static_cast<float>(p.Width());
    for (float x = -4; x < w + 4; x += rng.Range(3, 7))
        Blade(p, x, y + rng.Range(0, 6), rng.Range(10, 26), rng.Range(-8, 8), Shade(c, rng.Range(0.8f, 1.2f)));
}

void PaintForest(Picture& p, const PaintContext& ctx) {
    Rng rng(NameHash(ctx.name));
    p.LinearGradient({0, 0}, Rgb(0.42f, 0.68f, 0.94f), {0, 150}, Rgb(0.98f, 0.9f, 0.72f));
    SunAt(p, 320, 58, 22, Rgb(1, 0.97f, 0.85f));
    Mountains(p, 124, 44, rng, Rgb(0.58f, 0.7f, 0.82f));
    Hills(p, 140, 18, rng, Rgb(0.42f, 0.6f, 0.6f));
    for (float x = -6; x < 450; x += rng.Range(14, 22)) Pine(p, x, 160 + rng.Range(-4, 4), rng.Range(40, 58), Rgb(0.25f, 0.45f, 0.42f));
    p.RoundRect(-10, 146, 460, 22, 11, Alpha(kWhite, 0.18f));
    for (float x = -10; x < 450; x += rng.Range(22, 34)) Pine(p, x, 184 + rng.Range(-4, 4), rng.Range(62, 88), Rgb(0.13f, 0.34f, 0.22f));
    // The ground and a path winding into the trees.
    Picture ground = Layer(p);
    Hills(ground, 186, 4, rng, kWhite);
    FillLinear(p, ground, {0, 180}, Rgb(0.42f, 0.66f, 0.26f), {0, 220}, Rgb(0.2f, 0.45f, 0.14f));
    std::vector<Vec2> path = Curve({190, 220}, {250, 205}, {214, 186}, 12);
    const auto other = Curve({206, 186}, {222, 205}, {130, 220}, 12);
    path.insert(path.end(), other.begin(), other.end());
    p.Polygon(path, Rgb(0.72f, 0.6f, 0.4f));
    // Light through the trees.
    for (int i = 0; i < 4; ++i) {
        const float x = 250 + 30 * static_cast<float>(i);
        p.Polygon({{320, 58}, {x, 220}, {x + 18, 220}}, Alpha(Rgb(1, 0.97f, 0.8f), 0.07f));
    }
    // Big trees framing the view.
    for (const auto& [x, h] : {std::array<float, 2>{18, 190}, {62, 150}, {396, 170}, {432, 200}}) Pine(p, x, 224, h, Rgb(0.06f, 0.2f, 0.11f));
    GrassFront(p, rng, Rgb(0.16f, 0.4f, 0.14f), 220);
    p.Draw([&] {
        Picture bush = Layer(p);
        for (const auto& [x, y, r] : {std::array<float, 3>{110, 214, 16}, {130, 208, 20}, {150, 216, 14}, {320, 212, 18}, {342, 216, 13}})
            bush.Disc(x, y, r, Rgb(0.1f, 0.32f, 0.13f));
        return bush;
    }(), 0, 0);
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
    for (int i = 0; i < 40; ++i) Blade(p, rng.Range(0, 440), rng.Range(150, 200), rng.Range(6, 12), rng.Range(-4, 4), Rgb(0.7f, 0.52f, 0.2f));
    const PreyLook deer = PreyLookOf(ctx.looks, "deer", PreyLook{Rgb(0.7f, 0.46f, 0.26f), Rgb(0.92f, 0.85f, 0.72f)});
    Deer(p, 352, 190, 62, 1, deer, true);
    // Dust and speed behind the leaping tiger.
    for (int i = 0; i < 6; ++i) p.Disc(88 + rng.Range(-14, 14), 192 + rng.Range(-6, 4), rng.Range(6, 12), Alpha(Rgb(0.95f, 0.85f, 0.65f), 0.35f));
    for (int i = 0; i < 4; ++i) {
        const float y = 120 + 14 * static_cast<float>(i);
        p.Line(44 + 8 * static_cast<float>(i % 2), y, 96, y + 4, 3, Alpha(kWhite, 0.5f));
    }
    TigerSide(p, 190, 192, 62, 1, FirstSkinCoat(ctx.looks), Pose::Leap, true);
    GrassFront(p, rng, Rgb(0.72f, 0.52f, 0.18f), 222);
}

void PaintRivals(Picture& p, const PaintContext& ctx) {
    Rng rng(NameHash(ctx.name));
    p.LinearGradient({0, 0}, Rgb(0.2f, 0.14f, 0.36f), {0, 150}, Rgb(0.96f, 0.52f, 0.36f));
    SunAt(p, 370, 44, 16, Rgb(1, 0.97f, 0.88f));
    for (int i = 0; i < 24; ++i) p.Disc(rng.Range(0, 440), rng.Range(0, 70), rng.Range(0.6f, 1.3f), Alpha(kWhite, rng.Range(0.4f, 0.9f)));
    Mountains(p, 134, 50, rng, Rgb(0.45f, 0.28f, 0.45f));
    Hills(p, 150, 16, rng, Rgb(0.3f, 0.18f, 0.3f));
    Picture rock = Layer(p);
    rock.Polygon({{-4, 224}, {-4, 176}, {60, 168}, {160, 162}, {290, 164}, {380, 170}, {444, 178}, {444, 224}}, kWhite);
    FillLinear(p, rock, {0, 160}, Rgb(0.46f, 0.34f, 0.36f), {0, 220}, Rgb(0.2f, 0.13f, 0.17f));
    p.Polygon({{-4, 176}, {60, 168}, {160, 162}, {290, 164}, {380, 170}, {444, 178}, {444, 182}, {-4, 180}}, Alpha(Rgb(1, 0.75f, 0.6f), 0.3f));
    const CoatLook first = RivalCoat(ctx.looks, 0, CoatLook{Rgb(0.85f, 0.45f, 0.1f), Rgb(0.15f, 0.05f, 0.02f)});
    const CoatLook second = RivalCoat(ctx.looks, 1, CoatLook{Rgb(0.55f, 0.32f, 0.25f), Rgb(0.12f, 0.06f, 0.08f)});
    TigerSide(p, 104, 196, 68, 1, first, Pose::Stalk, true);
    TigerSide(p, 336, 196, 68, -1, second, Pose::Stalk, true);
    // Where their glares meet.
    const float cx = 220, cy = 136;
    for (int i = 3; i >= 1; --i) p.Disc(cx, cy, 10.0f * static_cast<float>(i), Alpha(Rgb(1, 0.9f, 0.5f), 0.12f));
    p.Polygon(StarPoints(cx, cy, 26, 9, 8, 0.2f), Rgb(1, 0.85f, 0.3f));
    p.Polygon(StarPoints(cx, cy, 15, 6, 8, 0.4f), Rgb(1, 0.98f, 0.85f));
}

}  // namespace
}  // namespace paint

namespace {

constexpr int kPadding = 2;  // transparent pixels between sprites, and around the atlas's edge
constexpr int kWhiteSize = 4;

// ---- the painters, by name ----------------------------------------------------------------------

struct Painter {
    std::string_view name;  // the exact name, or a family's prefix
    bool family;
    int width, height;
    void (*paint)(Picture&, const paint::PaintContext&);
};

constexpr Painter kPainters[] = {
    {"coin", false, 128, 128, paint::PaintCoin},
    {"lock", false, 128, 128, paint::PaintLock},
    {"star_lit", false, 128, 128, paint::PaintGoldStar},
    {"star_yellow", false, 128, 128, paint::PaintGoldStar},
    {"star_grey", false, 128, 128, paint::PaintGreyStar},
    {"icon_star", false, 128, 128, paint::PaintIconStar},
    {"icon_cash", false, 128, 128, paint::PaintCash},
    {"icon_diamond", false, 128, 128, paint::PaintDiamond},
    {"icon_special", false, 128, 128, paint::PaintGift},
    {"icon_level", false, 128, 128, paint::PaintLevel},
    {"icon_xp", false, 128, 128, paint::PaintXp},
    {"skill_pounce", false, 128, 128, paint::PaintPounce},
    {"skill_roar", false, 128, 128, paint::PaintRoar},
    {"skill_stealth", false, 128, 128, paint::PaintStealth},
    {"skill_frenzy", false, 128, 128, paint::PaintFrenzy},
    {"skill_ambush", false, 128, 128, paint::PaintAmbush},
    {"quality_low_on", false, 170, 80, paint::PaintQuality<1, true>},
    {"quality_low_off", false, 170, 80, paint::PaintQuality<1, false>},
    {"quality_medium_on", false, 170, 80, paint::PaintQuality<2, true>},
    {"quality_medium_off", false, 170, 80, paint::PaintQuality<2, false>},
    {"quality_high_on", false, 170, 80, paint::PaintQuality<3, true>},
    {"quality_high_off", false, 170, 80, paint::PaintQuality<3, false>},
    {"shot_forest", false, 440, 220, paint::PaintForest},
    {"shot_hunt", false, 440, 220, paint::PaintHunt},
    {"shot_rivals", false, 440, 220, paint::PaintRivals},
    {"skin_", true, 256, 256, paint::PaintSkin},
};

constexpr Painter kUnknownPainter{"", false, 128, 128, paint::PaintUnknown};

const Painter* PainterFor(std::string_view name) {
    for (const Painter& p : kPainters)
        if (!p.family && p.name == name) return &p;
    for (const Painter& p : kPainters)
        if (p.family && name.size() > p.name.size() && name.starts_with(p.name)) return &p;
    return nullptr;
}

}  // namespace

bool SpriteAtlas::KnowsHowToPaint(std::string_view name) const { return PainterFor(name) != nullptr; }

namespace {

// Everything of the content that the painters read: the names, and the coats and looks they paint
// in. The same signature paints the same atlas.
std::string Signature(const Looks& looks) {
    std::string s;
    char number[64];
    auto put = [&](float v, char after) {  // 9 significant digits tell every float apart
        s.append(number, GeneralText(number, number + sizeof number, static_cast<double>(v), 9).ptr);
        s += after;
    };
    auto colour = [&](const Color& c) {
        for (const float v : {c.r, c.g, c.b, c.a}) put(v, ',');
    };
    for (const std::string& name : looks.sprites) s += name + ";";
    for (const Looks::Skin& skin : looks.skins) s += skin.sprite + "=" + skin.material + ";";
    for (const Looks::Coat& coat : looks.coats) {
        s += coat.material + ":";
        colour(coat.look.coat);
        colour(coat.look.stripes);
    }
    for (const Looks::Species& prey : looks.prey) {
        s += prey.name + ":";
        colour(prey.look.color);
        colour(prey.look.accent);
        put(prey.look.length, ',');
        put(prey.look.width, ';');
    }
    for (const std::string& material : looks.rivalCoats) s += material + ";";
    return s;
}

// The last atlas painted in this process: a new launch on the same content does not paint again.
struct Painted {
    std::mutex lock;
    std::string signature;
    std::map<std::string, SpriteAtlas::Sprite, std::less<>> sprites;
    SpriteAtlas::Sprite white;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};
Painted& LastPainted() {
    static Painted painted;
    return painted;
}

}  // namespace

void SpriteAtlas::Build(const Looks& looks) {
    const std::string signature = Signature(looks);
    Painted& last = LastPainted();
    {
        const std::lock_guard<std::mutex> hold(last.lock);
        if (last.signature == signature && !last.pixels.empty()) {
            sprites_ = last.sprites;
            white_ = last.white;
            pixels_ = last.pixels;
            width_ = last.width;
            height_ = last.height;
            texture_ = 0;
            return;
        }
    }
    Paint(looks);
    const std::lock_guard<std::mutex> hold(last.lock);
    last.signature = signature;
    last.sprites = sprites_;
    last.white = white_;
    last.pixels = pixels_;
    last.width = width_;
    last.height = height_;
}

void SpriteAtlas::Paint(const Looks& looks) {
    struct Item {
        std::string name;
        Picture picture;
        int x = 0, y = 0;
    };
    std::vector<Item> items;
    Picture white(kWhiteSize, kWhiteSize);
    white.Fill(paint::kWhite);
    items.push_back({"", std::move(white)});
    for (const std::string& name : looks.sprites) {
        const Painter* painter = PainterFor(name);
        if (!painter) painter = &kUnknownPainter;
        Picture picture(painter->width, painter->height);
        painter->paint(picture, paint::PaintContext{looks, name});
        items.push_back({name, std::move(picture)});
    }

    // Shelves, tallest first; the narrowest square-ish atlas that holds them all.
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return items[a].picture.Height() > items[b].picture.Height(); });
    int width = 256, used = 0;
    for (;; width *= 2) {
        int x = kPadding, y = kPadding, shelf = 0;
        bool fits = true;
        for (size_t i : order) {
            const int w = items[i].picture.Width(), h = items[i].picture.Height();
            if (w + 2 * kPadding > width) {
                fits = false;
                break;
            }
            if (x + w + kPadding > width) {
                y += shelf + kPadding;
                x = kPadding;
                shelf = 0;
            }
            items[i].x = x;
            items[i].y = y;
            x += w + kPadding;
            shelf = std::max(shelf, h);
        }
        used = y + shelf + kPadding;
        if (fits && used <= width) break;
    }
    int height = 1;
    while (height < used) height *= 2;

    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    sprites_.clear();
    texture_ = 0;
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    for (const Item& item : items) {
        const Picture& pic = item.picture;
        const std::vector<uint8_t>& src = pic.Pixels();
        for (int row = 0; row < pic.Height(); ++row)
            std::copy_n(src.begin() + static_cast<ptrdiff_t>(row) * pic.Width() * 4, pic.Width() * 4,
                        pixels_.begin() + (static_cast<ptrdiff_t>(item.y + row) * width + item.x) * 4);
        if (item.name.empty()) {
            // The middle texels: filtering there samples white only.
            white_ = Sprite{0, Rect{(static_cast<float>(item.x) + 1) / fw, (static_cast<float>(item.y) + 1) / fh,
                                    (kWhiteSize - 2) / fw, (kWhiteSize - 2) / fh},
                            item.x, item.y, kWhiteSize, kWhiteSize};
            continue;
        }
        sprites_[item.name] = Sprite{0,
                                     Rect{static_cast<float>(item.x) / fw, static_cast<float>(item.y) / fh,
                                          static_cast<float>(pic.Width()) / fw, static_cast<float>(pic.Height()) / fh},
                                     item.x, item.y, pic.Width(), pic.Height()};
    }
}

void SpriteAtlas::Attach(Renderer& renderer, const TexturePlace& place) {
    TexturePlace at = place;
    if (!at.texture || at.w < width_ || at.h < height_) {
        const TextureId own = renderer.CreateTexture(width_, height_, pixels_.data(), true);
        at = TexturePlace{own, 0, 0, width_, height_, width_, height_};
    } else {
        renderer.UpdateTexture(at.texture, at.x, at.y, width_, height_, pixels_.data());
    }
    texture_ = at.texture;
    auto place_ = [&](Sprite& sprite, float inset) {
        sprite.texture = at.texture;
        sprite.uv = at.Uv(static_cast<float>(sprite.x) + inset, static_cast<float>(sprite.y) + inset,
                          static_cast<float>(sprite.width) - 2 * inset, static_cast<float>(sprite.height) - 2 * inset);
    };
    place_(white_, 1);  // the middle texels: filtering there samples white only
    for (auto& [name, sprite] : sprites_) place_(sprite, 0);
}

void SpriteAtlas::Attach(Renderer& renderer) { Attach(renderer, TexturePlace{}); }

const SpriteAtlas::Sprite* SpriteAtlas::Find(std::string_view name) const {
    const auto it = sprites_.find(name);
    return it != sprites_.end() ? &it->second : nullptr;
}

}  // namespace th::front
