#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/services/http_client.h"
#include "core/utils/regular_file.h"
#include "features/firmware_management/data/datasources/firmware_api_datasource.h"
#include "features/firmware_management/data/repositories/firmware_repository_impl.h"
#include "features/firmware_management/domain/services/firmware_camera_handle_resolver.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "firmware_catalogue_peer.h"
#include "support/hanging_answer.h"
#include "support/local_camera_gateway_stub.h"

namespace zv::test {

// A camera SDK gateway that answers the firmware readings from a table per handle.
class FirmwareGateway : public GatewayStub {
public:
    struct Camera {
        QString uvc;
        QString sensor;
        QString kroa;
        int mcu = 3;
        bool hang = false;  // version readings never answer
    };
    QMap<int, Camera> cameras;
    QStringList calls;
    HangingAnswer hung;  // the readings of a hanging camera wait here

    QCoro::Task<QString> getUvcFirmwareVersion(ZnCameraHandle h) override { return read(h, "uvc"); }
    QCoro::Task<QString> getSensorFirmwareVersion(ZnCameraHandle h) override { return read(h, "sensor"); }
    QCoro::Task<QString> getKroaFirmwareVersion(ZnCameraHandle h) override { return read(h, "kroa"); }
    QCoro::Task<int> checkMcuType(ZnCameraHandle h) override {
        calls << QStringLiteral("mcu");
        const int code = cameras.value(h.value).mcu;
        co_return code;
    }

private:
    QCoro::Task<QString> read(ZnCameraHandle h, QString what);
};

// A gateway that records the update's SDK calls and flashes with scripted progress.
class FlashGateway : public FirmwareGateway {
public:
    QStringList log;
    QString deviceName = QStringLiteral("HZC-AR0234-C");
    QList<int> progress{0, 50, 100};
    std::optional<QString> flashError;
    bool holdFlash = false;  // the flash stream stays open until held is closed
    EventStream<int> held;
    bool refuseStop = false;
    // Runs when the update stops the camera's stream: after the image was chosen, before the flash.
    std::function<void()> onStop;
    // Each image as the camera got it: its path, and its bytes as they were when the flash started
    // (read without waiting; nothing when no regular file of at most 1 MiB was there).
    struct Flashed {
        QString path;
        std::optional<QByteArray> bytes;
    };
    QList<Flashed> flashed;

    QCoro::Task<> stopStreaming(ZnCameraHandle) override {
        log << QStringLiteral("stopStreaming");
        if (onStop) onStop();
        if (refuseStop) throw PlainException(QStringLiteral("Failed to stop streaming (code: -4)"));
        co_return;
    }
    QCoro::Task<> startStreaming(ZnCameraHandle) override {
        log << QStringLiteral("startStreaming");
        co_return;
    }
    QCoro::Task<> setFormat(ZnCameraHandle, int index) override {
        log << QStringLiteral("setFormat(%1)").arg(index);
        co_return;
    }
    QCoro::Task<QString> getDeviceName(ZnCameraHandle) override {
        const QString name = deviceName;
        co_return name;
    }
    QCoro::Task<int> setOSPProfileFlag(ZnCameraHandle, int flag) override {
        log << QStringLiteral("setOSPProfileFlag(%1)").arg(flag);
        co_return 0;
    }
    QCoro::Task<> resetUVC(ZnCameraHandle) override {
        log << QStringLiteral("resetUVC");
        if (refuseReset) throw PlainException(QStringLiteral("Failed to reset UVC (code: -5)"));
        co_return;
    }
    bool refuseReset = false;
    QCoro::Task<> closeCamera(ZnCameraHandle) override {
        log << QStringLiteral("closeCamera");
        co_return;
    }
    EventStream<int> flashSensorFirmware(ZnCameraHandle, QString path) override {
        log << QStringLiteral("flashSensor(") + QFileInfo(path).fileName() + QLatin1Char(')');
        record(path);
        return script();
    }
    EventStream<int> upgradeUSBFirmwareWithProgramMode(ZnCameraHandle, int target, QString path) override {
        log << QStringLiteral("flashUvc(%1,%2)").arg(target).arg(QFileInfo(path).fileName());
        record(path);
        return script();
    }

private:
    void record(const QString& path) {
        RegularFile image = RegularFile::openForReading(path);
        flashed.append({path, image.readAll(1024 * 1024)});
    }
    EventStream<int> script() {
        EventStream<int> s;
        for (int p : progress) s.add(p);
        if (holdFlash) {
            held = s;
            return s;
        }
        if (flashError) {
            s.addError(PlainException(*flashError));
        } else {
            s.close();
        }
        return s;
    }
};

// A handle resolver over a fixed table.
class TableHandleResolver final : public FirmwareCameraHandleResolver {
public:
    QMap<QString, int> handles;
    std::optional<ZnCameraHandle> getActiveHandle(const QString& devicePath) const override {
        if (!handles.contains(devicePath)) return std::nullopt;
        return ZnCameraHandle{handles.value(devicePath)};
    }
};

FirmwareLocalCameraContext cameraContext(const QString& name, const QString& devicePath,
                                         ZnCameraInterfaceType type);

// The catalogue peer on loopback with a client, a repository and a fake gateway over it.
struct CatalogueRig {
    CatalogueRig();
    fwpeer::FirmwareCataloguePeer peer;
    std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>();
    std::shared_ptr<FirmwareApiDatasourceImpl> api;
    std::shared_ptr<FirmwareGateway> gateway = std::make_shared<FirmwareGateway>();
    std::shared_ptr<TableHandleResolver> handles = std::make_shared<TableHandleResolver>();
    std::shared_ptr<FirmwareRepositoryImpl> repository;

    // The built-in cameras of the simulated SDK that have catalogue entries, with handles 1..4.
    void addSimulatedCameras();
    void useLimits(FirmwareApiLimits limits);
};

}  // namespace zv::test
