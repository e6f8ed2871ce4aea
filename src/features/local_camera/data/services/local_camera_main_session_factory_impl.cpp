#include "features/local_camera/data/services/local_camera_main_session_factory_impl.h"

#include <exception>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/data/dto/local_camera_format_dto.h"
#include "features/local_camera/domain/exceptions/local_camera_exceptions.h"

namespace zv {

namespace {
const QString kTag = QStringLiteral("LocalCameraMainSessionFactory");

void logOptionalFailure(const QString& label, const std::exception_ptr& e) {
    devLogError(QStringLiteral("Failed to load local camera ") + label + QStringLiteral(" metadata"), kTag,
                errorText(e));
}
}  // namespace

bool isQuorbelHzcDeviceName(const QString& name) {
    // Every other family is matched by its marker; HZC is what remains.
    static const char* const kOtherFamilies[] = {"PDB_GM2", "UVC-PDB-GM2", "PDB3", "UVC-PDB3", "UVC-PDB",
                                                 "PDA_GM2", "UVC-PDA-GM2", "PDA3", "UVC-PDA3", "UVC-PDA",
                                                 "HZA",     "HZB"};
    for (const char* marker : kOtherFamilies) {
        if (name.contains(QLatin1String(marker))) return false;
    }
    return true;
}

QCoro::Task<std::optional<EncodableMap>> readLocalCameraBootdata(QuorbelDeviceDatasource& gateway,
                                                                 ZnCameraHandle handle, int headerVersion) {
    if (headerVersion == 2) co_return co_await gateway.getBootdataHeaderV2(handle);
    if (headerVersion == 3) co_return co_await gateway.getBootdataHeaderV3(handle);
    co_return std::nullopt;
}

LocalCameraMainSessionFactoryImpl::LocalCameraMainSessionFactoryImpl(
    std::shared_ptr<QuorbelDeviceDatasource> gateway, std::shared_ptr<LocalCameraStreamPreferenceRepository> preferences,
    std::shared_ptr<LocalCameraStreamOrchestrator> orchestrator, LocalCameraFormatSelector selector)
    : gateway_(std::move(gateway)),
      preferences_(std::move(preferences)),
      orchestrator_(std::move(orchestrator)),
      selector_(selector) {}

QCoro::Task<MainLocalCameraSession> LocalCameraMainSessionFactoryImpl::acquireMainSession(
    LocalCameraDescriptor descriptor) {
    const ZnCameraHandle handle = co_await gateway_->initDevice(descriptor.index);
    std::exception_ptr failure;
    try {
        co_await gateway_->openCamera(handle);
        auto camera = co_await prepareCamera(descriptor, handle);
        LocalCameraSession session{QStringLiteral("main-") + camera->devicePath(), descriptor,
                                   camera->interfaceType(), handle, true};
        co_return MainLocalCameraSession(std::move(camera), std::move(session));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await safeCloseAndRelease(handle);
    try {
        std::rethrow_exception(failure);
    } catch (const LocalCameraException&) {
        throw;
    } catch (...) {
        throw CameraInitializationException(errorText(std::current_exception()));
    }
}

QCoro::Task<std::shared_ptr<const PreparedLocalCamera>> LocalCameraMainSessionFactoryImpl::prepareCamera(
    LocalCameraDescriptor descriptor, ZnCameraHandle handle) {
    QString name = co_await gateway_->getDeviceName(handle);
    if (name.trimmed().isEmpty()) name = descriptor.name;
    const QString interfaceText = co_await gateway_->getDeviceInterfaceType(handle);
    const ZnCameraInterfaceType interfaceType = znCameraInterfaceTypeFromString(interfaceText);
    const QList<LocalCameraFormatEntity> formats = co_await loadLocalCameraFormats(*gateway_, handle);

    std::optional<CameraFormatPreparationException> refusal;
    if (formats.isEmpty()) {
        refusal.emplace(CameraFormatUnavailableException(descriptor.devicePath, name));
    } else if (std::none_of(formats.begin(), formats.end(), [](const auto& f) { return f.isSupported(); })) {
        refusal.emplace(CameraFormatUnsupportedException(descriptor.devicePath, name));
    }
    if (refusal) {
        devLogError(QStringLiteral("Camera preparation failed"), kTag, refusal->toText(), std::nullopt,
                    LogData{{QStringLiteral("device"), refusal->device()},
                            {QStringLiteral("name"), refusal->name()},
                            {QStringLiteral("reason"), refusal->reason()}});
        if (formats.isEmpty()) throw CameraFormatUnavailableException(descriptor.devicePath, name);
        throw CameraFormatUnsupportedException(descriptor.devicePath, name);
    }

    const PreferredStreamFormat preferred = co_await preferences_->load();
    const std::optional<int> selected = selector_.selectInitialFormatIndex(formats, preferred);
    const bool isUsb = interfaceType == ZnCameraInterfaceType::usb;
    const LocalCameraSimulationDetailsDto details = co_await loadDetails(handle, isUsb);

    if (isUsb) {
        const int speedCode = co_await gateway_->getUSBDeviceSpeed(handle);
        const QString usbFirmware = co_await loadOptionalText(
            QStringLiteral("USB firmware version"), [this, handle] { return gateway_->getUvcFirmwareVersion(handle); });
        const bool hzc = isQuorbelHzcDeviceName(name);
        const QString sensorFirmware =
            co_await loadOptionalText(QStringLiteral("USB sensor firmware version"), [this, handle, hzc] {
                return hzc ? gateway_->getSensorFirmwareVersion(handle) : gateway_->getKroaFirmwareVersion(handle);
            });
        const ZnUsbDeviceSpeed speed = znTryFromValue<ZnUsbDeviceSpeed>(speedCode).value_or(ZnUsbDeviceSpeed::unknown);
        co_return std::make_shared<const UsbLocalCamera>(name, descriptor.devicePath, ZnCameraInterfaceType::usb,
                                                         formats, selected, speed, details.uid, details.vendorId,
                                                         details.productId, usbFirmware, sensorFirmware);
    }
    if (interfaceType == ZnCameraInterfaceType::mipiCsi2) {
        const QString mipiFirmware = co_await loadOptionalText(
            QStringLiteral("MIPI firmware version"), [this, handle] { return gateway_->getKroaFirmwareVersion(handle); });
        co_return std::make_shared<const MipiLocalCamera>(name, descriptor.devicePath, ZnCameraInterfaceType::mipiCsi2,
                                                          formats, selected, details.uid, mipiFirmware);
    }
    throw CameraInitializationException(QStringLiteral("Unsupported local camera interface type: ") +
                                        znDebugText(interfaceType));
}

QCoro::Task<LocalCameraSimulationDetailsDto> LocalCameraMainSessionFactoryImpl::loadDetails(ZnCameraHandle handle,
                                                                                          bool isUsb) {
    std::function<void(const QString&, const std::exception_ptr&)> onFailure = logOptionalFailure;
    auto load = loadLocalCameraDetails(*gateway_, handle, isUsb, std::move(onFailure));
    co_return co_await std::move(load);
}

QCoro::Task<LocalCameraSimulationDetailsDto> loadLocalCameraDetails(
    QuorbelDeviceDatasource& gateway, ZnCameraHandle handle, bool isUsb,
    std::function<void(const QString& label, const std::exception_ptr& error)> onFailure) {
    std::optional<int> headerVersion;
    try {
        headerVersion = co_await gateway.getHeaderVersion(handle);
    } catch (...) {
        onFailure(QStringLiteral("header version"), std::current_exception());
    }
    std::optional<EncodableMap> bootdata;
    if (headerVersion) {
        try {
            auto read = readLocalCameraBootdata(gateway, handle, *headerVersion);
            bootdata = co_await std::move(read);
        } catch (...) {
            onFailure(QStringLiteral("bootdata"), std::current_exception());
        }
    }
    QString hardwareId;
    if (isUsb) {
        try {
            hardwareId = co_await gateway.getHardwareID(handle);
        } catch (...) {
            onFailure(QStringLiteral("hardware ID"), std::current_exception());
        }
    }
    co_return LocalCameraSimulationDetailsDto::fromRawData(bootdata, hardwareId, headerVersion.value_or(-1));
}

QCoro::Task<QString> LocalCameraMainSessionFactoryImpl::loadOptionalText(QString label,
                                                                         std::function<QCoro::Task<QString>()> read) {
    try {
        co_return co_await read();
    } catch (...) {
        logOptionalFailure(label, std::current_exception());
    }
    co_return QString();
}

QCoro::Task<> LocalCameraMainSessionFactoryImpl::safeCloseAndRelease(ZnCameraHandle handle) {
    // A negative answer of initDevice is an error code, not a handle the SDK could close.
    if (!handle.isValid()) co_return;
    try {
        co_await gateway_->closeCamera(handle);
    } catch (...) {
    }
    try {
        co_await gateway_->releaseHandle(handle);
    } catch (...) {
    }
}

QCoro::Task<> LocalCameraMainSessionFactoryImpl::releaseMainSession(LocalCameraSession session,
                                                                    LocalCameraStreamStopReason reason) {
    const QString devicePath = session.descriptor.devicePath;
    devLogInfo(QStringLiteral("Releasing main local camera session"), kTag,
               LogData{{QStringLiteral("devicePath"), devicePath}, {QStringLiteral("reason"), memberName(reason)}});
    co_await orchestrator_->stopByDevicePath(devicePath);
    try {
        co_await gateway_->stopStreaming(session.handle);
    } catch (...) {
    }
    co_await safeCloseAndRelease(session.handle);
}

}  // namespace zv
