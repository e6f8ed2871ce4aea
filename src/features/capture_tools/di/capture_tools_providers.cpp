/*
 * Wires the capture tools together: the factories read their dependencies from the container and
 * build the notifiers, use cases, sinks and plug-in objects from them. Preview state flows into a
 * capture target and from there into tool availability, while snapshots and recordings run from a
 * notifier through a use case to a frame sink. The sinks are reached both as stream sinks and as
 * services, so both routes must yield the same object. Dependencies read inside a factory are
 * created before the object that needs them; those read inside a stored function are looked up at
 * the call, which keeps creation from running in a circle or starting too early. The recording
 * sink also gets its failure reporter and its wait at application close here.
 */
#include "features/capture_tools/di/capture_tools_providers.h"

#include <memory>

#include <QPointer>

#include "clipwright/clipwright.h"
#include "core/di/core_providers.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/preferences/preference_providers.h"
#include "features/capture_tools/data/repositories/preference_store_capture_preferences_repository.h"
#include "features/capture_tools/data/services/capture_frame_encoder.h"
#include "features/capture_tools/data/services/default_media_directory_resolver.h"
#include "features/capture_tools/data/services/main_preview_recording_frame_sink.h"
#include "features/capture_tools/data/services/main_preview_snapshot_frame_sink.h"
#include "features/capture_tools/data/services/media_directory_port_impls.h"
#include "features/capture_tools/domain/usecases/capture_image_usecase.h"
#include "features/capture_tools/domain/usecases/manage_media_directory_usecase.h"
#include "features/capture_tools/domain/usecases/set_capture_preference_usecases.h"
#include "features/capture_tools/domain/usecases/video_recording_usecases.h"
#include "features/capture_tools/presentation/providers/capture_preferences_notifier.h"
#include "features/capture_tools/presentation/providers/capture_tool_event_notifier.h"
#include "features/capture_tools/presentation/providers/image_capture_notifier.h"
#include "features/capture_tools/presentation/providers/media_directory_actions.h"
#include "features/capture_tools/presentation/providers/video_recording_notifier.h"
#include "features/local_camera/di/streaming_providers.h"
#include "stillgrab/stillgrab.h"

namespace zv {

namespace {

// How long the close waits for recordings' files to be finished.
constexpr int kRecordingFilesFinishedLimitMs = 10000;

// Joins three preview notifiers into one capture target. The function reads their states afresh at
// every run, and each source it reads is also watched; a further input needs its own watch, or its
// changes would go unnoticed. The pointers are borrowed, so the sources have to outlive the
// result.
std::unique_ptr<CurrentCaptureTargetNotifier> createCurrentTarget(ProviderContainer& c) {
    auto* target = &c.read(currentPreviewTargetProvider);
    auto* streaming = &c.read(previewStreamingStatusProvider);
    auto* fps = &c.read(mainPreviewFpsProvider);
    auto current = std::make_unique<CurrentCaptureTargetNotifier>([target, streaming, fps] {
        return captureTargetOf(target->state(), streaming->state(), fps->state());
    });
    current->watch(target);
    current->watch(streaming);
    current->watch(fps);
    return current;
}

// Second stage of the same chain: availability depends on the capture target alone, so a preview
// change reaches it only by way of that target.
std::unique_ptr<CaptureToolAvailabilityNotifier> createAvailability(ProviderContainer& c) {
    auto* target = &c.read(currentCaptureTargetProvider);
    auto availability = std::make_unique<CaptureToolAvailabilityNotifier>(
        [target] { return CaptureToolAvailability::of(target->state()); });
    availability->watch(target);
    return availability;
}

// Gives the use case two functions instead of finished values: the preference store is looked up
// when it is needed, and the resolver is copied into its function because the local one ends with
// this factory.
std::unique_ptr<const ManageMediaDirectoryUseCase> createMediaDirectory(ProviderContainer& c) {
    const DefaultMediaDirectoryResolver resolver;
    ProviderContainer* container = &c;
    return std::make_unique<const ManageMediaDirectoryUseCase>(
        [container]() -> PreferenceStore& { return container->read(preferenceStoreProvider); },
        [resolver] { return resolver.resolve(); });
}

std::unique_ptr<const MediaDirectoryActions> createActions(ProviderContainer& c) {
    auto actions = std::make_unique<MediaDirectoryActions>();
    // The snapshot notifier is read when a button is used, not when the actions are made.
    ProviderContainer* container = &c;
    // A snapshot state without a value gives an empty result; the check has to come before the
    // value is dereferenced.
    actions->currentDirectory = [container]() -> std::optional<QString> {
        const auto& state = container->read(imageCaptureProvider).state();
        if (!state.value) return std::nullopt;
        return state.value->currentDirectory;
    };
    const auto* media = &c.read(manageMediaDirectoryUseCaseProvider);
    // Asks the use case directly, so this path works without creating the snapshot notifier.
    actions->resolveDirectory = [media] { return media->getCurrentDirectory(); };
    auto* launcher = &c.read(mediaDirectoryLauncherProvider);
    actions->checkDirectory = [launcher](const QString& path) { return launcher->problemWith(path); };
    actions->openDirectory = [launcher](const QString& path) { return launcher->open(path); };
    auto* picker = &c.read(mediaDirectoryPickerProvider);
    actions->pickDirectory = [picker](QWidget* context, QString start) {
        return picker->pickDirectory(context, std::move(start));
    };
    // Calls the snapshot notifier only. The recording side is told by the separate function below,
    // so a caller that changes the folder for both has to use both.
    actions->applyDirectory = [container](const QString& path) {
        container->read(imageCaptureProvider).setDirectory(path);
    };
    // The first use may create the recording notifier, which also takes over the sink's end
    // reports.
    actions->syncRecordingDirectory = [container] {
        container->read(videoRecordingProvider).syncDirectoryWithCapture();
    };
    return actions;
}

// The target, preferences, folder use case and events come from the same providers the recording
// notifier reads, so both tools work on one set of state.
std::unique_ptr<ImageCaptureNotifier> createImageCapture(ProviderContainer& c) {
    ImageCaptureNotifier::Dependencies use;
    use.captureImage = &c.read(captureImageUseCaseProvider);
    use.mediaDirectory = &c.read(manageMediaDirectoryUseCaseProvider);
    use.currentTarget = &c.read(currentCaptureTargetProvider);
    use.preferences = &c.read(capturePreferencesProvider);
    use.events = &c.read(captureToolEventProvider);
    return std::make_unique<ImageCaptureNotifier>(use);
}

// shared: every running stream's sink list holds it until that stream's last pass ends
std::shared_ptr<MainPreviewRecordingFrameSink> createRecordingSink(ProviderContainer& c) {
    auto sink = std::make_shared<MainPreviewRecordingFrameSink>(c.read(localCameraStreamOrchestratorProvider),
                                                                c.read(clipwrightPluginProvider),
                                                                c.read(captureFrameEncoderProvider));
    // A recording that ended by itself reaches the user through the recording notifier, which stops
    // its clock (wired when it is made), else straight through the events.
    QPointer<CaptureToolEventNotifier> events = &c.read(captureToolEventProvider);
    sink->setRecordingEndReporter([events](const LocalCameraStreamKey&, const QString& message) {
        // The guarded pointer turns null when the event notifier is destroyed, so a late report is
        // dropped instead of reaching a dead object.
        if (events) events->recordingFailed(message);
    });
    // The close ends the streams in its releases, which ends their recordings; it then waits for
    // their files to be finished. The plug-in takes at most 5 s to write what it still holds.
    const std::weak_ptr<MainPreviewRecordingFrameSink> held = sink;
    // The callback holds the sink weakly, so the registration does not prolong its life. The 10000
    // ms limit is twice the 5 s the plug-in may take, which leaves room for the remaining work.
    c.read(appCleanupRegistryProvider)
        .registerCallback(
            [held]() -> QCoro::Task<> {
                // The capture is read before the first suspension; afterwards the coroutine uses
                // only its own locals and does not depend on the closure staying alive.
                auto finishing = held.lock();
                if (!finishing) co_return;
                auto finished = finishing->filesFinished();
                // The strong reference is needed to obtain the task and is dropped before the
                // wait, so waiting for the files does not itself keep the sink alive.
                finishing.reset();
                co_await std::move(finished);
            },
            &mainPreviewRecordingFrameSinkProvider, QStringLiteral("MainPreviewRecordingFrameSink"),
            kRecordingFilesFinishedLimitMs, AppCleanupRegistry::Stage::finish);
    return sink;
}

// Builds the notifier, then routes the sink's end reports to it. Both steps belong together:
// without the second, a recording that ended by itself would still show as a failure event, but
// the notifier would not hear of it.
std::unique_ptr<VideoRecordingNotifier> createVideoRecording(ProviderContainer& c) {
    VideoRecordingNotifier::Dependencies use;
    use.startRecording = &c.read(startVideoRecordingUseCaseProvider);
    use.stopRecording = &c.read(stopVideoRecordingUseCaseProvider);
    use.mediaDirectory = &c.read(manageMediaDirectoryUseCaseProvider);
    use.currentTarget = &c.read(currentCaptureTargetProvider);
    use.preferences = &c.read(capturePreferencesProvider);
    use.events = &c.read(captureToolEventProvider);
    use.eventBus = &c.read(eventBusProvider);
    auto notifier = std::make_unique<VideoRecordingNotifier>(use);
    QPointer<VideoRecordingNotifier> heard = notifier.get();
    QPointer<CaptureToolEventNotifier> events = use.events;
    // This read creates the sink if there is none yet, which installs the plain events reporter
    // first; the reporter set here then takes its place.
    c.read(mainPreviewRecordingFrameSinkProvider)
        .setRecordingEndReporter([heard, events](const LocalCameraStreamKey& key, const QString& message) {
            // A true answer means the notifier has dealt with the end, so the message is not
            // reported twice. If the notifier is gone or answers false, the events get the
            // message; if they are gone too, it is dropped.
            if (heard && heard->recordingEndedBySink(key, message)) return;
            if (events) events->recordingFailed(message);
        });
    return notifier;
}

}  // namespace

// The factories run when a container asks for the object, not when these constants are
// initialised, so a provider may refer to one that is defined further down.
const Provider<CapturePreferencesRepository> capturePreferencesRepositoryProvider{
    [](ProviderContainer& c) {
        ProviderContainer* container = &c;
        return std::make_unique<PreferenceStoreCapturePreferencesRepository>(
            [container]() -> PreferenceStore& { return container->read(preferenceStoreProvider); });
    },
    "capturePreferencesRepositoryProvider"};

const Provider<const SetImageFormatPreferenceUseCase> setImageFormatPreferenceUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const SetImageFormatPreferenceUseCase>(c.read(stillgrabProvider));
    },
    "setImageFormatPreferenceUseCaseProvider"};

const Provider<const SetVideoEncodingPreferenceUseCase> setVideoEncodingPreferenceUseCaseProvider{
    [](ProviderContainer& c) {
        // Takes the plug-in instance the recording sink also uses, so the encoding choice is
        // applied where the recordings are made.
        return std::make_unique<const SetVideoEncodingPreferenceUseCase>(c.read(clipwrightPluginProvider));
    },
    "setVideoEncodingPreferenceUseCaseProvider"};

const Provider<CapturePreferencesNotifier> capturePreferencesProvider{
    [](ProviderContainer& c) {
        return std::make_unique<CapturePreferencesNotifier>(
            c.read(capturePreferencesRepositoryProvider), c.read(setImageFormatPreferenceUseCaseProvider),
            c.read(setVideoEncodingPreferenceUseCaseProvider));
    },
    "capturePreferencesProvider"};

// Creating the bootstrap also creates the preferences notifier and, through it, the repository,
// both preference use cases and their plug-in objects.
const Provider<CapturePreferencesBootstrap> capturePreferencesBootstrapProvider{
    [](ProviderContainer& c) {
        return std::make_unique<CapturePreferencesBootstrap>(c.read(capturePreferencesProvider));
    },
    "capturePreferencesBootstrapProvider"};

const Provider<CurrentCaptureTargetNotifier> currentCaptureTargetProvider{createCurrentTarget,
                                                                          "currentCaptureTargetProvider"};

const Provider<CaptureToolAvailabilityNotifier> captureToolAvailabilityProvider{
    createAvailability, "captureToolAvailabilityProvider"};

const Provider<const ManageMediaDirectoryUseCase> manageMediaDirectoryUseCaseProvider{
    createMediaDirectory, "manageMediaDirectoryUseCaseProvider"};

// The picker keeps the container itself because the dialog factory asks for it at each call.
const Provider<MediaDirectoryPicker> mediaDirectoryPickerProvider{
    [](ProviderContainer& c) { return std::make_unique<FilePickerMediaDirectoryPicker>(c); },
    "mediaDirectoryPickerProvider"};

// No functions are passed, so the launcher uses its local-address check and the desktop services.
const Provider<MediaDirectoryLauncher> mediaDirectoryLauncherProvider{
    [](ProviderContainer&) { return std::make_unique<UrlMediaDirectoryLauncher>(); },
    "mediaDirectoryLauncherProvider"};

const Provider<const MediaDirectoryActions> mediaDirectoryActionsProvider{createActions,
                                                                          "mediaDirectoryActionsProvider"};

// Reads nothing from the container, so the notifiers and the recording sink can all depend on it
// without forming a circle.
const Provider<CaptureToolEventNotifier> captureToolEventProvider{
    [](ProviderContainer&) { return std::make_unique<CaptureToolEventNotifier>(); },
    "captureToolEventProvider"};

const Provider<const CaptureFrameEncoder> captureFrameEncoderProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const CaptureFrameEncoder>(c.read(stillgrabProvider),
                                                           &c.read(clipwrightPluginProvider));
    },
    "captureFrameEncoderProvider"};

// shared: every running stream's sink list holds it until that stream's last pass ends
const Provider<MainPreviewSnapshotFrameSink> mainPreviewSnapshotFrameSinkProvider{
    [](ProviderContainer& c) {
        // The wait for a new image file is left at its default of 100 ms.
        return std::make_shared<MainPreviewSnapshotFrameSink>(
            c.read(localCameraStreamFrameAccessControllerProvider), c.read(captureFrameEncoderProvider));
    },
    "mainPreviewSnapshotFrameSinkProvider"};

// shared: the snapshot sink itself
const Provider<MainPreviewSnapshotService> mainPreviewSnapshotServiceProvider{
    [](ProviderContainer& c) -> std::shared_ptr<MainPreviewSnapshotService> {
        // Building a second sink here would give it its own table of pending snapshots, which the
        // streams' frames would never reach.
        return c.readShared(mainPreviewSnapshotFrameSinkProvider);
    },
    "mainPreviewSnapshotServiceProvider"};

const Provider<const CaptureImageUseCase> captureImageUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const CaptureImageUseCase>(c.read(mainPreviewSnapshotServiceProvider));
    },
    "captureImageUseCaseProvider"};

const Provider<ImageCaptureNotifier> imageCaptureProvider{createImageCapture, "imageCaptureProvider"};

// The platform object is passed as a shared pointer, not borrowed like the plain references
// elsewhere.
const Provider<Clipwright> clipwrightPluginProvider{
    [](ProviderContainer& c) {
        return std::make_unique<Clipwright>(c.readShared(clipwrightPlatformProvider));
    },
    "clipwrightPluginProvider"};

// The factory also registers the wait at close, so a run that never creates the sink has no such
// wait.
const Provider<MainPreviewRecordingFrameSink> mainPreviewRecordingFrameSinkProvider{
    createRecordingSink, "mainPreviewRecordingFrameSinkProvider"};

// shared: the recording sink itself
const Provider<MainPreviewRecordingService> mainPreviewRecordingServiceProvider{
    [](ProviderContainer& c) -> std::shared_ptr<MainPreviewRecordingService> {
        return c.readShared(mainPreviewRecordingFrameSinkProvider);
    },
    "mainPreviewRecordingServiceProvider"};

const Provider<const StartVideoRecordingUseCase> startVideoRecordingUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const StartVideoRecordingUseCase>(
            c.read(mainPreviewRecordingServiceProvider));
    },
    "startVideoRecordingUseCaseProvider"};

// Stop has to reach the same service as start, since the running recordings are kept by that sink.
const Provider<const StopVideoRecordingUseCase> stopVideoRecordingUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const StopVideoRecordingUseCase>(c.read(mainPreviewRecordingServiceProvider));
    },
    "stopVideoRecordingUseCaseProvider"};

const Provider<VideoRecordingNotifier> videoRecordingProvider{createVideoRecording, "videoRecordingProvider"};

}  // namespace zv
