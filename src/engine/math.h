// The game's vector math: points, directions and Euler angles, distances in space and across the
// ground, rectangles and colours, and the little 3D arithmetic the world view draws with
// (column-major 4×4 matrices as GL takes them, a perspective, a look-at and points through them).
#pragma once

#include <cmath>
#include <cstdint>

namespace th {

// A float rounded down, up or toward zero to an int, for a grid's or a pixel's index: NaN is 0 and
// values beyond +-2^30 stop there (converting a float too large for an int would be undefined, and
// the margin leaves room to count on past either end).
inline constexpr double kIntIndexLimit = 1073741824.0;
inline int32_t TruncToInt(double v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(v < -kIntIndexLimit ? -kIntIndexLimit : v > kIntIndexLimit ? kIntIndexLimit : v);
}
inline int32_t FloorToInt(double v) { return TruncToInt(std::floor(v)); }
inline int32_t CeilToInt(double v) { return TruncToInt(std::ceil(v)); }

struct Vec3 {
    float x = 0, y = 0, z = 0;

    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
};

inline float Length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline float Distance(Vec3 a, Vec3 b) { return Length(a - b); }
// The distance across the ground, seen from above: heights left out.
inline float FlatDistance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// `v` at length 1; straight up for the zero vector.
inline Vec3 Normalized(Vec3 v) {
    const float l = Length(v);
    return l > 0 ? v * (1 / l) : Vec3{0, 1, 0};
}

struct Vec2 {
    float x = 0, y = 0;

    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) = default;
};

// An axis-aligned rectangle: its top-left corner and its size (y grows downwards, as on a screen).
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;

    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    friend bool operator==(Rect a, Rect b) = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(Color, Color) = default;
};

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major

    friend Mat4 operator*(const Mat4& a, const Mat4& b) {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
                r.m[c * 4 + row] = s;
            }
        return r;
    }
    // A point through the matrix: clip coordinates x, y, z, w.
    void Apply(Vec3 p, float out[4]) const {
        for (int row = 0; row < 4; ++row) out[row] = m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z + m[12 + row];
    }

    static Mat4 Perspective(float fovY, float aspect, float near, float far) {
        Mat4 r;
        const float f = 1.0f / std::tan(fovY * 0.5f);
        r.m[0] = f / aspect;
        r.m[5] = f;
        r.m[10] = (far + near) / (near - far);
        r.m[11] = -1;
        r.m[14] = 2 * far * near / (near - far);
        r.m[15] = 0;
        return r;
    }
    static Mat4 LookAt(Vec3 eye, Vec3 at, Vec3 up) {
        const Vec3 f = Normalized(at - eye);
        const Vec3 s = Normalized(Cross(f, up));
        const Vec3 u = Cross(s, f);
        Mat4 r;
        r.m[0] = s.x, r.m[4] = s.y, r.m[8] = s.z;
        r.m[1] = u.x, r.m[5] = u.y, r.m[9] = u.z;
        r.m[2] = -f.x, r.m[6] = -f.y, r.m[10] = -f.z;
        r.m[12] = -Dot(s, eye);
        r.m[13] = -Dot(u, eye);
        r.m[14] = Dot(f, eye);
        return r;
    }
};

}  // namespace th
