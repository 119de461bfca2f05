// The little 3D arithmetic the world view needs: column-major 4×4 matrices (as GL takes them),
// a perspective, a look-at and points through them.
#pragma once

#include <cmath>

#include "engine/math.h"

namespace th::front {

inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero-length vector comes back as straight up instead of dividing by zero, so callers get a
// unit vector even from a degenerate cross product.
inline Vec3 Normalized(Vec3 v) {
    const float l = Length(v);
    return l > 0 ? v * (1 / l) : Vec3{0, 1, 0};
}

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major

    // The product applies `b` first and then `a`, so a projection goes on the left of a view.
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
        // The point counts as having w = 1, which is why column 3, the translation, is added
        // whole. Dividing by `out[3]` is left to the caller.
        for (int row = 0; row < 4; ++row) out[row] = m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z + m[12 + row];
    }

    static Mat4 Perspective(float fovY, float aspect, float near, float far) {
        Mat4 r;
        const float f = 1.0f / std::tan(fovY * 0.5f);
        r.m[0] = f / aspect;
        r.m[5] = f;
        r.m[10] = (far + near) / (near - far);
        // Makes w the distance in front of the eye, -z. With near 1 and far 3, z = -1 gives -1/1
        // and z = -3 gives 3/3, so depth runs from -1 to 1.
        r.m[11] = -1;
        r.m[14] = 2 * far * near / (near - far);
        r.m[15] = 0;
        return r;
    }
    // `up` need not be perpendicular to the view, but must not be parallel to it, or the cross
    // product has no direction.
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

}  // namespace th::front
