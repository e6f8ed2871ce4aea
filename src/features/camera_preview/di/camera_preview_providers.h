#pragma once

#include <memory>

#include "core/di/provider_container.h"

namespace zv {

class CameraPreviewNotifier;
class CameraPreviewStreamCoordinator;
class MainPreviewLocalStreamSinkFactory;
class MainPreviewPropertyRefresher;

std::shared_ptr<MainPreviewLocalStreamSinkFactory> createMainPreviewLocalStreamSinkFactory(
    ProviderContainer& c);
std::shared_ptr<CameraPreviewStreamCoordinator> createCameraPreviewStreamCoordinator(ProviderContainer& c);
std::shared_ptr<CameraPreviewNotifier> createCameraPreviewNotifier(ProviderContainer& c);
std::shared_ptr<MainPreviewPropertyRefresher> createMainPreviewPropertyRefresher(ProviderContainer& c);

// The sinks of every start of the main preview's local stream.
inline const Provider<MainPreviewLocalStreamSinkFactory> mainPreviewLocalStreamSinkFactoryProvider{
    createMainPreviewLocalStreamSinkFactory, "mainPreviewLocalStreamSinkFactoryProvider"};

inline const Provider<CameraPreviewStreamCoordinator> cameraPreviewStreamCoordinatorProvider{
    createCameraPreviewStreamCoordinator, "cameraPreviewStreamCoordinatorProvider"};

// What reads the camera controls again after a start; reads nothing until the application links it.
inline const Provider<MainPreviewPropertyRefresher> mainPreviewPropertyRefresherProvider{
    createMainPreviewPropertyRefresher, "mainPreviewPropertyRefresherProvider"};

// The main preview's state and its start and stop, for the life of the container.
inline const Provider<CameraPreviewNotifier> cameraPreviewNotifierProvider{createCameraPreviewNotifier,
                                                                           "cameraPreviewNotifierProvider"};

}  // namespace zv
