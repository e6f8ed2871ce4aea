#pragma once

#include "core/di/provider_container.h"

namespace zv {

class CameraPreviewNotifier;
class CameraPreviewStreamCoordinator;
class MainPreviewLocalStreamSinkFactory;
class MainPreviewPropertyRefresher;

// The sinks of every start of the main preview's local stream.
extern const Provider<MainPreviewLocalStreamSinkFactory> mainPreviewLocalStreamSinkFactoryProvider;

extern const Provider<CameraPreviewStreamCoordinator> cameraPreviewStreamCoordinatorProvider;

// What reads the camera controls again after a start; reads nothing until the application links it.
extern const Provider<MainPreviewPropertyRefresher> mainPreviewPropertyRefresherProvider;

// The main preview's state and its start and stop, for the life of the container.
extern const Provider<CameraPreviewNotifier> cameraPreviewNotifierProvider;

}  // namespace zv
