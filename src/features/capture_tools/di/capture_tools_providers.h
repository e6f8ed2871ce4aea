/*
 * Declares the providers through which the application reaches the capture tools: preferences,
 * target and folder, snapshots, and recordings. Reading one from a container creates what it
 * depends on as well, so some reads have effects beyond the object returned. The two adapter types
 * are derived state: they are computed from other notifiers and are not set directly.
 */
#pragma once

#include <optional>

#include "core/di/provider_container.h"
#include "features/camera_preview/presentation/providers/main_preview_adapters.h"
#include "features/capture_tools/domain/entities/capture_target.h"

namespace zv {

// Forward declarations are enough for declaring the providers; code that uses the objects includes
// their own headers.
class CaptureFrameEncoder;
class Clipwright;
class CaptureImageUseCase;
class CapturePreferencesBootstrap;
class CapturePreferencesNotifier;
class CapturePreferencesRepository;
class CaptureToolEventNotifier;
class ImageCaptureNotifier;
class MainPreviewRecordingFrameSink;
class MainPreviewRecordingService;
class MainPreviewSnapshotFrameSink;
class MainPreviewSnapshotService;
class ManageMediaDirectoryUseCase;
class MediaDirectoryLauncher;
class MediaDirectoryPicker;
class SetImageFormatPreferenceUseCase;
class SetVideoEncodingPreferenceUseCase;
class StartVideoRecordingUseCase;
class StopVideoRecordingUseCase;
class VideoRecordingNotifier;
struct MediaDirectoryActions;

using CurrentCaptureTargetNotifier = PreviewAdapterNotifier<std::optional<CaptureTarget>>;
using CaptureToolAvailabilityNotifier = PreviewAdapterNotifier<CaptureToolAvailability>;

// Capture preferences: stored choices, their native application and the start-up bootstrap.
extern const Provider<CapturePreferencesRepository> capturePreferencesRepositoryProvider;
extern const Provider<const SetImageFormatPreferenceUseCase> setImageFormatPreferenceUseCaseProvider;
extern const Provider<const SetVideoEncodingPreferenceUseCase> setVideoEncodingPreferenceUseCaseProvider;
extern const Provider<CapturePreferencesNotifier> capturePreferencesProvider;
// Reading this also creates the preferences notifier above.
extern const Provider<CapturePreferencesBootstrap> capturePreferencesBootstrapProvider;

// The capture target and the media folder.
extern const Provider<CurrentCaptureTargetNotifier> currentCaptureTargetProvider;
// Computed from the capture target above, so the two cannot be given separate sources.
extern const Provider<CaptureToolAvailabilityNotifier> captureToolAvailabilityProvider;
extern const Provider<const ManageMediaDirectoryUseCase> manageMediaDirectoryUseCaseProvider;
extern const Provider<MediaDirectoryPicker> mediaDirectoryPickerProvider;
extern const Provider<MediaDirectoryLauncher> mediaDirectoryLauncherProvider;
extern const Provider<const MediaDirectoryActions> mediaDirectoryActionsProvider;
// Carries failure messages from the recording sink too, even when no recording notifier exists.
extern const Provider<CaptureToolEventNotifier> captureToolEventProvider;

// Snapshots. The preview's sink lists and the capture use case share one sink.
extern const Provider<const CaptureFrameEncoder> captureFrameEncoderProvider;
extern const Provider<MainPreviewSnapshotFrameSink> mainPreviewSnapshotFrameSinkProvider;
// The same object as the sink above, seen through the interface that asks for a snapshot.
extern const Provider<MainPreviewSnapshotService> mainPreviewSnapshotServiceProvider;
extern const Provider<const CaptureImageUseCase> captureImageUseCaseProvider;
extern const Provider<ImageCaptureNotifier> imageCaptureProvider;

// Recordings. The preview's sink list and the use cases share one sink.
extern const Provider<Clipwright> clipwrightPluginProvider;
// The first read also registers the wait for unfinished files at application close.
extern const Provider<MainPreviewRecordingFrameSink> mainPreviewRecordingFrameSinkProvider;
extern const Provider<MainPreviewRecordingService> mainPreviewRecordingServiceProvider;
extern const Provider<const StartVideoRecordingUseCase> startVideoRecordingUseCaseProvider;
extern const Provider<const StopVideoRecordingUseCase> stopVideoRecordingUseCaseProvider;
// Creating this notifier redirects the sink's end reports to it; before that they go straight to
// the events.
extern const Provider<VideoRecordingNotifier> videoRecordingProvider;

}  // namespace zv
