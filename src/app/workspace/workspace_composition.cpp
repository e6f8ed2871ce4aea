#include "app/workspace/workspace_composition.h"

#include <memory>

#include <qcoro/qcorotask.h>

#include "app/presentation/local_camera_selection_composition.h"
#include "app/providers/developer_mode_provider.h"
#include "app/providers/feature_user_event_log_bridges.h"
#include "app/services/unhandled_failure_reporter.h"
#include "app/workspace/capture_tools_composition.h"
#include "app/workspace/main_camera_composition.h"
#include "app/workspace/multi_firmware_composition.h"
#include "app/workspace/preview_overlay_composition.h"
#include "app/workspace/production_workspace_panel_registry.h"
#include "app/workspace/production_workspace_surface_definitions.h"
#include "app/workspace/recondition_composition.h"
#include "app/workspace/simulation_composition.h"
#include "app/workspace/window_close_composition.h"
#include "core/di/provider_container.h"
#include "features/bralix/di/bralix_model_upload_providers.h"
#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_preview/di/camera_information_developer_mode_provider.h"
#include "features/camera_preview/di/camera_preview_controls_developer_mode_provider.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/domain/services/main_preview_property_refresher.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/camera_preview/presentation/providers/main_preview_adapters.h"
#include "features/camera_preview/presentation/providers/main_preview_command_port.h"
#include "features/firmware_management/data/services/guarded_firmware_main_preview_access.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/gmsl_link_margin/di/gmsl_margin_providers.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/preview_overlay/presentation/providers/imu_providers.h"
#include "features/property_controls/di/property_usecase_providers.h"
#include "features/property_controls/domain/usecases/refresh_property_controls_usecase.h"
#include "features/property_controls/presentation/providers/property_control_target_providers.h"
#include "features/workspace_layout/presentation/providers/workspace_panel_registry_providers.h"
#include "features/workspace_layout/presentation/providers/workspace_widget_setup_providers.h"
#include "presentation/navigation/current_tab_provider.h"

namespace zv {

std::optional<WorkspaceSurfaceId> workspaceSurfaceForTab(TabType tab) {
    switch (tab) {
        case TabType::settings:
            return WorkspaceSurfaceId::settings;
        case TabType::tools:
            return WorkspaceSurfaceId::tools;
        case TabType::labs:
            return WorkspaceSurfaceId::labs;
        case TabType::simulation:
            return std::nullopt;
    }
    return std::nullopt;
}

namespace {

// The camera controls of the main camera (as the control mode maps it) read again; nothing without one.
QCoro::Task<void> refreshMainCameraPropertyControls(std::optional<CameraPropertyControlTarget> target,
                                                    const RefreshPropertyControlsUseCase* refresh) {
    if (!target) co_return;
    auto reading = (*refresh)(*target);
    co_await std::move(reading);
}

// Keeps a feature's developer-mode flag (a StateNotifier<bool> with setEnabled) in step with the setting.
// The container owns the flag; its features borrow it.
template <class Flag>
void followDeveloperMode(ProviderContainer& container, const Provider<Flag>& provider) {
    container.overrideFactory<Flag>(provider, [](ProviderContainer& c) {
        auto& developer = c.read(developerModeProvider);
        auto value = std::make_unique<Flag>(developer.state().isEnabled);
        QObject::connect(&developer, &NotifierBase::changed, value.get(),
                         [v = value.get(), d = &developer] { v->setEnabled(d->state().isEnabled); });
        return value;
    });
}

// The firmware update stops the main preview of its device inside its own guarded run; any other
// device, or a preview that does not stream it, is left to the update itself.
QCoro::Task<bool> stopMainPreviewForFirmware(const CameraPreviewNotifier* preview,
                                             MainPreviewCommandPort* port,
                                             MainCameraLifecycleOwnership ownership, QString devicePath) {
    const CameraPreviewState& state = preview->state();
    const auto* local = state.target ? std::get_if<LocalCameraPreviewTarget>(&*state.target) : nullptr;
    if (!state.isStreaming || !local || local->devicePath != devicePath) co_return false;
    auto stopping = port->stopInTransaction(ownership, false, LocalCameraStreamStopReason::userRequested);
    const PreviewCommandResult result = co_await std::move(stopping);
    co_return isSucceeded(result);
}

PropertyPreviewStreamingStatus propertyPreviewStatusOf(const std::optional<CameraPreviewTarget>& target,
                                                       bool isStreaming) {
    if (!target) return {};
    return {previewTargetCameraType(*target), previewTargetId(*target), isStreaming};
}

}  // namespace

void composeWorkspace(ProviderContainer& container) {
    registerFeatureUserEventLogBridges(container);
    composeMainCamera(container);
    composeLocalCameraSelection(container);
    composeCaptureTools(container);
    composeSimulation(container);
    composeRecondition(container);
    composeMultiFirmware(container);
    composeWindowClose(container);
    container.overrideFactory<const WorkspacePanelRegistry>(
        workspacePanelRegistryProvider, [](ProviderContainer&) {
            return std::make_unique<const WorkspacePanelRegistry>(createProductionWorkspacePanelRegistry());
        });
    container.overrideFamily<const WorkspaceSurfaceDefinition, WorkspaceSurfaceId>(
        workspaceSurfaceDefinitionProvider, [](ProviderContainer&, const WorkspaceSurfaceId& surface) {
            return std::make_unique<const WorkspaceSurfaceDefinition>(
                createProductionWorkspaceSurfaceDefinition(surface));
        });
    container.overrideFactory<WorkspaceDeveloperModeValue>(
        workspaceDeveloperModeProvider, [](ProviderContainer& c) {
            auto* developer = &c.read(developerModeProvider);
            auto value = std::make_unique<WorkspaceDeveloperModeValue>(
                [developer] { return developer->state().isEnabled; });
            value->watch(developer);
            return value;
        });
    // Features below the application keep their own copy of the developer mode switch.
    followDeveloperMode(container, firmwareDeveloperModeProvider);    // beta versions counted
    followDeveloperMode(container, gmslMarginDeveloperModeProvider);  // demonstration cameras, simulated runs
    followDeveloperMode(container, cameraInformationDeveloperModeProvider);  // the bootdata dialog offered
    followDeveloperMode(container,
                        cameraPreviewControlsDeveloperModeProvider);  // focus assist and zoom offered
    followDeveloperMode(container,
                        previewOverlayDeveloperModeProvider);  // IMU mode switch and sliders offered
    followDeveloperMode(container,
                        bralixModelControlsDeveloperModeProvider);  // the guided AI model upload offered
    followDeveloperMode(container,
                        cameraDriverDeveloperModeProvider);  // demonstration boards and environments
    composePreviewOverlays(container);
    // A Bralix main camera swaps the local-only panels for the network ones.
    container.overrideFactory<WorkspaceMainCameraKindNotifier>(
        workspaceMainCameraKindProvider, [](ProviderContainer& c) {
            auto& type = c.read(currentCrossFeatureCameraTypeProvider);
            auto kind = std::make_unique<WorkspaceMainCameraKindNotifier>();
            kind->setIsBralixCamera(type.state() == CameraType::bralix);
            QObject::connect(&type, &NotifierBase::changed, kind.get(), [k = kind.get(), t = &type] {
                k->setIsBralixCamera(t->state() == CameraType::bralix);
            });
            return kind;
        });
    // The firmware panel follows the selected main camera. shared: the firmware panel still holds it
    // as a share.
    container.overrideFactory<FirmwareLocalCameraContextNotifier>(
        firmwareLocalCameraContextProvider, [](ProviderContainer& c) {
            auto& camera = c.read(cameraInformationNotifierProvider);
            auto context = std::make_shared<FirmwareLocalCameraContextNotifier>(camera.state());
            QObject::connect(&camera, &NotifierBase::changed, context.get(),
                             [ctx = context.get(), cam = &camera] { ctx->setMainCameraState(cam->state()); });
            return context;
        });
    // The camera controls (and through them the profiles) follow the selected main camera. shared: the
    // control target still holds it as a share.
    container.overrideFactory<PropertyControlMainCameraNotifier>(
        propertyControlMainCameraProvider, [](ProviderContainer& c) {
            auto& camera = c.read(cameraInformationNotifierProvider);
            auto main = std::make_shared<PropertyControlMainCameraNotifier>(camera.state());
            QObject::connect(&camera, &NotifierBase::changed, main.get(),
                             [m = main.get(), cam = &camera] { m->setMainCameraState(cam->state()); });
            return main;
        });
    // An update that reset or broke the main camera ends with its selection cleared: the session it
    // leaves behind answers nothing any more. The notifiers it reaches are read while it is made, so
    // the container ends them after it. shared: the firmware feature hands the same instance out
    // under its interface.
    container.overrideFactory<GuardedFirmwareMainPreviewAccess>(
        guardedFirmwareMainPreviewAccessProvider, [](ProviderContainer& c) {
            auto access =
                std::make_shared<GuardedFirmwareMainPreviewAccess>(c.read(mainCameraLifecycleGuardProvider));
            auto* camera = &c.read(cameraInformationNotifierProvider);
            access->setSelectionClearer([camera] {
                runReportingFailures(camera->clearSelection(), QStringLiteral("FirmwareManagement"));
            });
            const auto* preview = &c.read(cameraPreviewNotifierProvider);
            auto* port = &c.read(mainPreviewCommandPortProvider);
            access->setInTransactionStop([preview, port](MainCameraLifecycleOwnership ownership,
                                                         QString devicePath) {
                return stopMainPreviewForFirmware(preview, port, std::move(ownership), std::move(devicePath));
            });
            return access;
        });
    // A camera may change its control values when its stream starts: the controls read them again.
    // shared: the main preview still holds it as a share.
    container.overrideFactory<MainPreviewPropertyRefresher>(
        mainPreviewPropertyRefresherProvider, [](ProviderContainer& c) {
            // Read at each start, not now: the controls' providers need the main camera's, which
            // need the preview's.
            ProviderContainer* at = &c;
            return std::make_shared<MainPreviewPropertyRefresher>([at] {
                return refreshMainCameraPropertyControls(
                    at->read(currentPropertyControlTargetProvider).state(),
                    &at->read(refreshPropertyControlsUseCaseProvider));
            });
        });
    // The property controls and the profiles learn from the main preview which camera streams.
    // shared: both still hold it as a share.
    container.overrideFactory<PropertyPreviewStreamingStatusNotifier>(
        propertyPreviewStreamingStatusProvider, [](ProviderContainer& c) {
            auto& lifecycle = c.read(mainPreviewLifecycleProvider);
            auto status = std::make_shared<PropertyPreviewStreamingStatusNotifier>();
            status->setStatus(
                propertyPreviewStatusOf(lifecycle.state().target, lifecycle.state().isStreaming));
            QObject::connect(
                &lifecycle, &NotifierBase::changed, status.get(), [s = status.get(), l = &lifecycle] {
                    s->setStatus(propertyPreviewStatusOf(l->state().target, l->state().isStreaming));
                });
            return status;
        });
    container.overrideFactory<CurrentWorkspaceSurface>(
        currentWorkspaceSurfaceProvider, [](ProviderContainer& c) {
            auto* tab = &c.read(currentTabProvider);
            auto surface = std::make_unique<CurrentWorkspaceSurface>(
                [tab] { return workspaceSurfaceForTab(tab->state()); });
            surface->watch(tab);
            return surface;
        });
}

}  // namespace zv
