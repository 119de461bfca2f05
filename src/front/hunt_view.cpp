/*
 * Paints the hunt seen from above, and a minimap of it. `Draw` points the camera at the player,
 * then paints back to front: ground, forest, creatures, and markers at the screen's edge for those
 * out of sight. `ToScreen` and `DrawMinimap` use the camera and the engine pointer that `Draw`
 * leaves behind, so it has to run first. `Attach` must have supplied the ground tile before that.
 * Plants are worked out afresh from hashes of their grid cell, so the forest needs no stored state
 * and looks the same in each frame.
 */
#include "front/hunt_view.h"

#include <algorithm>
#include <cmath>

#include "engine/hash.h"
#include "front/status_bar.h"

namespace th::front {

namespace {

constexpr float kPi = 3.14159265f;

// Blends all four channels, alpha included. `t` is not clamped, so callers keep it in 0..1.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Changes brightness and leaves alpha alone. A `k` above 1 can push a channel past 1.
Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// Scales the alpha the colour already has, so a translucent colour fades in proportion.
Color Alpha(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }

// The ground's tile: grass of several greens with darker tufts, in value noise that wraps.
std::vector<uint8_t> GroundTile(int n) {
    std::vector<uint8_t> px(static_cast<size_t>(n) * static_cast<size_t>(n) * 4);
    // Value noise: each lattice point gets a hashed value, and points between are interpolated.
    // `period` is the number of lattice cells before the pattern repeats, and `salt` makes the
    // layers differ.
    auto noise = [](float x, float y, int period, uint32_t salt) {
        const int x0 = FloorToInt(x), y0 = FloorToInt(y);
        const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
        auto v = [&](int i, int j) {
            // The double modulo also wraps negative indices: with period 4, index 4 becomes 0 and
            // -1 becomes 3. The last column therefore blends towards the first.
            return HashUnit(CellHash(((i % period) + period) % period, ((j % period) + period) % period, salt));
        };
        // Smoothed weights have no slope at the lattice points, so cell borders do not show as
        // creases.
        const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const float a = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * sx;
        const float b = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * sx;
        return a + (b - a) * sy;
    };
    const Color dark{0.20f, 0.34f, 0.14f, 1}, light{0.36f, 0.52f, 0.22f, 1}, dry{0.48f, 0.50f, 0.26f, 1};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(n),
                        v = static_cast<float>(y) / static_cast<float>(n);
            // Each layer's frequency equals its period, and this is what makes the tile seamless.
            // Change one and the other must follow.
            const float big = noise(u * 4, v * 4, 4, 1), mid = noise(u * 16, v * 16, 16, 2),
                        fine = noise(u * 64, v * 64, 64, 3);
            Color c = Mix(dark, light, std::clamp(big * 0.6f + mid * 0.4f, 0.0f, 1.0f));
            // Dry patches appear only where the noise passes 0.62, and reach their limit of 60% at
            // 0.86.
            c = Mix(c, dry, std::clamp((noise(u * 8, v * 8, 8, 4) - 0.62f) * 2.5f, 0.0f, 0.6f));
            // Fine noise varies brightness from 0.86 to 1.08, so the channels are clamped before
            // they are cast to bytes.
            c = Shade(c, 0.86f + fine * 0.22f);
            uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x)) * 4];
            p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255);
            p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255);
            p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255);
            p[3] = 255;
        }
    return px;
}

// The side of the world square that one copy of the ground tile covers.
constexpr float kTileMetres = 24.0f;

// A creature's own drawing frame. The artwork is given in fractions of its length and width, so
// one set of numbers serves any size and heading.
struct Beast {
    Vec2 at;       // screen
    float angle;   // screen radians, the way it faces
    float length;  // pixels
    float width;
    float alpha;
    // Converts a point on the body to the screen: `f` counts lengths forward from the middle,
    // `side` counts widths to its right. Facing right at length 100 and width 40, Along(0.5, 0.5)
    // lies 50 pixels right and 20 down.
    Vec2 Along(float f, float side = 0) const {
        const float c = std::cos(angle), s = std::sin(angle);
        return {at.x + c * f * length - s * side * width, at.y + s * f * length + c * side * width};
    }
};

void DrawShadow(Painter& p, const Beast& b) {
    // The offset is in screen directions and does not turn with the animal, so all shadows fall
    // the same way.
    p.SoftEllipse({b.at.x + b.width * 0.15f, b.at.y + b.width * 0.25f}, b.length * 0.62f, b.width * 0.75f, b.angle,
                  Color{0, 0, 0, 0.35f * b.alpha});
}

// `stride` runs from -1 to 1 and moves the legs and the tail. Parts painted later cover earlier
// ones, so the order is shadow, legs, tail, body, head.
void DrawTiger(Painter& p, const Beast& b, const CoatLook& coat, float stride) {
    const Color fur = Alpha(coat.coat, b.alpha), stripe = Alpha(coat.stripes, b.alpha);
    const Color pale = Alpha(Mix(coat.coat, Color{1, 1, 1, 1}, 0.55f), b.alpha);
    DrawShadow(p, b);
    // Legs under the body, stepping.
    for (int i = 0; i < 4; ++i) {
        const float fore = i < 2 ? 0.28f : -0.26f;
        const float side = (i % 2 == 0 ? 0.5f : -0.5f);
        // Legs 0 and 3 are diagonal opposites and swing together, against 1 and 2, by up to 8% of
        // the body length.
        const float step = (i == 0 || i == 3 ? stride : -stride) * 0.08f;
        p.Ellipse(b.Along(fore + step, side), b.width * 0.2f, b.width * 0.16f, b.angle, Shade(fur, 0.8f));
    }
    // The tail, curling.
    const Vec2 root = b.Along(-0.46f), mid = b.Along(-0.68f, 0.25f + stride * 0.1f), tip = b.Along(-0.86f, 0.1f);
    p.Line(root, mid, b.width * 0.16f, fur);
    p.Line(mid, tip, b.width * 0.14f, fur);
    p.Disc(tip, b.width * 0.09f, stripe);
    // Body, and the stripes across it.
    p.Ellipse(b.at, b.length * 0.5f, b.width * 0.5f, b.angle, fur);
    p.Ellipse(b.Along(-0.05f), b.length * 0.36f, b.width * 0.16f, b.angle, Alpha(Shade(coat.coat, 0.88f), b.alpha));
    for (int i = 0; i < 6; ++i) {
        const float f = -0.36f + 0.13f * static_cast<float>(i);
        // Follows the body's elliptical outline so that stripes end inside it. At f = -0.36 the
        // reach is 0.46 * 0.69, about 0.32 of the width, against 0.46 at the middle.
        const float reach = 0.46f * std::sqrt(std::max(0.0f, 1 - (f / 0.5f) * (f / 0.5f)));
        // Each stripe is two strokes that stop 0.1 of the width short of the spine, leaving the
        // back clear.
        p.Line(b.Along(f + 0.02f, -reach), b.Along(f - 0.03f, -0.1f), b.width * 0.09f, stripe);
        p.Line(b.Along(f - 0.03f, 0.1f), b.Along(f + 0.02f, reach), b.width * 0.09f, stripe);
    }
    // Head: ears, face, cheeks, nose.
    const Vec2 head = b.Along(0.5f);
    const float hr = b.width * 0.42f;
    const float c = std::cos(b.angle), s = std::sin(b.angle);
    for (float side : {-1.0f, 1.0f}) {
        // The same rotation as `Along`, but measured in head radii on both axes, so the head keeps
        // its shape whatever the body's proportions.
        const Vec2 ear{head.x - c * hr * 0.35f - s * side * hr * 0.75f,
                       head.y - s * hr * 0.35f + c * side * hr * 0.75f};
        p.Disc(ear, hr * 0.34f, stripe);
        p.Disc(ear, hr * 0.2f, pale);
    }
    p.Disc(head, hr, fur);
    p.Line({head.x - c * hr * 0.7f, head.y - s * hr * 0.7f}, {head.x - c * hr * 0.15f, head.y - s * hr * 0.15f},
           hr * 0.18f, stripe);
    p.Disc({head.x + c * hr * 0.55f, head.y + s * hr * 0.55f}, hr * 0.48f, pale);
    p.Disc({head.x + c * hr * 0.95f, head.y + s * hr * 0.95f}, hr * 0.16f,
           Alpha(Color{0.25f, 0.12f, 0.12f, 1}, b.alpha));
}

// A prey animal: body and back in its colour, head and markings in its accent, with what tells the
// species apart at a glance.
void DrawPrey(Painter& p, const Beast& b, const PreyLook& look, std::string_view kind, float stride) {
    // Species are told apart by comparing `kind` with names. A name without a case of its own
    // still gets the common body, legs, head and snout.
    const Color body = Alpha(look.color, b.alpha), accent = Alpha(look.accent, b.alpha);
    const Color dark = Alpha(Shade(look.color, 0.7f), b.alpha);
    DrawShadow(p, b);
    const float c = std::cos(b.angle), s = std::sin(b.angle);
    if (kind == "viper") {
        // A snake: a chain of discs swaying along its length.
        constexpr int kSegments = 14;
        // Runs from the tail (i = 13, f = -0.5) to the head (i = 0, f = 0.5), so each disc
        // overlaps the thinner one behind it. The radius grows from about 0.27 to 0.5 of the
        // width.
        for (int i = kSegments - 1; i >= 0; --i) {
            const float f = 0.5f - static_cast<float>(i) / (kSegments - 1);
            const float sway = std::sin(static_cast<float>(i) * 0.9f + stride * 3) * 0.9f;
            const float r = b.width * (0.5f - 0.25f * static_cast<float>(i) / kSegments);
            p.Disc(b.Along(f, sway), r, i % 3 == 0 ? accent : body);
        }
        p.Ellipse(b.Along(0.52f), b.width * 0.6f, b.width * 0.45f, b.angle, dark);
        return;
    }
    if (kind == "turtle") {
        for (int i = 0; i < 4; ++i)
            p.Disc(b.Along(i < 2 ? 0.3f : -0.3f, i % 2 == 0 ? 0.45f : -0.45f), b.width * 0.16f, accent);
        p.Disc(b.Along(0.5f), b.width * 0.2f, accent);
        p.Ellipse(b.at, b.length * 0.45f, b.width * 0.48f, b.angle, body);
        for (int i = 0; i < 3; ++i) p.Disc(b.Along(-0.2f + 0.2f * static_cast<float>(i)), b.width * 0.14f, dark);
        return;
    }
    const bool longSnout = kind == "crocodile";
    // Legs and tail.
    for (int i = 0; i < 4; ++i) {
        const float fore = i < 2 ? 0.26f : -0.28f;
        const float step = (i == 0 || i == 3 ? stride : -stride) * 0.07f;
        p.Ellipse(b.Along(fore + step, i % 2 == 0 ? 0.5f : -0.5f), b.width * 0.18f, b.width * 0.13f, b.angle, dark);
    }
    // Tail length in body lengths. The last value, 0.1, doubles as "no tail", since the test below
    // draws only longer ones.
    const float tail = kind == "crocodile"                   ? 0.55f
                       : kind == "rat"                       ? 0.5f
                       : kind == "wolf" || kind == "leopard" ? 0.32f
                                                             : 0.1f;
    if (tail > 0.1f)
        p.Line(b.Along(-0.45f), b.Along(-0.45f - tail, stride * 0.1f), b.width * (kind == "crocodile" ? 0.3f : 0.1f),
               body);
    p.Ellipse(b.at, b.length * 0.5f, b.width * 0.5f, b.angle, body);
    p.Ellipse(b.Along(-0.02f), b.length * 0.34f, b.width * 0.2f, b.angle,
              Alpha(Mix(look.color, look.accent, 0.35f), b.alpha));
    if (kind == "leopard")
        for (int i = 0; i < 8; ++i)
            p.Disc(b.Along(-0.35f + 0.1f * static_cast<float>(i), i % 2 == 0 ? 0.22f : -0.22f), b.width * 0.07f,
                   accent);
    if (kind == "crocodile")
        for (int i = 0; i < 6; ++i) p.Disc(b.Along(-0.3f + 0.12f * static_cast<float>(i)), b.width * 0.12f, accent);
    // Head.
    const Vec2 head = b.Along(longSnout ? 0.55f : 0.5f);
    const float hr = b.width * (kind == "bear" ? 0.42f : 0.34f);
    if (kind == "rabbit")
        for (float side : {-1.0f, 1.0f})
            p.Ellipse({head.x - c * hr * 1.1f - s * side * hr * 0.45f, head.y - s * hr * 1.1f + c * side * hr * 0.45f},
                      hr * 0.9f, hr * 0.25f, b.angle, accent);
    if (kind == "bear" || kind == "wolf" || kind == "pig" || kind == "rat" || kind == "leopard")
        for (float side : {-1.0f, 1.0f})
            p.Disc({head.x - c * hr * 0.3f - s * side * hr * 0.8f, head.y - s * hr * 0.3f + c * side * hr * 0.8f},
                   hr * 0.3f, dark);
    if (kind == "deer")
        for (float side : {-1.0f, 1.0f}) {
            const Vec2 base{head.x - s * side * hr * 0.5f, head.y + c * side * hr * 0.5f};
            const Vec2 tip{base.x - c * hr * 0.9f - s * side * hr * 1.2f,
                           base.y - s * hr * 0.9f + c * side * hr * 1.2f};
            p.Line(base, tip, hr * 0.16f, accent);
        }
    // Painted before the head disc, which then covers the joint.
    if (longSnout) {
        p.Ellipse({head.x + c * hr * 0.9f, head.y + s * hr * 0.9f}, hr * 1.5f, hr * 0.5f, b.angle, body);
    }
    p.Disc(head, hr, body);
    const Vec2 snout{head.x + c * hr * 0.8f, head.y + s * hr * 0.8f};
    if (kind == "pig")
        p.Disc(snout, hr * 0.45f, accent);
    else if (!longSnout)
        p.Disc(snout, hr * 0.35f, accent);
    if (kind == "rhino") p.Line(snout, {snout.x + c * hr * 0.9f, snout.y + s * hr * 0.9f}, hr * 0.3f, accent);
}

// The steps of a walking creature, from how far it has gone: a cycle per metre and a half.
float Stride(Vec3 at) { return std::sin((at.x + at.z) * 4.2f); }

}  // namespace

float ScreenHeading(float eulerY) {
    // Turns a heading in degrees, where 0 looks along +z, into a screen angle with y down. 0 gives
    // -pi/2, straight up the screen, and 90 gives 0, to the right.
    const float h = eulerY * kPi / 180.0f;
    return std::atan2(-std::cos(h), std::sin(h));
}

// Room is reserved up front because `DrawPointers` refills the same vector every frame.
HuntView::HuntView(std::shared_ptr<const Looks> looks) : looks_(std::move(looks)) { sightings_.reserve(256); }

void HuntView::Attach(Renderer& renderer, const TexturePlace& place) {
    const std::vector<uint8_t> tile = GroundTile(kGroundTile);
    ground_ = place;
    // The shared place is used only when it has a texture and can hold the whole tile. Otherwise
    // the ground gets a texture of its own, at the price of extra batches when drawing switches
    // between textures.
    if (ground_.texture && ground_.w >= kGroundTile && ground_.h >= kGroundTile) {
        renderer.UpdateTexture(ground_.texture, ground_.x, ground_.y, kGroundTile, kGroundTile, tile.data());
    } else {
        // The tile fills this page, so its origin is 0, 0 and the page has the tile's size; `Uv`
        // then works as it does for a shared page.
        ground_ = TexturePlace{renderer.CreateTexture(kGroundTile, kGroundTile, tile.data()),
                               0,
                               0,
                               kGroundTile,
                               kGroundTile,
                               kGroundTile,
                               kGroundTile};
    }
}

bool HuntView::Shows(const Engine& engine) { return hunt::Snapshot(engine) != nullptr; }

// Uses the camera of the most recent `Draw`, so marks placed with it line up with the picture just
// painted.
Vec2 HuntView::ToScreen(Vec3 world) const { return camera_.At(world); }

bool HuntView::InGlade(float x, float z) const {
    for (const Looks::Glade& g : looks_->land.glades) {
        // Distances are divided by the glade's half-axes, which turns the ellipse into a unit
        // circle. With half-axes 10 and 5, a point 6 and 3 away gives 0.36 + 0.36 = 0.72 and is
        // inside.
        const float dx = (x - g.x) / g.hx, dz = (z - g.z) / g.hz;
        if (dx * dx + dz * dz < 1) return true;
    }
    return false;
}

void HuntView::Draw(Painter& painter, const Engine& engine, int width, int height) {
    engine_ = &engine;
    const HuntSnapshot* snap = hunt::Snapshot(engine);
    // The view follows the player. If the player is missing from the snapshot, or there is none,
    // the last centre stays; before a player has ever been seen, the land's start point is used.
    if (const SnapshotCreature* player = snap ? snap->Player() : nullptr) {
        centre_ = player->Shown(blend_);
        haveCentre_ = true;
    } else if (!haveCentre_) {
        centre_ = looks_->land.playerStart;
    }
    camera_.centre = centre_;
    // Pixels per metre. The height of the view in metres is fixed, so a wider window shows more
    // land at the sides.
    camera_.scale = static_cast<float>(height) / kViewHeight;
    camera_.middle = {static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f};
    DrawGround(painter, camera_, width, height);
    DrawForest(painter, camera_, width, height);
    // Ground and forest need only the looks and the camera, so they are painted even without a
    // snapshot.
    if (!snap) return;
    DrawCreatures(painter, *snap, camera_);
    DrawPointers(painter, *snap, camera_, width, height);
}

Color HuntView::MarkOf(const SnapshotCreature& c) const {
    if (c.Rival()) return Color{0.95f, 0.25f, 0.15f, 1};
    // A model without a species entry is marked white.
    const Looks::Species* species = looks_->PreyOf(c.model);
    return species ? species->look.color : Color{1, 1, 1, 1};
}

void HuntView::DrawPointers(Painter& painter, const HuntSnapshot& snap, const Camera& cam, int width, int height) {
    constexpr size_t kShown = 5;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Cleared but not freed, so its capacity is reused.
    sightings_.clear();
    for (const SnapshotCreature& c : snap.creatures) {
        if (c.Dead() || c.Player()) continue;
        const Vec3 shown = c.Shown(blend_);
        const Vec2 p = cam.At(shown);
        // Tests the creature's centre, so one partly in view but centred outside still gets a
        // pointer.
        if (p.x >= 0 && p.y >= 0 && p.x < w && p.y < h) continue;  // in sight
        const float dx = shown.x - cam.centre.x, dz = shown.z - cam.centre.z;
        sightings_.push_back({std::sqrt(dx * dx + dz * dz), shown, MarkOf(c)});
    }
    // Limits the sort to what exists; with no sightings `n` is 0 and nothing is sorted or drawn.
    const size_t n = std::min(kShown, sightings_.size());
    // Puts just the nearest `n` in order and leaves the rest unsorted, which is enough here.
    std::partial_sort(sightings_.begin(), sightings_.begin() + static_cast<std::ptrdiff_t>(n), sightings_.end(),
                      [](const Sighting& a, const Sighting& b) { return a.distance < b.distance; });
    const float inset = 34;
    for (size_t i = 0; i < n; ++i) {
        const Sighting& s = sightings_[i];
        const Vec2 target = cam.At(s.at);
        // The direction is taken on the screen, where y is already turned over, so the angle below
        // can be used for drawing as it is.
        const float dx = target.x - cam.middle.x, dy = target.y - cam.middle.y;
        // Where the line from the centre towards it leaves the inset screen.
        const float kx = dx != 0 ? (cam.middle.x - inset) / std::fabs(dx) : 1e9f;
        const float ky = dy != 0 ? (cam.middle.y - inset) / std::fabs(dy) : 1e9f;
        const float k = std::min(kx, ky);
        const Vec2 at{cam.middle.x + dx * k, cam.middle.y + dy * k};
        const float angle = std::atan2(dy, dx);
        const float c = std::cos(angle), sn = std::sin(angle);
        // Nearer creatures show stronger.
        const float alpha = std::clamp(1.2f - s.distance / 160.0f, 0.35f, 1.0f);
        // A badge in the creature's colour with a chevron pointing its way.
        painter.Disc(at, 15, Color{0, 0, 0, 0.55f * alpha});
        // `alpha` is full up to 32 metres away and falls to its floor of 0.35 at 136 metres.
        painter.Disc(at, 11, Alpha(s.color, alpha));
        const Vec2 tip{at.x + c * 27, at.y + sn * 27};
        for (float side : {-1.0f, 1.0f}) {
            // Each arm starts 18 pixels out and 8 to one side, and both meet at the tip 27 pixels
            // out.
            const Vec2 back{at.x + c * 18 - sn * side * 8, at.y + sn * 18 + c * side * 8};
            painter.Line(back, tip, 4, Color{1, 1, 1, 0.9f * alpha});
        }
    }
}

void HuntView::DrawGround(Painter& painter, const Camera& cam, int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The world beyond the terrains: deep shade.
    painter.Fill(Rect{0, 0, w, h}, Color{0.05f, 0.09f, 0.05f, 1});
    // The visible part of the world, in metres.
    const float halfW = w * 0.5f / cam.scale, halfH = h * 0.5f / cam.scale;
    const float x0 = cam.centre.x - halfW, x1 = cam.centre.x + halfW;
    const float z0 = cam.centre.z - halfH, z1 = cam.centre.z + halfH;
    int index = 0;
    for (const Looks::Ground& t : looks_->land.terrains) {
        const Vec3 at = t.position;
        // Cuts the terrain to the visible rectangle. When they do not overlap, the start ends up
        // at or beyond the end.
        const float tx0 = std::max(x0, at.x), tx1 = std::min(x1, at.x + t.size.x);
        const float tz0 = std::max(z0, at.z), tz1 = std::min(z1, at.z + t.size.z);
        // Each terrain has its own cast: the second forest is a little drier.
        const Color tint = index++ % 2 == 0 ? Color{1, 1, 1, 1} : Color{1.08f, 1.0f, 0.86f, 1};
        // The skip comes after `index` was advanced, so a terrain keeps its tint when others move
        // out of view.
        if (tx0 >= tx1 || tz0 >= tz1) continue;
        // Whole tiles, cut at the terrain's and the screen's edges.
        for (float tz = std::floor(tz0 / kTileMetres) * kTileMetres; tz < tz1; tz += kTileMetres)
            for (float tx = std::floor(tx0 / kTileMetres) * kTileMetres; tx < tx1; tx += kTileMetres) {
                // Tiles start at multiples of 24 metres in the world, not at the camera or the
                // terrain, so the pattern stays put as the view moves and runs on across
                // neighbouring terrains.
                const float ax = std::max(tx, tx0), bx = std::min(tx + kTileMetres, tx1);
                const float az = std::max(tz, tz0), bz = std::min(tz + kTileMetres, tz1);
                if (ax >= bx || az >= bz) continue;
                // Larger z is higher on the screen, so the top-left corner takes `bz` and the
                // bottom-right takes `az`.
                const Vec2 top = cam.At({ax, 0, bz}), bottom = cam.At({bx, 0, az});
                // The tile's texels, half a texel in from its edges so nothing beside it bleeds in.
                const float texels = static_cast<float>(kGroundTile) - 1;
                // The part of the tile shown matches the part of the square left after cutting. A
                // piece starting 6 metres into its square starts a quarter of the way across the
                // texture. The vertical share is counted from the far edge, because texture rows
                // run down while z runs up.
                const Rect uv =
                    ground_.Uv(0.5f + (ax - tx) / kTileMetres * texels, 0.5f + (1 - (bz - tz) / kTileMetres) * texels,
                               (bx - ax) / kTileMetres * texels, (bz - az) / kTileMetres * texels);
                painter.gl.Quad(ground_.texture, Rect{top.x, top.y, bottom.x - top.x, bottom.y - top.y}, uv, tint);
            }
    }
    // The glades: open, sunlit ground.
    for (const Looks::Glade& g : looks_->land.glades) {
        const Vec2 c = cam.At({g.x, 0, g.z});
        painter.SoftEllipse(c, g.hx * cam.scale * 1.1f, g.hz * cam.scale * 1.1f, 0, Color{0.75f, 0.78f, 0.35f, 0.22f});
    }
    // The spawn points: worn patches where animals come out of the forest.
    for (const Vec3& s : looks_->land.spawnPoints) {
        const Vec2 c = cam.At(s);
        // The margin of 60 pixels keeps patches whose centre has just left the window.
        if (c.x < -60 || c.y < -60 || c.x > w + 60 || c.y > h + 60) continue;
        painter.Soft(c, 2.4f * cam.scale, Color{0.42f, 0.34f, 0.2f, 0.45f});
        painter.Ring(c, 1.2f * cam.scale, Color{0.9f, 0.85f, 0.6f, 0.35f});
    }
}

void HuntView::DrawForest(Painter& painter, const Camera& cam, int width, int height) {
    // Each 7 metre cell holds at most one plant or group of small things.
    constexpr float kCell = 7.0f;
    // The extra 6 metres bring in trees that stand outside the window but whose crowns, up to 3.2
    // metres in radius, reach into it.
    const float halfW = static_cast<float>(width) * 0.5f / cam.scale + 6,
                halfH = static_cast<float>(height) * 0.5f / cam.scale + 6;
    const int cx0 = FloorToInt((cam.centre.x - halfW) / kCell), cx1 = CeilToInt((cam.centre.x + halfW) / kCell);
    const int cz0 = FloorToInt((cam.centre.z - halfH) / kCell), cz1 = CeilToInt((cam.centre.z + halfH) / kCell);
    const Vec3 start = looks_->land.playerStart;
    // Two passes: the shadows and small things on the ground first, then the crowns.
    for (int pass = 0; pass < 2; ++pass)
        for (int gz = cz0; gz <= cz1; ++gz)
            for (int gx = cx0; gx <= cx1; ++gx) {
                // Everything about a cell comes from hashes of its coordinates, each with its own
                // salt. Both passes therefore find the same plant, and a crown always stands over
                // its shadow.
                const uint32_t h = CellHash(gx, gz, 7);
                // The plant keeps to the middle 70% of its cell, so neighbours do not line up in a
                // grid. With gx = 2 and a hash of 0.5, x is 2.5 * 7 = 17.5 metres.
                const float x = (static_cast<float>(gx) + 0.15f + 0.7f * HashUnit(h)) * kCell;
                const float z = (static_cast<float>(gz) + 0.15f + 0.7f * HashUnit(h >> 16)) * kCell;
                bool onTerrain = false;
                for (const Looks::Ground& t : looks_->land.terrains)
                    if (x >= t.position.x && x < t.position.x + t.size.x && z >= t.position.z &&
                        z < t.position.z + t.size.z)
                        onTerrain = true;
                // Cells outside the terrains stay bare, as only the dark backdrop lies there.
                if (!onTerrain) continue;
                const float dx = x - start.x, dz = z - start.z;
                if (dx * dx + dz * dz < 10 * 10) continue;  // the clearing where the hunt starts
                // One roll decides what grows. In the forest, below 0.55 is a tree and from there
                // to 0.67 something small; in a glade the limits are 0.16 and 0.28.
                const float roll = HashUnit(CellHash(gx, gz, 11));
                const float density = InGlade(x, z) ? 0.16f : 0.55f;
                const Vec2 c = cam.At({x, 0, z});
                if (roll < density) {
                    const float r = (1.6f + 1.6f * HashUnit(CellHash(gx, gz, 13))) * cam.scale;
                    if (pass == 0) {
                        painter.Soft({c.x + r * 0.35f, c.y + r * 0.45f}, r * 1.35f, Color{0, 0, 0, 0.42f});
                        // The crown waits for the second pass; painted now, it could be covered by
                        // a neighbour's shadow.
                        continue;
                    }
                    const float hue = HashUnit(CellHash(gx, gz, 17));
                    const Color base = Mix(Color{0.08f, 0.26f, 0.1f, 1}, Color{0.16f, 0.34f, 0.08f, 1}, hue);
                    painter.Disc(c, r, base);
                    // The lighter discs move up and left, opposite to the shadow, which rounds the
                    // crown.
                    painter.Disc({c.x - r * 0.18f, c.y - r * 0.2f}, r * 0.72f, Shade(base, 1.25f));
                    painter.Disc({c.x - r * 0.3f, c.y - r * 0.34f}, r * 0.38f, Shade(base, 1.55f));
                } else if (pass == 0 && roll < density + 0.12f) {
                    // Bushes, stones and flowers between the trees.
                    const float kind = HashUnit(CellHash(gx, gz, 19));
                    const float r = (0.5f + 0.5f * HashUnit(CellHash(gx, gz, 23))) * cam.scale;
                    if (kind < 0.5f) {
                        painter.Disc(c, r, Color{0.18f, 0.36f, 0.12f, 1});
                        painter.Disc({c.x - r * 0.25f, c.y - r * 0.25f}, r * 0.55f, Color{0.28f, 0.46f, 0.16f, 1});
                    } else if (kind < 0.8f) {
                        // `kind` also serves as the rotation, so both ellipses of a stone turn
                        // together.
                        painter.Ellipse(c, r * 0.8f, r * 0.6f, kind * 6, Color{0.46f, 0.45f, 0.42f, 1});
                        painter.Ellipse({c.x - r * 0.15f, c.y - r * 0.15f}, r * 0.45f, r * 0.3f, kind * 6,
                                        Color{0.62f, 0.61f, 0.58f, 1});
                    } else {
                        for (int i = 0; i < 5; ++i) {
                            // Five steps of 1.2566 radians make a full turn, and `kind` turns the
                            // whole flower.
                            const float a = static_cast<float>(i) * 1.2566f + kind * 10;
                            painter.Disc({c.x + std::cos(a) * r, c.y + std::sin(a) * r}, r * 0.22f,
                                         i % 2 ? Color{0.95f, 0.9f, 0.35f, 1} : Color{0.92f, 0.5f, 0.62f, 1});
                        }
                    }
                }
            }
}

void HuntView::DrawCreatures(Painter& painter, const HuntSnapshot& snap, const Camera& cam) {
    const float m = cam.scale;
    // The dead first (lying under the living), then prey, rivals and the player's tiger on top.
    for (int pass = 0; pass < 3; ++pass) {
        for (const SnapshotCreature& c : snap.creatures) {
            const Vec3 shown = c.Shown(blend_);  // along its last step, as far as the display has come
            const Vec2 at = cam.At(shown);
            // Twice the camera's middle is the window's size. The margin of 200 pixels leaves room
            // for bodies, bars and names that reach in from outside.
            if (at.x < -200 || at.y < -200 || at.x > cam.middle.x * 2 + 200 || at.y > cam.middle.y * 2 + 200) continue;
            const float angle = ScreenHeading(c.ShownHeading(blend_));
            const bool dead = c.Dead();
            // The dead get a stride of 0, which leaves their legs in the neutral pose.
            const float stride = dead ? 0 : Stride(shown);
            if (!c.Player()) {
                // Pass 0 lets through only the dead and pass 1 only the living; pass 2 belongs to
                // the player. Within a pass the snapshot's order decides who lies on top.
                if ((pass == 0) != dead || (pass == 2)) continue;
                float alpha = 1;
                if (dead) {
                    // The stain and the body both follow `fade`, with the body held to 85% even at
                    // the start.
                    alpha = c.fade;
                    painter.Soft({at.x, at.y}, c.radius * 1.6f * m, Color{0.35f, 0.05f, 0.03f, 0.45f * alpha});
                    alpha *= 0.85f;
                }
                // Small animals are drawn a little larger than their bodies, so a rat is seen on the map.
                const float radius = std::max(c.radius, 0.55f);
                // Null for a model the looks do not list as prey. Such a creature becomes a grey
                // disc unless it is a rival, and its bar carries no name.
                const Looks::Species* species = looks_->PreyOf(c.model);
                if (c.Rival()) {
                    // Used when the looks have no coat for the model, so a rival is drawn in any
                    // case.
                    const CoatLook fallback{Color{0.85f, 0.45f, 0.1f, 1}, Color{0.1f, 0.05f, 0.02f, 1}};
                    const CoatLook* coat = looks_->CoatOf(c.model);
                    if (!dead) painter.Soft(at, radius * 2.2f * m, Color{0.9f, 0.1f, 0.05f, 0.28f});
                    DrawTiger(painter, Beast{at, angle, radius * 2.9f * m, radius * 1.15f * m, alpha},
                              coat ? *coat : fallback, stride);
                } else if (species) {
                    DrawPrey(
                        painter,
                        Beast{at, angle, radius * species->look.length * m, radius * species->look.width * m, alpha},
                        species->look, species->name, stride);
                } else {
                    painter.Disc(at, radius * m, Color{0.6f, 0.6f, 0.6f, alpha});
                }
                if (!dead && c.StatusShown()) {
                    // Measured from the enlarged radius, so the bar clears the body as it is
                    // drawn; the name goes 30 pixels above that.
                    const float above = radius * 1.6f * m + 10;
                    // At least 40 pixels wide and 4 high, so a small animal's health stays
                    // readable.
                    const float width = std::max(40.0f, radius * 2.4f * m);
                    DrawStatusBar(painter, {at.x, at.y - above}, width, std::max(4.0f, width * 0.1f), c.health,
                                  c.Rival() ? Bearer::Rival : Bearer::Prey);
                    if (species)
                        painter.ShadowedText(species->name, Rect{at.x - 80, at.y - above - 30, 160, 22}, 18,
                                             th::Text::Align::Center, Color{1, 1, 1, 0.95f});
                }
                continue;
            }
            // The player waits for the last pass, and is not drawn at all once dead.
            if (pass != 2 || dead) continue;
            const float radius = c.radius;
            // The glow under the tiger turns from gold to a stronger red in attack mode.
            painter.Soft(at, radius * 2.4f * m,
                         snap.attackMode ? Color{1, 0.25f, 0.1f, 0.45f} : Color{1, 0.85f, 0.35f, 0.35f});
            const CoatLook fallback{Color{0.93f, 0.52f, 0.16f, 1}, Color{0.1f, 0.07f, 0.05f, 1}};
            const CoatLook* coat = looks_->CoatOf(c.model);
            DrawTiger(painter, Beast{at, angle, radius * 3.1f * m, radius * 1.25f * m, 1}, coat ? *coat : fallback,
                      stride);
            const float width = radius * 3.0f * m;
            DrawStatusBar(painter, {at.x, at.y - radius * 2.0f * m - 8}, width, std::max(4.0f, width * 0.1f), c.health,
                          Bearer::Player, 0.9f);
        }
    }
}

void HuntView::DrawMinimap(Painter& painter, const Minimap& map, const Rect& r) {
    // `engine_` is set by `Draw`; before the first one there is nothing to map. The engine must
    // still exist when this runs.
    if (!engine_) return;
    constexpr float kSpan = 220.0f;  // metres across the map's width
    // Pixels per metre, used for both axes, so the distance shown vertically follows from the
    // map's height.
    const float s = r.w / kSpan;
    const Vec3 c = map.center;
    auto at = [&](float x, float z) {
        // z is subtracted because screen y runs down. On a map 220 pixels wide, a point 10 metres
        // further along z lies 10 pixels above the centre.
        return Vec2{r.x + r.w * 0.5f + (x - c.x) * s, r.y + r.h * 0.5f - (z - c.z) * s};
    };
    auto inside = [&](Vec2 p) { return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.w && p.y <= r.y + r.h; };
    // The terrains, cut to the map.
    for (const Looks::Ground& t : looks_->land.terrains) {
        // `a` is the top-left corner and so takes the far z edge; `b` is the bottom-right.
        const Vec2 a = at(t.position.x, t.position.z + t.size.z), b = at(t.position.x + t.size.x, t.position.z);
        const float x0 = std::max(a.x, r.x), y0 = std::max(a.y, r.y), x1 = std::min(b.x, r.x + r.w),
                    y1 = std::min(b.y, r.y + r.h);
        if (x0 < x1 && y0 < y1) painter.Fill(Rect{x0, y0, x1 - x0, y1 - y0}, Color{0.2f, 0.36f, 0.16f, 0.9f});
    }
    for (const Looks::Glade& g : looks_->land.glades) {
        const Vec2 p = at(g.x, g.z);
        const float rx = std::min(g.hx * s, r.w), rz = std::min(g.hz * s, r.h);
        // Draws a glade only when its bounding box touches the map, and leaves out those whose
        // half-width is 60% of the map's width or more.
        if (std::fabs(p.x - (r.x + r.w * 0.5f)) < r.w * 0.5f + rx &&
            std::fabs(p.y - (r.y + r.h * 0.5f)) < r.h * 0.5f + rz && rx < r.w * 0.6f)
            painter.SoftEllipse(p, rx, rz, 0, Color{0.75f, 0.78f, 0.35f, 0.3f});
    }
    if (const HuntSnapshot* snap = hunt::Snapshot(*engine_))
        for (const SnapshotCreature& c : snap->creatures) {
            if (c.Dead() || c.Player()) continue;
            const Vec3 shown = c.Shown(blend_);
            const Vec2 p = at(shown.x, shown.z);
            // Creatures beyond the map are dropped, not pinned to its edge.
            if (!inside(p)) continue;
            painter.Disc(p, c.Rival() ? 4.0f : 3.0f, c.Rival() ? Color{0.95f, 0.2f, 0.1f, 1} : MarkOf(c));
        }
    // The target may be gone, in which case the map is drawn without its marker.
    if (const GameObject* target = map.target.Get()) {
        const Vec2 p = at(target->position.x, target->position.z);
        if (inside(p)) {
            // The heading line is painted between the dark disc and the gold one, so it seems to
            // grow out of the marker.
            const float a = ScreenHeading(target->euler.y);
            painter.Disc(p, 5, Color{0, 0, 0, 0.6f});
            painter.Line(p, {p.x + std::cos(a) * 9, p.y + std::sin(a) * 9}, 3, Color{1, 0.85f, 0.3f, 1});
            painter.Disc(p, 3.5f, Color{1, 0.85f, 0.3f, 1});
        }
    }
    // A frame around it.
    const Color edge{1, 1, 1, 0.35f};
    // The frame goes on last, so it stays visible over ground and dots that reach the border.
    painter.Fill(Rect{r.x, r.y, r.w, 1.5f}, edge);
    painter.Fill(Rect{r.x, r.y + r.h - 1.5f, r.w, 1.5f}, edge);
    painter.Fill(Rect{r.x, r.y, 1.5f, r.h}, edge);
    painter.Fill(Rect{r.x + r.w - 1.5f, r.y, 1.5f, r.h}, edge);
}

}  // namespace th::front
