#pragma once

#include <map>
#include <optional>

#include <QDateTime>
#include <QString>

namespace zv {

// One IMU sample as the overlay uses it: the fused orientation as a quaternion and as angles in
// degrees, stamped with the local time at which the record was made.
struct ImuData {
    double x = 0, y = 0, z = 0, w = 1;
    double yaw = 0, pitch = 0, roll = 0;
    QDateTime timestamp = QDateTime::currentDateTime();

    // The identity orientation, stamped now.
    static ImuData zero(QDateTime now = QDateTime::currentDateTime());
    // All seven values 0 (w too): what a failed read gives.
    static ImuData allZero(QDateTime now = QDateTime::currentDateTime());

    // The rotation of this sample relative to origin (this * conjugate(origin)), normalised; the
    // identity when the product is too short to normalise. Angles kept, timestamp new.
    ImuData applyOffset(const ImuData& origin) const;

    // "ImuData(yaw: 1.0°, pitch: 2.0°, roll: 3.0°, timestamp: ...)"
    QString toString() const;

    friend bool operator==(const ImuData&, const ImuData&) = default;
};

// The angles in the 3D model's frame: yaw = -roll, pitch = -yaw, roll = pitch; quaternion kept,
// timestamp new.
ImuData imuEulerToModel(const ImuData& sample);
// The quaternion in the 3D model's frame (axis (-x, z, y)); angles kept. A sample too close to no
// rotation, or with a value that is not finite, gives the identity with all angles 0.
ImuData imuQuaternionToModel(const ImuData& sample);

enum class ImuViewerMode { live, manual };

// The origin the model returns to, and the raw sample taken at the moment of the reset.
struct ImuResetResult {
    ImuData modelOrigin;
    ImuData imuOffset;
};

// A 3D model's default pose and scale.
struct ImuOriginData {
    double roll = 0, pitch = 0, yaw = 0;
    double scale = 1.0;
    QString modelPath;
};

class ImuDefaultOrigins {
public:
    static inline const QString kCameraModelPath = QStringLiteral("assets/3d_models/camera.glb");

    static const std::map<QString, ImuOriginData>& origins();
    // The entry of the camera model.
    static std::optional<ImuOriginData> getDefault();
};

// A number with one decimal, as the IMU texts show it.
QString imuOneDecimal(double value);

}  // namespace zv
