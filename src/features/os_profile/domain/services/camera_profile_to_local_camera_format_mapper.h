#pragma once

#include <optional>

#include <QList>

#include "features/local_camera/domain/entities/local_camera_format_entity.h"
#include "features/os_profile/domain/entities/profile.h"

namespace zv {

// Finds a profile's stream format among a local camera's formats.
class CameraProfileToLocalCameraFormatMapper {
public:
    // The pixel format text upper-cased against the nine known names; none for anything else.
    static ZnImageFormat parsePixelFormat(const QString& pixelFormat);
    // The first format, in list order, with the same image format, width, height and frame rate.
    static std::optional<LocalCameraFormatEntity> findMatchingLocalCameraFormat(
        const CameraProfile& profile, const QList<LocalCameraFormatEntity>& formats);
    static std::optional<int> findMatchingLocalCameraFormatIndex(
        const CameraProfile& profile, const QList<LocalCameraFormatEntity>& formats);
};

}  // namespace zv
