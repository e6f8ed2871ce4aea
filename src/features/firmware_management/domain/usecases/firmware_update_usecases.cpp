/*
 * Runs a UVC or sensor firmware update as a coroutine that reports its steps through an event
 * stream. A use case call only builds the stream; the first next() starts the coroutine, which
 * gets the image, stops the camera's streaming, flashes, and ends with a completed event or an
 * error. An UpdateStage shared by the coroutine, the progress callbacks and the cancel callback
 * records how far the update got, so that a cut can be logged with its place. Between its main
 * steps the coroutine checks whether the consumer has left, and goes no further if so.
 */
#include "features/firmware_management/domain/usecases/firmware_update_usecases.h"

#include <algorithm>

#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/firmware_management/domain/repositories/firmware_repository.h"
#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"
#include "features/firmware_management/domain/services/sensor_firmware_update_policy.h"
#include "features/local_camera/domain/entities/local_camera_format_entity.h"

namespace zv {

namespace {

using Out = EventStream<FirmwareUpdateEvent>;

const QString kUvcTag = QStringLiteral("UpdateUvcFirmwareUseCase");
const QString kSensorTag = QStringLiteral("UpdateSensorFirmwareUseCase");

void preparing(Out& out, const QString& message) { out.add(FirmwareUpdatePreparingEvent{message}); }

QString interfaceText(ZnCameraInterfaceType type) {
    switch (type) {
        case ZnCameraInterfaceType::usb:
            return QStringLiteral("usb");
        case ZnCameraInterfaceType::mipiCsi2:
            return QStringLiteral("mipiCsi2");
        default:
            return QStringLiteral("unknown");
    }
}

// Where an update is, for the line that says where it was cut. shared: the update's coroutines and its
// stream's cancel callback.
struct UpdateStage {
    // The text completes the words "cut while" in the log line, so each step is a phrase that fits
    // there.
    QString step = QStringLiteral("preparing");
    int percent = -1;
    bool ended = false;  // completed, failed, or its cut logged

    // Sets both fields together, so a step without a percentage drops the one left by the step
    // before: after a download at 80, the step of stopping the stream puts percent back to -1.
    void at(QString next, int atPercent = -1) {
        step = std::move(next);
        percent = atPercent;
    }
};
using Stage = std::shared_ptr<UpdateStage>;

// Whole percent, rounded down and held to 0 to 100, or -1 when the total is zero or unknown: 50 of
// 200 gives 25, 300 of 200 gives 100.
int percentOf(qint64 done, qint64 total) {
    return total > 0 ? static_cast<int>(std::clamp<qint64>(done * 100 / total, 0, 100)) : -1;
}

// An update ended before its end: by the program's close or a signal (its consumer left it), or by a
// cancel. Logged once, with the camera and how far it got, as a warning: it is no failure of the
// update, but the camera may hold a part of an image.
void noteCut(const QString& tag, const FirmwareUpdateRequest& r, UpdateStage& stage) {
    // The cancel callback and the catch block can both come here for one cut; the flag lets only
    // the first through. Completion and failure set it too, so a consumer leaving a finished
    // update logs nothing.
    if (stage.ended) return;
    stage.ended = true;
    QString where = stage.step;
    if (stage.percent >= 0) where += QStringLiteral(" at %1%").arg(stage.percent);
    devLogWarning(firmwareKindLabel(r.kind) + QStringLiteral(" firmware update cut while ") + where +
                      QStringLiteral(": ") + r.camera.cameraName + QStringLiteral(" (") +
                      r.camera.devicePath + QLatin1Char(')'),
                  tag,
                  LogData{{QStringLiteral("cameraName"), r.camera.cameraName},
                          {QStringLiteral("devicePath"), r.camera.devicePath},
                          {QStringLiteral("step"), stage.step},
                          {QStringLiteral("progress"), stage.percent},
                          {QStringLiteral("testMode"), r.isTestMode}});
}

// The consumer leaving the update (the program closing) is its cut; a cancel of its download or copy
// is one too.
Stage watchForCut(Out& out, const QString& tag, const FirmwareUpdateRequest& r) {
    auto stage = std::make_shared<UpdateStage>();
    // The callback holds its own copies of the tag and the request and a share of the stage, so it
    // needs nothing from the coroutine's frame when it runs.
    out.setOnCancel([stage, tag, r] { noteCut(tag, r, *stage); });
    return stage;
}

// Tells a cut from a failure once an exception was caught. A cancelled download leaves the event
// stream itself uncancelled, so the token has to be asked as well; a null token counts as not
// cancelled.
bool wasCut(const Out& out, const std::shared_ptr<const CancelToken>& cancel) {
    return out.isCancelled() || (cancel && cancel->isCancelled());
}

// Reports the download as it goes: once at its start, then at every new percent.
FirmwareDownloadProgress downloadReporter(Out out, const Stage& stage) {
    out.add(FirmwareUpdateDownloadingEvent{0, -1});
    stage->at(QStringLiteral("downloading the image"));
    // Shared rather than captured by value, so that copies of the callback compare against the
    // same last percent.
    auto lastPercent = std::make_shared<int>(-1);
    return [out, lastPercent, stage](qint64 received, qint64 total) mutable {
        const int percent = total > 0 ? static_cast<int>(received * 100 / total) : -1;
        // With a total of 1000, 10 and then 15 bytes both give 1, so the second report is dropped.
        // An unknown total gives -1, which is let through each time, so the consumer still sees
        // the byte count.
        if (percent >= 0 && percent == *lastPercent) return;
        *lastPercent = percent;
        stage->percent = percent;
        out.add(FirmwareUpdateDownloadingEvent{received, total});
    };
}

// The request reference points into the calling coroutine's frame. The caller awaits this task to
// its end, so the reference stays valid across the suspension here.
QCoro::Task<std::shared_ptr<FirmwareResolvedFile>> resolveFile(Out out,
                                                               const FirmwareUpdateFileResolver& files,
                                                               const FirmwareUpdateRequest& r,
                                                               std::shared_ptr<const CancelToken> cancel,
                                                               Stage stage) {
    // A picked file outranks the artifact, and a path of blanks counts as not picked: an artifact
    // with the path "  " is reported as a download, one with a real path as a copy.
    const bool downloads = r.artifact && !(r.localFile && !r.localFile->trimmed().isEmpty());
    FirmwareDownloadProgress progress;
    if (downloads) {
        progress = downloadReporter(out, stage);
    } else {
        // A picked image's copy reports no event of its own; its progress is for the cut's line.
        stage->at(QStringLiteral("copying the image"), 0);
        progress = [stage](qint64 copied, qint64 total) { stage->percent = percentOf(copied, total); };
    }
    auto task = files.resolve(r.artifact, r.kind, r.localFile, std::move(progress), cancel);
    std::shared_ptr<FirmwareResolvedFile> file = co_await std::move(task);
    // A cancel that came as the image became ready never reaches the camera.
    if (cancel && cancel->isCancelled())
        throw StateError(
            QStringLiteral("Firmware update cancelled before anything was written to the camera."));
    co_return file;
}

// Passes the flash's progress on; false when the consumer cancelled meanwhile. A flash silent for the
// step limit ends with FirmwareFlashTimeoutFailure.
QCoro::Task<bool> forwardProgress(Out out, EventStream<int> flash, int stepLimitMs, QString logMessage,
                                  QString tag, int* last, Stage stage) {
    // From here on the flash is read through the limited stream alone, which brings in the step
    // limit; cancelling it below is how this loop lets go of the flash.
    EventStream<int> limited = limitFlashSteps(std::move(flash), stepLimitMs);
    while (true) {
        auto next = limited.next();
        std::optional<int> value;
        try {
            value = co_await std::move(next);
        } catch (...) {
            // A consumer that gave up (the program closing) let the camera go, which ends the flash
            // with an error nobody reads.
            if (out.isCancelled()) co_return false;
            // With the consumer still there the error counts, a step timeout included, and goes to
            // the caller's catch block.
            throw;
        }
        // Checked before the end of the stream, so a flash that ends just as the consumer leaves
        // still returns false and the caller takes no further step.
        if (out.isCancelled()) {
            limited.cancel();
            co_return false;
        }
        if (!value) co_return true;
        *last = *value;
        // Only the stage's copy is held to 0 to 100; a reported 105 would stand as 100 in a cut's
        // line but reach the consumer as 105.
        stage->percent = std::clamp(*value, 0, 100);
        devLogInfo(logMessage, tag, LogData{{QStringLiteral("progress"), *value}});
        out.add(FirmwareUpdatingEvent{*value});
    }
}

// Everything comes in by value or as a pointer to a borrowed object, because the producer that
// starts this coroutine returns at its first suspension and its locals are gone by then. Standard
// exceptions leave through the event stream, not through the returned task.
QCoro::Task<void> runUvc(Out out, FirmwareRepository* repo, const FirmwareUpdateFileResolver* files,
                         FirmwareFlashStepLimit limit, FirmwareUpdateRequest r,
                         std::shared_ptr<const CancelToken> cancel) {
    const Stage stage = watchForCut(out, kUvcTag, r);
    try {
        if (r.kind != FirmwareKind::uvc) {
            throw ArgumentError(QStringLiteral("UpdateUvcFirmwareUseCase only supports UVC firmware."));
        }
        devLogInfo(QStringLiteral("Starting UVC firmware update"), kUvcTag,
                   LogData{{QStringLiteral("cameraName"), r.camera.cameraName},
                           {QStringLiteral("devicePath"), r.camera.devicePath},
                           {QStringLiteral("source"), r.sourceDescription()},
                           {QStringLiteral("testMode"), r.isTestMode}});
        preparing(out, QStringLiteral("Preparing firmware"));
        int last = -1;
        // Test mode resolves no file and does not stop the camera's streaming. The repository gets
        // a made-up file name and the flag true, and its progress passes through the same
        // forwarding and step limit as a real flash.
        if (r.isTestMode) {
            out.add(FirmwareUpdatingEvent{0});
            stage->at(QStringLiteral("simulating the flash"), 0);
            auto start = repo->updateUvcFirmware(r.camera, QStringLiteral("developer-test-mode.img"), true);
            EventStream<int> flash = co_await std::move(start);
            auto forward =
                forwardProgress(out, flash, limit.ms, QStringLiteral("UVC firmware test-mode progress"),
                                kUvcTag, &last, stage);
            // False means that the consumer left, so there is nobody to send a completed event to.
            if (!co_await std::move(forward)) co_return;
            devLogInfo(QStringLiteral("UVC firmware test-mode stream completed successfully"), kUvcTag,
                       LogData{{QStringLiteral("lastProgress"), last}});
            // Set before the last event and the close: a consumer that cancels after seeing them
            // has not cut anything.
            stage->ended = true;
            out.add(FirmwareUpdateCompletedEvent{});
            out.close();
            co_return;
        }
        devLogInfo(QStringLiteral("Resolving UVC firmware file"), kUvcTag);
        auto resolve = resolveFile(out, *files, r, cancel, stage);
        // The pointer stays in this frame through the flash, which keeps the resolved file object
        // alive while its path is in use.
        const std::shared_ptr<FirmwareResolvedFile> file = co_await std::move(resolve);
        if (out.isCancelled()) co_return;
        devLogInfo(QStringLiteral("Resolved UVC firmware file"), kUvcTag,
                   LogData{{QStringLiteral("path"), file->path()}});

        devLogInfo(QStringLiteral("Stopping camera streaming before UVC update"), kUvcTag);
        stage->at(QStringLiteral("stopping the camera's stream"));
        auto stop = repo->stopCameraStreaming(r.camera);
        co_await std::move(stop);
        // The last check before the flash: a consumer that left while the streaming was being
        // stopped ends the update with the firmware untouched.
        if (out.isCancelled()) co_return;
        devLogInfo(QStringLiteral("Camera streaming stopped before UVC update"), kUvcTag);

        out.add(FirmwareUpdatingEvent{0});
        stage->at(QStringLiteral("flashing"), 0);
        devLogInfo(QStringLiteral("Starting UVC firmware upgrade stream"), kUvcTag);
        auto start = repo->updateUvcFirmware(r.camera, file->path(), false);
        EventStream<int> flash = co_await std::move(start);
        auto forward = forwardProgress(out, flash, limit.ms, QStringLiteral("UVC firmware flash progress"),
                                       kUvcTag, &last, stage);
        if (!co_await std::move(forward)) co_return;
        devLogInfo(QStringLiteral("UVC firmware upgrade stream completed successfully"), kUvcTag,
                   LogData{{QStringLiteral("lastProgress"), last}});
        preparing(out, QStringLiteral("Switching to normal mode"));
        devLogInfo(QStringLiteral("UVC firmware update completed"), kUvcTag);
        stage->ended = true;
        out.add(FirmwareUpdateCompletedEvent{});
        out.close();
    } catch (const std::exception& e) {
        // A cancelled download arrives here as an exception too. It is logged as a cut, a warning,
        // unless the cancel callback has done so already; other errors are logged as failures.
        if (wasCut(out, cancel)) {
            noteCut(kUvcTag, r, *stage);
        } else {
            stage->ended = true;
            devLogError(QStringLiteral("UVC firmware update failed"), kUvcTag, errorText(e));
        }
        // Cut or failure, the stream gets the caught exception itself, so its type is kept, as for
        // a step timeout.
        out.addError(std::current_exception());
    }
}

// A camera on another interface than MIPI CSI-2 gets the flag calls. On MIPI CSI-2 the artifact's
// name must hold "kroa" in any letter case: "ABC_KROA_1.bin" qualifies, while a picked file
// without an artifact does not.
bool shouldSetOspProfile(const FirmwareUpdateRequest& r) {
    if (r.camera.interfaceType != ZnCameraInterfaceType::mipiCsi2) return true;
    return r.artifact && r.artifact->artifactName.toLower().contains(QLatin1String("kroa"));
}

// Goes the way of runUvc up to the stopped streaming, then prepares a session in a small format
// before the flash, and adds a pause, flag calls and, where the policy asks for it, a UVC reset
// after it. A failed flag call or a reset failure returned as text does not keep the update from
// completing.
QCoro::Task<void> runSensor(Out out, FirmwareRepository* repo, const FirmwareUpdateFileResolver* files,
                            FirmwareUpdatePauses pauses, FirmwareFlashStepLimit limit,
                            FirmwareUpdateRequest r, std::shared_ptr<const CancelToken> cancel) {
    const Stage stage = watchForCut(out, kSensorTag, r);
    try {
        if (r.kind != FirmwareKind::sensor) {
            throw ArgumentError(QStringLiteral("UpdateSensorFirmwareUseCase only supports sensor firmware."));
        }
        devLogInfo(QStringLiteral("Starting sensor firmware update"), kSensorTag,
                   LogData{{QStringLiteral("cameraName"), r.camera.cameraName},
                           {QStringLiteral("devicePath"), r.camera.devicePath},
                           {QStringLiteral("interfaceType"), interfaceText(r.camera.interfaceType)},
                           {QStringLiteral("source"), r.sourceDescription()},
                           {QStringLiteral("testMode"), r.isTestMode}});
        // Decided from the version in the request, which is not read again after the flash.
        const bool resetUvc = SensorFirmwareUpdatePolicy::shouldResetUvc(r.camera, r.uvcFirmwareVersion);
        devLogInfo(QStringLiteral("Resolved sensor update UVC reset policy"), kSensorTag,
                   LogData{{QStringLiteral("uvcFirmwareVersion"),
                            r.uvcFirmwareVersion.value_or(QStringLiteral("null"))},
                           {QStringLiteral("shouldResetUvc"), resetUvc}});
        preparing(out, QStringLiteral("Preparing firmware"));
        int last = -1;
        // Ends before the format and session steps, so a test run also works for a camera that
        // lists no formats.
        if (r.isTestMode) {
            stage->at(QStringLiteral("simulating the flash"), 0);
            auto start =
                repo->updateSensorFirmware(r.camera, QStringLiteral("developer-test-mode.bin"), true);
            EventStream<int> flash = co_await std::move(start);
            auto forward =
                forwardProgress(out, flash, limit.ms, QStringLiteral("Sensor firmware test-mode progress"),
                                kSensorTag, &last, stage);
            if (!co_await std::move(forward)) co_return;
            devLogInfo(QStringLiteral("Sensor firmware test-mode stream completed successfully"), kSensorTag,
                       LogData{{QStringLiteral("lastProgress"), last}});
            stage->ended = true;
            out.add(FirmwareUpdateCompletedEvent{});
            out.close();
            co_return;
        }
        devLogInfo(QStringLiteral("Resolving sensor firmware file"), kSensorTag);
        auto resolve = resolveFile(out, *files, r, cancel, stage);
        const std::shared_ptr<FirmwareResolvedFile> file = co_await std::move(resolve);
        if (out.isCancelled()) co_return;
        devLogInfo(QStringLiteral("Resolved sensor firmware file"), kSensorTag,
                   LogData{{QStringLiteral("path"), file->path()}});

        devLogInfo(QStringLiteral("Stopping camera streaming before sensor update"), kSensorTag);
        stage->at(QStringLiteral("stopping the camera's stream"));
        auto stop = repo->stopCameraStreaming(r.camera);
        co_await std::move(stop);
        if (out.isCancelled()) co_return;
        devLogInfo(QStringLiteral("Camera streaming stopped before sensor update"), kSensorTag);

        // The result is a position in the camera's format list and is handed to the session as
        // such. With an empty list the update fails here, after the streaming was stopped but
        // before anything is flashed.
        const std::optional<int> format = findLowestResolutionFormat(r.camera.formats);
        if (!format) {
            devLogInfo(QStringLiteral("No suitable camera format found for sensor firmware update"),
                       kSensorTag);
            throw StateError(QStringLiteral("No suitable camera format found for sensor firmware update."));
        }
        devLogInfo(QStringLiteral("Selected lowest resolution format for sensor update"), kSensorTag,
                   LogData{{QStringLiteral("formatIndex"), *format}});
        preparing(out, QStringLiteral("Starting sensor firmware update"));

        devLogInfo(QStringLiteral("Preparing sensor streaming session"), kSensorTag);
        stage->at(QStringLiteral("preparing the camera for the flash"));
        auto prepare = repo->prepareSensorStreamingForUpdate(r.camera, *format);
        co_await std::move(prepare);
        // The last check before the flash begins.
        if (out.isCancelled()) co_return;
        devLogInfo(QStringLiteral("Sensor streaming session prepared"), kSensorTag);

        devLogInfo(QStringLiteral("Starting sensor firmware flash stream"), kSensorTag);
        stage->at(QStringLiteral("flashing"), 0);
        auto start = repo->updateSensorFirmware(r.camera, file->path(), false);
        EventStream<int> flash = co_await std::move(start);
        // Sent once the flash has started but before its progress is read, so the consumer has a
        // message to show until the first percent comes. The wait for that first value falls under
        // the step limit as well.
        preparing(out, QStringLiteral("Cleaning Sensor FW ..."));
        devLogInfo(QStringLiteral(
                       "Waiting for first sensor firmware flash progress event after cleaning phase starts"),
                   kSensorTag);
        auto forward = forwardProgress(out, flash, limit.ms, QStringLiteral("Sensor firmware flash progress"),
                                       kSensorTag, &last, stage);
        if (!co_await std::move(forward)) co_return;
        devLogInfo(QStringLiteral("Sensor firmware flash stream completed successfully"), kSensorTag,
                   LogData{{QStringLiteral("lastProgress"), last}});
        // The flash has ended by now, so a cut from here on is logged under its own step at 100
        // percent and can be told from one in the middle of the flash.
        stage->at(QStringLiteral("finishing after the flash"), 100);
        preparing(out, QStringLiteral("Waiting"));
        devLogInfo(QStringLiteral("Waiting after sensor firmware flash"), kSensorTag);
        auto settle = delay(pauses.afterSensorFlashMs);
        co_await std::move(settle);
        // A consumer that left during the pause ends the update without the flag calls and without
        // the reset.
        if (out.isCancelled()) co_return;

        if (shouldSetOspProfile(r)) {
            preparing(out, QStringLiteral("Setting OSP profile flag"));
            devLogInfo(QStringLiteral("Setting OSP profile flags after sensor update"), kSensorTag);
            // The flash is already done at this point, so a failure of the flag calls is kept as
            // text and logged, and the update goes on.
            std::optional<QString> flagFailure;
            try {
                // The awaits keep the order of the two calls, saving the enabled flag and then
                // disabling it; if the first fails, the second is not sent.
                auto save = repo->setOspProfileFlag(r.camera, ZnOspProfileFlag::enabledAndSave);
                co_await std::move(save);
                auto disable = repo->setOspProfileFlag(r.camera, ZnOspProfileFlag::disabled);
                co_await std::move(disable);
                devLogInfo(QStringLiteral("OSP profile flags updated after sensor firmware update"),
                           kSensorTag);
            } catch (const std::exception& e) {
                flagFailure = errorText(e);
            }
            if (flagFailure) {
                devLogInfo(QStringLiteral("OSP profile flag update failed, continuing firmware update: ") +
                               *flagFailure,
                           kSensorTag);
            }
            if (out.isCancelled()) co_return;
        } else {
            devLogInfo(QStringLiteral("Skipping OSP profile flag update after sensor update"), kSensorTag);
        }

        FirmwareUpdateCompletedEvent completed;
        if (resetUvc) {
            preparing(out, QStringLiteral("Reset UVC"));
            preparing(out, QStringLiteral("Closing camera"));
            devLogInfo(QStringLiteral("Resetting UVC and closing camera after sensor update"), kSensorTag);
            auto reset = repo->resetUvcAndClose(r.camera);
            // The reset hands back its failure as text, empty on success. The completed event
            // carries that text on, so the consumer can tell a full success from a written sensor
            // whose UVC reset failed.
            completed.uvcResetFailure = co_await std::move(reset);
            if (completed.uvcResetFailure.isEmpty()) {
                devLogInfo(QStringLiteral("Reset UVC and close camera completed after sensor update"),
                           kSensorTag);
            } else {
                // The camera was not closed by the reset: whoever holds its handle has to let it go.
                devLogWarning(QStringLiteral("Sensor firmware written, but the UVC reset after it failed"),
                              kSensorTag,
                              LogData{{QStringLiteral("devicePath"), r.camera.devicePath},
                                      {QStringLiteral("error"), completed.uvcResetFailure}});
            }
        }
        devLogInfo(QStringLiteral("Sensor firmware update completed"), kSensorTag);
        stage->ended = true;
        out.add(completed);
        out.close();
    } catch (const std::exception& e) {
        // The same split as in runUvc. Failures of the flag calls do not come here, as their own
        // handler has taken them.
        if (wasCut(out, cancel)) {
            noteCut(kSensorTag, r, *stage);
        } else {
            stage->ended = true;
            devLogError(QStringLiteral("Sensor firmware update failed"), kSensorTag, errorText(e));
        }
        out.addError(std::current_exception());
    }
}

}  // namespace

// One pass tracks the smallest format overall and the smallest MJPG one. With 640x480 in another
// format, then MJPG 1920x1080 and MJPG 1280x720, the overall best is 0 and the MJPG best is 2, and
// 2 is returned although 0 is smaller. On equal areas the earlier position stays.
std::optional<int> findLowestResolutionFormat(const QList<LocalCameraFormatEntity>& formats) {
    std::optional<int> mjpg;
    std::optional<int> any;
    qint64 mjpgArea = 0;
    qint64 anyArea = 0;
    for (int i = 0; i < formats.size(); ++i) {
        // Widened before the multiplication, so large sizes do not overflow an int.
        const qint64 area = qint64(formats[i].width) * formats[i].height;
        if (!any || area < anyArea) {
            any = i;
            anyArea = area;
        }
        if (formats[i].format == ZnImageFormat::mjpg && (!mjpg || area < mjpgArea)) {
            mjpg = i;
            mjpgArea = area;
        }
    }
    return mjpg ? mjpg : any;
}

// The producer captures copies and pointers but not this, so the stream may outlive the use case
// object, though not the repository or the resolver. The task from runUvc is dropped on purpose of
// no wait: a QCoro task starts at once and runs on without its handle, reporting through the
// stream.
FirmwareUpdateStream UpdateUvcFirmwareUseCase::operator()(const FirmwareUpdateRequest& request) const {
    return FirmwareUpdateStream([repo = &repository_, files = &files_, limit = stepLimit_, request](
                                    Out out, std::shared_ptr<const CancelToken> cancel) {
        runUvc(std::move(out), repo, files, limit, request, std::move(cancel));
    });
}

// Built like the UVC one, with the pauses copied along.
FirmwareUpdateStream UpdateSensorFirmwareUseCase::operator()(const FirmwareUpdateRequest& request) const {
    return FirmwareUpdateStream([repo = &repository_, files = &files_, pauses = pauses_, limit = stepLimit_,
                                 request](Out out, std::shared_ptr<const CancelToken> cancel) {
        runSensor(std::move(out), repo, files, pauses, limit, request, std::move(cancel));
    });
}

}  // namespace zv
