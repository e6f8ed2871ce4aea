#include "features/capture_tools/di/capture_tools_providers.h"

#include "clipwright/clipwright.h"
#include "core/di/core_providers.h"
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

namespace zv::capture_tools_di {

std::shared_ptr<CapturePreferencesRepository> createRepository(ProviderContainer& c) {
    // The container outlives every provider it holds.
    return std::make_shared<PreferenceStoreCapturePreferencesRepository>(
        [&c] { return c.readShared(preferenceStoreProvider); });
}

std::shared_ptr<const SetImageFormatPreferenceUseCase> createSetImageFormat(ProviderContainer& c) {
    return std::make_shared<const SetImageFormatPreferenceUseCase>(c.readShared(stillgrabProvider));
}

std::shared_ptr<const SetVideoEncodingPreferenceUseCase> createSetVideoEncoding(ProviderContainer& c) {
    return std::make_shared<const SetVideoEncodingPreferenceUseCase>(
        std::make_shared<Clipwright>(c.readShared(clipwrightPlatformProvider)));
}

std::shared_ptr<CapturePreferencesNotifier> createPreferences(ProviderContainer& c) {
    return std::make_shared<CapturePreferencesNotifier>(
        c.readShared(capturePreferencesRepositoryProvider),
        c.readShared(setImageFormatPreferenceUseCaseProvider),
        c.readShared(setVideoEncodingPreferenceUseCaseProvider));
}

std::shared_ptr<CapturePreferencesBootstrap> createBootstrap(ProviderContainer& c) {
    return std::make_shared<CapturePreferencesBootstrap>(c.readShared(capturePreferencesProvider));
}

std::shared_ptr<CurrentCaptureTargetNotifier> createCurrentTarget(ProviderContainer& c) {
    auto target = c.readShared(currentPreviewTargetProvider);
    auto streaming = c.readShared(previewStreamingStatusProvider);
    auto fps = c.readShared(mainPreviewFpsProvider);
    auto current = std::make_shared<CurrentCaptureTargetNotifier>([target, streaming, fps] {
        return captureTargetOf(target->state(), streaming->state(), fps->state());
    });
    current->watch(target.get());
    current->watch(streaming.get());
    current->watch(fps.get());
    return current;
}

std::shared_ptr<CaptureToolAvailabilityNotifier> createAvailability(ProviderContainer& c) {
    auto target = c.readShared(currentCaptureTargetProvider);
    auto availability = std::make_shared<CaptureToolAvailabilityNotifier>(
        [target] { return CaptureToolAvailability::of(target->state()); });
    availability->watch(target.get());
    return availability;
}

std::shared_ptr<const ManageMediaDirectoryUseCase> createMediaDirectory(ProviderContainer& c) {
    const DefaultMediaDirectoryResolver resolver;
    return std::make_shared<const ManageMediaDirectoryUseCase>(
        [&c] { return c.readShared(preferenceStoreProvider); }, [resolver] { return resolver.resolve(); });
}

std::shared_ptr<MediaDirectoryPicker> createPicker(ProviderContainer& c) {
    return std::make_shared<FilePickerMediaDirectoryPicker>(c);
}

std::shared_ptr<MediaDirectoryLauncher> createLauncher(ProviderContainer&) {
    return std::make_shared<UrlMediaDirectoryLauncher>();
}

std::shared_ptr<const MediaDirectoryActions> createActions(ProviderContainer& c) {
    auto actions = std::make_shared<MediaDirectoryActions>();
    // The snapshot notifier is read when a button is used, not when the actions are made.
    ProviderContainer* container = &c;
    actions->currentDirectory = [container]() -> std::optional<QString> {
        const auto& state = container->read(imageCaptureProvider).state();
        if (!state.value) return std::nullopt;
        return state.value->currentDirectory;
    };
    auto media = c.readShared(manageMediaDirectoryUseCaseProvider);
    actions->resolveDirectory = [media] { return media->getCurrentDirectory(); };
    auto launcher = c.readShared(mediaDirectoryLauncherProvider);
    actions->checkDirectory = [launcher](const QString& path) { return launcher->problemWith(path); };
    actions->openDirectory = [launcher](const QString& path) { return launcher->open(path); };
    auto picker = c.readShared(mediaDirectoryPickerProvider);
    actions->pickDirectory = [picker](QWidget* context, QString start) {
        return picker->pickDirectory(context, std::move(start));
    };
    actions->applyDirectory = [container](const QString& path) {
        container->read(imageCaptureProvider).setDirectory(path);
    };
    actions->syncRecordingDirectory = [container] {
        container->read(videoRecordingProvider).syncDirectoryWithCapture();
    };
    return actions;
}

std::shared_ptr<CaptureToolEventNotifier> createEvents(ProviderContainer&) {
    return std::make_shared<CaptureToolEventNotifier>();
}

std::shared_ptr<const CaptureFrameEncoder> createEncoder(ProviderContainer& c) {
    return std::make_shared<const CaptureFrameEncoder>(c.readShared(stillgrabProvider),
                                                       c.readShared(clipwrightPluginProvider));
}

std::shared_ptr<MainPreviewSnapshotFrameSink> createSnapshotSink(ProviderContainer& c) {
    return std::make_shared<MainPreviewSnapshotFrameSink>(
        c.readShared(localCameraStreamFrameAccessControllerProvider),
        c.readShared(captureFrameEncoderProvider));
}

std::shared_ptr<MainPreviewSnapshotService> createSnapshotService(ProviderContainer& c) {
    return c.readShared(mainPreviewSnapshotFrameSinkProvider);
}

std::shared_ptr<const CaptureImageUseCase> createCaptureImage(ProviderContainer& c) {
    return std::make_shared<const CaptureImageUseCase>(c.readShared(mainPreviewSnapshotServiceProvider));
}

std::shared_ptr<ImageCaptureNotifier> createImageCapture(ProviderContainer& c) {
    ImageCaptureNotifier::Dependencies use;
    use.captureImage = c.readShared(captureImageUseCaseProvider);
    use.mediaDirectory = c.readShared(manageMediaDirectoryUseCaseProvider);
    use.currentTarget = c.readShared(currentCaptureTargetProvider);
    use.preferences = c.readShared(capturePreferencesProvider);
    use.events = c.readShared(captureToolEventProvider);
    return std::make_shared<ImageCaptureNotifier>(std::move(use));
}

std::shared_ptr<Clipwright> createClipwright(ProviderContainer& c) {
    return std::make_shared<Clipwright>(c.readShared(clipwrightPlatformProvider));
}

std::shared_ptr<MainPreviewRecordingFrameSink> createRecordingSink(ProviderContainer& c) {
    auto sink = std::make_shared<MainPreviewRecordingFrameSink>(
        c.readShared(localCameraStreamOrchestratorProvider), c.readShared(clipwrightPluginProvider),
        c.readShared(captureFrameEncoderProvider));
    // A recording the stream's end could not finish still reaches the user.
    std::weak_ptr<CaptureToolEventNotifier> events = c.readShared(captureToolEventProvider);
    sink->setFinishFailureReporter([events](const QString& message) {
        if (auto notifier = events.lock()) notifier->recordingFailed(message);
    });
    return sink;
}

std::shared_ptr<MainPreviewRecordingService> createRecordingService(ProviderContainer& c) {
    return c.readShared(mainPreviewRecordingFrameSinkProvider);
}

std::shared_ptr<const StartVideoRecordingUseCase> createStartRecording(ProviderContainer& c) {
    return std::make_shared<const StartVideoRecordingUseCase>(
        c.readShared(mainPreviewRecordingServiceProvider));
}

std::shared_ptr<const StopVideoRecordingUseCase> createStopRecording(ProviderContainer& c) {
    return std::make_shared<const StopVideoRecordingUseCase>(
        c.readShared(mainPreviewRecordingServiceProvider));
}

std::shared_ptr<VideoRecordingNotifier> createVideoRecording(ProviderContainer& c) {
    VideoRecordingNotifier::Dependencies use;
    use.startRecording = c.readShared(startVideoRecordingUseCaseProvider);
    use.stopRecording = c.readShared(stopVideoRecordingUseCaseProvider);
    use.mediaDirectory = c.readShared(manageMediaDirectoryUseCaseProvider);
    use.currentTarget = c.readShared(currentCaptureTargetProvider);
    use.preferences = c.readShared(capturePreferencesProvider);
    use.events = c.readShared(captureToolEventProvider);
    use.eventBus = c.readShared(eventBusProvider);
    return std::make_shared<VideoRecordingNotifier>(std::move(use));
}

}  // namespace zv::capture_tools_di
