#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/firmware_management/domain/entities/firmware_information.h"
#include "features/firmware_management/domain/entities/firmware_local_camera_context.h"
#include "features/firmware_management/domain/entities/firmware_records.h"
#include "features/firmware_management/domain/repositories/firmware_repository.h"

namespace zv {

// The catalogue's versions of one kind for a camera: beta then stable with beta, else stable.
class GetFirmwareVersionsUseCase {
public:
    explicit GetFirmwareVersionsUseCase(FirmwareRepository& repository) : repository_(repository) {}
    QCoro::Task<QList<FirmwareVersion>> operator()(FirmwareLocalCameraContext camera, bool includeBeta,
                                                   FirmwareKind kind) const;

private:
    FirmwareRepository& repository_;
};

class GetFirmwareVersionDetailUseCase {
public:
    explicit GetFirmwareVersionDetailUseCase(FirmwareRepository& repository) : repository_(repository) {}
    QCoro::Task<FirmwareVersionDetail> operator()(FirmwareLocalCameraContext camera, FirmwareChannel channel,
                                                  FirmwareKind kind, FirmwareMcuType mcu,
                                                  QString version) const;

private:
    FirmwareRepository& repository_;
};

class DownloadFirmwareArtifactUseCase {
public:
    explicit DownloadFirmwareArtifactUseCase(FirmwareRepository& repository) : repository_(repository) {}
    // The artifact's URL to the path, checked against the artifact's digest and size.
    QCoro::Task<void> operator()(FirmwareArtifact artifact, QString savePath,
                                 FirmwareDownloadProgress progress = {}) const;

private:
    FirmwareRepository& repository_;
};

// The information rows of a camera: current version, latest version, whether to update.
class GetFirmwareInformationUseCase {
public:
    static constexpr int kDefaultReadTimeoutMs = 3000;

    GetFirmwareInformationUseCase(FirmwareRepository& repository, FirmwareCameraPolicy policy = {},
                                  int readTimeoutMs = kDefaultReadTimeoutMs)
        : repository_(repository), policy_(policy), readTimeoutMs_(readTimeoutMs) {}

    // Nothing without a camera. Catalogue failures and unreadable versions are logged and absorbed;
    // an empty product name and a failing first MCU read are not.
    QCoro::Task<std::optional<FirmwareInformation>> operator()(
        std::optional<FirmwareLocalCameraContext> camera, bool includeBeta) const;

private:
    FirmwareRepository& repository_;
    FirmwareCameraPolicy policy_;
    int readTimeoutMs_;
};

}  // namespace zv
