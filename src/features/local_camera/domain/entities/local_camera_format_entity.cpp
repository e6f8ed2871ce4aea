/*
 * Builds a format entry's display texts and decides from its SDK code whether it is usable.
 */
#include "features/local_camera/domain/entities/local_camera_format_entity.h"

namespace zv {

QString LocalCameraFormatEntity::resolutionString() const {
    return QString::number(width) + QStringLiteral(" x ") + QString::number(height);
}

QString LocalCameraFormatEntity::formatDisplayName() const { return znName(format).toUpper(); }

bool LocalCameraFormatEntity::isSupported() const {
    // Both ends count: codes 1 and 4 pass, 0 and 5 do not.
    const int value = znValue(format);
    return value >= 1 && value <= 4;
}

}  // namespace zv
