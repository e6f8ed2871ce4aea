/*
 * Does the arithmetic between a raw IMU sample and the pose a 3D model shows: removing an origin
 * rotation, then moving angles and quaternion into the model's axes. Each step returns a new
 * record and leaves its input alone. Degenerate quaternions end as the identity, so that a
 * division by a near-zero length is not carried on.
 */
#include "features/preview_overlay/domain/entities/imu_data.h"

#include <algorithm>
#include <cmath>

namespace zv {

ImuData ImuData::zero(QDateTime now) { return ImuData{0, 0, 0, 1, 0, 0, 0, std::move(now)}; }

ImuData ImuData::allZero(QDateTime now) { return ImuData{0, 0, 0, 0, 0, 0, 0, std::move(now)}; }

ImuData ImuData::applyOffset(const ImuData& o) const {
    const ImuData& s = *this;
    // The minus signs on o's vector part are its conjugate, written into the product. A sample
    // equal to its origin gives no rotation: with both at (0, 0, 1, 0), z is 0 and w is 0 - 1 *
    // (-1) = 1.
    const double x = s.w * (-o.x) + s.x * o.w + s.y * (-o.z) - s.z * (-o.y);
    const double y = s.w * (-o.y) - s.x * (-o.z) + s.y * o.w + s.z * (-o.x);
    const double z = s.w * (-o.z) + s.x * (-o.y) - s.y * (-o.x) + s.z * o.w;
    const double w = s.w * o.w - s.x * (-o.x) - s.y * (-o.y) - s.z * (-o.z);
    const double n = std::sqrt(x * x + y * y + z * z + w * w);
    ImuData out{0, 0, 0, 1, s.yaw, s.pitch, s.roll, QDateTime::currentDateTime()};
    // A NaN length fails this test as well, so out keeps the identity it started with.
    if (n > 1e-6) {
        out.x = x / n;
        out.y = y / n;
        out.z = z / n;
        out.w = w / n;
    }
    return out;
}

QString imuOneDecimal(double value) { return QString::number(value, 'f', 1); }

QString ImuData::toString() const {
    return QStringLiteral("ImuData(yaw: ") + imuOneDecimal(yaw) + QStringLiteral("°, pitch: ") +
           imuOneDecimal(pitch) + QStringLiteral("°, roll: ") + imuOneDecimal(roll) +
           QStringLiteral("°, timestamp: ") + timestamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
           QStringLiteral(")");
}

ImuData imuEulerToModel(const ImuData& s) {
    // The last three values fill yaw, pitch and roll in that order: a sample with yaw 10, pitch
    // 20, roll 30 becomes yaw -30, pitch -10, roll 20.
    return ImuData{s.x, s.y, s.z, s.w, -s.roll, -s.yaw, s.pitch, QDateTime::currentDateTime()};
}

ImuData imuQuaternionToModel(const ImuData& s) {
    ImuData out = s;
    const bool finite = std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && std::isfinite(s.w);
    // Tested before the square root: a |w| a rounding step above 1 would give NaN, which slips
    // past "s < 0.001" and would reach the renderer.
    const double rest = 1.0 - s.w * s.w;
    // A w of -1 also ends here, since rest is 0 for both signs; a |w| above 1 makes rest negative.
    if (!finite || rest < 0.000001 || std::sqrt(rest) < 0.001) {
        out.x = out.y = out.z = 0;
        out.w = 1;
        out.yaw = out.pitch = out.roll = 0;
        return out;
    }
    const double half = std::acos(std::clamp(s.w, -1.0, 1.0));
    const double root = std::sqrt(rest);
    const double sinHalf = std::sin(half);
    // Reads from s, not out, because y and z trade places. root and sinHalf are equal apart from
    // rounding, so the lengths stay: (0.8, 0, 0, 0.6) has rest 0.64, root 0.8, and becomes (-0.8,
    // 0, 0, 0.6).
    out.x = -(s.x / root) * sinHalf;
    out.y = (s.z / root) * sinHalf;
    out.z = (s.y / root) * sinHalf;
    out.w = std::cos(half);
    return out;
}

const std::map<QString, ImuOriginData>& ImuDefaultOrigins::origins() {
    static const std::map<QString, ImuOriginData> table{
        {kCameraModelPath, ImuOriginData{0, 0, 0, 1.0, kCameraModelPath}},
    };
    return table;
}

std::optional<ImuOriginData> ImuDefaultOrigins::getDefault() {
    const auto it = origins().find(kCameraModelPath);
    if (it == origins().end()) return std::nullopt;
    return it->second;
}

}  // namespace zv
