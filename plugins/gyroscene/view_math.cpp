/*
 * Builds the matrices that place a 3D model before a perspective camera, and converts between
 * quaternions and roll, pitch and yaw. frame_matrices ties the pieces together: it measures the
 * model's bounds, composes the small matrices into a model and a view matrix, and multiplies both
 * with the projection. Products act on column vectors, so the rightmost factor applies first. The
 * functions keep no state between calls.
 */
#include "view_math.h"

#include <algorithm>
#include <cmath>

namespace gyroscene {

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.at(row, k) * b.at(k, col);
            r.at(row, col) = sum;
        }
    }
    return r;
}

Matrix4 translation(float x, float y, float z) {
    Matrix4 r;
    r.at(0, 3) = x;
    r.at(1, 3) = y;
    r.at(2, 3) = z;
    return r;
}

Matrix4 scaling(float k) {
    Matrix4 r;
    r.at(0, 0) = k;
    r.at(1, 1) = k;
    r.at(2, 2) = k;
    return r;
}

Matrix4 rotation_x(float a) {
    Matrix4 r;
    const float c = std::cos(a), s = std::sin(a);
    r.at(1, 1) = c;
    r.at(1, 2) = -s;
    r.at(2, 1) = s;
    r.at(2, 2) = c;
    return r;
}

Matrix4 rotation_y(float a) {
    Matrix4 r;
    const float c = std::cos(a), s = std::sin(a);
    r.at(0, 0) = c;
    r.at(0, 2) = s;
    r.at(2, 0) = -s;
    r.at(2, 2) = c;
    return r;
}

Matrix4 rotation_z(float a) {
    Matrix4 r;
    const float c = std::cos(a), s = std::sin(a);
    r.at(0, 0) = c;
    r.at(0, 1) = -s;
    r.at(1, 0) = s;
    r.at(1, 1) = c;
    return r;
}

Matrix4 rotation_from_quaternion(const std::array<float, 4>& q) {
    Matrix4 r;
    const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Dividing by a length near zero would give infinities or NaN, so r goes back while it is
    // still the identity it was constructed as.
    if (len < 1e-6f) return r;
    const float x = q[0] / len, y = q[1] / len, z = q[2] / len, w = q[3] / len;
    r.at(0, 0) = 1 - 2 * (y * y + z * z);
    r.at(0, 1) = 2 * (x * y - z * w);
    r.at(0, 2) = 2 * (x * z + y * w);
    r.at(1, 0) = 2 * (x * y + z * w);
    r.at(1, 1) = 1 - 2 * (x * x + z * z);
    r.at(1, 2) = 2 * (y * z - x * w);
    r.at(2, 0) = 2 * (x * z - y * w);
    r.at(2, 1) = 2 * (y * z + x * w);
    r.at(2, 2) = 1 - 2 * (x * x + y * y);
    return r;
}

Matrix4 viewer_projection() {
    Matrix4 p;
    // A default Matrix4 is the identity; its 1 at (3, 3) has to go, because clip w must be exactly
    // -z for the perspective divide.
    p.m.fill(0);
    p.at(0, 0) = 1.2990382f;
    p.at(1, 1) = 1.7320509f;
    p.at(2, 2) = -1.002002f;
    p.at(2, 3) = -0.2002002f;
    p.at(3, 2) = -1.0f;
    return p;
}

std::array<float, 4> quaternion_from_euler(float roll, float pitch, float yaw) {
    // Quaternions take half angles, hence 360 and not 180: a roll of 90 alone gives r = pi / 4 and
    // q = (0.707, 0, 0, 0.707).
    const float r = roll * kPi / 360.0f, p = pitch * kPi / 360.0f, y = yaw * kPi / 360.0f;
    const float cr = std::cos(r), sr = std::sin(r), cp = std::cos(p), sp = std::sin(p), cy = std::cos(y),
                sy = std::sin(y);
    std::array<float, 4> q{sr * cp * cy + cr * sp * sy, cr * sp * cy - sr * cp * sy,
                           cr * cp * sy + sr * sp * cy, cr * cp * cy - sr * sp * sy};
    const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (len > 1e-6f) {
        for (float& c : q) c /= len;
    }
    return q;
}

EulerDegrees euler_from_quaternion(float x, float y, float z, float w) {
    EulerDegrees e;
    const float to_degrees = 180.0f / kPi;
    e.roll = std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y)) * to_degrees;
    const float s = 2 * (w * y - x * z);
    // Rounding can push s slightly past 1, where asin returns NaN, so the pole is pinned to plus
    // or minus 90.
    e.pitch = std::fabs(s) >= 1 ? std::copysign(90.0f, s) : std::asin(s) * to_degrees;
    e.yaw = std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z)) * to_degrees;
    return e;
}

FrameMatrices frame_matrices(const GLBModel& model, const ViewParameters& v) {
    const float to_radians = kPi / 180.0f;
    FrameMatrices f;
    f.view = translation(0, 0, -v.camera_distance) * rotation_z(v.base_yaw * to_radians) *
             rotation_y(v.base_roll * to_radians) * rotation_x(v.base_pitch * to_radians);

    // Inverted bounds let the first vertex replace both. With no vertices they stay inverted: the
    // centre comes out 0 and the extent negative, which selects a fit of 1.
    float lo[3] = {1e30f, 1e30f, 1e30f};
    float hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const MeshData& mesh : model) {
        for (size_t i = 0; i + 2 < mesh.vertices.size(); i += 3) {
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], mesh.vertices[i + static_cast<size_t>(k)]);
                hi[k] = std::max(hi[k], mesh.vertices[i + static_cast<size_t>(k)]);
            }
        }
    }
    const float c[3] = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f};
    const float extent = std::max({hi[2] - lo[2], hi[1] - lo[1], hi[0] - lo[0]});
    // An extent of 3 gives a fit of 0.5; with a model scale of 1.2, k is 0.6 and the longest side
    // becomes 1.8.
    const float fit = extent > 1e-6f ? 1.5f / extent : 1.0f;
    const float k = fit * v.model_scale;

    // Centring has to apply first, or the model would swing around its file's origin instead of
    // its own middle.
    f.model = rotation_from_quaternion(v.quaternion) * scaling(k) * translation(-c[0], -c[1], -c[2]);
    f.mvp = viewer_projection() * f.view * f.model;
    return f;
}

}  // namespace gyroscene
