/*
 * Turns local and network camera formats into the form a profile uses, upper-casing the pixel
 * format so both sources are spelled alike.
 */
#include "features/os_profile/domain/entities/profile_camera_context.h"

namespace zv {

ProfileFormatContext ProfileFormatContext::fromLocalFormat(const LocalCameraFormatEntity& format) {
    return {znName(format.format).toUpper(), format.width, format.height, format.framerate};
}

ProfileFormatContext ProfileFormatContext::fromBralixFormat(const BralixStreamFormat& format) {
    return {format.format.toUpper(), format.width, format.height, format.framerate};
}

}  // namespace zv
