#pragma once

#include <memory>

#include <qcoro/qcorofwd.h>

#include "core/di/provider_container.h"

namespace zv {

// The preview's play and stop buttons: runs the command through the main preview port and turns
// its outcome into a preview event. Without a preview target nothing runs and nothing is said; an
// ignored command (a second click while busy) says nothing either. Never throws.
class CameraPreviewCommandController {
public:
    explicit CameraPreviewCommandController(ProviderContainer& container) : container_(container) {}

    QCoro::Task<void> startStreaming();
    QCoro::Task<void> stopStreaming();

private:
    ProviderContainer& container_;
};

// Held for the life of the application.
inline const Provider<CameraPreviewCommandController> cameraPreviewCommandProvider{
    [](ProviderContainer& c) { return std::make_unique<CameraPreviewCommandController>(c); },
    "cameraPreviewCommandProvider"};

}  // namespace zv
