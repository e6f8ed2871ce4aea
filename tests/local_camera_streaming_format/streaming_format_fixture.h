/*
 * Builds the format lists, cameras and sessions that the streaming format tests work on, and a rig
 * that wires them to fakes. FormatRig puts its store, bus, gateway, orchestrator and command port
 * into a provider container, so a notifier read from that container acts on objects the test can
 * arrange and inspect. A test opens a camera, marks the preview as streaming if it needs that,
 * lets the notifier apply a choice, then compares the recorded calls and the stored index.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "features/camera_preview/presentation/providers/main_preview_command_port.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "local_camera_format_apply/format_apply_fakes.h"

namespace zv::test {

// Default path of formatCamera() and the path in the key that FormatRig::stream() sets; the two
// must agree for the opened camera to count as the streaming one.
inline const QString kFormatCameraPath = QStringLiteral("/dev/video0");

// The index fills both formatIndex and mediatypeIdx. The lists here number their entries by
// position, so an expected index can be looked up directly in the list.
inline LocalCameraFormatEntity formatEntry(int index, ZnImageFormat format, int width, int height, int rate) {
    return {.formatIndex = index,
            .mediatypeIdx = index,
            .width = width,
            .height = height,
            .framerate = rate,
            .format = format};
}

// One list for every choice: MJPG at two resolutions (1920 x 1080 at 30 and 60), YUY2 without
// 1920 x 1080 and with a tie at its highest rate (indices 4 and 5).
inline QList<LocalCameraFormatEntity> choiceFormats() {
    return {formatEntry(0, ZnImageFormat::mjpg, 1920, 1080, 30),
            formatEntry(1, ZnImageFormat::mjpg, 1920, 1080, 60),
            formatEntry(2, ZnImageFormat::mjpg, 1280, 720, 60),
            formatEntry(3, ZnImageFormat::yuy2, 1280, 720, 30),
            formatEntry(4, ZnImageFormat::yuy2, 640, 480, 60),
            formatEntry(5, ZnImageFormat::yuy2, 640, 480, 60)};
}

// Pass std::nullopt as selected for a camera that has formats but no current entry.
inline std::shared_ptr<const PreparedLocalCamera> formatCamera(QList<LocalCameraFormatEntity> formats,
                                                               std::optional<int> selected,
                                                               const QString& path = kFormatCameraPath) {
    return std::make_shared<const UsbLocalCamera>(
        QStringLiteral("HZC-AR0234-C"), path, ZnCameraInterfaceType::usb, std::move(formats), selected,
        ZnUsbDeviceSpeed::superSpeed, QStringLiteral("UID"), QStringLiteral("2560"), QStringLiteral("C1D4"),
        QStringLiteral("2.1.4"), QStringLiteral("1.0.9"));
}

inline MainLocalCameraSession formatSession(std::shared_ptr<const PreparedLocalCamera> camera) {
    // The id and descriptor come from the camera, so the session and the camera agree on path and
    // name. Handle 7 is the number that shows up in the gateway's recorded calls, as in
    // "setFormat(7,3)".
    LocalCameraSession session{.id = QStringLiteral("main-") + camera->devicePath(),
                               .descriptor = {camera->name(), camera->devicePath(), 0, camera->name()},
                               .interfaceType = ZnCameraInterfaceType::usb,
                               .handle = ZnCameraHandle{7},
                               .isOpen = true};
    // The camera is moved last because the session above still reads its name and path.
    return MainLocalCameraSession(std::move(camera), session);
}

// The main preview's commands as "stop(<keepLoading>,<reason>)" and "start(<allowWhileLoading>)";
// a stop can be made to report a failure.
class RecordingCommandPort final : public MainPreviewCommandPort {
public:
    RecordingCommandPort() : MainPreviewCommandPort(nullptr) {}

    // Starts and stops share one list, so a test can check their order as well as their arguments.
    QStringList calls;
    std::optional<QString> stopFailure;

    QCoro::Task<PreviewCommandResult> start(bool allowWhileLoading) override {
        calls.append(QStringLiteral("start(%1)").arg(allowWhileLoading ? "true" : "false"));
        co_return PreviewCommandSucceeded{preview_command_texts::streamingStarted()};
    }
    QCoro::Task<PreviewCommandResult> stop(bool keepLoading, LocalCameraStreamStopReason reason) override {
        calls.append(QStringLiteral("stop(%1,%2)").arg(keepLoading ? "true" : "false", memberName(reason)));
        // The call is recorded before this check, so a stop that fails still appears in calls.
        if (stopFailure) co_return PreviewCommandFailed{*stopFailure};
        co_return PreviewCommandSucceeded{preview_command_texts::streamingStopped()};
    }
};

// The container the panel's notifier builds its use case from: a scripted SDK gateway and stream
// orchestrator, the recording command port, a real event bus and session store.
struct FormatRig {
    // The member initialisers below have run by now, so the pointers handed over are set. The
    // overrides must be in place before a test reads the notifier from the container.
    FormatRig() {
        container.overrideWith(eventBusProvider, bus);
        container.overrideWith<LocalCameraMainSessionStore>(localCameraMainSessionStoreProvider, store);
        container.overrideWith<QuorbelDeviceDatasource>(quorbelDeviceDatasourceProvider, gateway);
        container.overrideWith<LocalCameraStreamOrchestrator>(localCameraStreamOrchestratorProvider,
                                                              orchestrator);
        container.overrideWith<MainPreviewCommandPort>(mainPreviewCommandPortProvider, port);
    }

    // Writes the session straight into the store, with no camera selection involved.
    void open(std::shared_ptr<const PreparedLocalCamera> camera) {
        store->mainLocalSession = formatSession(camera);
    }
    void stream() { orchestrator->streamingKey = LocalCameraStreamKey::main(kFormatCameraPath); }
    // Empty both without a session and with a session whose camera has no selected entry.
    std::optional<int> storedIndex() const {
        return store->mainLocalSession ? store->mainLocalSession->camera().selectedFormatIndex()
                                       : std::nullopt;
    }

    std::shared_ptr<EventBus> bus = std::make_shared<EventBus>();
    std::shared_ptr<LocalCameraMainSessionStore> store = std::make_shared<LocalCameraMainSessionStore>();
    std::shared_ptr<FormatGateway> gateway = std::make_shared<FormatGateway>();
    std::shared_ptr<StreamingOrchestrator> orchestrator = std::make_shared<StreamingOrchestrator>();
    std::shared_ptr<RecordingCommandPort> port = std::make_shared<RecordingCommandPort>();
    // Declared last and therefore destroyed first, while the rig still holds the objects used as
    // overrides.
    ProviderContainer container;
};

}  // namespace zv::test
