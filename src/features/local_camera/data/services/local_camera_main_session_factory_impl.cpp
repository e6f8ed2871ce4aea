/*
 * Opens the main local camera, reads what the app needs to know of it, and hands it out as a
 * session that is later released here too. An acquire runs initDevice, openCamera and the reads in
 * that order under a handle lease. On success the lease moves into leases_ under the handle's
 * value, and a release finds it there by the value the session carries. On failure the lease is
 * closed before the error reaches the caller. The free functions take the gateway and a failure
 * callback as arguments, so they also work without a factory object.
 */
#include "features/local_camera/data/services/local_camera_main_session_factory_impl.h"

#include <exception>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/data/dto/local_camera_format_dto.h"
#include "features/local_camera/domain/entities/device_type.h"
#include "features/local_camera/domain/exceptions/local_camera_exceptions.h"

namespace zv {

namespace {
const QString kSessionFactoryTag = QStringLiteral("LocalCameraMainSessionFactory");

// The failure callback that prepareCamera hands down. The label completes the sentence: "hardware
// ID" logs "Failed to load local camera hardware ID metadata".
void logOptionalFailure(const QString& label, const std::exception_ptr& e) {
    devLogError(QStringLiteral("Failed to load local camera ") + label + QStringLiteral(" metadata"),
                kSessionFactoryTag, errorText(e));
}
}  // namespace

QCoro::Task<std::optional<EncodableMap>> readLocalCameraBootdata(QuorbelDeviceDatasource& gateway,
                                                                 ZnCameraHandle handle, int headerVersion) {
    if (headerVersion == 2) co_return co_await gateway.getBootdataHeaderV2(handle);
    if (headerVersion == 3) co_return co_await gateway.getBootdataHeaderV3(handle);
    co_return std::nullopt;
}

// The gateway, preferences and orchestrator are kept as references: they must outlive the factory
// and every acquire or release still running.
LocalCameraMainSessionFactoryImpl::LocalCameraMainSessionFactoryImpl(
    QuorbelDeviceDatasource& gateway, LocalCameraStreamPreferenceRepository& preferences,
    LocalCameraStreamOrchestrator& orchestrator, LocalCameraFormatSelector selector)
    : gateway_(gateway), preferences_(preferences), orchestrator_(orchestrator), selector_(selector) {}

// Either returns a session whose lease sits in leases_, or throws with the handle already given
// back. Failures after initDevice arrive as a LocalCameraException, other types being wrapped.
QCoro::Task<MainLocalCameraSession> LocalCameraMainSessionFactoryImpl::acquireMainSession(
    LocalCameraDescriptor descriptor) {
    // Outside the try: when this throws there is no handle to close yet, and the error goes to the
    // caller unwrapped.
    const ZnCameraHandle handle = co_await gateway_.initDevice(descriptor.index);
    LocalCameraHandleLease lease(gateway_, handle, LocalCameraHandleLease::warningUnder(kSessionFactoryTag));
    // A coroutine cannot co_await inside a catch handler, so the error is parked here and the
    // closing is awaited after the try.
    std::exception_ptr failure;
    try {
        co_await gateway_.openCamera(handle);
        auto camera = co_await prepareCamera(descriptor, handle);
        // The session id is built from the path: a device path "cam0" gives "main-cam0".
        LocalCameraSession session{QStringLiteral("main-") + camera->devicePath(), descriptor,
                                   camera->interfaceType(), handle, true};
        // The SDK hands a value out again only once it is done with it: a lease still kept under
        // it holds a camera that is gone.
        if (auto kept = leases_.find(handle.value); kept != leases_.end()) kept->second.forget();
        // Assigning over a lease that still held a handle would run its closing steps, and under
        // an equal value these would hit the camera just opened. The forget() above has emptied
        // such a lease, so the assignment ends nothing.
        leases_[handle.value] = std::move(lease);
        co_return MainLocalCameraSession(std::move(camera), std::move(session));
    } catch (...) {
        failure = std::current_exception();
    }
    // Awaited before the error is passed on, so the closing steps have run when the caller sees
    // the failure. The result is dropped: failed steps are logged by the lease, and the caller
    // needs the error that came first.
    auto closing = lease.close();
    co_await std::move(closing);
    try {
        // Thrown again only to sort it by type. A LocalCameraException keeps its type, so callers
        // can still tell the causes apart; anything else is reduced to its text in a
        // CameraInitializationException.
        std::rethrow_exception(failure);
    } catch (const LocalCameraException&) {
        throw;
    } catch (...) {
        throw CameraInitializationException(errorText(std::current_exception()));
    }
}

// Needs an opened handle. Errors from the name, interface, format and preference reads are not
// caught here and fail the whole acquire; only the reads marked optional further down may fail
// without that.
QCoro::Task<std::shared_ptr<const PreparedLocalCamera>> LocalCameraMainSessionFactoryImpl::prepareCamera(
    LocalCameraDescriptor descriptor, ZnCameraHandle handle) {
    QString name = co_await gateway_.getDeviceName(handle);
    // A name of blanks only counts as missing and gives way to the descriptor's name. Any other
    // name is kept as read, with its outer spaces.
    if (name.trimmed().isEmpty()) name = descriptor.name;
    const QString interfaceText = co_await gateway_.getDeviceInterfaceType(handle);
    const ZnCameraInterfaceType interfaceType = znCameraInterfaceTypeFromString(interfaceText);
    const QList<LocalCameraFormatEntity> formats = co_await loadLocalCameraFormats(gateway_, handle);

    // An empty list means unavailable; a list without one supported format means unsupported.
    // Three formats of which one is supported pass.
    std::optional<CameraFormatPreparationException> refusal;
    if (formats.isEmpty()) {
        refusal.emplace(CameraFormatUnavailableException(descriptor.devicePath, name));
    } else if (std::none_of(formats.begin(), formats.end(), [](const auto& f) { return f.isSupported(); })) {
        refusal.emplace(CameraFormatUnsupportedException(descriptor.devicePath, name));
    }
    if (refusal) {
        devLogError(QStringLiteral("Camera preparation failed"), kSessionFactoryTag, refusal->toText(),
                    std::nullopt,
                    LogData{{QStringLiteral("device"), refusal->device()},
                            {QStringLiteral("name"), refusal->name()},
                            {QStringLiteral("reason"), refusal->reason()}});
        // The optional above stores a plain CameraFormatPreparationException, which serves the
        // log. Throwing that object would lose the exact type, so the matching exception is built
        // anew.
        if (formats.isEmpty()) throw CameraFormatUnavailableException(descriptor.devicePath, name);
        throw CameraFormatUnsupportedException(descriptor.devicePath, name);
    }

    const PreferredStreamFormat preferred = co_await preferences_.load();
    // May be empty. The camera is still prepared then, but the preview service refuses to start a
    // camera without a selected format.
    const std::optional<int> selected = selector_.selectInitialFormatIndex(formats, preferred);
    std::function<void(const QString&, const std::exception_ptr&)> onFailure = logOptionalFailure;
    auto build = buildPreparedLocalCamera(gateway_, handle, name, descriptor.devicePath, interfaceType,
                                          formats, selected, std::move(onFailure));
    auto camera = co_await std::move(build);
    // The interface is judged only by the build, so an unsupported one gets here after its details
    // were read.
    if (!camera) {
        throw CameraInitializationException(QStringLiteral("Unsupported local camera interface type: ") +
                                            znDebugText(interfaceType));
    }
    co_return camera;
}

namespace {
using ReadFailure = std::function<void(const QString& label, const std::exception_ptr& error)>;

// An optional text read: a failure is reported and reads as empty. Takes everything by value: the
// label is still needed after the read has been awaited.
QCoro::Task<QString> readOptionalText(QString label, QCoro::Task<QString> read, ReadFailure onFailure) {
    try {
        co_return co_await std::move(read);
    } catch (...) {
        onFailure(label, std::current_exception());
    }
    co_return QString();
}
}  // namespace

QCoro::Task<std::shared_ptr<const PreparedLocalCamera>> buildPreparedLocalCamera(
    QuorbelDeviceDatasource& gateway, ZnCameraHandle handle, QString name, QString devicePath,
    ZnCameraInterfaceType interfaceType, QList<LocalCameraFormatEntity> formats, std::optional<int> selected,
    std::function<void(const QString& label, const std::exception_ptr& error)> onFailure) {
    auto readOptional = [onFailure](QString label, QCoro::Task<QString> read) {
        return readOptionalText(std::move(label), std::move(read), onFailure);
    };
    const bool isUsb = interfaceType == ZnCameraInterfaceType::usb;
    // The gateway is a plain reference here, so this access cannot fail: the caller must keep the
    // gateway alive until the build is done. onFailure is copied, not moved, because
    // readOptional's later reads go on using their own copy.
    auto loadDetails = loadLocalCameraDetails([&gateway]() -> QuorbelDeviceDatasource& { return gateway; },
                                              handle, isUsb, onFailure);
    const LocalCameraSimulationDetailsDto details = co_await std::move(loadDetails);
    if (isUsb) {
        // Not an optional read: an error here ends the build, while a failed firmware read below
        // just leaves its text empty.
        const int speedCode = co_await gateway.getUSBDeviceSpeed(handle);
        auto usbRead =
            readOptional(QStringLiteral("USB firmware version"), gateway.getUvcFirmwareVersion(handle));
        const QString usbFirmware = co_await std::move(usbRead);
        // The device name decides which call is made, and only that one is made: quorbelHZC reads
        // the sensor firmware, every other USB camera the Kroa firmware. The name may be the
        // descriptor's, when the camera gave none.
        auto sensorRead = readOptional(QStringLiteral("USB sensor firmware version"),
                                       DeviceTypeX::fromDeviceName(name) == DeviceType::quorbelHZC
                                           ? gateway.getSensorFirmwareVersion(handle)
                                           : gateway.getKroaFirmwareVersion(handle));
        const QString sensorFirmware = co_await std::move(sensorRead);
        // A code without a matching enumerator becomes unknown instead of failing the camera.
        const ZnUsbDeviceSpeed speed =
            znTryFromValue<ZnUsbDeviceSpeed>(speedCode).value_or(ZnUsbDeviceSpeed::unknown);
        co_return std::make_shared<const UsbLocalCamera>(
            name, devicePath, ZnCameraInterfaceType::usb, formats, selected, speed, details.uid,
            details.vendorId, details.productId, usbFirmware, sensorFirmware);
    }
    if (interfaceType == ZnCameraInterfaceType::mipiCsi2) {
        auto mipiRead =
            readOptional(QStringLiteral("MIPI firmware version"), gateway.getKroaFirmwareVersion(handle));
        const QString mipiFirmware = co_await std::move(mipiRead);
        co_return std::make_shared<const MipiLocalCamera>(name, devicePath, ZnCameraInterfaceType::mipiCsi2,
                                                          formats, selected, details.uid, mipiFirmware);
    }
    // Neither USB nor MIPI: null, which prepareCamera turns into an exception.
    co_return std::shared_ptr<const PreparedLocalCamera>();
}

QCoro::Task<LocalCameraSimulationDetailsDto> loadLocalCameraDetails(
    LocalCameraGatewayAccess gateway, ZnCameraHandle handle, bool isUsb,
    std::function<void(const QString& label, const std::exception_ptr& error)> onFailure) {
    // Each step asks for the gateway outside its try: a gateway that went ends the reading, it is
    // no failed step. The pointer is used only before the step's wait.
    QuorbelDeviceDatasource* current = &gateway();
    // Stays empty when the read fails. The boot data is then skipped as well, since its layout
    // cannot be chosen without the version.
    std::optional<int> headerVersion;
    try {
        headerVersion = co_await current->getHeaderVersion(handle);
    } catch (...) {
        onFailure(QStringLiteral("header version"), std::current_exception());
    }
    std::optional<EncodableMap> bootdata;
    if (headerVersion) {
        current = &gateway();
        try {
            auto read = readLocalCameraBootdata(*current, handle, *headerVersion);
            bootdata = co_await std::move(read);
        } catch (...) {
            onFailure(QStringLiteral("bootdata"), std::current_exception());
        }
    }
    // Stays empty for a camera that is not USB, and when the read fails.
    QString hardwareId;
    if (isUsb) {
        current = &gateway();
        try {
            hardwareId = co_await current->getHardwareID(handle);
        } catch (...) {
            onFailure(QStringLiteral("hardware ID"), std::current_exception());
        }
    }
    // Built from whatever was read. A failed version read passes no boot data and -1; a version of
    // 5 passes no boot data and 5.
    co_return LocalCameraSimulationDetailsDto::fromRawData(bootdata, hardwareId, headerVersion.value_or(-1));
}

// Takes the session by value, so the caller's copy may go while this waits. Only its device path
// and handle value are used.
QCoro::Task<> LocalCameraMainSessionFactoryImpl::releaseMainSession(LocalCameraSession session,
                                                                    LocalCameraStreamStopReason reason) {
    const QString devicePath = session.descriptor.devicePath;
    devLogInfo(
        QStringLiteral("Releasing main local camera session"), kSessionFactoryTag,
        LogData{{QStringLiteral("devicePath"), devicePath}, {QStringLiteral("reason"), memberName(reason)}});
    // The orchestrator's stream ends before the handle is closed under it. If this throws, the
    // lease is still in leases_ and a later release can find it.
    co_await orchestrator_.stopByDevicePath(devicePath);
    // Taken out of the map before the next wait, so a second release of the same session finds
    // nothing, logs the warning and leaves the handle alone.
    auto held = leases_.extract(session.handle.value);
    if (held.empty()) {
        devLogWarning(QStringLiteral("Main local camera session holds no open handle"), kSessionFactoryTag,
                      LogData{{QStringLiteral("devicePath"), devicePath},
                              {QStringLiteral("handle"), session.handle.value}});
        co_return;
    }
    LocalCameraHandleLease lease = std::move(held.mapped());
    // The preview's stop for a release leaves the SDK streaming, and no stop is reported here: a
    // stream is stopped in any case.
    lease.setStreaming(true);
    // The result is not looked at: a failed closing step is logged by the lease and does not make
    // the release fail.
    auto closing = lease.close();
    co_await std::move(closing);
}

}  // namespace zv
