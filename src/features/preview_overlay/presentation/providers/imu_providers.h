#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"

namespace zv {

class GetImuDataUseCase;
class ImuPreferencesService;
class ImuRepository;
class ImuViewerStateNotifier;
class PreparedLocalCamera;
class ResetImuUseCase;

// Over the SDK gateway and the main session store.
extern const Provider<ImuRepository> imuRepositoryProvider;
extern const Provider<GetImuDataUseCase> getImuDataUseCaseProvider;
extern const Provider<ResetImuUseCase> resetImuUseCaseProvider;
// The IMU viewer; it follows the main preview through previewOverlayStreamStatusProvider.
extern const Provider<ImuViewerStateNotifier> imuViewerStateProvider;
extern const Provider<ImuPreferencesService> imuPreferencesServiceProvider;

// The main camera when it is an opened local camera; none otherwise. Empty on its own; the
// application feeds it from the main camera state.
// shared: the prepared camera is an immutable value its session holds as well
class ImuMainLocalCameraNotifier : public StateNotifier<std::shared_ptr<const PreparedLocalCamera>> {
public:
    ImuMainLocalCameraNotifier() : StateNotifier(nullptr) {}
    void setCamera(std::shared_ptr<const PreparedLocalCamera> camera) { setState(std::move(camera)); }
};
inline const Provider<ImuMainLocalCameraNotifier> imuMainLocalCameraProvider{
    [](ProviderContainer&) { return std::make_unique<ImuMainLocalCameraNotifier>(); },
    "imuMainLocalCameraProvider"};

// A plain switch that lives for the run.
class ImuFlagNotifier : public StateNotifier<bool> {
public:
    ImuFlagNotifier() : StateNotifier(false) {}
    void set(bool value) { setState(value); }
};
using ImuDataPanelPipStateNotifier = ImuFlagNotifier;
using ImuDataPanelPipPreferenceNotifier = ImuFlagNotifier;
// The data panel's picture-in-picture window is open.
inline const Provider<ImuDataPanelPipStateNotifier> imuDataPanelPipStateProvider{
    [](ProviderContainer&) { return std::make_unique<ImuDataPanelPipStateNotifier>(); },
    "imuDataPanelPipStateProvider"};
// The user wants the data in the picture-in-picture window.
inline const Provider<ImuDataPanelPipPreferenceNotifier> imuDataPanelPipPreferenceProvider{
    [](ProviderContainer&) { return std::make_unique<ImuDataPanelPipPreferenceNotifier>(); },
    "imuDataPanelPipPreferenceProvider"};

// Developer mode as the IMU control panel sees it (mode switch and sliders); off on its own. The
// application feeds it from its developer-mode switch.
class PreviewOverlayDeveloperModeNotifier : public StateNotifier<bool> {
public:
    explicit PreviewOverlayDeveloperModeNotifier(bool enabled = false) : StateNotifier<bool>(enabled) {}
    void setEnabled(bool enabled) { setState(enabled); }
};
inline const Provider<PreviewOverlayDeveloperModeNotifier> previewOverlayDeveloperModeProvider{
    [](ProviderContainer&) { return std::make_unique<PreviewOverlayDeveloperModeNotifier>(); },
    "previewOverlayDeveloperModeProvider"};

}  // namespace zv
