#include "view_math.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace gyroscene;

namespace {

std::array<float, 4> hamilton(const std::array<float, 4>& a, const std::array<float, 4>& b) {
    const auto [ax, ay, az, aw] = a;
    const auto [bx, by, bz, bw] = b;
    return {aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz};
}

std::array<float, 4> axis_quaternion(int axis, float degrees) {
    std::array<float, 4> q{0, 0, 0, std::cos(degrees * kPi / 360.0f)};
    q[static_cast<size_t>(axis)] = std::sin(degrees * kPi / 360.0f);
    return q;
}

std::array<float, 4> transform(const Matrix4& m, std::array<float, 4> v) {
    std::array<float, 4> r{};
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 4; ++k) r[static_cast<size_t>(row)] += m.at(row, k) * v[static_cast<size_t>(k)];
    }
    return r;
}

void expect_near(const std::array<float, 4>& actual, const std::array<float, 4>& expected,
                 float tol = 1e-5f) {
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tol) << "component " << i;
}

}  // namespace

TEST(ViewMath, EulerToQuaternionTable) {
    struct Case {
        float roll, pitch, yaw;
        std::array<float, 4> q;
    };
    const float h = 0.70710678f;
    const Case cases[] = {
        {0, 0, 0, {0, 0, 0, 1}},  {90, 0, 0, {h, 0, 0, h}},  {0, 90, 0, {0, h, 0, h}},
        {0, 0, 90, {0, 0, h, h}}, {180, 0, 0, {1, 0, 0, 0}}, {-90, 0, 0, {-h, 0, 0, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.roll << "," << c.pitch << "," << c.yaw);
        expect_near(quaternion_from_euler(c.roll, c.pitch, c.yaw), c.q);
    }
    // Mixed angles: roll about X, then pitch about Y, then yaw about Z, multiplied in that order.
    const auto expected =
        hamilton(hamilton(axis_quaternion(0, 30), axis_quaternion(1, -45)), axis_quaternion(2, 120));
    expect_near(quaternion_from_euler(30, -45, 120), expected);
}

TEST(ViewMath, QuaternionToBaseAnglesTable) {
    struct Case {
        std::array<float, 4> q;
        float roll, pitch, yaw;
    };
    const Case cases[] = {
        {{0, 0, 0, 1}, 0, 0, 0},
        {{0, 1, 0, 1}, 180, 90, 180},  // not a unit quaternion: the sine clamps to +90
        {{0, -1, 0, 1}, 180, -90, 180},
        {{0.70710678f, 0, 0, 0.70710678f}, 90, 0, 0},
        {{0, 0, 0.70710678f, 0.70710678f}, 0, 0, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.q[0] << "," << c.q[1] << "," << c.q[2] << "," << c.q[3]);
        const EulerDegrees e = euler_from_quaternion(c.q[0], c.q[1], c.q[2], c.q[3]);
        EXPECT_NEAR(e.roll, c.roll, 1e-3f);
        EXPECT_NEAR(e.pitch, c.pitch, 1e-3f);
        EXPECT_NEAR(e.yaw, c.yaw, 1e-3f);
    }
    // Away from the poles it undoes yaw about Z after pitch about Y after roll about X (the
    // opposite order of the Euler setter's product).
    const auto q =
        hamilton(hamilton(axis_quaternion(2, -70), axis_quaternion(1, 35)), axis_quaternion(0, 20));
    const EulerDegrees e = euler_from_quaternion(q[0], q[1], q[2], q[3]);
    EXPECT_NEAR(e.roll, 20, 1e-3f);
    EXPECT_NEAR(e.pitch, 35, 1e-3f);
    EXPECT_NEAR(e.yaw, -70, 1e-3f);
}

TEST(ViewMath, QuaternionRotationNormalisesAndIgnoresZero) {
    const Matrix4 identity;
    EXPECT_EQ(rotation_from_quaternion({0, 0, 0, 0}).m, identity.m);
    // (0, 0, 2, 2) is 90 degrees about Z once normalised: X goes to Y.
    const auto v = transform(rotation_from_quaternion({0, 0, 2, 2}), {1, 0, 0, 1});
    expect_near(v, {0, 1, 0, 1});
}

TEST(ViewMath, ModelIsCentredAndFittedToOnePointFiveTimesScale) {
    MeshData a, b;
    a.vertices = {4, 5, 6, 6, 5.5f, 6};
    b.vertices = {5, 5, 10};  // z range 6..10 is the largest extent (4)
    ViewParameters view;
    view.model_scale = 2.0f;
    const FrameMatrices f = frame_matrices({a, b}, view);
    // Centre (5, 5.25, 8) to the origin; extent 4 becomes 1.5 x 2 = 3.
    expect_near(transform(f.model, {5, 5.25f, 8, 1}), {0, 0, 0, 1});
    expect_near(transform(f.model, {5, 5.25f, 10, 1}), {0, 0, 1.5f, 1});
    expect_near(transform(f.model, {5, 5.25f, 6, 1}), {0, 0, -1.5f, 1});

    // Coincident vertices: fit 1, centred on that point.
    MeshData dot;
    dot.vertices = {2, 2, 2, 2, 2, 2};
    view.model_scale = 1.0f;
    const FrameMatrices g = frame_matrices({dot}, view);
    expect_near(transform(g.model, {3, 2, 2, 1}), {1, 0, 0, 1});
}

TEST(ViewMath, ViewAndProjectionPairing) {
    MeshData m;
    m.vertices = {-1, -1, -1, 1, 1, 1};
    ViewParameters view;
    view.camera_distance = 4;
    // base_roll turns about Y: +X of the model moves to -Z.
    view.base_roll = 90;
    const FrameMatrices f = frame_matrices({m}, view);
    expect_near(transform(f.view, {1, 0, 0, 1}), {0, 0, -5, 1});
    view.base_roll = 0;
    view.base_pitch = 90;  // about X: +Y goes to +Z
    expect_near(transform(frame_matrices({m}, view).view, {0, 1, 0, 1}), {0, 0, -3, 1});
    view.base_pitch = 0;
    view.base_yaw = 90;  // about Z: +X goes to +Y
    expect_near(transform(frame_matrices({m}, view).view, {1, 0, 0, 1}), {0, 1, -4, 1});

    // The centre of the model lands in the middle of the picture; 4:3 whatever the texture size.
    view.base_yaw = 0;
    const auto clip = transform(frame_matrices({m}, view).mvp, {0, 0, 0, 1});
    EXPECT_NEAR(clip[0], 0, 1e-6f);
    EXPECT_NEAR(clip[1], 0, 1e-6f);
    EXPECT_NEAR(clip[3], 4, 1e-5f);
    const Matrix4 p = viewer_projection();
    EXPECT_NEAR(p.at(1, 1) / p.at(0, 0), 4.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(p.at(1, 1), 1.0f / std::tan(30.0f * kPi / 180.0f), 1e-6f);
}
