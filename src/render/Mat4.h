#pragma once

#include <cmath>

#include "engine/Quat.h"
#include "engine/Vec3.h"

namespace render {

// A 4x4 matrix in column-major order, as GL uploads it: m[col * 4 + row]. Points are columns,
// so A * B applies B first.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 Identity() { return {}; }

    float& At(int row, int col) { return m[col * 4 + row]; }
    float At(int row, int col) const { return m[col * 4 + row]; }

    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c) {
            for (int row = 0; row < 4; ++row) {
                r.m[c * 4 + row] = m[row] * o.m[c * 4] + m[4 + row] * o.m[c * 4 + 1] +
                                   m[8 + row] * o.m[c * 4 + 2] + m[12 + row] * o.m[c * 4 + 3];
            }
        }
        return r;
    }

    engine::Vec3 TransformPoint(const engine::Vec3& p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    engine::Vec3 TransformDirection(const engine::Vec3& d) const {
        return {m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
                m[2] * d.x + m[6] * d.y + m[10] * d.z};
    }
    // x, y, z and w of the product with the point (p, 1).
    void TransformHomogeneous(const engine::Vec3& p, float out[4]) const {
        for (int row = 0; row < 4; ++row) {
            out[row] = m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z + m[12 + row];
        }
    }
    engine::Vec3 Column(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]}; }

    // Translation * rotation * scale: the local-to-parent matrix of a transform.
    static Mat4 Trs(const engine::Vec3& t, const engine::Quat& q, const engine::Vec3& s) {
        const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        Mat4 r;
        r.m[0] = (1 - 2 * (yy + zz)) * s.x;
        r.m[1] = 2 * (xy + wz) * s.x;
        r.m[2] = 2 * (xz - wy) * s.x;
        r.m[3] = 0;
        r.m[4] = 2 * (xy - wz) * s.y;
        r.m[5] = (1 - 2 * (xx + zz)) * s.y;
        r.m[6] = 2 * (yz + wx) * s.y;
        r.m[7] = 0;
        r.m[8] = 2 * (xz + wy) * s.z;
        r.m[9] = 2 * (yz - wx) * s.z;
        r.m[10] = (1 - 2 * (xx + yy)) * s.z;
        r.m[11] = 0;
        r.m[12] = t.x;
        r.m[13] = t.y;
        r.m[14] = t.z;
        r.m[15] = 1;
        return r;
    }

    // Determinant of the upper 3x3: negative for mirroring transforms, which turn the winding.
    float Determinant3() const {
        return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
               m[8] * (m[1] * m[6] - m[5] * m[2]);
    }

    // Inverse-transpose of the upper 3x3 (column-major 3x3), for normals under non-uniform
    // scale; the identity when the matrix is singular.
    void NormalMatrix(float out[9]) const {
        const float a = m[0], b = m[4], c = m[8];
        const float d = m[1], e = m[5], f = m[9];
        const float g = m[2], h = m[6], i = m[10];
        const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
        const float det = a * A + b * B + c * C;
        if (std::fabs(det) < 1e-12f) {
            const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            for (int k = 0; k < 9; ++k) {
                out[k] = id[k];
            }
            return;
        }
        const float inv = 1.0f / det;
        // Cofactor matrix / det is the inverse transposed; stored column-major.
        const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
        const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
        // Row r of the cofactor matrix: (A B C), (D E F), (G H I).
        out[0] = A * inv;
        out[1] = D * inv;
        out[2] = G * inv;
        out[3] = B * inv;
        out[4] = E * inv;
        out[5] = H * inv;
        out[6] = C * inv;
        out[7] = F * inv;
        out[8] = I * inv;
    }
};

}  // namespace render
