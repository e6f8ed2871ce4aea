/*
 * Builds the next preview state as a changed copy, so the state it starts from stays as it was and
 * the two can be compared.
 */
#include "features/camera_preview/presentation/state/camera_preview_state.h"

namespace zv {

namespace {

// An empty given value already means "keep", so emptying a field needs the separate flag, which is
// tested first.
template <class T>
std::optional<T> changedOptional(const std::optional<T>& current, const std::optional<T>& given, bool clear) {
    if (clear) return std::nullopt;
    return given ? given : current;
}

}  // namespace

CameraPreviewState CameraPreviewState::copyWith(const CameraPreviewStateChanges& c) const {
    CameraPreviewState next = *this;
    // The target has no clear flag: a copy can replace it but not empty it.
    if (c.target) next.target = c.target;
    if (c.isStreaming) next.isStreaming = *c.isStreaming;
    if (c.isLoading) next.isLoading = *c.isLoading;
    next.errorMessage = changedOptional(errorMessage, c.errorMessage, c.clearErrorMessage);
    next.localTextureDevicePath =
        changedOptional(localTextureDevicePath, c.localTextureDevicePath, c.clearLocalTextureDevicePath);
    next.bralixRtspUrl = changedOptional(bralixRtspUrl, c.bralixRtspUrl, c.clearBralixRtspUrl);
    if (c.bralixPlayerGeneration) next.bralixPlayerGeneration = *c.bralixPlayerGeneration;
    next.latestFps = changedOptional(latestFps, c.latestFps, c.clearLatestFps);
    return next;
}

}  // namespace zv
