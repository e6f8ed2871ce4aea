#pragma once

#include <array>

#include "glb_loader.h"

namespace gyroscene {

constexpr float kPi = 3.1415927f;

// 16 floats, column-major, as GL takes them.
struct Matrix4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; }
    float at(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
    const float* data() const { return m.data(); }
};

Matrix4 operator*(const Matrix4& a, const Matrix4& b);
Matrix4 translation(float x, float y, float z);
Matrix4 scaling(float k);
// Right-handed rotations, angles in radians.
Matrix4 rotation_x(float radians);
Matrix4 rotation_y(float radians);
Matrix4 rotation_z(float radians);
// Rotation of a quaternion (x, y, z, w), normalised first; the identity for one near zero length.
Matrix4 rotation_from_quaternion(const std::array<float, 4>& q);
// 60 degree vertical field of view, 4:3, near 0.1, far 100.
Matrix4 viewer_projection();

// Roll about X, then pitch about Y, then yaw about Z (degrees), as a unit quaternion (x, y, z, w).
std::array<float, 4> quaternion_from_euler(float roll, float pitch, float yaw);

struct EulerDegrees {
    float roll = 0;
    float pitch = 0;
    float yaw = 0;
};
EulerDegrees euler_from_quaternion(float x, float y, float z, float w);

struct ViewParameters {
    std::array<float, 4> quaternion{0, 0, 0, 1};
    float base_yaw = 0;
    float base_pitch = 0;
    float base_roll = 0;
    float camera_distance = 3.5f;
    float model_scale = 1.2f;
};

struct FrameMatrices {
    Matrix4 model;
    Matrix4 view;
    Matrix4 mvp;
};

// Centres the model on the origin, scales its largest extent to 1.5 x model scale, turns it, and
// looks at it from the camera distance through the base rotation.
FrameMatrices frame_matrices(const GLBModel& model, const ViewParameters& view);

}  // namespace gyroscene
