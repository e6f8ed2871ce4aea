/*
 * Translates between frame pixel formats, their integer codes and their names, with one constant
 * table behind the lookups in both directions.
 */
#include "features/local_camera/domain/entities/local_camera_image_format.h"

#include <array>

namespace zv {

namespace {

// One table row. A new enum member needs a row and a larger array size; without the row, its code
// and its name both come back as unknown.
struct Member {
    LocalCameraImageFormat format;
    const char* name;
};

// Declaration order.
constexpr std::array<Member, 11> kMembers{{
    {LocalCameraImageFormat::yuy2, "yuy2"},
    {LocalCameraImageFormat::uyvy, "uyvy"},
    {LocalCameraImageFormat::nv12, "nv12"},
    {LocalCameraImageFormat::mjpg, "mjpg"},
    {LocalCameraImageFormat::bgra, "bgra"},
    {LocalCameraImageFormat::bgrx, "bgrx"},
    {LocalCameraImageFormat::bgr, "bgr"},
    {LocalCameraImageFormat::rgb16, "rgb16"},
    {LocalCameraImageFormat::rgb, "rgb"},
    {LocalCameraImageFormat::rgba, "rgba"},
    {LocalCameraImageFormat::unknown, "unknown"},
}};

}  // namespace

LocalCameraImageFormat localCameraImageFormatFromValue(int value) {
    for (const Member& m : kMembers) {
        // The codes come from the enum itself, so the table cannot disagree with it. 10 gives
        // rgba, -1 matches the unknown row, and 11 matches nothing and falls through to unknown.
        if (localCameraImageFormatValue(m.format) == value) return m.format;
    }
    return LocalCameraImageFormat::unknown;
}

QString localCameraImageFormatName(LocalCameraImageFormat format) {
    for (const Member& m : kMembers) {
        if (m.format == format) return QString::fromLatin1(m.name);
    }
    return QStringLiteral("unknown");
}

QString localCameraImageFormatText(LocalCameraImageFormat format) {
    return QStringLiteral("LocalCameraImageFormat.") + localCameraImageFormatName(format);
}

}  // namespace zv
