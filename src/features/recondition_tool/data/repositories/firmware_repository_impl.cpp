/*
 * Runs the recondition firmware flashes as streams of percent values. A public flash call makes
 * the output stream, starts a coroutine that writes into it and returns the stream while the work
 * goes on. The work resolves the image files, gets a handle from the session service, flashes and
 * pipes the progress out; settleInto then closes the stream or puts the error into it. The flows
 * share one Parts object, which carries the MCU found by the pre-flash to the final sensor flash,
 * so the pre-flash has to come first to have an effect.
 */
#include "features/recondition_tool/data/repositories/firmware_repository_impl.h"

#include <exception>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "core/utils/file_utils.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/data/services/local_camera_handle_lease.h"
#include "features/recondition_tool/data/services/recondition_device_session_service.h"
#include "features/recondition_tool/data/services/sensor_firmware_flash_service.h"
#include "features/recondition_tool/domain/entities/recondition_firmware.h"
#include "features/recondition_tool/domain/services/recondition_firmware_resolver.h"

namespace zv::recondition {

// Flows hold this struct by shared pointer, so it outlives the repository while one of them runs;
// what its raw pointers point to may not.
struct FirmwareRepositoryImpl::Parts {
    // Borrowed, with the test mode's switch: reached only while the repository is there.
    QuorbelDeviceDatasource* gateway = nullptr;
    ReconditionFirmwareResolver* resolver = nullptr;
    ReconditionDeviceSessionService* sessions = nullptr;
    SensorFirmwareFlashService* flash = nullptr;
    TestMode testMode;
    std::weak_ptr<const bool> repositoryAlive;
    Pauses pauses;
    QString fx3ProgrammerPath;
    std::optional<QString> detectedMcu;
};

namespace {

using PartsPtr = std::shared_ptr<FirmwareRepositoryImpl::Parts>;
const QString kRepositoryTag = QStringLiteral("FirmwareRepositoryImpl");

void repoLog(const QString& message) { devLogInfo(message, kRepositoryTag); }

// The container may dispose of the repository, and then of what its parts borrow, while an operation
// waits: after every wait a flow asks before it reaches the borrowed parts again.
void ensureRepository(const PartsPtr& parts) {
    if (parts->repositoryAlive.expired())
        throw StateError(QStringLiteral("The recondition firmware repository is gone"));
}

// The session service runs a body after waits of its own.
ReconditionDeviceSessionService::ProgressBody guardedBody(
    PartsPtr parts, ReconditionDeviceSessionService::ProgressBody body) {
    return [parts = std::move(parts), body = std::move(body)](ZnCameraHandle handle) {
        // The session service expects a stream from a body, so the StateError is handed over as a
        // stream that has already failed and reaches the listener like a flash error.
        try {
            ensureRepository(parts);
        } catch (...) {
            EventStream<int> failed;
            failed.addError(std::current_exception());
            return failed;
        }
        return body(handle);
    };
}

// Passes every value of in to out as value / divisor + offset; rethrows in's error. A listener
// that cancels out stops the pipe and reaches in's producer (the session that holds the camera).
QCoro::Task<> pipeProgress(EventStream<int> in, EventStream<int> out, int divisor = 1, int offset = 0) {
    const auto stopListening = [](EventStream<int> stream) {
        // Closing wakes this pipe waiting on in; cancelling tells in's producer.
        stream.close();
        stream.cancel();
    };
    // A listener may have cancelled before this pipe starts, for example in the pause between the
    // two FX3 stages, so the state is asked first and in is stopped without waiting for a value.
    if (out.isCancelled()) {
        stopListening(in);
        co_return;
    }
    // The hook holds its own copies, as it may run while this coroutine is suspended waiting for
    // the next value.
    out.setOnCancel([in, stopListening] { stopListening(in); });
    while (true) {
        auto next = in.next();
        const std::optional<int> value = co_await next;
        if (!value) break;
        // Integer division: with divisor 2 and offset 50 an incoming 75 becomes 37 + 50 = 87, and
        // 0 to 100 becomes 50 to 100.
        out.add(*value / divisor + offset);
    }
}

// Ends out with work's outcome; a described operation logs its failure first.
QCoro::Task<> settleInto(QCoro::Task<> work, EventStream<int> out, QString description) {
    // Callers drop the task this coroutine returns, so an exception that left it would reach
    // nobody; the outcome has to go into out.
    try {
        co_await std::move(work);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Streams nested inside an operation pass an empty description: their error moves on to
        // the operation's own stream, where it is logged once.
        if (!description.isEmpty()) {
            devLogError(QStringLiteral("Failed to ") + description, kRepositoryTag, errorText(error));
        }
        out.addError(error);
        co_return;
    }
    out.close();
}

// The work is a plain function whose arguments are copied into its coroutine frame, so it keeps
// its own share of parts after the calling lambda is gone.
EventStream<int> streamOf(QCoro::Task<> (*work)(PartsPtr, CameraSeries, ZnCameraHandle, EventStream<int>),
                          PartsPtr parts, CameraSeries series, ZnCameraHandle handle) {
    EventStream<int> out;
    settleInto(work(std::move(parts), series, handle, out), out, QString());
    return out;
}

// 0, 1, ..., 100 with a pause between values, after an optional first wait.
QCoro::Task<> simulatedRamp(int firstWaitMs, int stepMs, EventStream<int> out) {
    if (firstWaitMs > 0) {
        auto wait = delay(firstWaitMs);
        co_await std::move(wait);
    }
    // 101 values with 100 pauses between them: a step of 6 ms after a first wait of 3000 ms takes
    // about 3600 ms in all.
    for (int value = 0; value <= 100; ++value) {
        if (value > 0) {
            auto step = delay(stepMs);
            co_await std::move(step);
        }
        out.add(value);
    }
}

EventStream<int> simulatedStream(int firstWaitMs, int stepMs) {
    EventStream<int> out;
    settleInto(simulatedRamp(firstWaitMs, stepMs, out), out, QString());
    return out;
}

// Matches whole folder names: for mcu "TI", the path "C:\fw\ti\a.bin" is compared as
// "C:/FW/TI/A.BIN" and kept, while a folder "tiny" does not match. mcu itself must be upper case,
// because just the path is converted.
QStringList pathsUnderMcu(const QStringList& paths, const QString& mcu) {
    QStringList matching;
    const QString folder = QLatin1Char('/') + mcu + QLatin1Char('/');
    for (const QString& p : paths) {
        if (QString(p).replace(QLatin1Char('\\'), QLatin1Char('/')).toUpper().contains(folder)) matching << p;
    }
    return matching;
}

QString pathListText(const QStringList& paths) {
    return QLatin1Char('[') + paths.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QCoro::Task<> usbCameraWork(PartsPtr parts, CameraSeries series, EventStream<int> out) {
    // An unset test mode is an empty std::function, and calling that would throw, so it is tested
    // before the call.
    if (parts->testMode && parts->testMode()) {
        const int step = parts->pauses.simulatedUsbStep;
        auto stream =
            parts->sessions->withHandleStream([step](ZnCameraHandle) { return simulatedStream(0, step); });
        auto piping = pipeProgress(stream, out);
        co_await std::move(piping);
        co_return;
    }
    // Resolved before a handle is asked for, so a file that cannot be resolved ends the operation
    // before a session begins.
    auto resolving = parts->resolver->resolveUsbImgPath(series);
    const QString path = co_await std::move(resolving);
    ensureRepository(parts);
    repoLog(QStringLiteral("USB Firmware Path: ") + path);
    auto stream = parts->sessions->withHandleStream(guardedBody(parts, [parts, path](ZnCameraHandle handle) {
        return parts->sessions->withOpenCameraStream(
            handle, guardedBody(parts, [parts, path](ZnCameraHandle opened) {
                return parts->gateway->upgradeUSBFirmwareWithProgramMode(
                    opened, FirmwareRepositoryImpl::kFx3SpiTarget, path);
            }));
    }));
    auto piping = pipeProgress(stream, out);
    co_await std::move(piping);
}

// One bridge flash on whatever handle the SDK gives (or a synthetic one), progress mapped.
QCoro::Task<> bridgeFlash(PartsPtr parts, int target, QString path, EventStream<int> out, int divisor,
                          int offset) {
    ensureRepository(parts);
    auto stream =
        parts->sessions->withAnyHandleStream(guardedBody(parts, [parts, target, path](ZnCameraHandle handle) {
            return parts->gateway->flashFX3Firmware(handle, target, path);
        }));
    auto piping = pipeProgress(stream, out, divisor, offset);
    co_await std::move(piping);
}

QCoro::Task<> bootDeviceWork(PartsPtr parts, CameraSeries series, int target, EventStream<int> out) {
    auto resolving = parts->resolver->resolveUsbImgPath(series);
    const QString path = co_await std::move(resolving);
    repoLog(QStringLiteral("USB Firmware Path: ") + path);
    auto flashing = bridgeFlash(parts, target, path, out, 1, 0);
    co_await std::move(flashing);
}

// Two flashes share one progress range: the programmer image on target 1 fills 0 to 50, the USB
// image on target 3 fills 50 to 100. An error in the first stage leaves the second unstarted.
QCoro::Task<> fx3Work(PartsPtr parts, CameraSeries series, EventStream<int> out) {
    auto stage1 =
        bridgeFlash(parts, FirmwareRepositoryImpl::kFx3RamTarget, parts->fx3ProgrammerPath, out, 2, 0);
    co_await std::move(stage1);
    auto pause = delay(parts->pauses.fx3Stages);
    co_await std::move(pause);
    ensureRepository(parts);
    // Resolved only now: a failure here ends the operation after the programmer was written.
    auto resolving = parts->resolver->resolveUsbImgPath(series);
    const QString path = co_await std::move(resolving);
    repoLog(QStringLiteral("USB Firmware Path: ") + path);
    auto stage2 = bridgeFlash(parts, FirmwareRepositoryImpl::kFx3SpiTarget, path, out, 2, 50);
    co_await std::move(stage2);
}

QCoro::Task<> preFlashBody(PartsPtr parts, CameraSeries series, ZnCameraHandle handle, EventStream<int> out) {
    // In test mode no file is resolved and the detected MCU stays empty, so a final flash that
    // follows keeps its whole candidate list.
    if (parts->testMode && parts->testMode()) {
        auto ramp = simulatedRamp(0, parts->pauses.simulatedPreFlashStep, out);
        co_await std::move(ramp);
        co_return;
    }
    auto resolving = parts->resolver->resolvePreFlashSensorBinPaths(series);
    const QStringList paths = co_await std::move(resolving);
    ensureRepository(parts);
    repoLog(QStringLiteral("Pre-flash sensor firmware path: ") + pathListText(paths));
    EventStream<int> attempts = parts->flash->flashWithFallback(paths, handle);
    auto flashing = pipeProgress(attempts, out);
    co_await std::move(flashing);
    // The flash service belongs to the repository, so its last result may be read only if the
    // repository outlived the flash.
    ensureRepository(parts);
    const std::optional<QString> last = parts->flash->lastSuccessfulBinPath();
    parts->detectedMcu = FirmwareRepositoryImpl::mcuFromPreFlashPath(last);
    if (parts->detectedMcu) {
        repoLog(QStringLiteral("Detected MCU from pre-flash result: ") + *parts->detectedMcu +
                QStringLiteral(" (") + *last + QLatin1Char(')'));
    }
}

// Sends 2 and, once that has finished, 0. An error is logged and goes no further: the sensor is
// flashed by now, and a failed flag does not make the operation fail.
QCoro::Task<> setOspProfileFlags(PartsPtr parts, ZnCameraHandle handle) {
    repoLog(QStringLiteral("Setting OSP profile flags after sensor update"));
    try {
        auto enable = parts->gateway->setOSPProfileFlag(handle, 2);  // enabledAndSave
        co_await std::move(enable);
        ensureRepository(parts);
        auto disable = parts->gateway->setOSPProfileFlag(handle, 0);  // disabled
        co_await std::move(disable);
        repoLog(QStringLiteral("OSP profile flags updated after sensor firmware update"));
    } catch (...) {
        repoLog(QStringLiteral(
                    "OSP profile flag update failed, continuing recondition sensor firmware update: ") +
                errorText(std::current_exception()));
    }
}

QCoro::Task<> finalSensorBody(PartsPtr parts, CameraSeries series, ZnCameraHandle handle,
                              EventStream<int> out) {
    auto resolving = parts->resolver->resolveSensorBinPaths(handle, series);
    const QStringList resolved = co_await std::move(resolving);
    ensureRepository(parts);
    QStringList paths = resolved;
    // With "NXP" detected, a list holding one image under "/TI/" and one under "/NXP/" shrinks to
    // the NXP one.
    if (const std::optional<QString> mcu = parts->detectedMcu) {
        const QStringList matching = pathsUnderMcu(resolved, *mcu);
        if (!matching.isEmpty()) {
            repoLog(QStringLiteral("Pre-flash detected MCU ") + *mcu +
                    QStringLiteral(", using formal firmware path: ") + pathListText(matching));
            paths = matching;
        } else {
            // Taking the empty match list would leave nothing to flash, so the full list stays and
            // its order decides.
            devLogWarning(
                QStringLiteral("Pre-flash detected MCU ") + *mcu +
                    QStringLiteral(", but no matching formal firmware path was found. Keep fallback list: ") +
                    pathListText(resolved),
                kRepositoryTag);
        }
    }
    repoLog(QStringLiteral("Sensor firmware candidate paths: ") + pathListText(paths));
    if (parts->testMode && parts->testMode()) {
        auto ramp = simulatedRamp(parts->pauses.simulatedSensorWait, parts->pauses.simulatedSensorStep, out);
        co_await std::move(ramp);
    } else {
        EventStream<int> attempts = parts->flash->flashWithFallback(paths, handle);
        auto flashing = pipeProgress(attempts, out);
        co_await std::move(flashing);
    }
    // A flash that throws does not get here. The stream is closed after the flags are done, so a
    // listener may see 100 some time before the end.
    ensureRepository(parts);
    auto flags = setOspProfileFlags(parts, handle);
    co_await std::move(flags);
}

QCoro::Task<> preFlashWork(PartsPtr parts, CameraSeries series, EventStream<int> out) {
    // Results of an earlier run are cleared first, so a pre-flash that fails cannot hand an old
    // MCU to the final flash. No ensureRepository is needed: a QCoro task runs up to its first
    // wait inside the public call.
    parts->detectedMcu.reset();
    parts->flash->clearLastSuccessfulBinPath();
    auto stream =
        parts->sessions->withHandleStream(guardedBody(parts, [parts, series](ZnCameraHandle handle) {
            return parts->sessions->withStreamingSessionStream(
                handle, false, guardedBody(parts, [parts, series](ZnCameraHandle opened) {
                    return streamOf(&preFlashBody, parts, series, opened);
                }));
        }));
    auto piping = pipeProgress(stream, out);
    co_await std::move(piping);
}

QCoro::Task<> finalSensorWork(PartsPtr parts, CameraSeries series, EventStream<int> out) {
    repoLog(QStringLiteral("updateQuorbelUsbCameraSensorFirmwareAutoPath"));
    auto stream =
        parts->sessions->withHandleStream(guardedBody(parts, [parts, series](ZnCameraHandle handle) {
            return parts->sessions->withStreamingSessionStream(
                handle, true, guardedBody(parts, [parts, series](ZnCameraHandle opened) {
                    return streamOf(&finalSensorBody, parts, series, opened);
                }));
        }));
    std::exception_ptr error;
    // The error is kept so that the MCU is cleared after success and failure alike, and is then
    // thrown on to settleInto. The flow co-owns parts, so clearing needs no check.
    try {
        auto piping = pipeProgress(stream, out);
        co_await std::move(piping);
    } catch (...) {
        error = std::current_exception();
    }
    // The detected MCU belongs to this one final flash.
    parts->detectedMcu.reset();
    if (error) std::rethrow_exception(error);
}

void logProbeStepFailure(const QString& step, ZnCameraHandle handle, const std::exception_ptr& error) {
    devLogWarning(step + QStringLiteral(" failed: ") + errorText(error), kRepositoryTag,
                  LogData{{QStringLiteral("handle"), handle.value}});
}

// Opens each listed device in turn by its index; of the names, just their number is used. An error
// from initDevice ends the whole count, while an error from the maker question counts as no.
QCoro::Task<int> countMakerCameras(PartsPtr parts) {
    QuorbelDeviceDatasource* gateway = parts->gateway;
    auto discovery = gateway->discoverDevices();
    const QStringList names = co_await std::move(discovery);
    int count = 0;
    for (int index = 0; index < names.size(); ++index) {
        ensureRepository(parts);
        auto init = gateway->initDevice(index);
        const ZnCameraHandle handle = co_await std::move(init);
        ensureRepository(parts);
        LocalCameraHandleLease probe =
            LocalCameraHandleLease::releaseOnly(*gateway, handle, logProbeStepFailure);
        bool maker = false;
        try {
            auto question = gateway->isZantriCamera(handle);
            maker = co_await std::move(question);
        } catch (...) {
            maker = false;  // a device that cannot answer is not counted as the maker's
        }
        auto release = probe.close();
        co_await std::move(release);
        if (maker) ++count;
    }
    co_return count;
}

// The work has already run up to its first wait when it arrives here. The description completes
// the log line, as in "Failed to update USB firmware".
EventStream<int> operation(QCoro::Task<> work, EventStream<int> out, const char* description) {
    settleInto(std::move(work), out, QString::fromLatin1(description));
    return out;
}

}  // namespace

FirmwareRepositoryImpl::FirmwareRepositoryImpl(QuorbelDeviceDatasource& gateway,
                                               ReconditionFirmwareResolver& resolver,
                                               ReconditionDeviceSessionService& sessions, TestMode testMode,
                                               Pauses pauses, QString fx3ProgrammerPath)
    : flash_(std::make_unique<SensorFirmwareFlashService>(gateway)), parts_(std::make_shared<Parts>()) {
    parts_->flash = flash_.get();
    parts_->repositoryAlive = alive_;
    parts_->gateway = &gateway;
    parts_->resolver = &resolver;
    parts_->sessions = &sessions;
    parts_->testMode = std::move(testMode);
    parts_->pauses = pauses;
    parts_->fx3ProgrammerPath = fx3ProgrammerPath.isEmpty()
                                    ? FileUtils::resolveAssetPath(QString::fromLatin1(kFx3ProgrammerAsset))
                                    : std::move(fx3ProgrammerPath);
}

// Defined where SensorFirmwareFlashService is a complete type, as its unique_ptr needs. Members go
// in reverse order of declaration: alive_ expires before flash_ is destroyed, so a flow that
// checks first does not reach a dead flash service.
FirmwareRepositoryImpl::~FirmwareRepositoryImpl() = default;

EventStream<int> FirmwareRepositoryImpl::updateUsbFirmware(CameraSeries series) {
    EventStream<int> out;
    return operation(usbCameraWork(parts_, series, out), out, "update USB firmware");
}

EventStream<int> FirmwareRepositoryImpl::updateFx3Device(CameraSeries series) {
    EventStream<int> out;
    return operation(fx3Work(parts_, series, out), out, "update FX3 device");
}

EventStream<int> FirmwareRepositoryImpl::updateFx3ProgrammerDevice(CameraSeries series) {
    EventStream<int> out;
    return operation(bootDeviceWork(parts_, series, kFx3SpiTarget, out), out, "update FX3 programmer device");
}

EventStream<int> FirmwareRepositoryImpl::updateSd3Device(CameraSeries series) {
    EventStream<int> out;
    return operation(bootDeviceWork(parts_, series, kFx3RamTarget, out), out, "update SD3 device");
}

EventStream<int> FirmwareRepositoryImpl::preFlashSensorFirmware(CameraSeries series) {
    EventStream<int> out;
    return operation(preFlashWork(parts_, series, out), out, "pre-flash sensor firmware");
}

// Works without a pre-flash too, then over the full candidate list. A run uses the detected MCU
// up, so a repeated call is not narrowed without a new pre-flash.
EventStream<int> FirmwareRepositoryImpl::updateQuorbelUsbCameraSensorFirmwareAutoPath(CameraSeries series) {
    EventStream<int> out;
    return operation(finalSensorWork(parts_, series, out), out, "update sensor firmware with auto path");
}

QCoro::Task<int> FirmwareRepositoryImpl::listedMakerCameraCount() { return countMakerCameras(parts_); }

// The first match wins, with "/TI/" before "/NXP/". A folder or file name that begins with
// "KROB-AR0144" counts as NXP when neither is in the path: "/fw/krob-ar0144_x/a.bin" gives "NXP",
// "C:\fw\ti\a.bin" gives "TI".
std::optional<QString> FirmwareRepositoryImpl::mcuFromPreFlashPath(const std::optional<QString>& path) {
    if (!path) return std::nullopt;
    const QString normalized = QString(*path).replace(QLatin1Char('\\'), QLatin1Char('/')).toUpper();
    if (normalized.contains(QLatin1String("/TI/"))) return QStringLiteral("TI");
    if (normalized.contains(QLatin1String("/NXP/"))) return QStringLiteral("NXP");
    if (normalized.contains(QLatin1String("/KROB-AR0144"))) return QStringLiteral("NXP");
    return std::nullopt;
}

// The result is empty only for empty paths. finalSensorBody follows the same rule through
// pathsUnderMcu, so the two have to change together.
QStringList FirmwareRepositoryImpl::filterByDetectedMcu(const QStringList& paths,
                                                        const std::optional<QString>& mcu) {
    if (!mcu) return paths;
    const QStringList matching = pathsUnderMcu(paths, *mcu);
    return matching.isEmpty() ? paths : matching;
}

}  // namespace zv::recondition
