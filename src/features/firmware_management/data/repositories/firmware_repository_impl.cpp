#include "features/firmware_management/data/repositories/firmware_repository_impl.h"

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/firmware_management/data/datasources/firmware_api_datasource.h"
#include "features/firmware_management/domain/services/firmware_camera_handle_resolver.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"

namespace zv {

bool firmwareUsesSensorVersionMethod(const QString& deviceName) {
    const QString name = deviceName.trimmed().toUpper();
    return name.startsWith(QLatin1String("HZC")) || name.startsWith(QLatin1String("KROC"));
}

FirmwareMcuType firmwareMcuFromSdkCode(int code) {
    for (ZnMcuType member : {ZnMcuType::ti, ZnMcuType::nxp, ZnMcuType::unknown, ZnMcuType::none}) {
        if (static_cast<int>(member) != code) continue;
        switch (member) {
        case ZnMcuType::ti:
            return FirmwareMcuType::ti;
        case ZnMcuType::nxp:
            return FirmwareMcuType::nxp;
        case ZnMcuType::none:
            return FirmwareMcuType::none;
        case ZnMcuType::unknown:
            throw StateError(QStringLiteral("Unknown MCU type value: ") + QString::number(code));
        }
    }
    throw StateError(QStringLiteral("Unsupported MCU type value: ") + QString::number(code));
}

FirmwareRepositoryImpl::FirmwareRepositoryImpl(std::shared_ptr<FirmwareApiDatasource> api,
                                               std::shared_ptr<QuorbelDeviceDatasource> gateway,
                                               std::shared_ptr<const FirmwareCameraHandleResolver> handles)
    : api_(std::move(api)), gateway_(std::move(gateway)), handles_(std::move(handles)) {}

QCoro::Task<FirmwareProduct> FirmwareRepositoryImpl::getProduct(QString productName) {
    auto task = api_->getProduct(productName);
    const FirmwareProductDto dto = co_await std::move(task);
    co_return dto.toEntity();
}

QCoro::Task<FirmwareVersionList> FirmwareRepositoryImpl::getVersionList(FirmwareChannel channel, FirmwareKind kind,
                                                                        QString productName, FirmwareMcuType mcu) {
    auto task = api_->getVersions(productName, kind, channel, mcu);
    const FirmwareVersionsResponseDto dto = co_await std::move(task);
    FirmwareVersionList list;
    list.hasMultiMcu = dto.hasMultiMcu;
    for (const FirmwareVersionDto& v : channel == FirmwareChannel::beta ? dto.beta : dto.stable) {
        list.versions << FirmwareVersion{v.version, channel, FirmwareMcuTypeValue::fromString(v.mcuType)};
    }
    co_return list;
}

QCoro::Task<std::optional<FirmwareVersion>> FirmwareRepositoryImpl::getLatestVersion(FirmwareChannel channel,
                                                                                     FirmwareKind kind,
                                                                                     FirmwareMcuType mcu,
                                                                                     QString productName) {
    auto task = api_->getLatestVersion(productName, kind, channel, mcu);
    const FirmwareLatestResponseDto dto = co_await std::move(task);
    if (dto.items.isEmpty()) co_return std::nullopt;
    const FirmwareArtifactDto& first = dto.items.first();
    co_return FirmwareVersion{first.version, channel, FirmwareMcuTypeValue::fromString(first.mcuType)};
}

QCoro::Task<FirmwareVersionDetail> FirmwareRepositoryImpl::getVersionDetail(FirmwareChannel channel, FirmwareKind kind,
                                                                            FirmwareMcuType mcu, QString productName,
                                                                            QString version) {
    auto task = api_->getVersionDetail(productName, kind, channel, mcu, version);
    const FirmwareVersionDetailDto dto = co_await std::move(task);
    FirmwareVersionDetail detail;
    for (const FirmwareArtifactDto& a : dto.items) detail.artifacts << a.toEntity();
    co_return detail;
}

QCoro::Task<> FirmwareRepositoryImpl::downloadArtifact(FirmwareDownloadRequest request) {
    auto task = api_->downloadFile(std::move(request));
    co_await std::move(task);
}

ZnCameraHandle FirmwareRepositoryImpl::requireHandle(const FirmwareLocalCameraContext& camera) const {
    const auto handle = handles_->getActiveHandle(camera.devicePath);
    if (!handle) throw StateError(QStringLiteral("Camera handle is not available."));
    return *handle;
}

QCoro::Task<QString> FirmwareRepositoryImpl::readCurrentFirmwareVersion(FirmwareLocalCameraContext camera,
                                                                       FirmwareKind kind) {
    const ZnCameraHandle handle = requireHandle(camera);
    if (kind == FirmwareKind::uvc) {
        auto task = gateway_->getUvcFirmwareVersion(handle);
        QString v = co_await std::move(task);
        co_return v;
    }
    if (firmwareUsesSensorVersionMethod(camera.deviceName)) {
        auto task = gateway_->getSensorFirmwareVersion(handle);
        QString v = co_await std::move(task);
        co_return v;
    }
    auto task = gateway_->getKroaFirmwareVersion(handle);
    QString v = co_await std::move(task);
    co_return v;
}

QCoro::Task<FirmwareMcuType> FirmwareRepositoryImpl::readDeviceMcuType(FirmwareLocalCameraContext camera) {
    const ZnCameraHandle handle = requireHandle(camera);
    auto task = gateway_->checkMcuType(handle);
    const int code = co_await std::move(task);
    co_return firmwareMcuFromSdkCode(code);
}

}  // namespace zv
