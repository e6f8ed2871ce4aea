#pragma once

#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "features/camera_preview/presentation/providers/main_preview_adapters.h"
#include "features/capture_tools/domain/entities/capture_target.h"

namespace zv {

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

namespace capture_tools_di {
std::shared_ptr<CapturePreferencesRepository> createRepository(ProviderContainer& c);
std::shared_ptr<const SetImageFormatPreferenceUseCase> createSetImageFormat(ProviderContainer& c);
std::shared_ptr<const SetVideoEncodingPreferenceUseCase> createSetVideoEncoding(ProviderContainer& c);
std::shared_ptr<CapturePreferencesNotifier> createPreferences(ProviderContainer& c);
std::shared_ptr<CapturePreferencesBootstrap> createBootstrap(ProviderContainer& c);
std::shared_ptr<CurrentCaptureTargetNotifier> createCurrentTarget(ProviderContainer& c);
std::shared_ptr<CaptureToolAvailabilityNotifier> createAvailability(ProviderContainer& c);
std::shared_ptr<const ManageMediaDirectoryUseCase> createMediaDirectory(ProviderContainer& c);
std::shared_ptr<MediaDirectoryPicker> createPicker(ProviderContainer& c);
std::shared_ptr<MediaDirectoryLauncher> createLauncher(ProviderContainer& c);
std::shared_ptr<const MediaDirectoryActions> createActions(ProviderContainer& c);
std::shared_ptr<CaptureToolEventNotifier> createEvents(ProviderContainer& c);
std::shared_ptr<const CaptureFrameEncoder> createEncoder(ProviderContainer& c);
std::shared_ptr<MainPreviewSnapshotFrameSink> createSnapshotSink(ProviderContainer& c);
std::shared_ptr<MainPreviewSnapshotService> createSnapshotService(ProviderContainer& c);
std::shared_ptr<const CaptureImageUseCase> createCaptureImage(ProviderContainer& c);
std::shared_ptr<ImageCaptureNotifier> createImageCapture(ProviderContainer& c);
std::shared_ptr<Clipwright> createClipwright(ProviderContainer& c);
std::shared_ptr<MainPreviewRecordingFrameSink> createRecordingSink(ProviderContainer& c);
std::shared_ptr<MainPreviewRecordingService> createRecordingService(ProviderContainer& c);
std::shared_ptr<const StartVideoRecordingUseCase> createStartRecording(ProviderContainer& c);
std::shared_ptr<const StopVideoRecordingUseCase> createStopRecording(ProviderContainer& c);
std::shared_ptr<VideoRecordingNotifier> createVideoRecording(ProviderContainer& c);
}  // namespace capture_tools_di

// Capture preferences: stored choices, their native application and the start-up bootstrap.
inline const Provider<CapturePreferencesRepository> capturePreferencesRepositoryProvider{
    capture_tools_di::createRepository, "capturePreferencesRepositoryProvider"};
inline const Provider<const SetImageFormatPreferenceUseCase> setImageFormatPreferenceUseCaseProvider{
    capture_tools_di::createSetImageFormat, "setImageFormatPreferenceUseCaseProvider"};
inline const Provider<const SetVideoEncodingPreferenceUseCase> setVideoEncodingPreferenceUseCaseProvider{
    capture_tools_di::createSetVideoEncoding, "setVideoEncodingPreferenceUseCaseProvider"};
inline const Provider<CapturePreferencesNotifier> capturePreferencesProvider{
    capture_tools_di::createPreferences, "capturePreferencesProvider"};
inline const Provider<CapturePreferencesBootstrap> capturePreferencesBootstrapProvider{
    capture_tools_di::createBootstrap, "capturePreferencesBootstrapProvider"};

// The capture target and the media folder.
inline const Provider<CurrentCaptureTargetNotifier> currentCaptureTargetProvider{
    capture_tools_di::createCurrentTarget, "currentCaptureTargetProvider"};
inline const Provider<CaptureToolAvailabilityNotifier> captureToolAvailabilityProvider{
    capture_tools_di::createAvailability, "captureToolAvailabilityProvider"};
inline const Provider<const ManageMediaDirectoryUseCase> manageMediaDirectoryUseCaseProvider{
    capture_tools_di::createMediaDirectory, "manageMediaDirectoryUseCaseProvider"};
inline const Provider<MediaDirectoryPicker> mediaDirectoryPickerProvider{capture_tools_di::createPicker,
                                                                         "mediaDirectoryPickerProvider"};
inline const Provider<MediaDirectoryLauncher> mediaDirectoryLauncherProvider{
    capture_tools_di::createLauncher, "mediaDirectoryLauncherProvider"};
inline const Provider<const MediaDirectoryActions> mediaDirectoryActionsProvider{
    capture_tools_di::createActions, "mediaDirectoryActionsProvider"};
inline const Provider<CaptureToolEventNotifier> captureToolEventProvider{capture_tools_di::createEvents,
                                                                         "captureToolEventProvider"};

// Snapshots. The preview's sink list and the capture use case share one sink.
inline const Provider<const CaptureFrameEncoder> captureFrameEncoderProvider{capture_tools_di::createEncoder,
                                                                             "captureFrameEncoderProvider"};
inline const Provider<MainPreviewSnapshotFrameSink> mainPreviewSnapshotFrameSinkProvider{
    capture_tools_di::createSnapshotSink, "mainPreviewSnapshotFrameSinkProvider"};
inline const Provider<MainPreviewSnapshotService> mainPreviewSnapshotServiceProvider{
    capture_tools_di::createSnapshotService, "mainPreviewSnapshotServiceProvider"};
inline const Provider<const CaptureImageUseCase> captureImageUseCaseProvider{
    capture_tools_di::createCaptureImage, "captureImageUseCaseProvider"};
inline const Provider<ImageCaptureNotifier> imageCaptureProvider{capture_tools_di::createImageCapture,
                                                                 "imageCaptureProvider"};

// Recordings. The preview's sink list and the use cases share one sink.
inline const Provider<Clipwright> clipwrightPluginProvider{capture_tools_di::createClipwright,
                                                           "clipwrightPluginProvider"};
inline const Provider<MainPreviewRecordingFrameSink> mainPreviewRecordingFrameSinkProvider{
    capture_tools_di::createRecordingSink, "mainPreviewRecordingFrameSinkProvider"};
inline const Provider<MainPreviewRecordingService> mainPreviewRecordingServiceProvider{
    capture_tools_di::createRecordingService, "mainPreviewRecordingServiceProvider"};
inline const Provider<const StartVideoRecordingUseCase> startVideoRecordingUseCaseProvider{
    capture_tools_di::createStartRecording, "startVideoRecordingUseCaseProvider"};
inline const Provider<const StopVideoRecordingUseCase> stopVideoRecordingUseCaseProvider{
    capture_tools_di::createStopRecording, "stopVideoRecordingUseCaseProvider"};
inline const Provider<VideoRecordingNotifier> videoRecordingProvider{capture_tools_di::createVideoRecording,
                                                                     "videoRecordingProvider"};

}  // namespace zv
