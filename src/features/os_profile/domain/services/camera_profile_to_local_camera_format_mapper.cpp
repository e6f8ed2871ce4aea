/*
 * Looks up a profile's stream format among those a local camera offers, by turning the pixel
 * format text into an enum value and comparing it along with size and frame rate. All four must be
 * equal; no nearest format is tried.
 */
#include "features/os_profile/domain/services/camera_profile_to_local_camera_format_mapper.h"

namespace zv {

ZnImageFormat CameraProfileToLocalCameraFormatMapper::parsePixelFormat(const QString& pixelFormat) {
    static const std::pair<const char*, ZnImageFormat> kNames[] = {
        {"MJPG", ZnImageFormat::mjpg}, {"YUY2", ZnImageFormat::yuy2},   {"UYVY", ZnImageFormat::uyvy},
        {"NV12", ZnImageFormat::nv12}, {"BGRA", ZnImageFormat::bgra},   {"BGRX", ZnImageFormat::bgrx},
        {"BGR", ZnImageFormat::bgr},   {"RGB16", ZnImageFormat::rgb16}, {"RGB", ZnImageFormat::rgb}};
    const QString upper = pixelFormat.toUpper();
    for (const auto& [name, format] : kNames) {
        // The whole text is compared, so BGR never matches BGRA; "yuy2" is found, but " yuy2" is
        // not, as nothing trims it.
        if (upper == QLatin1String(name)) return format;
    }
    return ZnImageFormat::none;
}

std::optional<LocalCameraFormatEntity> CameraProfileToLocalCameraFormatMapper::findMatchingLocalCameraFormat(
    const CameraProfile& profile, const QList<LocalCameraFormatEntity>& formats) {
    const ZnImageFormat wanted = parsePixelFormat(profile.pixelFormat);
    for (const LocalCameraFormatEntity& f : formats) {
        if (f.format == wanted && f.width == profile.width && f.height == profile.height &&
            f.framerate == profile.framerate) {
            return f;
        }
    }
    return std::nullopt;
}

std::optional<int> CameraProfileToLocalCameraFormatMapper::findMatchingLocalCameraFormatIndex(
    const CameraProfile& profile, const QList<LocalCameraFormatEntity>& formats) {
    const auto match = findMatchingLocalCameraFormat(profile, formats);
    if (!match) return std::nullopt;
    // This is the number the entry itself carries, not its position in the list.
    return match->formatIndex;
}

}  // namespace zv
