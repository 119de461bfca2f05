/*
 * Builds low-poly animals, trees, grass, stones and flowers by adding simple shapes to the
 * caller's MeshBuilder. The animal builders derive their measures from a body radius, place legs,
 * body, head and tail by them, and return a ModelRig that must agree with that geometry. The patch
 * builders make one tuft or cluster in a scratch mesh, then let Place copy it to points chosen by
 * Spread. Variation comes from seeds and loop indices alone, so equal arguments repeat the same
 * shapes.
 */
#include "front/models.h"

#include <algorithm>
#include <cmath>

namespace th::front {

namespace {

Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// Blends from a at t = 0 to b at t = 1. The result is opaque whatever the alphas of the inputs,
// unlike Shade, which keeps its input's alpha.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// Four legs under a body of half-width `w` and length `l`, hanging from `top` to the ground.
void Legs(MeshBuilder& m, float w, float l, float top, float thickness, Color c) {
    // The order must match the signs below: even indices stand at -x (left), and the first two at
    // +z (front).
    const Part parts[4] = {Part::LegFrontLeft, Part::LegFrontRight, Part::LegBackLeft, Part::LegBackRight};
    for (int i = 0; i < 4; ++i) {
        // `w` is a half-width, so 0.62 of it keeps the legs under the body instead of at its
        // flanks.
        const float x = (i % 2 == 0 ? -1.0f : 1.0f) * w * 0.62f;
        const float z = (i < 2 ? 1.0f : -1.0f) * l * 0.34f;
        m.Cylinder({x, top, z}, {x, 0.0f, z}, thickness, thickness * 0.8f, c, parts[i], 5);
    }
}

// Scrambles the bits so that neighbouring inputs give unrelated outputs. Overflow wraps, as
// unsigned arithmetic does, and each step can be undone, so different inputs never collide. Zero
// stays zero.
uint32_t Mix32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

}  // namespace

ModelRig BuildPrey(MeshBuilder& m, const PreyLook& look, std::string_view kind, float bodyRadius) {
    // The floor keeps a zero or negative radius from collapsing the model or turning it inside
    // out.
    const float r = std::max(bodyRadius, 0.2f);
    const float L = r * look.length, W = r * look.width;
    const Color body = look.color, accent = look.accent, dark = Shade(look.color, 0.7f);
    ModelRig rig;
    rig.length = L;
    // The viper returns early with its own rig: legTop keeps its default of 0 because there are no
    // legs. Of the 14 colour steps along the tube, 0, 3, 6, 9 and 12 take the accent.
    if (kind == "viper") {
        // A snake lies on the ground: a long thin tube that sways (its whole body is a tail).
        m.Tube(
            -L * 0.5f, L * 0.45f, W * 0.3f, 14, 6,
            [&](float t) {
                // Half a sine wave: 0.35 of full thickness at both ends and 1 in the middle, so
                // the ends are thin but not closed to a point.
                const float k = 0.35f + 0.65f * std::sin(t * 3.1416f);
                return Vec2{W * 0.3f * k, W * 0.28f * k};
            },
            [&](float t) { return static_cast<int>(t * 14) % 3 == 0 ? accent : body; }, Part::Tail);
        m.Ellipsoid({0, W * 0.3f, L * 0.5f}, {W * 0.32f, W * 0.22f, W * 0.45f}, dark, Part::Head, 8, 5);
        rig.height = W * 0.6f;
        rig.lunge = W * 0.6f;
        return rig;
    }
    const bool low = kind == "crocodile" || kind == "turtle";
    // A kind not named here gets the default proportions, so a new species still yields a complete
    // animal.
    const float legs = low                                 ? W * 0.35f
                       : kind == "deer"                    ? W * 1.5f
                       : kind == "rabbit" || kind == "rat" ? W * 0.45f
                                                           : W * 0.9f;
    const float ry = kind == "turtle" ? W * 0.45f : W * 0.42f;
    // The centre lies only 0.6 of the half-height above `legs`, so the belly sinks below that
    // level. With W = 1 and default proportions, legs = 0.9, ry = 0.42, cy = 1.152, and the belly
    // is at 0.732.
    const float cy = legs + ry * 0.6f;
    rig.legTop = cy;
    rig.height = cy + ry;
    rig.lunge = L * 0.15f;
    // The legs run up to the body's centre, which hides their tops inside it. The minimum
    // thickness matters for slim animals: W = 0.3 would give 0.03 and is raised to 0.04.
    Legs(m, W * 0.5f, L, cy, std::max(0.04f, W * (kind == "bear" || kind == "rhino" ? 0.16f : 0.1f)), dark);
    if (kind == "turtle") {
        m.Ellipsoid({0, cy, 0}, {W * 0.55f, ry, L * 0.45f}, body, Part::Body, 10, 5);
        // Plates on the shell alternate sides while i - 2 runs from -2 to 2, which spreads them
        // from -0.28 L to 0.28 L.
        for (int i = 0; i < 5; ++i)
            m.Ellipsoid({(i % 2 ? 0.18f : -0.18f) * W, cy + ry * 0.75f, (static_cast<float>(i) - 2) * L * 0.14f},
                        {W * 0.14f, ry * 0.3f, W * 0.14f}, dark, Part::Body, 6, 3);
    } else {
        m.Ellipsoid({0, cy, 0}, {W * 0.5f, ry, L * 0.5f}, body, Part::Body, 10, 6);
        // The back's markings.
        m.Ellipsoid({0, cy + ry * 0.55f, -L * 0.05f}, {W * 0.3f, ry * 0.5f, L * 0.36f}, Mix(body, accent, 0.35f),
                    Part::Body, 8, 4);
    }
    // Ten spots, alternating left and right, from -0.4 L to 0.4 L. The divisor is the count less
    // one, so both ends get a spot; changing the count means changing it too.
    if (kind == "leopard")
        for (int i = 0; i < 10; ++i)
            m.Ellipsoid({(i % 2 ? 0.32f : -0.32f) * W, cy + ry * 0.55f, (static_cast<float>(i) / 9 - 0.5f) * L * 0.8f},
                        {W * 0.09f, ry * 0.25f, W * 0.09f}, accent, Part::Body, 5, 3);
    if (kind == "crocodile")
        for (int i = 0; i < 7; ++i)
            m.Box({0, cy + ry * 0.9f, (static_cast<float>(i) / 6 - 0.5f) * L * 0.8f},
                  {W * 0.08f, ry * 0.18f, W * 0.08f}, accent);
    // The head, and what tells the species apart.
    const float hr = W * (kind == "bear" ? 0.42f : kind == "rhino" ? 0.4f : 0.32f);
    // The head's centre is 0.55 hr ahead of the body's front but its half-length is 1.15 hr, so it
    // reaches 0.6 hr back into the body and leaves no gap. A deer carries its head higher.
    const Vec3 head{0, cy + ry * (kind == "deer" ? 0.9f : 0.35f), L * 0.5f + hr * 0.55f};
    m.Ellipsoid(head, {hr, hr * 0.9f, hr * 1.15f}, body, Part::Head, 8, 5);
    const Vec3 snout{0, head.y - hr * 0.2f, head.z + hr * 0.95f};
    if (kind == "crocodile")
        m.Box({0, head.y - hr * 0.25f, head.z + hr * 1.6f}, {hr * 0.45f, hr * 0.22f, hr * 1.2f}, body, Part::Head);
    else if (kind == "pig")
        m.Cylinder({0, snout.y, snout.z - hr * 0.2f}, {0, snout.y, snout.z + hr * 0.3f}, hr * 0.4f, hr * 0.4f, accent,
                   Part::Head, 8);
    else
        m.Ellipsoid(snout, {hr * 0.45f, hr * 0.4f, hr * 0.4f}, accent, Part::Head, 6, 4);
    // The end radius of 0 closes the cylinder to a point, which makes the horn.
    if (kind == "rhino")
        m.Cylinder({0, snout.y + hr * 0.2f, snout.z}, {0, snout.y + hr * 1.1f, snout.z + hr * 0.35f}, hr * 0.22f, 0,
                   accent, Part::Head, 6);
    if (kind == "deer")
        for (float s : {-1.0f, 1.0f}) {
            // `s` mirrors the antlers: it multiplies the x offsets only, so both sides share
            // heights and depths.
            const Vec3 base{s * hr * 0.45f, head.y + hr * 0.7f, head.z - hr * 0.2f};
            m.Cylinder(base, {base.x + s * hr * 0.6f, base.y + hr * 1.4f, base.z - hr * 0.3f}, hr * 0.07f, hr * 0.04f,
                       accent, Part::Head, 4);
            // The second tine starts halfway along the main one: its offsets 0.3, 0.7 and 0.15 are
            // half of 0.6, 1.4 and 0.3. Change both together or the tine comes loose.
            m.Cylinder({base.x + s * hr * 0.3f, base.y + hr * 0.7f, base.z - hr * 0.15f},
                       {base.x + s * hr * 0.05f, base.y + hr * 1.3f, base.z + hr * 0.25f}, hr * 0.05f, hr * 0.03f,
                       accent, Part::Head, 4);
        }
    if (kind == "rabbit")
        for (float s : {-1.0f, 1.0f})
            m.Ellipsoid({s * hr * 0.35f, head.y + hr * 1.3f, head.z - hr * 0.3f}, {hr * 0.18f, hr * 0.8f, hr * 0.12f},
                        accent, Part::Head, 5, 4);
    if (kind == "bear" || kind == "wolf" || kind == "leopard" || kind == "pig" || kind == "rat")
        for (float s : {-1.0f, 1.0f})
            m.Ellipsoid({s * hr * 0.6f, head.y + hr * 0.75f, head.z - hr * 0.25f}, {hr * 0.25f, hr * 0.3f, hr * 0.12f},
                        dark, Part::Head, 5, 3);
    // The tail.
    const float tail = kind == "crocodile"                   ? L * 0.7f
                       : kind == "rat"                       ? L * 0.7f
                       : kind == "wolf" || kind == "leopard" ? L * 0.45f
                                                             : L * 0.12f;
    const float tailR = kind == "crocodile" ? W * 0.25f : std::max(0.02f, W * 0.07f);
    // The crocodile's tail slopes down towards the ground, while the others rise slightly. It
    // narrows to 0.3 of its starting radius.
    m.Cylinder({0, cy, -L * 0.48f}, {0, kind == "crocodile" ? cy * 0.6f : cy + ry * 0.2f, -L * 0.48f - tail}, tailR,
               tailR * 0.3f, kind == "leopard" ? accent : body, Part::Tail, 5);
    return rig;
}

ModelRig BuildTiger(MeshBuilder& m, const CoatLook& coat, uint32_t stripeSeed, float bodyRadius, bool rival) {
    const float r = std::max(bodyRadius, 0.2f);
    const float L = r * 2.6f, W = r * 1.05f;
    const float legs = W * 0.85f, ry = W * 0.45f, cy = legs + ry * 0.55f;
    const Color fur = coat.coat, stripe = coat.stripes, pale = Mix(coat.coat, Color{1, 1, 1, 1}, 0.55f);
    // Filled by position in the order legTop, lunge, length, height, so reordering ModelRig's
    // fields would silently swap these values.
    ModelRig rig{cy, L * 0.22f, L, cy + ry};
    // Stripes: bands whose places and widths follow the coat's seed.
    float bands[9];
    for (int i = 0; i < 9; ++i) {
        // Each band hashes its own number with the seed, so a seed gives the same stripes every
        // time. A wrapping product does no harm here.
        const uint32_t h = Mix32(stripeSeed * 31u + static_cast<uint32_t>(i));
        // The low byte becomes a shift of at most a quarter of a ninth either way, which keeps the
        // bands in order. Band 4, for example, is centred between 4.25 / 9 = 0.472 and 4.75 / 9 =
        // 0.528.
        bands[i] = (static_cast<float>(i) + 0.5f + (static_cast<float>(h & 255) / 255.0f - 0.5f) * 0.5f) / 9.0f;
    }
    // This is a half-width, since it is compared with the distance from a band's centre. The two
    // low bits pick 0.028, 0.040, 0.052 or 0.064; at the wider settings neighbouring bands can
    // merge.
    const float bandWidth = 0.028f + 0.012f * static_cast<float>(Mix32(stripeSeed) & 3);
    auto striped = [&](float t) {
        for (float b : bands)
            if (std::fabs(t - b) < bandWidth) return stripe;
        return fur;
    };
    Legs(m, W * 0.5f, L, cy, W * 0.14f, fur);
    m.Tube(
        -L * 0.5f, L * 0.5f, cy, 36, 8,
        [&](float t) {
            // The sine is about 0.12 at both ends and 1 in the middle, so the trunk narrows to
            // roughly 0.6 of its half-width at the chest and rump.
            const float k = std::sin(0.12f + t * 2.9f);
            return Vec2{W * 0.5f * (0.55f + 0.45f * k), ry * (0.6f + 0.4f * k)};
        },
        striped);
    // The head: a face, pale cheeks, ears, stripes on the brow.
    const float hr = W * 0.42f;
    const Vec3 head{0, cy + ry * 0.5f, L * 0.5f + hr * 0.5f};
    m.Ellipsoid(head, {hr, hr * 0.9f, hr}, fur, Part::Head, 10, 6);
    m.Ellipsoid({0, head.y - hr * 0.3f, head.z + hr * 0.7f}, {hr * 0.62f, hr * 0.45f, hr * 0.45f}, pale, Part::Head, 8,
                5);
    // The nose reaches 1.16 hr forward, just past the cheeks' 1.15 hr; moved further back, it
    // would sink into them.
    m.Ellipsoid({0, head.y - hr * 0.05f, head.z + hr * 1.08f}, {hr * 0.15f, hr * 0.12f, hr * 0.08f},
                Color{0.25f, 0.12f, 0.12f, 1}, Part::Head, 5, 3);
    for (float s : {-1.0f, 1.0f}) {
        m.Ellipsoid({s * hr * 0.62f, head.y + hr * 0.8f, head.z - hr * 0.2f}, {hr * 0.28f, hr * 0.3f, hr * 0.12f},
                    stripe, Part::Head, 5, 3);
        m.Box({s * hr * 0.35f, head.y + hr * 0.78f, head.z + hr * 0.35f}, {hr * 0.05f, hr * 0.06f, hr * 0.3f}, stripe,
              Part::Head);
    }
    // The rival's colours are fixed, not taken from the coat, so they look the same on any coat.
    // The ruff's half-width of 0.62 W stands out beyond the body's 0.5 W. The rig does not change,
    // so its height leaves out the crest.
    if (rival) {
        const Color ruff{0.42f, 0.06f, 0.05f, 1}, crest{0.55f, 0.08f, 0.06f, 1};
        m.Ellipsoid({0, cy + ry * 0.25f, L * 0.42f}, {W * 0.62f, ry * 1.05f, L * 0.12f}, ruff, Part::Body, 10, 6);
        for (int i = 0; i < 5; ++i) {
            const float z = L * (0.3f - 0.15f * static_cast<float>(i));
            m.Ellipsoid({0, cy + ry * 0.95f, z}, {W * 0.1f, ry * 0.32f, L * 0.05f}, crest, Part::Body, 5, 3);
        }
    }
    // The tail, striped to a dark tip.
    const int pieces = 5;
    for (int i = 0; i < pieces; ++i) {
        // Each piece ends where the next begins, so the tail has no gaps. The cast comes before
        // the division, because whole numbers would give 0 for all but the last t1.
        const float t0 = static_cast<float>(i) / pieces, t1 = static_cast<float>(i + 1) / pieces;
        const Vec3 a{0, cy + ry * 0.2f - t0 * ry * 0.8f, -L * 0.5f - t0 * L * 0.55f};
        const Vec3 b{0, cy + ry * 0.2f - t1 * ry * 0.8f, -L * 0.5f - t1 * L * 0.55f};
        // Pieces 1 and 3 are striped and the last is forced dark, so pieces 3 and 4 together form
        // the tip.
        m.Cylinder(a, b, W * 0.08f, W * 0.07f, i % 2 == 1 || i == pieces - 1 ? stripe : fur, Part::Tail, 5);
    }
    return rig;
}

void BuildTree(MeshBuilder& m, TreeKind kind) {
    const Color bark{0.36f, 0.25f, 0.16f, 1};
    // Kinds other than Pine fall through to the broadleaf tree below.
    if (kind == TreeKind::Pine) {
        m.Cylinder({0, 0, 0}, {0, 0.35f, 0}, 0.05f, 0.04f, bark, Part::Body, 5);
        const Color greens[3] = {{0.1f, 0.3f, 0.14f, 1}, {0.12f, 0.36f, 0.16f, 1}, {0.15f, 0.42f, 0.18f, 1}};
        for (int i = 0; i < 3; ++i) {
            // The cones overlap: they start at 0.2, 0.44 and 0.68 and are 0.42 tall, so each hides
            // the next one's base and the top is at 1.1.
            const float y0 = 0.2f + static_cast<float>(i) * 0.24f;
            m.Cylinder({0, y0, 0}, {0, y0 + 0.42f, 0}, 0.3f - static_cast<float>(i) * 0.07f, 0, greens[i], Part::Body,
                       7);
        }
        return;
    }
    // The trunk runs to 0.5, well into the crown, whose underside is at 0.32.
    m.Cylinder({0, 0, 0}, {0, 0.5f, 0}, 0.06f, 0.045f, bark, Part::Body, 5);
    m.Ellipsoid({0, 0.62f, 0}, {0.36f, 0.3f, 0.36f}, Color{0.16f, 0.38f, 0.12f, 1}, Part::Body, 7, 4);
    m.Ellipsoid({0.12f, 0.8f, 0.06f}, {0.22f, 0.2f, 0.22f}, Color{0.22f, 0.46f, 0.14f, 1}, Part::Body, 6, 3);
}

void BuildTreeCard(MeshBuilder& m, TreeKind kind) {
    const Vec3 front{0, 0, 1};
    const Color bark{0.36f, 0.25f, 0.16f, 1};
    m.Triangle({-0.04f, 0, 0}, {0.04f, 0, 0}, {0, 0.4f, 0}, front, bark);
    if (kind == TreeKind::Pine) {
        const Color greens[3] = {{0.1f, 0.3f, 0.14f, 1}, {0.12f, 0.36f, 0.16f, 1}, {0.15f, 0.42f, 0.18f, 1}};
        for (int i = 0; i < 3; ++i) {
            // These heights, widths and greens repeat BuildTree's cones. Keep the two in step, or
            // a tree changes shape when it swaps with its card.
            const float y0 = 0.2f + static_cast<float>(i) * 0.24f, w = 0.3f - static_cast<float>(i) * 0.07f;
            m.Triangle({-w, y0, 0}, {w, y0, 0}, {0, y0 + 0.42f, 0}, front, greens[i]);
        }
        return;
    }
    // A rounded crown from a fan of triangles.
    const Color crown{0.18f, 0.41f, 0.13f, 1};
    constexpr int kSides = 10;
    for (int s = 0; s < kSides; ++s) {
        // Neighbouring triangles compute their shared corner by the same expression, so no cracks
        // open between them.
        const float a0 = static_cast<float>(s) / kSides * 6.2831853f,
                    a1 = static_cast<float>(s + 1) / kSides * 6.2831853f;
        m.Triangle({0, 0.66f, 0}, {std::cos(a0) * 0.38f, 0.66f + std::sin(a0) * 0.3f, 0},
                   {std::cos(a1) * 0.38f, 0.66f + std::sin(a1) * 0.3f, 0}, front, crown);
    }
}

void BuildGrass(MeshBuilder& m) {
    // Three blades leaning out from a common root (seen from both faces: no face culling).
    const Color base{0.22f, 0.42f, 0.14f, 1}, tip{0.42f, 0.62f, 0.24f, 1};
    for (int i = 0; i < 3; ++i) {
        // A third of a turn between blades, plus a small offset.
        const float a = static_cast<float>(i) * 2.0944f + 0.3f;
        const float c = std::cos(a), s = std::sin(a);
        // At right angles to the blade's width, then tilted upwards.
        const Vec3 n{-s, 0.5f, c};
        // The index list below relies on the three vertices being added one after another. Root
        // and tip carry different parts, so they can be animated differently.
        const uint32_t first = m.Add({-c * 0.07f, 0, -s * 0.07f}, n, base, Part::Body);
        m.Add({c * 0.07f, 0, s * 0.07f}, n, base, Part::Body);
        m.Add({c * 0.18f + s * 0.06f, 0.34f + 0.06f * static_cast<float>(i % 2), s * 0.18f - c * 0.06f}, n, tip,
              Part::Tail);
        m.indices.insert(m.indices.end(), {first, first + 1, first + 2});
    }
}

namespace {
// Copies what `part` built into `m`, turned by `yaw`, scaled by `scale` and moved to `at`.
void Place(MeshBuilder& m, const MeshBuilder& part, Vec3 at, float yaw, float scale) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    // Taken before anything is appended, as it is the offset for the copied indices. `m` and
    // `part` must be different meshes, since `m` grows while `part` is being read.
    const uint32_t first = static_cast<uint32_t>(m.vertices.size());
    for (MeshVertex v : part.vertices) {
        // Both old coordinates are saved first, because the new z also needs the old x.
        const float x = v.x * scale, z = v.z * scale;
        v.x = at.x + c * x + s * z;
        v.y = at.y + v.y * scale;
        v.z = at.z - s * x + c * z;
        const float nx = static_cast<float>(v.nx), nz = static_cast<float>(v.nz);
        // Normals are turned but not scaled, as an even scale leaves directions alone. Rounding
        // avoids the pull towards zero of a plain cast.
        v.nx = static_cast<int8_t>(std::lround(c * nx + s * nz));
        v.nz = static_cast<int8_t>(std::lround(-s * nx + c * nz));
        m.vertices.push_back(v);
    }
    for (const uint32_t i : part.indices) m.indices.push_back(first + i);
}
// The k-th of n points spread evenly over a disc of radius r (a sunflower's seeds).
Vec3 Spread(int k, int n, float r) {
    // The square root gives each point an equal share of area; without it they would crowd the
    // middle. The half step keeps points off the centre and inside the rim: for n = 4 and r = 1
    // the distances run from 0.354 to 0.935.
    const float d = r * std::sqrt((static_cast<float>(k) + 0.5f) / static_cast<float>(n));
    // The golden angle in radians, which keeps successive points from lining up in spokes.
    const float a = static_cast<float>(k) * 2.3999632f;
    return {std::cos(a) * d, 0, std::sin(a) * d};
}
}  // namespace

void BuildGrassPatch(MeshBuilder& m, int tufts, float radius) {
    // Built once and copied. With 6 tufts the order is 0, 2, 4, 1, 3, 5, and at 9 indices a tuft
    // the first 27 of 54 draw the even ones. Place and size follow k, not the order of drawing. A
    // count of 0 adds nothing.
    MeshBuilder tuft;
    BuildGrass(tuft);
    // Every other tuft first, so that the first half of the indices is an even, thinner patch.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = pass; k < tufts; k += 2)
            Place(m, tuft, Spread(k, tufts, radius), static_cast<float>(k) * 1.7f,
                  0.8f + 0.5f * std::fmod(static_cast<float>(k) * 0.618f, 1.0f));
}

void BuildFlowerPatch(MeshBuilder& m, int clusters, float radius) {
    MeshBuilder cluster;
    BuildFlowers(cluster);
    // Clusters go in from the centre outwards, so the first half of these indices would draw only
    // the inner part of the disc, unlike the grass.
    for (int k = 0; k < clusters; ++k)
        Place(m, cluster, Spread(k, clusters, radius), static_cast<float>(k) * 2.1f, 1.0f);
}

void BuildStone(MeshBuilder& m) {
    // A few facets: seen from the tiger's height a stone is a grey lump.
    m.Ellipsoid({0, 0.12f, 0}, {0.4f, 0.25f, 0.32f}, Color{0.5f, 0.49f, 0.46f, 1}, Part::Body, 5, 2);
}

void BuildFlowers(MeshBuilder& m) {
    // Four blooms, each a stem and a small star of petals that faces the sky.
    const Color petals[3] = {{0.95f, 0.9f, 0.35f, 1}, {0.92f, 0.5f, 0.62f, 1}, {0.9f, 0.92f, 0.98f, 1}};
    const Color stem{0.25f, 0.5f, 0.2f, 1};
    for (int i = 0; i < 4; ++i) {
        // Blooms stand a quarter turn apart at distances 0.1, 0.17, 0.24 and 0.1 again, so that
        // they do not form a neat square.
        const float a = static_cast<float>(i) * 1.5708f + 0.4f, d = 0.1f + 0.07f * static_cast<float>(i % 3);
        const Vec3 at{std::cos(a) * d, 0, std::sin(a) * d};
        const Vec3 side{-std::sin(a) * 0.012f, 0, std::cos(a) * 0.012f};
        m.Triangle(at - side, at + side, {at.x, 0.19f, at.z}, {std::cos(a), 0.3f, std::sin(a)}, stem);
        const Vec3 head{at.x, 0.2f, at.z};
        const float r = 0.05f;
        m.Triangle(head + Vec3{r, 0, 0}, head + Vec3{-r * 0.5f, 0, r * 0.87f}, head + Vec3{-r * 0.5f, 0, -r * 0.87f},
                   {0, 1, 0}, petals[i % 3]);
        // The second triangle is the first turned half round, which makes a six-pointed star. It
        // is lifted by 0.005 so that the two do not flicker where they overlap.
        m.Triangle(head + Vec3{-r, 0.005f, 0}, head + Vec3{r * 0.5f, 0.005f, -r * 0.87f},
                   head + Vec3{r * 0.5f, 0.005f, r * 0.87f}, {0, 1, 0}, petals[i % 3]);
    }
}

}  // namespace th::front
