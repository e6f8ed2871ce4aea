#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "core/async/event_stream.h"
#include "features/firmware_management/domain/entities/firmware_local_camera_context.h"
#include "features/firmware_management/domain/entities/firmware_records.h"
#include "zantrisdk/zn_types.h"

namespace zv {

class CancelToken;

// Bytes received and expected (-1 when unknown).
using FirmwareDownloadProgress = std::function<void(qint64 received, qint64 total)>;

// What to fetch and what the result must be.
struct FirmwareDownloadRequest {
    QString url;
    QString savePath;
    std::optional<QString> sha256;
    std::optional<qint64> size;
    FirmwareDownloadProgress progress;
    // Cancelling it ends the download, which then fails and leaves nothing behind.
    std::shared_ptr<const CancelToken> cancel;
};

// The single-camera firmware repository: the catalogue look-ups and the camera's own readings.
class FirmwareRepository {
public:
    virtual ~FirmwareRepository() = default;

    // Expires with this repository: the container may dispose of it while a look-up waits.
    std::weak_ptr<const bool> lifetime() const { return alive_; }

    virtual QCoro::Task<FirmwareProduct> getProduct(QString productName) = 0;
    // The beta list for beta, else the stable list, each version with the asked channel.
    virtual QCoro::Task<FirmwareVersionList> getVersionList(FirmwareChannel channel, FirmwareKind kind,
                                                            QString productName, FirmwareMcuType mcu) = 0;
    // The first artifact of the answer as a version; nothing when there is none.
    virtual QCoro::Task<std::optional<FirmwareVersion>> getLatestVersion(FirmwareChannel channel,
                                                                         FirmwareKind kind,
                                                                         FirmwareMcuType mcu,
                                                                         QString productName) = 0;
    virtual QCoro::Task<FirmwareVersionDetail> getVersionDetail(FirmwareChannel channel, FirmwareKind kind,
                                                                FirmwareMcuType mcu, QString productName,
                                                                QString version) = 0;
    virtual QCoro::Task<void> downloadArtifact(FirmwareDownloadRequest request) = 0;

    // Through the camera's open handle; StateError "Camera handle is not available." without one.
    virtual QCoro::Task<QString> readCurrentFirmwareVersion(FirmwareLocalCameraContext camera,
                                                            FirmwareKind kind) = 0;
    virtual QCoro::Task<FirmwareMcuType> readDeviceMcuType(FirmwareLocalCameraContext camera) = 0;

    // Stops whatever streams from the camera; never fails for a missing stream.
    virtual QCoro::Task<void> stopCameraStreaming(FirmwareLocalCameraContext camera) = 0;
    // Selects the format (and, on USB, streams it) so that the sensor can be flashed.
    virtual QCoro::Task<void> prepareSensorStreamingForUpdate(FirmwareLocalCameraContext camera,
                                                              int formatIndex) = 0;
    // Awaiting starts the flash (simulated: a fake 0..100 progress) and gives its progress values.
    // A real flash first checks that the handle still belongs to the asked camera.
    virtual QCoro::Task<EventStream<int>> updateSensorFirmware(FirmwareLocalCameraContext camera,
                                                               QString filePath, bool simulate) = 0;
    virtual QCoro::Task<EventStream<int>> updateUvcFirmware(FirmwareLocalCameraContext camera,
                                                            QString filePath, bool simulate) = 0;
    virtual QCoro::Task<void> setOspProfileFlag(FirmwareLocalCameraContext camera, ZnOspProfileFlag flag) = 0;
    // Resets the USB bridge and closes the camera. Never fails: a failed reset is logged and its text
    // answered (the camera is then left open for its holder to release); a failed close is only
    // logged. Empty when the reset went through or there was no handle.
    virtual QCoro::Task<QString> resetUvcAndClose(FirmwareLocalCameraContext camera) = 0;

private:
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace zv
