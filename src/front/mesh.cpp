/*
 * Turns simple solids into triangles appended to one vertex list and one index list. Each shape
 * remembers where its own vertices begin, adds them through Add, which packs them, and writes
 * indices counted from that start, so several shapes can share one model. Ellipsoids, boxes and
 * cylinders leave early when they are under `smallest`, and the round two scale their facets by
 * `detail`, so both settings must be in place before a shape is added.
 */
#include "front/mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/math.h"

namespace th::front {

namespace {
// The clamp keeps the cast within a signed byte: -1 gives -127, 1 gives 127, and -128 never
// appears.
int8_t Snorm(float v) { return static_cast<int8_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f)); }
uint8_t Unorm(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
constexpr float kTau = 6.2831853f;
}  // namespace

// Normals may arrive at any length, since they are normalised here before packing. The part number
// is stored unscaled beside them. The returned index is the new vertex's place in the list.
uint32_t MeshBuilder::Add(Vec3 p, Vec3 n, Color c, Part part) {
    const Vec3 u = Normalized(n);
    vertices.push_back({p.x, p.y, p.z, Snorm(u.x), Snorm(u.y), Snorm(u.z), static_cast<int8_t>(part), Unorm(c.r),
                        Unorm(c.g), Unorm(c.b), Unorm(c.a)});
    return static_cast<uint32_t>(vertices.size() - 1);
}

void MeshBuilder::Ellipsoid(Vec3 centre, Vec3 radii, Color c, Part part, int slices, int stacks) {
    if (std::max({radii.x, radii.y, radii.z}) < smallest) return;
    slices = Facets(slices, 4);
    stacks = Facets(stacks, 2);
    const uint32_t first = static_cast<uint32_t>(vertices.size());
    for (int i = 0; i <= stacks; ++i) {
        const float v = static_cast<float>(i) / static_cast<float>(stacks) * 3.14159265f;
        // Runs to `slices` inclusive, so the seam column is stored twice and a row holds `slices +
        // 1` vertices. The default 10 by 6 at full detail makes 11 × 7 = 77.
        for (int j = 0; j <= slices; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(slices) * kTau;
            const Vec3 d{std::sin(v) * std::cos(u), std::cos(v), std::sin(v) * std::sin(u)};
            // The normal is the direction divided by the radii, not the direction itself, so a
            // flattened ellipsoid is lit as flat. The 1e-3 floor prevents division by a zero
            // radius.
            Add({centre.x + d.x * radii.x, centre.y + d.y * radii.y, centre.z + d.z * radii.z},
                {d.x / std::max(radii.x, 1e-3f), d.y / std::max(radii.y, 1e-3f), d.z / std::max(radii.z, 1e-3f)}, c,
                part);
        }
    }
    const uint32_t row = static_cast<uint32_t>(slices + 1);
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const uint32_t a = first + static_cast<uint32_t>(i) * row + static_cast<uint32_t>(j);
            const uint32_t b = a + 1, d = a + row, e = d + 1;
            indices.insert(indices.end(), {a, b, d, b, e, d});
        }
}

void MeshBuilder::Box(Vec3 c, Vec3 h, Color colour, Part part) {
    if (std::max({h.x, h.y, h.z}) < smallest) return;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes across the face.
        const Vec3 a = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 b = Cross(n, a);
        const uint32_t first = static_cast<uint32_t>(vertices.size());
        // The signs walk round the rim of the face, which lets the diagonal from corner 0 to
        // corner 2 split it. Corners are not shared between faces, because each face needs its own
        // normal: 24 vertices in all.
        for (int k = 0; k < 4; ++k) {
            const float sa = (k == 0 || k == 3) ? -1.0f : 1.0f, sb = (k < 2) ? -1.0f : 1.0f;
            const Vec3 p{c.x + (n.x + a.x * sa + b.x * sb) * h.x, c.y + (n.y + a.y * sa + b.y * sb) * h.y,
                         c.z + (n.z + a.z * sa + b.z * sb) * h.z};
            Add(p, n, colour, part);
        }
        indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
}

void MeshBuilder::Cylinder(Vec3 a, Vec3 b, float ra, float rb, Color c, Part part, int sides) {
    if (std::max(Length(b - a) * 0.5f, std::max(ra, rb)) < smallest) return;
    sides = Facets(sides, 3);
    const Vec3 axis = Normalized(b - a);
    // An almost vertical axis is crossed with x instead of y, which would be nearly parallel to
    // it.
    const Vec3 side = Normalized(Cross(axis, std::fabs(axis.y) > 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0}));
    const Vec3 other = Cross(axis, side);
    const uint32_t first = static_cast<uint32_t>(vertices.size());
    for (int s = 0; s < sides; ++s) {
        const float t = static_cast<float>(s) / static_cast<float>(sides) * kTau;
        const Vec3 d = side * std::cos(t) + other * std::sin(t);
        Add(a + d * ra, d, c, part);
        // The far ring's normal leans along the axis by the taper: radii 2 and 1 over a length of
        // 2 add half the axis. Rings alternate, so even offsets are at `a` and odd ones at `b`.
        Add(b + d * rb, d + axis * ((ra - rb) / std::max(Length(b - a), 1e-3f)), c, part);
    }
    for (int s = 0; s < sides; ++s) {
        const uint32_t i0 = first + static_cast<uint32_t>(s * 2), i1 = i0 + 1;
        // The modulo joins the last side back to the first ring pair.
        const uint32_t j0 = first + static_cast<uint32_t>(((s + 1) % sides) * 2), j1 = j0 + 1;
        indices.insert(indices.end(), {i0, j0, i1, i1, j0, j1});
    }
    // The bottom cap (the top of a cone closes by itself); seen from afar, none.
    if (detail < 0.5f) return;
    const uint32_t centre = Add(a, axis * -1.0f, c, part);
    for (int s = 0; s < sides; ++s) {
        const uint32_t i0 = first + static_cast<uint32_t>(s * 2),
                       j0 = first + static_cast<uint32_t>(((s + 1) % sides) * 2);
        indices.insert(indices.end(), {centre, j0, i0});
    }
    if (rb > 0) {
        const uint32_t top = Add(b, axis, c, part);
        for (int s = 0; s < sides; ++s) {
            const uint32_t i1 = first + static_cast<uint32_t>(s * 2 + 1),
                           j1 = first + static_cast<uint32_t>(((s + 1) % sides) * 2 + 1);
            indices.insert(indices.end(), {top, i1, j1});
        }
    }
}

void MeshBuilder::ShadowDisc(float radius, int sides) {
    // Opaque in the centre and clear at the rim, so interpolation makes the fade. Neither `detail`
    // nor `smallest` applies here.
    const uint32_t centre = Add({0, 0, 0}, {0, 1, 0}, Color{0, 0, 0, 1}, Part::Body);
    for (int s = 0; s < sides; ++s) {
        const float t = static_cast<float>(s) / static_cast<float>(sides) * kTau;
        Add({std::cos(t) * radius, 0, std::sin(t) * radius}, {0, 1, 0}, Color{0, 0, 0, 0}, Part::Body);
    }
    for (int s = 0; s < sides; ++s)
        indices.insert(indices.end(), {centre, centre + 1 + static_cast<uint32_t>((s + 1) % sides),
                                       centre + 1 + static_cast<uint32_t>(s)});
}

void MeshBuilder::Triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 normal, Color colour, Part part) {
    // The index triple relies on the three calls to Add appending consecutively.
    const uint32_t i = Add(a, normal, colour, part);
    Add(b, normal, colour, part);
    Add(c, normal, colour, part);
    indices.insert(indices.end(), {i, i + 1, i + 2});  // the world is drawn without face culling: both faces show
}

}  // namespace th::front
