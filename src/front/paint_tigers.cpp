// The tigers: a skin's picture, the tiger's head facing the viewer in the skin's coat on a round
// jungle backdrop, and a tiger seen from the side, standing, stalking or leaping, that the loading
// screenshots put in their scenes.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/hash.h"
#include "front/paint_painters.h"

namespace th::front::paint {

namespace {

// Picks the iris by the coat's brightness: blue above 0.85, yellow-green below 0.3, amber between,
// both limits included. The head and the side view both ask here, so a coat has the same eyes in
// either.
Color EyeColourOf(Color coat) {
    const float luma = Luma(coat);
    if (luma > 0.85f) return Rgb(0.4f, 0.7f, 0.98f);
    if (luma < 0.3f) return Rgb(0.7f, 0.98f, 0.3f);
    return Rgb(1, 0.78f, 0.15f);
}

// A tiger's head facing the viewer, filling a 256 × 256 picture on a round jungle backdrop. The
// stripes vary a little with `rng`, so skins of like coats still differ.
void TigerHead(Picture& p, const CoatLook& look, Rng& rng) {
    // The other fur shades are mixed from these two colours, so a new skin needs only its coat and
    // stripes chosen.
    const Color coat = Alpha(look.coat, 1), stripe = Alpha(look.stripes, 1);
    const Color light = Mix(coat, kWhite, 0.3f), deep = Shade(coat, 0.7f);
    const Color muzzle = Mix(coat, kWhite, 0.8f);
    const Color line = Mix(stripe, kBlack, 0.45f);
    // Mirrors a point across the middle line x = 128, so (76, 112) becomes (180, 112). It holds
    // only for a picture 256 wide.
    const auto m = [](Vec2 v) { return Vec2{256 - v.x, v.y}; };

    // The backdrop.
    p.Disc(128, 128, 126, Rgb(0.04f, 0.14f, 0.1f));
    Picture back = Layer(p);
    back.Disc(128, 128, 121, kWhite);
    FillRadial(p, back, 128, 92, 150, Rgb(0.36f, 0.64f, 0.48f), Rgb(0.06f, 0.22f, 0.16f));
    Picture fronds = Layer(p);
    for (int i = 0; i < 9; ++i) {
        // `lean` runs from about -0.91 at the left frond through 0 at the fifth to 0.91 at the
        // right. It pushes the outer fronds apart, tilts them and sets them lower: the middle one
        // is centred at y = 218, the end ones near 234.
        const float x = 12 + static_cast<float>(i) * 29, lean = (x - 128) / 128;
        fronds.Ellipse(x + lean * 20, 236 - (1 - std::fabs(lean)) * 18, 16, 52, lean * 0.7f,
                       Alpha(Rgb(0.05f, 0.3f, 0.15f), 0.5f));
    }
    fronds.KeepInside(back);
    p.Draw(fronds, 0, 0);
    p.Ring(128, 128, 120, 3, Alpha(kWhite, 0.2f));

    // The head's outline shape: ears, face, cheek ruffs, chin.
    const std::vector<Vec2> ruff{{76, 112}, {30, 134}, {46, 146}, {20, 164}, {48, 172},
                                 {30, 194}, {66, 190}, {76, 210}, {104, 176}};
    std::vector<Vec2> ruffRight;
    for (const Vec2& v : ruff) ruffRight.push_back(m(v));
    // `face` leaves out the ears because the stripes are clipped to it later; `head` adds them for
    // the shadow and the outline.
    Picture face = Layer(p);
    face.Ellipse(128, 138, 90, 78, 0, kWhite);
    face.Polygon(ruff, kWhite);
    face.Polygon(ruffRight, kWhite);
    face.Ellipse(128, 202, 44, 24, 0, kWhite);
    Picture head = Layer(p);
    head.Draw(face, 0, 0);
    // `s` is the side, -1 left and 1 right, and also leans the ear's tip outwards by 8. `grow`
    // enlarges the shape; the mask and the painted ear both pass 2, so the outline fits the ear.
    const auto ear = [&](Picture& pic, float s, float grow, Color c) {
        const float ex = 128 + s * 64, ey = 70;
        pic.Ellipse(ex, ey, 27 + grow, 25 + grow, -s * 0.5f, c);
        pic.Polygon({{ex - 24 - grow, ey + 10}, {ex + s * 8, ey - 30 - grow}, {ex + 24 + grow, ey + 10}}, c);
    };
    ear(head, -1, 2, kWhite);
    ear(head, 1, 2, kWhite);
    // Shadow and outline are cut from the joined head and painted before the fur, so only their
    // outer edge shows and no dark line runs between ears and face.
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
    // The oval covers the inner part of the ruffs and the base of the ears, so it has to follow
    // both. Its light is centred 30 above its own centre, which leaves the lower face darkest.
    Picture oval = Layer(p);
    oval.Ellipse(128, 138, 90, 78, 0, kWhite);
    FillRadial(p, oval, 128, 108, 130, light, deep);
    for (float s : {-1.0f, 1.0f})
        p.Ellipse(128 + s * 46, 172, 30, 20, s * 0.35f, Alpha(Mix(coat, muzzle, 0.7f), 0.85f));
    for (float s : {-1.0f, 1.0f}) p.Ellipse(128 + s * 34, 110, 22, 10, -s * 0.35f, Alpha(muzzle, 0.85f));
    p.Polygon({{114, 108}, {142, 108}, {150, 158}, {106, 158}}, Alpha(light, 0.45f));

    // Stripes, kept on the face.
    Picture st = Layer(p);
    // Drawn once, so all the stripes of a head are thick or thin together. Each draw from `rng`
    // moves its sequence on: adding, removing or reordering one changes the stripes of existing
    // skins.
    const float thick = rng.Range(0.85f, 1.2f);
    Taper(st, {128, 58}, {128 + rng.Range(-3, 3), 76}, {128, 100}, 10 * thick, 0, stripe);
    for (float s : {-1.0f, 1.0f}) {
        // Stripe points are written for the left half and mirrored for the right. The random parts
        // are drawn anew for each side, so the halves are alike but not identical.
        const auto at = [&](Vec2 v) { return s < 0 ? v : m(v); };
        Taper(st, at({108, 58}), at({111, 74}), at({117, 92}), 8 * thick, 0, stripe);
        Taper(st, at({86, 62}), at({92, 76}), at({98, 90 + rng.Range(-3, 3)}), 7 * thick, 0, stripe);
        Taper(st, at({106, 100}), at({90, 88}), at({66, 92}), 3, 6 * thick, stripe);
        // Gives 3 or 4 cheek stripes while Unit() stays below 1. The spacing below divides the
        // same 62 pixels by the count, about 20.7 apart for 3 and 15.5 for 4, so they cover a
        // similar stretch of cheek either way.
        const int count = 3 + static_cast<int>(rng.Unit() * 2);
        for (int k = 0; k < count; ++k) {
            const float y = 120 + static_cast<float>(k) * (62.0f / static_cast<float>(count)) + rng.Range(-3, 3);
            const float reach = rng.Range(74, 86) - static_cast<float>(k) * 2;
            // Starts at x = 24, mostly outside the face, so that the clip below cuts the stripe at
            // the fur's edge while it is still broad.
            Taper(st, at({24, y}), at({48, y - 8}), at({reach, y + 6}), 13 * thick, 0, stripe);
        }
        Taper(st, at({38, 182}), at({56, 186}), at({72, 180}), 8 * thick, 0, stripe);
    }
    // Clipping has to come before the layer is drawn, or stripe ends would show on the backdrop
    // and the ears.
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
        // The lid's shade is wider than the eye, 20 against 17, so it shares a layer with the
        // pupil and is clipped to the eye before being drawn.
        Picture lid = Layer(p);
        lid.Ellipse(ex, ey - 9, 20, 7, a, Alpha(line, 0.55f));
        lid.Ellipse(ex, ey, 6, 9, 0, Rgb(0.04f, 0.03f, 0.02f));
        lid.KeepInside(eye);
        p.Draw(lid, 0, 0);
        // The highlights don't use `s`: they sit on the same side in both eyes, as light from one
        // source would.
        p.Disc(ex - 5, ey - 4, 3.2f, Alpha(kWhite, 0.95f));
        p.Disc(ex + 4, ey + 3, 1.5f, Alpha(kWhite, 0.6f));
        // A dark streak from the eye's inner corner down beside the nose, narrowing from 5 to
        // nothing.
        Taper(p, {ex - s * 15, ey + 4}, {ex - s * 17, ey + 14}, {ex - s * 13, ey + 26}, 5, 0, line);
    }

    // Nose and mouth.
    const std::vector<Vec2> nose{{110, 154}, {146, 154}, {128, 175}};
    // A mix of 0 keeps the nose pink; coats darker than 0.35 take 60% of the stripe colour. This
    // limit is apart from the eyes' 0.3: a coat of 0.32 has a dark nose but amber eyes.
    const Color noseColour = Mix(Rgb(0.86f, 0.46f, 0.43f), stripe, Luma(coat) < 0.35f ? 0.6f : 0);
    // The wide dark outline goes under a mask that is itself thickened by a narrower one, which
    // leaves an even rim round the nose.
    Outline(p, nose, 7, line);
    Picture noseMask = Layer(p);
    noseMask.Polygon(nose, kWhite);
    Outline(noseMask, nose, 3, kWhite);
    FillLinear(p, noseMask, {0, 152}, Mix(noseColour, kWhite, 0.3f), {0, 176}, Shade(noseColour, 0.75f));
    p.Ellipse(122, 159, 7, 3, 0, Alpha(kWhite, 0.5f));
    p.Line(128, 176, 128, 188, 3.5f, line);
    for (float s : {-1.0f, 1.0f})
        Polyline(p, Curve({128, 188}, {128 + s * 6, 197}, {128 + s * 20, 192}, 8), 3.5f, line);

    // Whiskers.
    for (float s : {-1.0f, 1.0f})
        for (int k = 0; k < 3; ++k)
            p.Line(128 + s * 32, 172 + 6 * static_cast<float>(k), 128 + s * 100, 160 + 16 * static_cast<float>(k), 1.8f,
                   Alpha(kWhite, 0.8f));
}

}  // namespace

void PaintSkin(Picture& p, const PaintContext& ctx) {
    // Seeding from the name ties the stripes to the skin, whatever order the pictures are painted
    // in.
    Rng rng(NameHash(ctx.name));
    TigerHead(p, CoatOfSkinPicture(ctx), rng);
}

// Works in the tiger's own units: u forwards and v downwards from (x, y), the spot on the ground
// beneath it, both scaled by `s`. `facing` is 1 for right and -1 for left, and mirrors the figure.
// The parts are painted back to front on one layer, far legs, tail, body, near legs, stripes and
// head, and that layer is then outlined and drawn into the scene as a whole.
void TigerSide(Picture& scene, float x, float y, float s, float facing, const CoatLook& look, Pose pose, bool snarl) {
    const float lift = pose == Pose::Leap ? 0.28f : 0.0f;
    // The sign follows `facing` so that the nose rises in a leap whichever way the tiger looks; y
    // grows downwards, so facing right needs a negative angle.
    const float A = -facing * lift, ca = std::cos(A), sa = std::sin(A);
    const float drop = pose == Pose::Stalk ? 0.12f : 0.0f;  // a stalking tiger keeps low
    const float rise = pose == Pose::Leap ? 0.35f : 0.0f;   // a leaping one is off the ground
    // Maps body units to the scene: mirror and scale, shift for the pose, then turn about (x, y).
    // Standing at (200, 300) with s = 100, P(-0.55, -0.4) is (145, 260) facing right and (255,
    // 260) facing left.
    const auto P = [&](float u, float v) {
        const float dx = facing * u * s, dy = (v + drop - rise) * s;
        return Vec2{x + dx * ca - dy * sa, y + dx * sa + dy * ca};
    };
    const Color coat = Alpha(look.coat, 1), stripe = Alpha(look.stripes, 1);
    const Color far = Shade(coat, 0.62f), belly = Mix(coat, kWhite, 0.75f), line = Mix(stripe, kBlack, 0.5f);

    // The shadow bypasses P, so it stays level on the ground while the tiger leaps, only smaller
    // and fainter.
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
                    Leg{{-0.42f, -0.4f}, {-0.5f, -0.18f}, {-0.44f, 0}},
                    Leg{{0.62f, -0.4f}, {0.64f, -0.18f}, {0.66f, 0}}};
            break;
        case Pose::Stalk:
            // The paws are at -0.12 to cancel `drop`, which lowers the whole body by 0.12: they
            // land on v = 0 while the back sinks. Change the two together.
            legs = {Leg{{-0.55f, -0.4f}, {-0.7f, -0.2f}, {-0.62f, -0.12f}},
                    Leg{{0.5f, -0.4f}, {0.42f, -0.22f}, {0.52f, -0.12f}},
                    Leg{{-0.42f, -0.4f}, {-0.55f, -0.2f}, {-0.44f, -0.12f}},
                    Leg{{0.62f, -0.4f}, {0.78f, -0.28f}, {0.86f, -0.12f}}};
            break;
        case Pose::Leap:
            legs = {Leg{{-0.55f, -0.45f}, {-0.88f, -0.4f}, {-1.18f, -0.46f}},
                    Leg{{0.5f, -0.45f}, {0.8f, -0.55f}, {1.02f, -0.5f}},
                    Leg{{-0.45f, -0.42f}, {-0.8f, -0.3f}, {-1.12f, -0.3f}},
                    Leg{{0.6f, -0.45f}, {0.9f, -0.45f}, {1.12f, -0.36f}}};
            break;
    }
    const auto paintLeg = [&](const Leg& l, Color c) {
        const Vec2 h = P(l.hip.x, l.hip.y), k = P(l.knee.x, l.knee.y), f = P(l.paw.x, l.paw.y);
        t.Line(h.x, h.y, k.x, k.y, leg * 1.2f, c);
        t.Line(k.x, k.y, f.x, f.y, leg, c);
        t.Ellipse(f.x + facing * 0.04f * s, f.y - 0.02f * s, 0.1f * s, 0.055f * s, 0, c);
    };
    // The far legs go down first, in a darker coat, so that the body hides their tops; the near
    // pair follows the body.
    paintLeg(legs[0], far);
    paintLeg(legs[1], far);

    // The tail, curling up, its tip dark.
    {
        const auto tail = pose == Pose::Leap ? Curve(P(-0.66f, -0.58f), P(-1.0f, -0.62f), P(-1.3f, -0.9f), 16)
                                             : Curve(P(-0.68f, -0.5f), P(-1.05f, -0.79f), P(-1.18f, -0.75f), 16);
        Stroke(
            t, tail, [&](float k) { return (0.1f - 0.035f * k) * s; }, coat);
        // The last four points of the tail, so the curve must have at least that many. The dark
        // width of 0.07 is close to the tail's own there, which covers the coat colour.
        const std::vector<Vec2> tip(tail.end() - 4, tail.end());
        Stroke(
            t, tip, [&](float) { return 0.07f * s; }, stripe);
    }

    // Barrel, chest and rump are joined in one mask, so a single gradient runs from back to belly
    // without seams. Its ends go through P and turn with the body.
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
    // Each stripe starts at v = -0.8, just above the back, and is trimmed to the body's edge
    // below.
    for (int k = 0; k < 9; ++k) {
        const float u = -0.66f + static_cast<float>(k) * 0.16f;
        Taper(st, P(u, -0.8f), P(u + 0.05f, -0.6f), P(u - 0.02f, -0.36f), 0.075f * s, 0, stripe);
    }
    for (int i = 2; i < 4; ++i) {
        const Vec2 k = Lerp(legs[i].hip, legs[i].knee, 0.5f);
        st.Line(P(k.x - 0.07f, k.y).x, P(k.x - 0.07f, k.y).y, P(k.x + 0.04f, k.y + 0.02f).x,
                P(k.x + 0.04f, k.y + 0.02f).y, 0.04f * s, stripe);
    }
    // The clip for the stripes needs the near thighs as well as the body, at the width paintLeg
    // gives them; with the body alone, leg stripes below it would vanish.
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
    const std::vector<Vec2> ruff{H(-0.22f, -0.02f), H(-0.3f, 0.16f), H(-0.16f, 0.12f), H(-0.18f, 0.28f),
                                 H(-0.02f, 0.18f)};
    headMask.Polygon(ruff, kWhite);
    FillLinear(t, headMask, H(0, -0.25f), Mix(coat, kWhite, 0.15f), H(0, 0.25f), Shade(coat, 0.85f));
    // Repaints the ruff pale over the head's gradient. The mask still includes it, so the cheek
    // stripe drawn next can cross it.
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
    // The open mouth and its fang lie over the muzzle and so come after it; otherwise the muzzle
    // stays closed and plain.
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

    // Outlining the finished layer draws one line round the whole tiger, none between its parts.
    // The width is 2.5 at s = 100 but never under 1.5, which takes over below s = 60 so small
    // tigers keep a visible edge.
    scene.Silhouette(t, std::max(1.5f, s * 0.025f), 0, 0, line);
    scene.Draw(t, 0, 0);
}

}  // namespace th::front::paint
