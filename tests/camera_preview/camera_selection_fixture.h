/*
 * Runs the main camera selection against scripted cameras and records, in order, what it does to
 * sessions and previews. CameraSelectionFixture fills a ProviderContainer with doubles: a scripted
 * scan names two local devices, coroutines answer for the Bralix camera, and the session factory
 * and the handoff append to one shared StepLog, so their relative order can be compared as a
 * single list. A test calls startWithOptions first, then select, and reads the notifier's state,
 * the session store and steps. The free functions serve tests that bring a container of their own.
 */
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "features/bralix/di/bralix_discovery_providers.h"
#include "features/bralix/di/bralix_session_usecase_providers.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/services/background_bralix_discovery_service.h"
#include "features/local_camera/domain/exceptions/local_camera_exceptions.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/main_camera/di/local_camera_main_session_providers.h"
#include "features/main_camera/di/main_camera_selection_handoff_provider.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"
#include "support/hanging_answer.h"
#include "support/local_camera_gateway_stub.h"
#include "support/test_support.h"

namespace zv::test {

// Every step the selection takes outside itself, in order: "handoff:<kind>:<reason>",
// "release:<path>:<reason>", "acquire:<path>".
using StepLog = std::vector<QString>;

// A camera SDK whose device scan answers a scripted list.
class ScriptedScanGateway final : public GatewayStub {
public:
    // Copied on each scan, so a change here shows up with the next scan and not before. Empty
    // until the owner fills it.
    QStringList answer;
    int scans = 0;
    // A QCoro::Task starts running when it is called, and this body has no co_await, so scans has
    // already gone up when the call returns, before the task is awaited.
    QCoro::Task<QStringList> discoverDevices() override {
        ++scans;
        QStringList out = answer;
        co_return out;
    }
};

// Drops the callback it is given, so no scan comes from time passing. A test that wants another
// scan has to ask for it, by invalidating the scan provider or refreshing the options.
class IdleScanTimer final : public ScanTimer {
public:
    void start(int, std::function<void()>) override {}
    void stop() override {}
};

// Calls neither callback, so the Bralix devices a container knows are the ones a test puts into
// the Bralix state itself.
class IdleBackgroundDiscovery final : public BackgroundBralixDiscoveryService {
public:
    QCoro::Task<void> start(BackgroundBralixDiscoveryConfig, DevicesCallback, ErrorCallback) override {
        co_return;
    }
    QCoro::Task<void> stop() override { co_return; }
    // True from the start and also after stop, so whoever asks sees a discovery at work although
    // none was begun.
    bool isRunning() const override { return true; }
};

// Bralix cameras as the application sets them up, but with the test's pauses in the stream
// sessions, no stored preferences and no discovery of its own: the test says which cameras there are
// (offerBralixCameras). waits must outlive the container's use of the session use cases.
inline void useBralixSessionsWithWaits(ProviderContainer& container, const BralixSessionWaits& waits) {
    container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                            std::make_shared<InMemoryPreferenceStore>());
    container.overrideWith<BackgroundBralixDiscoveryService>(backgroundBralixDiscoveryServiceProvider,
                                                             std::make_shared<IdleBackgroundDiscovery>());
    // A factory and not a finished object: the use case needs the repository and the record of
    // started streams of this same container, and these are read when the use case is built. The
    // lambda holds waits by reference.
    container.overrideFactory<StartStreamingSessionUseCase>(
        startStreamingSessionUseCaseProvider, [&waits](ProviderContainer& c) {
            return std::make_shared<StartStreamingSessionUseCase>(c.read(bralixRepositoryProvider), waits,
                                                                  &c.read(bralixStreamsStartedHereProvider));
        });
    // Start and stop each get the address of what bralixStreamsStartedHereProvider yields, not a
    // copy, so that both work on the same record of streams.
    container.overrideFactory<StopStreamingSessionUseCase>(
        stopStreamingSessionUseCaseProvider, [&waits](ProviderContainer& c) {
            return std::make_shared<StopStreamingSessionUseCase>(c.read(bralixRepositoryProvider), waits,
                                                                 &c.read(bralixStreamsStartedHereProvider));
        });
}

// Hands the cameras to the Bralix state as discovered; whether the camera options list every one of
// them in time. The options are watched by the caller first, or they are not kept up to date.
inline bool offerBralixCameras(ProviderContainer& container, const QList<BralixEntity>& cameras) {
    auto& options = container.read(crossFeatureCameraOptionsProvider);
    container.read(bralixProvider).updateDiscoveredDevices(cameras);
    // Each offered camera must appear with its ip as the option id. Further options are ignored,
    // so local cameras in the list do no harm, and an empty list of cameras is fulfilled at once.
    return waitUntil(
        [&] {
            for (const BralixEntity& camera : cameras) {
                bool listed = false;
                for (const auto& o : options.state()) listed = listed || o.id == camera.ip();
                if (!listed) return false;
            }
            return true;
        },
        15000);
}

// Opens a USB camera with two formats per device path; paths in noFormats fail as a camera without
// streaming formats does.
class RecordingSessionFactory final : public LocalCameraMainSessionFactory {
public:
    // Keeps a reference to the log, which must outlive the factory. The log is shared with
    // RecordingHandoff.
    explicit RecordingSessionFactory(StepLog& log) : log_(log) {}
    QSet<QString> noFormats;
    // Counts successful opens and also supplies the handle value: the first camera opened gets
    // handle 1, the second 2. A refused acquire leaves it as it is.
    int opened = 0;
    // Set: a release waits on it, as a camera that takes its time to close.
    HangingAnswer* holdRelease = nullptr;

    QCoro::Task<MainLocalCameraSession> acquireMainSession(LocalCameraDescriptor descriptor) override {
        // Logged before the format check, so an attempt that fails still leaves its acquire step.
        log_.push_back(QStringLiteral("acquire:") + descriptor.devicePath);
        // Thrown inside a coroutine, the exception is kept in the task and reaches the caller at
        // its co_await, not at the call.
        if (noFormats.contains(descriptor.devicePath)) {
            throw CameraFormatUnavailableException(descriptor.devicePath, descriptor.name);
        }
        const QList<LocalCameraFormatEntity> formats{
            {.formatIndex = 0, .width = 1920, .height = 1080, .framerate = 30, .format = ZnImageFormat::yuy2},
            {.formatIndex = 1, .width = 1280, .height = 720, .framerate = 60, .format = ZnImageFormat::mjpg}};
        auto camera = std::make_shared<const UsbLocalCamera>(
            descriptor.name, descriptor.devicePath, ZnCameraInterfaceType::usb, formats, 0,
            ZnUsbDeviceSpeed::superSpeed, QStringLiteral("UID"), QStringLiteral("2560"),
            QStringLiteral("C1D0"), QStringLiteral("1.0"), QStringLiteral("2.0"));
        ++opened;
        // The id comes from the path alone: /dev/video0 gives "main-/dev/video0" each time it is
        // opened, while the handle differs from one open to the next. Tests build the id by hand
        // to report on the current session.
        LocalCameraSession session{.id = QStringLiteral("main-") + descriptor.devicePath,
                                   .descriptor = descriptor,
                                   .interfaceType = ZnCameraInterfaceType::usb,
                                   .handle = ZnCameraHandle{opened},
                                   .isOpen = true};
        co_return MainLocalCameraSession(camera, session);
    }
    QCoro::Task<> releaseMainSession(LocalCameraSession session,
                                     LocalCameraStreamStopReason reason) override {
        // Logged before the wait, so a test can see the release step while the camera is still
        // closing.
        log_.push_back(QStringLiteral("release:") + session.descriptor.devicePath + QStringLiteral(":") +
                       memberName(reason));
        // The pointer is borrowed: the answer it points to must live until the release has
        // resumed. Nothing of the factory is used after this wait.
        if (holdRelease) co_await holdRelease->wait();
    }

private:
    StepLog& log_;
};

// Stands in for stopping the running preview: it stops nothing, but logs that the selection asked
// for it and can be told to refuse.
class RecordingHandoff final : public MainCameraSelectionHandoff {
public:
    explicit RecordingHandoff(StepLog& log) : log_(log) {}
    // The message of the state error the next stops fail with.
    std::optional<QString> failWith;

    QCoro::Task<void> stopActivePreviewBeforeSelectionChange(std::optional<CameraType> type,
                                                             std::optional<QString>, std::optional<QString>,
                                                             MainCameraLifecycleOwnership,
                                                             LocalCameraStreamStopReason reason) override {
        // The type is that of the camera being left. With no camera selected it is empty and
        // logged as "none", so a first selection gives "handoff:none:targetChanged".
        log_.push_back(QStringLiteral("handoff:") + (type ? cameraTypeName(*type) : QStringLiteral("none")) +
                       QStringLiteral(":") + memberName(reason));
        // Comes after the logging, so a refused stop is still a step. failWith is not used up by
        // the failure: further stops fail too until the test resets it.
        if (failWith) throw StateError(*failWith);
        co_return;
    }

private:
    StepLog& log_;
};

// The camera information notifier with a way to put a state directly, for the listeners of it.
class ScriptedCameraInformation final : public CameraInformationNotifier {
public:
    using CameraInformationNotifier::CameraInformationNotifier;
    // Sets the state without going through a selection, so push itself adds no handoff, release or
    // acquire to the log.
    void push(MainCameraState state) { setState(std::move(state)); }
};

inline BralixEntity bralixCamera(const QString& ip, const QString& name = QStringLiteral("Bralix Cam")) {
    return BralixEntity(BralixEntityFields{.ip = ip, .deviceName = name, .port = 8080});
}

// The selection over two scripted local devices and one Bralix camera whose configuration is
// answered by a fake reader, with the session factory and the preview handoff recording every
// step.
class CameraSelectionFixture {
public:
    // The overrides are set before anything is read from the container. Several factories capture
    // this, so the fixture must stay at its address for as long as the container can call them.
    CameraSelectionFixture() {
        gateway->answer = {QStringLiteral("HZC-AR0234-C (/dev/video0)"),
                           QStringLiteral("AP1302-AR0830-C (/dev/video2)")};
        container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                                std::make_shared<InMemoryPreferenceStore>());
        container.overrideWith(eventBusProvider, bus);
        container.overrideFactory<QuorbelDeviceScanNotifier>(
            quorbelDeviceScanProvider, [this](ProviderContainer&) {
                return std::make_shared<QuorbelDeviceScanNotifier>(
                    *gateway, [] { return std::make_unique<IdleScanTimer>(); });
            });
        container.overrideWith<BackgroundBralixDiscoveryService>(backgroundBralixDiscoveryServiceProvider,
                                                                 std::make_shared<IdleBackgroundDiscovery>());
        container.overrideWith<LocalCameraMainSessionFactory>(localCameraMainSessionFactoryProvider, factory);
        container.overrideWith<MainCameraSelectionHandoff>(mainCameraSelectionHandoffProvider, handoff);
        // The first two lambdas only forward to static coroutines. Parameters of a coroutine live
        // in its own frame, whereas captures live in the lambda object, which may be gone when a
        // suspended coroutine resumes. getModels captures nothing and can be a coroutine itself.
        container.overrideFactory<BralixNotifier>(bralixProvider, [this](ProviderContainer& c) {
            BralixNotifierCollaborators use;
            use.selectDevice = [this](QString ip, int port) { return readConfig(this, ip, port); };
            use.discoverDevices = [this]() { return discover(this); };
            use.getModels = [](QString, int) -> QCoro::Task<QList<BralixModelRecord>> { co_return {}; };
            return std::make_shared<BralixNotifier>(c, use);
        });
        // Builds the derived type behind the base provider. The cast in scripted() depends on this
        // override.
        container.overrideFactory<CameraInformationNotifier>(
            cameraInformationNotifierProvider, [](ProviderContainer& c) {
                return std::shared_ptr<CameraInformationNotifier>(
                    std::make_shared<ScriptedCameraInformation>(c));
            });
    }

    // Builds the notifier with the local devices and the Bralix camera listed.
    void startWithOptions() {
        // Watched before the devices are offered, and kept in a member so that the watch lasts
        // beyond this method.
        optionsWatch = container.read(crossFeatureCameraOptionsProvider).watch();
        bralix().updateDiscoveredDevices({bralixCamera(kBralixIp)});
        camera();
        // Three options: the two scripted local devices and the one Bralix camera. The local ones
        // come from a scan, hence the wait.
        ASSERT_TRUE(waitUntil([this] { return options().state().size() == 3; }));
    }

    CameraInformationNotifier& camera() { return container.read(cameraInformationNotifierProvider); }
    // An unchecked cast, valid because the constructor makes the provider build this type. A test
    // that overrides the provider again must keep to it.
    ScriptedCameraInformation& scripted() { return static_cast<ScriptedCameraInformation&>(camera()); }
    BralixNotifier& bralix() { return container.read(bralixProvider); }
    CrossFeatureCameraOptionsNotifier& options() { return container.read(crossFeatureCameraOptionsProvider); }
    LocalCameraMainSessionStore& store() { return container.read(localCameraMainSessionStoreProvider); }

    // Returns once the selection has run to its end, so state, store and steps can be read right
    // after it.
    void select(const QString& id) { await(camera().selectCamera(id)); }

    static inline const QString kBralixIp = QStringLiteral("127.0.0.2");
    static inline const QString kUsb0 = QStringLiteral("/dev/video0");
    static inline const QString kUsb2 = QStringLiteral("/dev/video2");

    // The order of these members matters. steps comes before factory and handoff, which keep
    // references to it, and the doubles come before the container that uses them. Destruction runs
    // in reverse: the watch goes first, then the container, then the doubles.
    StepLog steps;
    // Looked up by ip at each configuration read, so a test can make a camera unreadable after the
    // fixture is set up.
    QSet<QString> unreadableBralix;
    int discoveries = 0;
    std::shared_ptr<EventBus> bus = std::make_shared<EventBus>();
    std::shared_ptr<ScriptedScanGateway> gateway = std::make_shared<ScriptedScanGateway>();
    std::shared_ptr<RecordingSessionFactory> factory = std::make_shared<RecordingSessionFactory>(steps);
    std::shared_ptr<RecordingHandoff> handoff = std::make_shared<RecordingHandoff>(steps);
    ProviderContainer container;
    WatchToken optionsWatch;

private:
    // Answers for any ip not listed in unreadableBralix with an initialized device, one 1080p
    // format and one codec. The port plays no part.
    static QCoro::Task<BralixDeviceConfig> readConfig(CameraSelectionFixture* self, QString ip, int) {
        if (self->unreadableBralix.contains(ip)) {
            throw BralixConnectionException(QStringLiteral("Failed to connect to Bralix device"));
        }
        BralixDeviceConfig config;
        config.systemStatus = {.initialized = true, .deviceName = QStringLiteral("Bralix Cam")};
        config.streamFormats = {BralixStreamFormat{QStringLiteral("1080p"), 1920, 1080, 30}};
        config.codecs = {BralixCodec{QStringLiteral("h264"), QStringLiteral("H.264"), true}};
        co_return config;
    }
    static QCoro::Task<QList<BralixEntity>> discover(CameraSelectionFixture* self) {
        // Counted in the call itself, as the task starts at once. The answer is the same single
        // camera each time, whatever a test has offered by hand.
        ++self->discoveries;
        QList<BralixEntity> found{bralixCamera(kBralixIp)};
        co_return found;
    }
};

}  // namespace zv::test
