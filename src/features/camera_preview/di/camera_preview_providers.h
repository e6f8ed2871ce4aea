#pragma once

#include <memory>

#include "core/di/provider_container.h"

namespace zv {

class CameraPreviewNotifier;
class CameraPreviewStreamCoordinator;
class MainPreviewLocalStreamSinkFactory;

std::shared_ptr<MainPreviewLocalStreamSinkFactory> createMainPreviewLocalStreamSinkFactory(
    ProviderContainer& c);
std::shared_ptr<CameraPreviewStreamCoordinator> createCameraPreviewStreamCoordinator(ProviderContainer& c);
std::shared_ptr<CameraPreviewNotifier> createCameraPreviewNotifier(ProviderContainer& c);

// The sinks of every start of the main preview's local stream.
inline const Provider<MainPreviewLocalStreamSinkFactory> mainPreviewLocalStreamSinkFactoryProvider{
    createMainPreviewLocalStreamSinkFactory, "mainPreviewLocalStreamSinkFactoryProvider"};

inline const Provider<CameraPreviewStreamCoordinator> cameraPreviewStreamCoordinatorProvider{
    createCameraPreviewStreamCoordinator, "cameraPreviewStreamCoordinatorProvider"};

// The main preview's state and its start and stop, for the life of the container.
inline const Provider<CameraPreviewNotifier> cameraPreviewNotifierProvider{createCameraPreviewNotifier,
                                                                           "cameraPreviewNotifierProvider"};

}  // namespace zv
