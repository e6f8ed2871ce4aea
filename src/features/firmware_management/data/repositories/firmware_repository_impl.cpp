/*
 * Joins the firmware catalogue with the connected camera: look-ups and downloads go to the API
 * datasource and come back as domain entities, while version reads, flashing and clean-up go to
 * the device gateway through the handle active for the camera's path. Around an update the steps
 * are stopping the stream, preparing the sensor where needed, flashing, then resetting and
 * closing. Real flashing and sensor preparation first pass requireSameCamera, which confirms that
 * the handle still leads to the expected camera; simulated updates need only a handle and produce
 * made-up progress.
 */
#include "features/firmware_management/data/repositories/firmware_repository_impl.h"

#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/errors/failures.h"
#include "core/utils/app_logger.h"
#include "features/firmware_management/data/datasources/firmware_api_datasource.h"
#include "features/firmware_management/domain/services/firmware_camera_handle_resolver.h"
#include "features/firmware_management/domain/services/firmware_main_preview_access.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/data/services/local_camera_main_session_factory_impl.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_key.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"

namespace zv {

// Compares prefixes after trimming and upper-casing: " hzc-1 " becomes "HZC-1" and matches, while
// "X-HZC" does not. readCurrentFirmwareVersion uses the result to choose the SDK call.
bool firmwareUsesSensorVersionMethod(const QString& deviceName) {
    const QString name = deviceName.trimmed().toUpper();
    return name.startsWith(QLatin1String("HZC")) || name.startsWith(QLatin1String("KROC"));
}

// Searches the listed members for the code instead of casting it, so a number outside the enum
// never turns into an enum value. Both bad cases throw StateError with different texts: "Unknown"
// when the SDK itself reports its unknown member, "Unsupported" when the number matches no member.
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

// The orchestrator and the preview access may be null; stopCameraStreaming then moves on to its
// next way of stopping. The pauses set every wait in this class, including the step of the
// simulated progress.
FirmwareRepositoryImpl::FirmwareRepositoryImpl(FirmwareApiDatasource& api, QuorbelDeviceDatasource& gateway,
                                               const FirmwareCameraHandleResolver& handles,
                                               LocalCameraStreamOrchestrator* orchestrator,
                                               FirmwareMainPreviewAccess* preview,
                                               FirmwareUpdatePauses pauses)
    : api_(api),
      gateway_(gateway),
      handles_(handles),
      orchestrator_(orchestrator),
      preview_(preview),
      pauses_(pauses) {}

QCoro::Task<FirmwareProduct> FirmwareRepositoryImpl::getProduct(QString productName) {
    auto task = api_.getProduct(productName);
    const FirmwareProductDto dto = co_await std::move(task);
    co_return dto.toEntity();
}

QCoro::Task<FirmwareVersionList> FirmwareRepositoryImpl::getVersionList(FirmwareChannel channel,
                                                                        FirmwareKind kind,
                                                                        QString productName,
                                                                        FirmwareMcuType mcu) {
    // The API takes product, kind, channel, mcu, an order unlike this method's own parameters.
    auto task = api_.getVersions(productName, kind, channel, mcu);
    const FirmwareVersionsResponseDto dto = co_await std::move(task);
    FirmwareVersionList list;
    list.hasMultiMcu = dto.hasMultiMcu;
    // Any channel but beta reads the stable list. The entries carry no channel themselves, so each
    // version is stamped with the requested one.
    for (const FirmwareVersionDto& v : channel == FirmwareChannel::beta ? dto.beta : dto.stable) {
        list.versions << FirmwareVersion{v.version, channel, FirmwareMcuTypeValue::fromString(v.mcuType)};
    }
    co_return list;
}

QCoro::Task<std::optional<FirmwareVersion>> FirmwareRepositoryImpl::getLatestVersion(FirmwareChannel channel,
                                                                                     FirmwareKind kind,
                                                                                     FirmwareMcuType mcu,
                                                                                     QString productName) {
    auto task = api_.getLatestVersion(productName, kind, channel, mcu);
    const FirmwareLatestResponseDto dto = co_await std::move(task);
    // No items is a normal answer meaning that nothing is published for this choice, so it gives
    // nullopt and not an error. Otherwise the first item counts, in the order the catalogue sent;
    // nothing is sorted here.
    if (dto.items.isEmpty()) co_return std::nullopt;
    const FirmwareArtifactDto& first = dto.items.first();
    co_return FirmwareVersion{first.version, channel, FirmwareMcuTypeValue::fromString(first.mcuType)};
}

QCoro::Task<FirmwareVersionDetail> FirmwareRepositoryImpl::getVersionDetail(
    FirmwareChannel channel, FirmwareKind kind, FirmwareMcuType mcu, QString productName, QString version) {
    auto task = api_.getVersionDetail(productName, kind, channel, mcu, version);
    const FirmwareVersionDetailDto dto = co_await std::move(task);
    FirmwareVersionDetail detail;
    for (const FirmwareArtifactDto& a : dto.items) detail.artifacts << a.toEntity();
    co_return detail;
}

QCoro::Task<> FirmwareRepositoryImpl::downloadArtifact(FirmwareDownloadRequest request) {
    auto task = api_.downloadFile(std::move(request));
    co_await std::move(task);
}

// Looks the handle up afresh by device path on each call and throws StateError when there is none.
// It does not check which camera is behind the handle; code about to flash uses requireSameCamera
// for that.
ZnCameraHandle FirmwareRepositoryImpl::requireHandle(const FirmwareLocalCameraContext& camera) const {
    const auto handle = handles_.getActiveHandle(camera.devicePath);
    if (!handle) throw StateError(QStringLiteral("Camera handle is not available."));
    return *handle;
}

// The kind decides first: for uvc the device name plays no part. For the other kind the name
// prefix picks between the sensor version call and the Kroa one.
QCoro::Task<QString> FirmwareRepositoryImpl::readCurrentFirmwareVersion(FirmwareLocalCameraContext camera,
                                                                        FirmwareKind kind) {
    const ZnCameraHandle handle = requireHandle(camera);
    if (kind == FirmwareKind::uvc) {
        auto task = gateway_.getUvcFirmwareVersion(handle);
        QString v = co_await std::move(task);
        co_return v;
    }
    if (firmwareUsesSensorVersionMethod(camera.deviceName)) {
        auto task = gateway_.getSensorFirmwareVersion(handle);
        QString v = co_await std::move(task);
        co_return v;
    }
    auto task = gateway_.getKroaFirmwareVersion(handle);
    QString v = co_await std::move(task);
    co_return v;
}

QCoro::Task<FirmwareMcuType> FirmwareRepositoryImpl::readDeviceMcuType(FirmwareLocalCameraContext camera) {
    const ZnCameraHandle handle = requireHandle(camera);
    auto task = gateway_.checkMcuType(handle);
    const int code = co_await std::move(task);
    co_return firmwareMcuFromSdkCode(code);
}

namespace {

const QString kRepoTag = QStringLiteral("FirmwareRepositoryImpl");

LogData cameraData(const FirmwareLocalCameraContext& camera) {
    return LogData{{QStringLiteral("cameraName"), camera.cameraName},
                   {QStringLiteral("devicePath"), camera.devicePath}};
}

// Sends 0, 5, 10 and so on up to 100, which is 21 values with a pause before each, so a 100 ms
// step takes about 2.1 s. The stream is taken by value because this coroutine runs on after
// fakeProgress has returned; a reference would dangle.
QCoro::Task<void> feedFakeProgress(EventStream<int> out, int stepMs) {
    for (int value = 0; value <= 100; value += 5) {
        auto pause = delay(stepMs);
        co_await std::move(pause);
        // Checked after the pause, since the listener may cancel during it; a cancelled stream
        // gets no further value and no close.
        if (out.isCancelled()) co_return;
        out.add(value);
    }
    out.close();
}

}  // namespace

// Tries three ways in order and ends at the first that applies: the main preview, the stream
// worker for this path, then a direct SDK stop. Errors from the first two reach the caller and so
// hold up the update; the third only logs a warning, because there may be no stream to stop at
// all.
QCoro::Task<void> FirmwareRepositoryImpl::stopCameraStreaming(FirmwareLocalCameraContext camera) {
    if (preview_) {
        auto inTransaction = preview_->stopPreviewInTransaction(camera.devicePath);
        const bool stopped = co_await std::move(inTransaction);
        if (stopped) {
            devLogInfo(QStringLiteral("Main preview stopped before firmware update"), kRepoTag,
                       cameraData(camera));
            co_return;
        }
    }
    const LocalCameraStreamKey key = LocalCameraStreamKey::main(camera.devicePath);
    if (orchestrator_ && orchestrator_->isStreaming(key)) {
        devLogInfo(QStringLiteral("Stopping camera stream worker before firmware update"), kRepoTag,
                   cameraData(camera));
        auto stop = orchestrator_->stop(key);
        co_await std::move(stop);
        auto pause = delay(pauses_.afterStreamStopMs);
        co_await std::move(pause);
        devLogInfo(QStringLiteral("Camera stream worker stopped before firmware update"), kRepoTag);
        co_return;
    }
    devLogInfo(QStringLiteral("No camera stream worker is running; stopping SDK streaming as best effort"),
               kRepoTag, cameraData(camera));
    std::optional<QString> failure;
    try {
        // Inside the try, so that a missing handle is handled like a failed SDK stop and does not
        // end the preparation.
        const ZnCameraHandle handle = requireHandle(camera);
        auto stop = gateway_.stopStreaming(handle);
        co_await std::move(stop);
        auto pause = delay(pauses_.afterStreamStopMs);
        co_await std::move(pause);
        devLogInfo(QStringLiteral("SDK streaming stopped before firmware update"), kRepoTag);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (failure) {
        devLogWarning(
            QStringLiteral("Best-effort SDK stopStreaming failed before firmware update; continuing"),
            kRepoTag,
            LogData{{QStringLiteral("cameraName"), camera.cameraName}, {QStringLiteral("error"), *failure}});
    }
}

// Order matters: the identity check comes before anything is changed on the camera, and the format
// is set before streaming starts. Cameras on other interfaces than USB get the format only. For
// USB the task ends after the start-up pause, so the caller can go on to flash without waiting
// itself.
QCoro::Task<void> FirmwareRepositoryImpl::prepareSensorStreamingForUpdate(FirmwareLocalCameraContext camera,
                                                                          int formatIndex) {
    auto check = requireSameCamera(camera);
    const ZnCameraHandle handle = co_await std::move(check);
    auto format = gateway_.setFormat(handle, formatIndex);
    co_await std::move(format);
    if (camera.interfaceType != ZnCameraInterfaceType::usb) co_return;
    auto start = gateway_.startStreaming(handle);
    co_await std::move(start);
    auto pause = delay(pauses_.afterSensorStreamStartMs);
    co_await std::move(pause);
}

// Returns the handle only when the camera behind it matches the context: first by trimmed,
// case-sensitive name, then by id if one is known. A mismatch throws Failure with the same message
// in both cases; the log tells them apart.
QCoro::Task<ZnCameraHandle> FirmwareRepositoryImpl::requireSameCamera(FirmwareLocalCameraContext camera) {
    const ZnCameraHandle handle = requireHandle(camera);
    // A handle kept for a device path may by now belong to another camera on that path.
    auto read = gateway_.getDeviceName(handle);
    const QString name = co_await std::move(read);
    if (name.trimmed() != camera.deviceName.trimmed()) {
        devLogWarning(
            QStringLiteral("Camera behind the handle changed; refusing to flash"), kRepoTag,
            LogData{{QStringLiteral("expected"), camera.deviceName}, {QStringLiteral("found"), name}});
        throw Failure(cameraChangedMessage());
    }
    // Cameras of one model share their name: the id read when the camera was prepared tells them apart.
    if (!camera.uid.isEmpty()) {
        auto readUid =
            readFirmwareCameraUid([this]() -> QuorbelDeviceDatasource& { return gateway_; }, handle);
        const QString uid = co_await std::move(readUid);
        // An id that could not be read arrives here empty and differs from the known one, so the
        // update is refused rather than risked.
        if (uid != camera.uid) {
            devLogWarning(
                QStringLiteral("Another camera of the same name is behind the handle; refusing to flash"),
                kRepoTag,
                LogData{{QStringLiteral("devicePath"), camera.devicePath},
                        {QStringLiteral("expectedUid"), camera.uid},
                        {QStringLiteral("foundUid"), uid}});
            throw Failure(cameraChangedMessage());
        }
    }
    co_return handle;
}

// Loads the camera's details and keeps only the id. The empty callback discards reading errors, so
// a caller sees them only as an empty id.
QCoro::Task<QString> readFirmwareCameraUid(std::function<QuorbelDeviceDatasource&()> gateway,
                                           ZnCameraHandle handle) {
    // A failed reading leaves the id empty, which never matches a known one.
    auto details = loadLocalCameraDetails(std::move(gateway), handle, false,
                                          [](const QString&, const std::exception_ptr&) {});
    const LocalCameraSimulationDetailsDto read = co_await std::move(details);
    co_return read.uid;
}

// Returns at once while feedFakeProgress carries on by itself; its task is not awaited, and the
// returned stream is the only link to it.
EventStream<int> FirmwareRepositoryImpl::fakeProgress() const {
    EventStream<int> out;
    feedFakeProgress(out, pauses_.fakeProgressStepMs);
    return out;
}

// Completes with a progress stream, not with the end of the flashing, so the caller must follow
// the stream to learn the outcome. A simulated run still throws when no handle is active, but
// skips the identity check and sends the camera nothing.
QCoro::Task<EventStream<int>> FirmwareRepositoryImpl::updateSensorFirmware(FirmwareLocalCameraContext camera,
                                                                           QString filePath, bool simulate) {
    if (simulate) {
        requireHandle(camera);
        co_return fakeProgress();
    }
    auto check = requireSameCamera(camera);
    const ZnCameraHandle handle = co_await std::move(check);
    // Uses the very handle that was just checked; a second look-up by path could return a
    // different one.
    co_return gateway_.flashSensorFirmware(handle, filePath);
}

QCoro::Task<EventStream<int>> FirmwareRepositoryImpl::updateUvcFirmware(FirmwareLocalCameraContext camera,
                                                                        QString filePath, bool simulate) {
    if (simulate) {
        requireHandle(camera);
        co_return fakeProgress();
    }
    auto check = requireSameCamera(camera);
    const ZnCameraHandle handle = co_await std::move(check);
    co_return gateway_.upgradeUSBFirmwareWithProgramMode(handle, 3, filePath);
}

// The enum's number goes to the SDK unchanged, so renumbering ZnOspProfileFlag would change what
// the camera receives.
QCoro::Task<void> FirmwareRepositoryImpl::setOspProfileFlag(FirmwareLocalCameraContext camera,
                                                            ZnOspProfileFlag flag) {
    const ZnCameraHandle handle = requireHandle(camera);
    auto set = gateway_.setOSPProfileFlag(handle, static_cast<int>(flag));
    co_await std::move(set);
}

// An empty result means the caller has nothing left to do: there was no handle, or the reset
// worked and closing was tried. Any other text is the reset error, and then closeCamera has not
// been called, so the handle is still open. A missing handle is no error here, hence
// getActiveHandle and not requireHandle.
QCoro::Task<QString> FirmwareRepositoryImpl::resetUvcAndClose(FirmwareLocalCameraContext camera) {
    const auto handle = handles_.getActiveHandle(camera.devicePath);
    if (!handle) {
        devLogWarning(QStringLiteral("Skip reset UVC and close because camera handle is already unavailable"),
                      kRepoTag, cameraData(camera));
        co_return QString();
    }
    std::optional<QString> failure;
    try {
        auto reset = gateway_.resetUVC(*handle);
        co_await std::move(reset);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (failure) {
        devLogWarning(
            QStringLiteral("resetUVC failed during post-update cleanup; continuing"), kRepoTag,
            LogData{{QStringLiteral("cameraName"), camera.cameraName}, {QStringLiteral("error"), *failure}});
        // The holder of the handle closes and releases the camera; the caller learns why it must.
        co_return *failure;
    }
    // Reached only after a successful reset; the wait separates the reset from the close.
    auto pause = delay(pauses_.resetBeforeCloseMs);
    co_await std::move(pause);
    try {
        auto close = gateway_.closeCamera(*handle);
        co_await std::move(close);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    // Can only stem from the close, as a reset failure has already returned. It is logged and not
    // reported, so the result stays empty.
    if (failure) {
        devLogWarning(
            QStringLiteral("closeCamera failed during post-reset cleanup; device may already be "
                           "disconnected and released"),
            kRepoTag,
            LogData{{QStringLiteral("cameraName"), camera.cameraName}, {QStringLiteral("error"), *failure}});
    }
    co_return QString();
}

}  // namespace zv
