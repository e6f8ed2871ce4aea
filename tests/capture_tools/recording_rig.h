/*
 * Wires one recording graph that a test can start, feed with frames and stop by hand. Calling
 * stream() runs the fake stream, which calls the sink's onStart, then publishes the target and
 * waits until the notifier has left its loading state. From there the test drives the notifier,
 * whose use cases act on the sink. A frame-mode change asked of the orchestrator comes back to the
 * sink as a stop and a start. What the event notifier publishes piles up in heard, in order.
 */
#pragma once

// The recording road without a camera: the real notifier, use cases, sink and encoder bridge over
// a recording plug-in fake, an orchestrator fake that restarts its stream on a frame-mode change as
// the real one does, a manual clock and a settable capture target.
#include <memory>
#include <unordered_map>
#include <vector>

#include <QTemporaryDir>

#include "capture_tools_fakes.h"
#include "clipwright/clipwright.h"
#include "core/async/clock.h"
#include "core/events/event_bus.h"
#include "core/preferences/preference_store.h"
#include "features/capture_tools/data/repositories/preference_store_capture_preferences_repository.h"
#include "features/capture_tools/data/services/capture_frame_encoder.h"
#include "features/capture_tools/data/services/main_preview_recording_frame_sink.h"
#include "features/capture_tools/domain/usecases/manage_media_directory_usecase.h"
#include "features/capture_tools/domain/usecases/set_capture_preference_usecases.h"
#include "features/capture_tools/domain/usecases/video_recording_usecases.h"
#include "features/capture_tools/presentation/providers/capture_preferences_notifier.h"
#include "features/capture_tools/presentation/providers/capture_tool_event_notifier.h"
#include "features/capture_tools/presentation/providers/video_recording_notifier.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"
#include "support/test_support.h"

namespace zv::test {

inline const QString kRigCamera = QStringLiteral("/dev/video0");

// Begins without a target, so a test can act before any camera is chosen; set() then publishes a
// target or takes it away.
class RigTarget final : public StateNotifier<std::optional<CaptureTarget>> {
public:
    RigTarget() : StateNotifier(std::nullopt) {}
    void set(std::optional<CaptureTarget> target) { setState(std::move(target)); }
};

// The default size and format agree with the packets of RigFrames. A test that passes another size
// gets a target that no longer describes those frames.
inline CaptureTarget rigTarget(const QString& device = kRigCamera, int width = 160, int height = 120,
                               int fps = 30) {
    return {LocalCameraStreamKey::main(device), device, "HZC-AR0234-C", width, height, 1, fps};
}

// Built from the key alone, so the stop and the start of one restart carry equal sessions. The
// QDateTime stays null.
inline LocalCameraStreamSession rigSession(const LocalCameraStreamKey& key) {
    LocalCameraStreamRequest request{key, -1, key.devicePath()};
    return {key, request, QDateTime()};
}

// One stream per key; a frame-mode change restarts it through the sink's onStop and onStart.
class RigOrchestrator final : public LocalCameraStreamOrchestrator {
public:
    // Not owned: the rig owns the sink.
    LocalCameraFrameSink* sink = nullptr;
    // A key's presence means that its stream is active; the value is only its frame mode. A
    // regular stream therefore counts as streaming although it maps to false.
    std::unordered_map<LocalCameraStreamKey, bool> preferDma;
    // Holds the modes asked for in order, including requests that changed nothing or were refused,
    // because the entry is made before either check.
    std::vector<bool> asked;

    // The key is entered before onStart, so a sink that queries the orchestrator from there finds
    // the stream active. The sink pointer must be set by then.
    void run(const LocalCameraStreamKey& key, bool dma) {
        preferDma[key] = dma;
        await(sink->onStart(rigSession(key)));
    }

    // Streams of the rig begin in run(); this call leaves the map alone, so isStreaming() does not
    // change.
    QCoro::Task<> start(LocalCameraStreamRequest, LocalCameraFrameSinkList) override { co_return; }
    // The key goes first: while the sink handles onStop, isStreaming() is already false and a mode
    // change would throw.
    QCoro::Task<> stop(LocalCameraStreamKey key) override {
        preferDma.erase(key);
        auto stopping = sink->onStop(rigSession(key));
        co_await std::move(stopping);
    }
    QCoro::Task<> stopAll() override { co_return; }
    QCoro::Task<> stopByDevicePath(QString) override { co_return; }
    bool isStreaming(const LocalCameraStreamKey& key) const override { return preferDma.contains(key); }
    QCoro::Task<> dispose() override { co_return; }
    void requestRegularFrame(const LocalCameraStreamKey&) override {}
    // Answers the mode that was in force before, which lets the caller restore it. With a stream
    // run in DMA mode, asking for false stops and restarts it and gives true; asking for false
    // again gives false with no restart.
    QCoro::Task<bool> setPreferDmaBuffer(LocalCameraStreamKey key, bool prefer) override {
        asked.push_back(prefer);
        const auto it = preferDma.find(key);
        // Thrown inside a coroutine, so the caller meets the error when it awaits the task.
        if (it == preferDma.end()) throw StateError("Local camera stream is not active: " + key.id());
        const bool previous = it->second;
        if (previous == prefer) co_return previous;
        const LocalCameraStreamSession session = rigSession(key);
        auto stopping = sink->onStop(session);
        co_await std::move(stopping);
        // Switched between the two calls: onStop still sees the old mode and onStart the new one.
        // The key stays in the map throughout, unlike in stop().
        preferDma[key] = prefer;
        auto starting = sink->onStart(session);
        co_await std::move(starting);
        co_return previous;
    }
};

// Frames over memory the rig owns.
struct RigFrames {
    // Two bytes a pixel: 160 * 120 * 2 = 38400 bytes.
    QByteArray pixels = QByteArray(160 * 120 * 2, '\x40');

    // The lease carries the bare address of the pixels and its release callback frees nothing.
    // Resizing or replacing pixels while a packet is in use would leave that address dangling.
    LocalCameraRegularFramePacket regular(const LocalCameraStreamKey& key) {
        auto lease = std::make_shared<LocalCameraNativeBufferLease>(
            static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(pixels.constData())), pixels.size(),
            [](std::int64_t, std::int64_t) {});
        return {key, 160, 120, 1, 30.0, lease};
    }
    // No descriptor stands behind the -1, so the packet suits only code that does not read the
    // image.
    LocalCameraDmaFramePacket dma(const LocalCameraStreamKey& key) {
        return {key, 160, 120, 1, 30.0, std::make_shared<LocalCameraDmaFdLease>(-1, [](std::int64_t) {})};
    }
};

// Callbacks set up in the constructor capture this, so a rig has to stay where it was built.
struct RecordingRig {
    explicit RecordingRig(int tickMs = 5) {
        // Stored before the notifier is made, which loads its folder from here.
        store->setString("media_directory", folder.path());
        store->setString("video_encode_type", "FFV1");
        // The sink takes the orchestrator by reference and so is made after it; the link back can
        // only be set here.
        orchestrator->sink = sink.get();
        // As the application wires it: through the notifier, else straight to the events.
        sink->setRecordingEndReporter([this](const LocalCameraStreamKey& key, const QString& message) {
            // The notifier is null until further down the constructor, hence the check. When it
            // accepts the report, the lambda sends no event of its own.
            if (notifier && notifier->recordingEndedBySink(key, message)) return;
            events->recordingFailed(message);
        });
        // Made once the store holds the codec: it loads at once.
        preferences = std::make_unique<CapturePreferencesNotifier>(preferencesRepository, setImageFormat,
                                                                   setVideoEncoding);
        VideoRecordingNotifier::Dependencies use;
        use.startRecording = &startRecording;
        use.stopRecording = &stopRecording;
        use.mediaDirectory = &media;
        use.currentTarget = target.get();
        use.preferences = preferences.get();
        use.events = events.get();
        // This bus is the process-wide one, not one of the rig's own, so it is shared with
        // whatever else uses it in the same run.
        use.eventBus = &EventBus::instance();
        notifier = std::make_shared<VideoRecordingNotifier>(use, clock, tickMs);
        // Connected last, so heard starts with the first event after construction.
        QObject::connect(events.get(), &NotifierBase::changed, [this] { heard.push_back(events->state()); });
    }

    // Streams the camera and makes it the capture target; waits for the notifier's folder.
    void stream(bool dma, const CaptureTarget& t = rigTarget()) {
        // The stream runs before its target is announced, so whoever reacts to the target finds it
        // active.
        orchestrator->run(t.streamKey, dma);
        target->set(t);
        waitUntil([&] { return !notifier->state().isLoading(); });
    }
    // A state without a value, as while loading, counts as not recording.
    bool recording() const {
        return notifier->state().value && notifier->state().value->recording.isRecording;
    }
    std::vector<QString> heardTexts() const {
        std::vector<QString> texts;
        for (const auto& e : heard) texts.push_back(e->text);
        return texts;
    }

    // Declared before what borrows them, so that they outlive it.
    QTemporaryDir folder;
    std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
    // The second function supplies the default folder, which the folder stored by the constructor
    // overrides.
    ManageMediaDirectoryUseCase media{[s = store]() -> PreferenceStore& { return *s; },
                                      [] { return QStringLiteral("/nonexistent"); }};
    // The sink and the notifier share this clock, so advancing it moves time for both.
    ManualClock clock;
    std::shared_ptr<FakeClipwrightPlatform> platform = std::make_shared<FakeClipwrightPlatform>();
    Clipwright clipwright{platform};
    FakeStillgrab stillgrab;
    CaptureFrameEncoder encoder{stillgrab, &clipwright};
    std::shared_ptr<RigOrchestrator> orchestrator = std::make_shared<RigOrchestrator>();
    std::shared_ptr<MainPreviewRecordingFrameSink> sink =
        std::make_shared<MainPreviewRecordingFrameSink>(*orchestrator, clipwright, encoder, clock);
    StartVideoRecordingUseCase startRecording{*sink};
    StopVideoRecordingUseCase stopRecording{*sink};
    PreferenceStoreCapturePreferencesRepository preferencesRepository{
        [s = store]() -> PreferenceStore& { return *s; }};
    SetImageFormatPreferenceUseCase setImageFormat{stillgrab};
    SetVideoEncodingPreferenceUseCase setVideoEncoding{clipwright};
    std::unique_ptr<CapturePreferencesNotifier> preferences;
    std::shared_ptr<RigTarget> target = std::make_shared<RigTarget>();
    std::shared_ptr<CaptureToolEventNotifier> events = std::make_shared<CaptureToolEventNotifier>();
    std::shared_ptr<VideoRecordingNotifier> notifier;
    std::vector<std::shared_ptr<const CaptureToolEvent>> heard;
    RigFrames frames;
};

}  // namespace zv::test
