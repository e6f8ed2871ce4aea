/*
 * Keeps the newest software-rendered frame of each device path in a map that is copied, changed
 * and published anew. The per-path notifier looks up its own entry in each published map, so a
 * view can follow one camera without handling the others' frames.
 */
#include "features/camera_preview/presentation/providers/main_preview_software_rendering_frames_notifier.h"

#include <utility>

#include "features/local_camera/domain/services/local_camera_stream_policy.h"

namespace zv {

void MainPreviewSoftwareRenderingFramesNotifier::setFrame(const QString& devicePath,
                                                          LocalCameraImageFormat format, QByteArray bytes,
                                                          int width, int height) {
    MainPreviewSoftwareRenderingFrames next = state();
    // A new pointer for each frame makes the entry differ by identity even when the bytes are
    // equal. Inserting replaces the path's earlier frame, so frames do not pile up.
    next.insert(devicePath, std::make_shared<const MainPreviewSoftwareRenderingFrame>(
                                MainPreviewSoftwareRenderingFrame{std::move(bytes), width, height, format}));
    setState(std::move(next));
}

void MainPreviewSoftwareRenderingFramesNotifier::clearDevice(const QString& devicePath) {
    if (!state().contains(devicePath)) return;
    MainPreviewSoftwareRenderingFrames next = state();
    next.remove(devicePath);
    setState(std::move(next));
}

MainPreviewSoftwareRenderingFrameNotifier::MainPreviewSoftwareRenderingFrameNotifier(
    MainPreviewSoftwareRenderingFramesNotifier& frames, const QString& devicePath)
    : StateNotifier(frames.state().value(devicePath)) {
    frames.listen(this, [this, devicePath](const MainPreviewSoftwareRenderingFrames&,
                                           const MainPreviewSoftwareRenderingFrames& next) {
        // A path missing from the map yields null, which is how clearDevice reaches this notifier.
        setState(next.value(devicePath));
    });
}

// Only the exact text "1" switches it on; an unset variable or "true" gives false.
bool readMainPreviewSoftwareRenderingSwitch() {
    return qgetenv(LocalCameraStreamPolicy::kSoftwareRenderingVariable) == "1";
}

}  // namespace zv
