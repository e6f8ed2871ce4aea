/*
 * Holds the parameters of one stream start as a plain value that can be copied, compared and
 * varied in its DMA preference.
 */
#pragma once

#include <cstdint>

#include <QString>

#include "features/local_camera/domain/entities/streaming/local_camera_stream_key.h"

namespace zv {

// What a stream is started with.
struct LocalCameraStreamRequest {
    LocalCameraStreamKey key;
    std::int64_t slotIndex = -1;  // -1 for the main preview
    QString devicePath;
    std::int64_t cameraId = 0;
    std::int64_t handleId = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t format = 0;  // SDK pixel-format code
    bool softwareRendering = false;
    bool preferDmaBuffer = false;

    // Leaves this request untouched and changes only the DMA preference in the copy; the key and
    // the handle stay the same.
    LocalCameraStreamRequest copyWith(bool preferDma) const {
        LocalCameraStreamRequest r = *this;
        r.preferDmaBuffer = preferDma;
        return r;
    }

    // Compares field by field, so a new field must be added here by hand. The DMA preference
    // counts: a request differs from its copyWith result when the flag was flipped.
    bool operator==(const LocalCameraStreamRequest& o) const {
        return key == o.key && slotIndex == o.slotIndex && devicePath == o.devicePath &&
               cameraId == o.cameraId && handleId == o.handleId && width == o.width && height == o.height &&
               format == o.format && softwareRendering == o.softwareRendering &&
               preferDmaBuffer == o.preferDmaBuffer;
    }
    bool operator!=(const LocalCameraStreamRequest& o) const { return !(*this == o); }
};

}  // namespace zv
