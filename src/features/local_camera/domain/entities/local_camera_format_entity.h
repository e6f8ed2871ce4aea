#pragma once

#include <QString>

#include "zantrisdk/zn_types.h"

namespace zv {

// One entry of a camera's format list; its position in the SDK's list is its index for setFormat.
struct LocalCameraFormatEntity {
    int formatIndex = 0;
    int mediatypeIdx = 0;
    int width = 0;
    int height = 0;
    int framerate = 0;
    ZnImageFormat format = ZnImageFormat::none;

    // "1920 x 1080"
    QString resolutionString() const;
    // "YUY2", "MJPG", ...
    QString formatDisplayName() const;
    // Only YUY2, UYVY, NV12 and MJPG can be shown and streamed.
    bool isSupported() const;

    friend bool operator==(const LocalCameraFormatEntity&, const LocalCameraFormatEntity&) = default;
};

}  // namespace zv
