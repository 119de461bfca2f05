// Low-poly meshes made in code: the vertex format of the world view and a builder of the shapes
// its models are made of (ellipsoids, boxes, tapered cylinders and cones, striped tubes, discs and
// flat blades). Each vertex carries the part of the model it belongs to, which the vertex shader
// moves: legs swing, the head lunges, the tail sways.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"

namespace th::front {

// The parts a vertex shader animates.
enum class Part : int8_t {
    Body = 0,
    LegFrontLeft = 1,
    LegFrontRight = 2,
    LegBackLeft = 3,
    LegBackRight = 4,
    Head = 5,
    Tail = 6
};

struct MeshVertex {
    float x, y, z;
    int8_t nx, ny, nz, part;  // normal (×127) and part
    uint8_t r, g, b, a;
};

class MeshBuilder {
public:
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    // The share of the facets every round shape gets (1: all of them); a model seen from afar is
    // built with fewer.
    float detail = 1.0f;
    // Shapes whose largest radius is below this are left out (eyes, ears and claws of a model seen
    // from afar).
    float smallest = 0.0f;

    void Clear() {
        vertices.clear();
        indices.clear();
    }
    void Ellipsoid(Vec3 centre, Vec3 radii, Color c, Part part = Part::Body, int slices = 10, int stacks = 6);
    void Box(Vec3 centre, Vec3 half, Color c, Part part = Part::Body);
    // From `a` (radius `ra`) to `b` (radius `rb`, 0 for a cone), `sides` faces round.
    void Cylinder(Vec3 a, Vec3 b, float ra, float rb, Color c, Part part = Part::Body, int sides = 6);
    // A body along z from `z0` to `z1` whose rings have the radii `rx(t)`, `ry(t)` (t 0..1) at height
    // `y`, each ring coloured by `colour(t)`: a tiger's striped body.
    template <class Radius, class Colour>
    void Tube(float z0, float z1, float y, int rings, int sides, Radius radius, Colour colour, Part part = Part::Body);
    // A flat disc on the ground whose alpha fades from the centre to the rim (a soft shadow).
    void ShadowDisc(float radius, int sides = 14);
    // A flat triangle lit from `normal` (the world is drawn without face culling: both faces show).
    void Triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 normal, Color colour, Part part = Part::Body);

    uint32_t Add(Vec3 p, Vec3 n, Color c, Part part);
    // `count` facets at this builder's detail, and never fewer than `least`.
    int Facets(int count, int least) const {
        const int n = static_cast<int>(static_cast<float>(count) * detail + 0.5f);
        return n < least ? least : n;
    }
};

template <class Radius, class Colour>
void MeshBuilder::Tube(float z0, float z1, float y, int rings, int sides, Radius radius, Colour colour, Part part) {
    rings = Facets(rings, 2);
    sides = Facets(sides, 4);
    const uint32_t first = static_cast<uint32_t>(vertices.size());
    for (int r = 0; r <= rings; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rings);
        const float z = z0 + (z1 - z0) * t;
        const Vec2 rr = radius(t);
        const Color c = colour(t);
        for (int s = 0; s < sides; ++s) {
            const float a = static_cast<float>(s) / static_cast<float>(sides) * 6.2831853f;
            const float cx = std::cos(a), cy = std::sin(a);
            Add({cx * rr.x, y + cy * rr.y, z}, {cx * rr.y, cy * rr.x, 0}, c, part);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            const uint32_t a = first + static_cast<uint32_t>(r * sides + s);
            const uint32_t b = first + static_cast<uint32_t>(r * sides + (s + 1) % sides);
            const uint32_t c = a + static_cast<uint32_t>(sides), d = b + static_cast<uint32_t>(sides);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    // Caps at both ends.
    for (int end = 0; end < 2; ++end) {
        const float t = static_cast<float>(end);
        const Vec2 rr = radius(t);
        const uint32_t centre = Add({0, y, end ? z1 : z0}, {0, 0, end ? 1.0f : -1.0f}, colour(t), part);
        const uint32_t ring = first + static_cast<uint32_t>(end * rings * sides);
        (void)rr;
        for (int s = 0; s < sides; ++s) {
            const uint32_t a = ring + static_cast<uint32_t>(s), b = ring + static_cast<uint32_t>((s + 1) % sides);
            if (end)
                indices.insert(indices.end(), {centre, a, b});
            else
                indices.insert(indices.end(), {centre, b, a});
        }
    }
}

}  // namespace th::front
