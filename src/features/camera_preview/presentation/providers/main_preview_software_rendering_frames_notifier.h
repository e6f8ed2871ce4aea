#pragma once

#include <memory>

#include <QByteArray>
#include <QMap>
#include <QString>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/local_camera/domain/entities/local_camera_image_format.h"

namespace zv {

// The latest frame the software-render sink copied out of a device's main stream.
struct MainPreviewSoftwareRenderingFrame {
    QByteArray bytes;
    int width = 0;
    int height = 0;
    LocalCameraImageFormat format = LocalCameraImageFormat::unknown;
};

// Device path -> its latest frame. Entries are shared, never changed in place: a new frame is a new
// entry, so a watcher of one path can tell by identity whether its entry changed.
// shared: each frame is an immutable value every state and view holding it keeps
using MainPreviewSoftwareRenderingFrames =
    QMap<QString, std::shared_ptr<const MainPreviewSoftwareRenderingFrame>>;

class MainPreviewSoftwareRenderingFramesNotifier : public StateNotifier<MainPreviewSoftwareRenderingFrames> {
public:
    MainPreviewSoftwareRenderingFramesNotifier() : StateNotifier(MainPreviewSoftwareRenderingFrames{}) {}

    void setFrame(const QString& devicePath, LocalCameraImageFormat format, QByteArray bytes, int width,
                  int height);
    // A path without a frame changes nothing and notifies no one.
    void clearDevice(const QString& devicePath);
};

// One path's frame, or null; its listeners hear only of that entry's changes.
class MainPreviewSoftwareRenderingFrameNotifier
    : public StateNotifier<std::shared_ptr<const MainPreviewSoftwareRenderingFrame>> {
public:
    // Follows the frames for as long as both exist.
    MainPreviewSoftwareRenderingFrameNotifier(MainPreviewSoftwareRenderingFramesNotifier& frames,
                                              const QString& devicePath);
};

inline const Provider<MainPreviewSoftwareRenderingFramesNotifier> mainPreviewSoftwareRenderingFramesProvider{
    [](ProviderContainer&) { return std::make_unique<MainPreviewSoftwareRenderingFramesNotifier>(); },
    "mainPreviewSoftwareRenderingFramesProvider"};

inline const ProviderFamily<MainPreviewSoftwareRenderingFrameNotifier, QString>
    mainPreviewSoftwareRenderingFrameProvider{
        [](ProviderContainer& c, const QString& devicePath) {
            return std::make_unique<MainPreviewSoftwareRenderingFrameNotifier>(
                c.read(mainPreviewSoftwareRenderingFramesProvider), devicePath);
        },
        "mainPreviewSoftwareRenderingFrameProvider"};

// Whether the toolkit renders in software: the same switch the stream policy reads, read once.
bool readMainPreviewSoftwareRenderingSwitch();

inline const Provider<bool> isMainPreviewSoftwareRenderingProvider{
    [](ProviderContainer&) { return std::make_unique<bool>(readMainPreviewSoftwareRenderingSwitch()); },
    "isMainPreviewSoftwareRenderingProvider"};

}  // namespace zv
