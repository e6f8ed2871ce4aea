/*
 * Builds the ready-made values simulation tests feed in: local cameras and their sessions, Bralix
 * cameras, slot configs, and a collector for failure events. The builders are free functions that
 * share no state and return a fresh value per call, so a test names only the arguments it cares
 * about. By default the USB camera, its session and the profile agree on the product name CAM-A-C.
 * The collector differs: it listens on the process-wide event bus, so it must exist before the
 * operation whose failure a test expects.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QObject>
#include <QString>

#include "core/events/event_bus.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/entities/local_camera_session.h"
#include "features/simulation/grid/domain/entities/simulation_slot_config.h"
#include "features/simulation/grid/domain/events/simulation_events.h"

namespace zv::test {

inline LocalCameraFormatEntity simFormat(int index, ZnImageFormat format, int width, int height,
                                         int framerate) {
    LocalCameraFormatEntity f;
    f.formatIndex = index;
    f.width = width;
    f.height = height;
    f.framerate = framerate;
    f.format = format;
    return f;
}

// A USB camera with YUY2 64x48@30 (0), MJPG 32x24@15 (1) and YUY2 32x24@15 (2).
inline std::shared_ptr<const PreparedLocalCamera> simUsbCamera(
    const QString& path = QStringLiteral("/dev/video0"), std::optional<int> selected = 0,
    const QString& name = QStringLiteral("CAM-A-C")) {
    return std::make_shared<const UsbLocalCamera>(
        name, path, ZnCameraInterfaceType::usb,
        QList<LocalCameraFormatEntity>{simFormat(0, ZnImageFormat::yuy2, 64, 48, 30),
                                       simFormat(1, ZnImageFormat::mjpg, 32, 24, 15),
                                       simFormat(2, ZnImageFormat::yuy2, 32, 24, 15)},
        selected, ZnUsbDeviceSpeed::high, QStringLiteral("UID"), QStringLiteral("2560"),
        QStringLiteral("C1D0"), QStringLiteral("1.0"), QStringLiteral("2.0"));
}

inline LocalCameraSession simCameraSession(const QString& path, int handle) {
    LocalCameraSession s;
    // The path alone makes the id: /dev/video0 gives "simulation-/dev/video0", whatever the
    // handle.
    s.id = QStringLiteral("simulation-") + path;
    s.descriptor = {QStringLiteral("CAM-A-C"), path, 0,
                    QStringLiteral("CAM-A-C (") + path + QStringLiteral(")")};
    s.interfaceType = ZnCameraInterfaceType::usb;
    s.handle = ZnCameraHandle{handle};
    s.isOpen = true;
    return s;
}

inline QList<BralixStreamFormat> simBralixFormats() {
    // The lower-case name is the odd one out: a case-sensitive comparison tells it from the other
    // two.
    return {{QStringLiteral("nv12"), 1920, 1080, 30},
            {QStringLiteral("NV12"), 1920, 1080, 60},
            {QStringLiteral("NV12"), 1280, 720, 30}};
}

inline std::shared_ptr<const BralixEntity> simBralixCamera(
    const QString& ip = QStringLiteral("127.0.0.2"), int port = 8080,
    std::optional<BralixStreamFormat> selected = BralixStreamFormat{QStringLiteral("NV12"), 1280, 720, 30}) {
    BralixEntityFields f;
    f.ip = ip;
    f.deviceName = QStringLiteral("bralix-cam");
    f.port = port;
    f.selectedStreamFormat = selected;
    return std::make_shared<const BralixEntity>(f);
}

inline SimulationSlotConfig simProfileConfig(qint64 width, qint64 height, qint64 framerate,
                                             const QString& pixelFormat,
                                             SimulationConfigType type = SimulationConfigType::profile) {
    CompleteProfile p;
    p.profileName = QStringLiteral("Road");
    p.productName = QStringLiteral("CAM-A-C");
    p.cameraProfile = {width, height, framerate, pixelFormat};
    SimulationSlotConfig c;
    c.configType = type;
    c.profile = p;
    // For other types the index keeps its default, though the profile itself is still filled in.
    if (type == SimulationConfigType::profile) c.profileIndex = 0;
    return c;
}

// The failure events the bus delivers while it lives.
class SimulationFailureEvents {
public:
    SimulationFailureEvents() {
        EventBus::instance().on<SimulationOperationFailedEvent>(
            &context_,
            [this](std::shared_ptr<const SimulationOperationFailedEvent> e) { events.push_back(e); });
    }
    std::vector<std::shared_ptr<const SimulationOperationFailedEvent>> events;

private:
    // Declared after events and so destroyed first: the subscription tied to it ends before the
    // vector its handler fills.
    QObject context_;
};

}  // namespace zv::test
