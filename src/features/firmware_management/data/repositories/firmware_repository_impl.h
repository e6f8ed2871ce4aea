#pragma once

#include <memory>

#include "features/firmware_management/domain/repositories/firmware_repository.h"

namespace zv {

class FirmwareApiDatasource;
class FirmwareCameraHandleResolver;
class QuorbelDeviceDatasource;

class FirmwareRepositoryImpl final : public FirmwareRepository {
public:
    FirmwareRepositoryImpl(std::shared_ptr<FirmwareApiDatasource> api, std::shared_ptr<QuorbelDeviceDatasource> gateway,
                           std::shared_ptr<const FirmwareCameraHandleResolver> handles);

    QCoro::Task<FirmwareProduct> getProduct(QString productName) override;
    QCoro::Task<FirmwareVersionList> getVersionList(FirmwareChannel channel, FirmwareKind kind, QString productName,
                                                    FirmwareMcuType mcu) override;
    QCoro::Task<std::optional<FirmwareVersion>> getLatestVersion(FirmwareChannel channel, FirmwareKind kind,
                                                                 FirmwareMcuType mcu, QString productName) override;
    QCoro::Task<FirmwareVersionDetail> getVersionDetail(FirmwareChannel channel, FirmwareKind kind, FirmwareMcuType mcu,
                                                        QString productName, QString version) override;
    QCoro::Task<void> downloadArtifact(FirmwareDownloadRequest request) override;
    QCoro::Task<QString> readCurrentFirmwareVersion(FirmwareLocalCameraContext camera, FirmwareKind kind) override;
    QCoro::Task<FirmwareMcuType> readDeviceMcuType(FirmwareLocalCameraContext camera) override;

private:
    ZnCameraHandle requireHandle(const FirmwareLocalCameraContext& camera) const;

    std::shared_ptr<FirmwareApiDatasource> api_;
    std::shared_ptr<QuorbelDeviceDatasource> gateway_;
    std::shared_ptr<const FirmwareCameraHandleResolver> handles_;
};

// Cameras whose sensor version is read with the sensor method (HZC, KROC); others use the KROA one.
bool firmwareUsesSensorVersionMethod(const QString& deviceName);

// The SDK's MCU code as a firmware MCU type; StateError for unknown or unsupported codes.
FirmwareMcuType firmwareMcuFromSdkCode(int code);

}  // namespace zv
