/*
 * Maps camera types to fixed text. A value outside the enum gives an empty name, so its longer
 * form is just "CameraType.".
 */
#include "features/cross_feature_camera/domain/entities/camera_type.h"

namespace zv {

QString cameraTypeName(CameraType type) {
    switch (type) {
        case CameraType::local:
            return QStringLiteral("local");
        case CameraType::bralix:
            return QStringLiteral("bralix");
    }
    return {};
}

QString cameraTypeText(CameraType type) { return QStringLiteral("CameraType.") + cameraTypeName(type); }

}  // namespace zv
