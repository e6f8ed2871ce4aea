#include "features/capture_tools/domain/entities/capture_target.h"

#include <cmath>

namespace zv {

CaptureTarget CaptureTarget::fromLocalPreviewTarget(const LocalCameraPreviewTarget& target, int frameRate) {
    return {target.streamKey, target.devicePath,  target.displayName, target.width,
            target.height,    target.pixelFormat, frameRate};
}

bool isSameCaptureTarget(const CaptureTarget* a, const CaptureTarget* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->streamKey == b->streamKey && a->devicePath == b->devicePath;
}

bool isSameCaptureTarget(const std::optional<CaptureTarget>& a, const std::optional<CaptureTarget>& b) {
    return isSameCaptureTarget(a ? &*a : nullptr, b ? &*b : nullptr);
}

std::optional<CaptureTarget> captureTargetOf(const std::optional<CameraPreviewTarget>& previewTarget,
                                             bool isStreaming, std::optional<double> latestFps) {
    if (!isStreaming || !previewTarget) return std::nullopt;
    const auto* local = std::get_if<LocalCameraPreviewTarget>(&*previewTarget);
    if (!local) return std::nullopt;
    // The stream's rate is 0 until its frames span a whole second: no figure yet, which is no rate at
    // all. std::lround rounds halves away from zero.
    const int fps = latestFps && *latestFps > 0 ? static_cast<int>(std::lround(*latestFps)) : 30;
    return CaptureTarget::fromLocalPreviewTarget(*local, fps);
}

}  // namespace zv
