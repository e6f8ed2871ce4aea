#pragma once

#include <optional>

#include <QString>

#include "features/camera_preview/domain/entities/camera_preview_target.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_key.h"

namespace zv {

// The main preview's local stream a snapshot or recording is taken from.
struct CaptureTarget {
    LocalCameraStreamKey streamKey = LocalCameraStreamKey::main(QString());
    QString devicePath;
    QString displayName;
    int width = 0;
    int height = 0;
    // The camera SDK's pixel-format code.
    int pixelFormat = 0;
    // Frames per second for recordings.
    int fps = 0;

    static CaptureTarget fromLocalPreviewTarget(const LocalCameraPreviewTarget& target, int frameRate);

    friend bool operator==(const CaptureTarget&, const CaptureTarget&) = default;
};

// Whether an operation started for one target still belongs to the other: the same stream key and
// device path; size, pixel format and rate do not matter. Two absent targets are the same.
bool isSameCaptureTarget(const CaptureTarget* a, const CaptureTarget* b);
bool isSameCaptureTarget(const std::optional<CaptureTarget>& a, const std::optional<CaptureTarget>& b);

struct CaptureToolAvailability {
    std::optional<CaptureTarget> target;
    bool canCaptureSnapshot = false;
    bool canRecordVideo = false;

    static CaptureToolAvailability of(std::optional<CaptureTarget> target) {
        const bool present = target.has_value();
        return {std::move(target), present, present};
    }

    friend bool operator==(const CaptureToolAvailability&, const CaptureToolAvailability&) = default;
};

enum class MediaType { image, video };

// The capture target of a preview: none unless a local target streams. The rate is the latest one
// rounded half away from zero, 30 before any was reported.
std::optional<CaptureTarget> captureTargetOf(const std::optional<CameraPreviewTarget>& previewTarget,
                                             bool isStreaming, std::optional<double> latestFps);

}  // namespace zv
