#pragma once

#include <functional>
#include <memory>

#include "features/firmware_management/domain/repositories/firmware_repository.h"
#include "features/firmware_management/domain/services/firmware_update_pauses.h"

namespace zv {

class FirmwareApiDatasource;
class FirmwareCameraHandleResolver;
class QuorbelDeviceDatasource;
class LocalCameraStreamOrchestrator;
class FirmwareMainPreviewAccess;

class FirmwareRepositoryImpl final : public FirmwareRepository {
public:
    // Borrows everything it is given: all of it lives for the run. Without an orchestrator or a
    // preview access those steps are left out.
    FirmwareRepositoryImpl(FirmwareApiDatasource& api, QuorbelDeviceDatasource& gateway,
                           const FirmwareCameraHandleResolver& handles,
                           LocalCameraStreamOrchestrator* orchestrator = nullptr,
                           FirmwareMainPreviewAccess* preview = nullptr, FirmwareUpdatePauses pauses = {});

    QCoro::Task<FirmwareProduct> getProduct(QString productName) override;
    QCoro::Task<FirmwareVersionList> getVersionList(FirmwareChannel channel, FirmwareKind kind,
                                                    QString productName, FirmwareMcuType mcu) override;
    QCoro::Task<std::optional<FirmwareVersion>> getLatestVersion(FirmwareChannel channel, FirmwareKind kind,
                                                                 FirmwareMcuType mcu,
                                                                 QString productName) override;
    QCoro::Task<FirmwareVersionDetail> getVersionDetail(FirmwareChannel channel, FirmwareKind kind,
                                                        FirmwareMcuType mcu, QString productName,
                                                        QString version) override;
    QCoro::Task<void> downloadArtifact(FirmwareDownloadRequest request) override;
    QCoro::Task<QString> readCurrentFirmwareVersion(FirmwareLocalCameraContext camera,
                                                    FirmwareKind kind) override;
    QCoro::Task<FirmwareMcuType> readDeviceMcuType(FirmwareLocalCameraContext camera) override;
    QCoro::Task<void> stopCameraStreaming(FirmwareLocalCameraContext camera) override;
    QCoro::Task<void> prepareSensorStreamingForUpdate(FirmwareLocalCameraContext camera,
                                                      int formatIndex) override;
    QCoro::Task<EventStream<int>> updateSensorFirmware(FirmwareLocalCameraContext camera, QString filePath,
                                                       bool simulate) override;
    QCoro::Task<EventStream<int>> updateUvcFirmware(FirmwareLocalCameraContext camera, QString filePath,
                                                    bool simulate) override;
    QCoro::Task<void> setOspProfileFlag(FirmwareLocalCameraContext camera, ZnOspProfileFlag flag) override;
    QCoro::Task<QString> resetUvcAndClose(FirmwareLocalCameraContext camera) override;

    // The text the update fails with when the handle now belongs to another camera.
    static QString cameraChangedMessage() {
        return QStringLiteral("The selected camera changed. Select it again.");
    }

private:
    ZnCameraHandle requireHandle(const FirmwareLocalCameraContext& camera) const;
    QCoro::Task<ZnCameraHandle> requireSameCamera(FirmwareLocalCameraContext camera);
    EventStream<int> fakeProgress() const;

    FirmwareApiDatasource& api_;
    QuorbelDeviceDatasource& gateway_;
    const FirmwareCameraHandleResolver& handles_;
    LocalCameraStreamOrchestrator* orchestrator_;
    FirmwareMainPreviewAccess* preview_;
    FirmwareUpdatePauses pauses_;
};

// Cameras whose sensor version is read with the sensor method (HZC, KROC); others use the KROA one.
bool firmwareUsesSensorVersionMethod(const QString& deviceName);

// The SDK's MCU code as a firmware MCU type; StateError for unknown or unsupported codes.
FirmwareMcuType firmwareMcuFromSdkCode(int code);

// The unique id the camera behind the handle reports (its bootdata's sensor fuse id, upper case);
// empty when it reports none or the reading fails. The gateway is asked for again before each of
// its calls (a failed access ends the reading with its error).
QCoro::Task<QString> readFirmwareCameraUid(std::function<QuorbelDeviceDatasource&()> gateway,
                                           ZnCameraHandle handle);

}  // namespace zv
