#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/services/bralix_streams_started_here.h"
#include "features/bralix/presentation/providers/bralix_notifier.h"
#include "features/camera_preview/domain/services/camera_preview_stream_coordinator.h"
#include "features/camera_preview/domain/services/main_preview_property_refresher.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/camera_preview/presentation/providers/main_preview_software_rendering_frames_notifier.h"
#include "features/camera_preview/presentation/providers/main_preview_stream_controller.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"
#include "features/main_camera/presentation/providers/main_camera_stream_liveness_notifier.h"
#include "support/test_support.h"

namespace zv::test {

// The preview target as the selection would publish it, pushed by the test.
class PushedPreviewTargets final : public PreviewTargetSource {
public:
    PushedPreviewTargets() : PreviewTargetSource(std::nullopt) {}
    void push(std::optional<CameraPreviewTarget> target) { setState(std::move(target)); }
};

// The liveness as it is, with every call the preview makes written down as "call:id", reads
// included.
class RecordingLiveness final : public MainCameraStreamLivenessNotifier {
public:
    // Mutable because the two const queries below append to it as well.
    mutable QStringList calls;

    MainCameraStreamGeneration beginStart(const MainCameraStreamIdentity& identity) override {
        // Written before the base call, so the log keeps the order of the calls even if the base
        // class triggers further ones.
        calls << QStringLiteral("beginStart:") + identity.id;
        return MainCameraStreamLivenessNotifier::beginStart(identity);
    }
    bool completeStart(const MainCameraStreamGeneration& ticket) override {
        calls << QStringLiteral("completeStart:") + ticket.identity.id;
        return MainCameraStreamLivenessNotifier::completeStart(ticket);
    }
    void markLive(const MainCameraStreamIdentity& identity) override {
        calls << QStringLiteral("markLive:") + identity.id;
        MainCameraStreamLivenessNotifier::markLive(identity);
    }
    // A const read that is logged like the writes: a test comparing the whole list also notices an
    // added or dropped query.
    bool isCurrentInvalidation(const MainCameraStreamGeneration& ticket) const override {
        calls << QStringLiteral("isCurrentInvalidation:") + ticket.identity.id;
        return MainCameraStreamLivenessNotifier::isCurrentInvalidation(ticket);
    }
    bool isLiveFor(const MainCameraStreamIdentity& identity) const override {
        calls << QStringLiteral("isLiveFor:") + identity.id;
        return MainCameraStreamLivenessNotifier::isLiveFor(identity);
    }
};

// Starts and stops nothing: writes each call down ("start:id", "stop:id:reason") and answers as
// scripted. A held start waits until the test lets it go.
class ScriptedCoordinator final : public CameraPreviewStreamCoordinator {
public:
    // The base class gets empty collaborators; start and stop are both overridden and never fall
    // back to it.
    ScriptedCoordinator() : CameraPreviewStreamCoordinator(Collaborators{}) {}

    QStringList calls;
    std::optional<QString> failStartWith;
    std::optional<QString> failStopWith;
    bool holdStarts = false;
    // Runs when a Bralix start succeeds, as the real coordinator's device sync does.
    std::function<void(const BralixPreviewTarget&)> onBralixStarted;

    QCoro::Task<StartedCameraPreviewStream> start(CameraPreviewTarget target) override {
        // Logged before the hold and before any failure, so a test can wait for this entry to know
        // that the start is in progress.
        calls << QStringLiteral("start:") + previewTargetId(target);
        // The flag is looked at again after each short delay; clearing it lets the start go on at
        // the next turn.
        while (holdStarts) {
            auto tick = delay(2);
            co_await std::move(tick);
        }
        // Checked after the hold, so a failure may still be scripted while the start waits. The
        // exception reaches the caller when it awaits the task.
        if (failStartWith) throw StateError(*failStartWith);
        if (auto* bralix = std::get_if<BralixPreviewTarget>(&target)) {
            bralix->rtspUrl = QStringLiteral("rtsp://") + bralix->ip + QStringLiteral(":8554/stream");
            // Runs before the result is returned, so the camera's state already reports streaming
            // while the preview is still waiting for its start.
            if (onBralixStarted) onBralixStarted(*bralix);
            co_return StartedCameraPreviewStream{*bralix, std::nullopt, bralix->rtspUrl};
        }
        const auto& local = std::get<LocalCameraPreviewTarget>(target);
        // A local stream answers with a device path and no stream address; the Bralix branch above
        // does the reverse.
        co_return StartedCameraPreviewStream{local, local.devicePath, std::nullopt};
    }

    QCoro::Task<> stop(CameraPreviewTarget target, LocalCameraStreamStopReason reason) override {
        // An entry reads like stop:/dev/video0:userRequested. It is written before a scripted
        // failure, so failed stops are logged too.
        calls << QStringLiteral("stop:") + previewTargetId(target) + QStringLiteral(":") + memberName(reason);
        if (failStopWith) throw StateError(*failStopWith);
        co_return;
    }
};

// The path doubles as id, device path and stream key, which is why log entries for a local camera
// end in the path.
inline LocalCameraPreviewTarget localPreviewTarget(const QString& path) {
    LocalCameraPreviewTarget t;
    t.id = path;
    t.displayName = QStringLiteral("HZC-AR0234-C");
    t.devicePath = path;
    t.streamKey = LocalCameraStreamKey::main(path);
    t.width = 1920;
    t.height = 1080;
    t.pixelFormat = 1;
    return t;
}

// The ip doubles as id. Without an address the target looks as it does before a start; with one,
// as the selection publishes it for a running stream.
inline BralixPreviewTarget bralixPreviewTarget(const QString& ip,
                                               std::optional<QString> rtspUrl = std::nullopt) {
    BralixPreviewTarget t;
    t.id = ip;
    t.ip = ip;
    t.displayName = QStringLiteral("Bralix Cam (") + ip + QStringLiteral(")");
    t.port = 8080;
    t.rtspUrl = std::move(rtspUrl);
    return t;
}

// The preview notifier over a scripted coordinator, pushed targets, a recording liveness and a
// Bralix notifier whose camera configuration is answered by a fake (or refused, to make a
// camera's entry vanish).
class PreviewStreamControlFixture {
public:
    PreviewStreamControlFixture() {
        // Replaced before the Bralix notifier is built from this container, so preferences read
        // through it come from memory.
        container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                                std::make_shared<InMemoryPreferenceStore>());
        BralixNotifierCollaborators use;
        // The lambda is no coroutine itself: it hands the pointer to a static one as a parameter,
        // so the running task does not depend on the lambda object staying alive.
        use.selectDevice = [this](QString ip, int port) { return readConfig(this, ip, port); };
        use.getModels = [](QString, int) -> QCoro::Task<QList<BralixModelRecord>> { co_return {}; };
        use.lifecycleGuard = guard.get();
        bralix = std::make_shared<BralixNotifier>(container, use);
        // Plays the camera's own report: the known device is copied, marked as running with the
        // started address and synced back into the Bralix state.
        coordinator->onBralixStarted = [this](const BralixPreviewTarget& target) {
            const auto entry = bralix->state().deviceStates.value(target.ip);
            // A camera without an entry has no device to copy, so its start leaves the Bralix
            // state alone.
            if (!entry) return;
            bralix->syncSelectedDevice(entry->device.copyWith(
                {.isStreaming = true,
                 .streamStatus = BralixStreamStatus{.running = true, .rtspUrl = target.rtspUrl}}));
        };
        // These are borrowed pointers. The preview is declared after the members they point to and
        // is therefore destroyed before them, once the container has given up its shares.
        CameraPreviewNotifier::Dependencies deps;
        deps.coordinator = coordinator.get();
        deps.guard = guard.get();
        deps.liveness = liveness.get();
        deps.targets = targets.get();
        deps.bralix = bralix.get();
        deps.softwareFrames = frames.get();
        deps.properties = &properties;
        deps.cleanup = &cleanup;
        deps.networkStreamsStartedHere = &startedHere;
        preview = std::make_shared<CameraPreviewNotifier>(deps);
    }
    // The container's shares go first: the preview borrows the members below.
    ~PreviewStreamControlFixture() { container.disposeAll(); }

    // Selects the Bralix camera in the Bralix state, so that it has an entry.
    void addBralixEntry(const QString& ip) {
        // Discovery comes first, then the selection by address, which the fake configuration read
        // answers. A failing ASSERT in this helper returns from the helper alone; the calling test
        // goes on.
        bralix->updateDiscoveredDevices({BralixEntity(
            BralixEntityFields{.ip = ip, .deviceName = QStringLiteral("Bralix Cam"), .port = 8080})});
        await(bralix->selectDeviceByIp(ip));
        ASSERT_TRUE(bralix->state().deviceStates.value(ip));
    }
    // A failed selection drops the camera's entry.
    void dropBralixEntry(const QString& ip) {
        // Set just around the awaited selection, so later selections are answered again.
        refuseConfig = true;
        await(bralix->selectDeviceByIp(ip));
        refuseConfig = false;
        ASSERT_FALSE(bralix->state().deviceStates.value(ip));
    }

    // Waits for the result, so it must not be used while holdStarts is set: nothing could then
    // release the start. Such a test calls the preview directly and awaits later.
    PreviewCommandResult start(bool allowWhileLoading = false) {
        return await(preview->startStreaming(allowWhileLoading));
    }
    PreviewCommandResult stop(bool keepLoading = false, LocalCameraStreamStopReason reason =
                                                            LocalCameraStreamStopReason::userRequested) {
        return await(preview->stopStreaming(keepLoading, reason));
    }
    // Follows the live state; a test that compares before and after takes a copy first.
    const CameraPreviewState& state() const { return preview->state(); }

    // Declared first and so destroyed last, after the notifier that was built with it.
    ProviderContainer container;
    // The window's close runs it; the preview registers with it and goes first.
    AppCleanupRegistry cleanup{800, 0};
    // What the session use cases would have noted; the scripted coordinator notes nothing itself.
    BralixStreamsStartedHere startedHere;
    std::shared_ptr<MainCameraLifecycleGuard> guard = std::make_shared<MainCameraLifecycleGuard>();
    std::shared_ptr<RecordingLiveness> liveness = std::make_shared<RecordingLiveness>();
    std::shared_ptr<PushedPreviewTargets> targets = std::make_shared<PushedPreviewTargets>();
    std::shared_ptr<ScriptedCoordinator> coordinator = std::make_shared<ScriptedCoordinator>();
    std::shared_ptr<MainPreviewSoftwareRenderingFramesNotifier> frames =
        std::make_shared<MainPreviewSoftwareRenderingFramesNotifier>();
    // Created in the constructor body, because it needs the store override and its collaborators
    // first.
    std::shared_ptr<BralixNotifier> bralix;
    // How often the camera controls were read again, and how such a read fails.
    int propertyRefreshes = 0;
    std::optional<QString> failPropertyRefreshWith;
    // The failure text is copied at the moment of the read, so a test can change it between two
    // starts.
    MainPreviewPropertyRefresher properties{
        [this] { return countRefresh(&propertyRefreshes, failPropertyRefreshWith); }};
    std::shared_ptr<CameraPreviewNotifier> preview;
    bool refuseConfig = false;

private:
    // Takes its data as parameters, which live in the coroutine's frame. It counts before it
    // throws, so a failed read is counted too.
    static QCoro::Task<void> countRefresh(int* count, std::optional<QString> failWith) {
        ++*count;
        if (failWith) throw StateError(*failWith);
        co_return;
    }

    static QCoro::Task<BralixDeviceConfig> readConfig(PreviewStreamControlFixture* self, QString, int) {
        // Refusal is decided per read; otherwise each address and port gets the same configuration
        // with one format and one codec.
        if (self->refuseConfig)
            throw BralixConnectionException(QStringLiteral("Failed to connect to Bralix device"));
        BralixDeviceConfig config;
        config.systemStatus = {.initialized = true, .deviceName = QStringLiteral("Bralix Cam")};
        config.streamFormats = {BralixStreamFormat{QStringLiteral("1080p"), 1920, 1080, 30}};
        config.codecs = {BralixCodec{QStringLiteral("h264"), QStringLiteral("H.264"), true}};
        co_return config;
    }
};

}  // namespace zv::test
