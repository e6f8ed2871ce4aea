/*
 * Wires the main preview's objects together in the container: the sink factory, the coordinator
 * that starts and stops streams, and the notifier built on top of it. Control goes down from the
 * notifier through the coordinator to the local stream service or the Bralix use cases. Frame
 * rates and errors come back up through callbacks that look the notifier up in the container,
 * while software frames go straight to a frame store that both the coordinator's callbacks and the
 * notifier use. A shared flag, cleared when the coordinator is deleted, cuts off late frame rate
 * and error reports.
 */
#include "features/camera_preview/di/camera_preview_providers.h"

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/lifecycle/app_cleanup_registry.h"
#include "features/bralix/di/bralix_ai_model_providers.h"
#include "features/bralix/di/bralix_session_usecase_providers.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/camera_preview/data/services/main_preview_local_stream_sink_factory.h"
#include "features/camera_preview/di/main_preview_capture_sink_providers.h"
#include "features/camera_preview/domain/services/camera_preview_stream_coordinator.h"
#include "features/camera_preview/domain/services/main_preview_property_refresher.h"
#include "features/camera_preview/domain/usecases/start_main_local_preview_stream_usecase.h"
#include "features/camera_preview/domain/usecases/stop_main_local_preview_stream_usecase.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/camera_preview/presentation/providers/main_preview_software_rendering_frames_notifier.h"
#include "features/camera_preview/presentation/providers/main_preview_target_provider.h"
#include "features/focus_assist/data/services/main_preview_focus_frame_sink.h"
#include "features/focus_assist/di/focus_assist_providers.h"
#include "features/local_camera/di/main_preview_stream_providers.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "features/video_texture/di/video_texture_providers.h"

namespace zv {

namespace {

// A finished task for callbacks that must return one but have nothing to do.
QCoro::Task<> previewProvidersNothingToWait() { co_return; }

std::unique_ptr<MainPreviewLocalStreamSinkFactory> createMainPreviewLocalStreamSinkFactory(
    ProviderContainer& c) {
    // A sink that is not there (a slot the application left empty) is left out of the list. The
    // sinks are shares: every stream's sink list holds them.
    return std::make_unique<MainPreviewLocalStreamSinkFactory>(
        c.readShared(mainPreviewSnapshotSinkSlotProvider), c.readShared(mainPreviewRecordingSinkSlotProvider),
        c.readShared(videoFrameOutputProvider), c.readShared(mainPreviewFocusFrameSinkProvider));
}

using OwnedCoordinator =
    std::unique_ptr<CameraPreviewStreamCoordinator, std::function<void(CameraPreviewStreamCoordinator*)>>;

// The collaborators are resolved once here and then captured as plain pointers, so they are
// borrowed from the container; the coordinator owns only the two local use cases and the closures.
OwnedCoordinator createCameraPreviewStreamCoordinator(ProviderContainer& c) {
    // One service goes to both the start and the stop use case, so a stop acts on the same service
    // that ran the start.
    auto& service = c.read(mainLocalPreviewStreamServiceProvider);
    const auto* sinks = &c.read(mainPreviewLocalStreamSinkFactoryProvider);
    auto* frames = &c.read(mainPreviewSoftwareRenderingFramesProvider);
    auto* bralix = &c.read(bralixProvider);
    const auto* loadAiModel = &c.read(bralixLoadAiModelOnStreamingProvider);
    // The preview notifier is built over this coordinator, so the stream's reports find it
    // through the container; a report after it is gone is dropped. A frame still in flight can
    // outlive the container itself, so the reports first ask whether this coordinator still lives.
    ProviderContainer* container = &c;
    // shared: the stream's report callbacks read it after the coordinator, and maybe the container, are gone
    auto alive = std::make_shared<bool>(true);

    // Every collaborator must be in place before the struct is moved into the coordinator at the
    // end.
    CameraPreviewStreamCoordinator::Collaborators use;
    use.startLocal = std::make_unique<StartMainLocalPreviewStreamUseCase>(
        service,
        [sinks](bool softwareRendering, MainPreviewLocalStreamSinkFactory::OnError onError,
                MainPreviewLocalStreamSinkFactory::OnFrameStats onFrameStats,
                MainPreviewLocalStreamSinkFactory::OnSoftwareFrame onSoftwareFrame) {
            // The list is built anew for each start, with the rendering mode passed in at that
            // moment.
            return sinks->build(softwareRendering, std::move(onError), std::move(onFrameStats),
                                std::move(onSoftwareFrame));
        },
        [container, alive](const QString& devicePath, double fps) {
            // The order of the tests matters: the flag comes first because the container pointer
            // may already dangle once it is false, and the short circuit then leaves the container
            // untouched.
            if (!*alive || !container->exists(cameraPreviewNotifierProvider)) return;
            container->read(cameraPreviewNotifierProvider).setLocalPreviewFps(devicePath, fps);
        },
        [container, alive](QString devicePath, int errorCode) -> QCoro::Task<> {
            // The same two tests as for the frame rate, but the stream expects a task back, so a
            // dropped error yields a finished one.
            if (!*alive || !container->exists(cameraPreviewNotifierProvider))
                return previewProvidersNothingToWait();
            // The notifier's task is handed on rather than awaited here, so this lambda is no
            // coroutine and its captures need not survive a suspension; whoever awaits the result
            // waits for the notifier's handling.
            return container->read(cameraPreviewNotifierProvider)
                .handleLocalPreviewStreamError(std::move(devicePath), errorCode);
        },
        [frames](const QString& devicePath, QByteArray bytes, int width, int height, int format, double) {
            // Frames are filed by device path, the same key the stop uses to clear them. The
            // format arrives as a plain number and is turned into the enum here; the frame rate is
            // left out because it has its own report.
            frames->setFrame(devicePath, localCameraImageFormatFromValue(format), std::move(bytes), width,
                             height);
        });
    // Clearing by device path removes the stopped camera's software frame without touching those
    // of other devices.
    use.stopLocal = std::make_unique<StopMainLocalPreviewStreamUseCase>(
        service, [frames](const QString& devicePath) { frames->clearDevice(devicePath); });
    use.startBralix = &c.read(startStreamingSessionUseCaseProvider);
    use.stopBralix = &c.read(stopStreamingSessionUseCaseProvider);
    // Looks the address up in the state at the time of the call, so the coordinator sees the
    // device as last updated. An unknown address gives an empty entry and so no device.
    use.bralixDevice = [bralix](const QString& ip) -> std::optional<BralixEntity> {
        const BralixDeviceStates::Entry entry = bralix->state().deviceStates.value(ip);
        if (!entry) return std::nullopt;
        return entry->device;
    };
    // Reads the same entry as the device lookup, but at its own call, so the two answers can come
    // from different states if one changes in between.
    use.bralixAiModelId = [bralix](const QString& ip) -> std::optional<QString> {
        const BralixDeviceStates::Entry entry = bralix->state().deviceStates.value(ip);
        if (!entry) return std::nullopt;
        return entry->selectedAiModelId;
    };
    use.syncBralixDevice = [bralix](const BralixEntity& device) { bralix->syncSelectedDevice(device); };
    // Reads the setting at each call rather than once here, so a change applies without rebuilding
    // the coordinator.
    use.loadAiModelOnStreaming = [loadAiModel] { return loadAiModel->state(); };
    // The custom deleter ties the flag to the coordinator's life. The flag and the callbacks share
    // one bool, so clearing it here is seen by every copy still held by a stream.
    return OwnedCoordinator(new CameraPreviewStreamCoordinator(std::move(use)),
                            [alive](CameraPreviewStreamCoordinator* coordinator) {
                                *alive = false;
                                // Deleted only after the flag is cleared, so a report raised
                                // during the destructor is dropped as well.
                                delete coordinator;
                            });
}

// shared: the firmware update's stop watches it through a weak share
std::shared_ptr<CameraPreviewNotifier> createCameraPreviewNotifier(ProviderContainer& c) {
    CameraPreviewNotifier::Dependencies use;
    // The dependency runs one way: the notifier takes the coordinator here, and the coordinator
    // finds the notifier only when a report arrives. Reading the notifier while building the
    // coordinator would close a circle.
    use.coordinator = &c.read(cameraPreviewStreamCoordinatorProvider);
    use.guard = &c.read(mainCameraLifecycleGuardProvider);
    use.liveness = &c.read(mainCameraStreamLivenessProvider);
    use.targets = &c.read(mainPreviewTargetProvider);
    // The same Bralix state the coordinator's lookups read, so both judge a device from one
    // source.
    use.bralix = &c.read(bralixProvider);
    // The store the coordinator's callbacks fill and clear, which lets the notifier see those
    // frames without passing them through the coordinator.
    use.softwareFrames = &c.read(mainPreviewSoftwareRenderingFramesProvider);
    use.properties = &c.read(mainPreviewPropertyRefresherProvider);
    use.cleanup = &c.read(appCleanupRegistryProvider);
    use.networkStreamsStartedHere = &c.read(bralixStreamsStartedHereProvider);
    return std::make_shared<CameraPreviewNotifier>(use);
}

}  // namespace

const Provider<MainPreviewLocalStreamSinkFactory> mainPreviewLocalStreamSinkFactoryProvider{
    createMainPreviewLocalStreamSinkFactory, "mainPreviewLocalStreamSinkFactoryProvider"};

// The provider holds the coordinator with its custom deleter, which is what clears the flag when
// the container lets go of it.
const Provider<CameraPreviewStreamCoordinator> cameraPreviewStreamCoordinatorProvider{
    createCameraPreviewStreamCoordinator, "cameraPreviewStreamCoordinatorProvider"};

// Built without collaborators, so it depends on nothing else in the container.
const Provider<MainPreviewPropertyRefresher> mainPreviewPropertyRefresherProvider{
    [](ProviderContainer&) { return std::make_unique<MainPreviewPropertyRefresher>(); },
    "mainPreviewPropertyRefresherProvider"};

const Provider<CameraPreviewNotifier> cameraPreviewNotifierProvider{createCameraPreviewNotifier,
                                                                    "cameraPreviewNotifierProvider"};

}  // namespace zv
