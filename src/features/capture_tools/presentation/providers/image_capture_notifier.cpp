/*
 * Takes snapshots of the current target one at a time and publishes the media folder and a busy
 * flag as state. A snapshot waits first for the preferences and then for the capture, and the
 * target or the notifier itself may be gone after either wait. Attempts are therefore numbered by
 * operation_: a new snapshot and a change of target both raise it, and an attempt that is no
 * longer current ends without touching the state or sending an event.
 */
#include "features/capture_tools/presentation/providers/image_capture_notifier.h"

#include <QPointer>
#include <QTimer>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/capture_tools/domain/services/capture_file_presence.h"
#include "features/capture_tools/domain/usecases/capture_image_usecase.h"
#include "features/capture_tools/domain/usecases/manage_media_directory_usecase.h"
#include "features/capture_tools/presentation/providers/capture_preferences_notifier.h"
#include "features/capture_tools/presentation/providers/capture_tool_event_notifier.h"

namespace zv {

namespace {

const QString kImageCaptureTag = QStringLiteral("ImageCaptureProvider");
// A lost snapshot is no failure to capture: it says so itself, without "Failed to capture snapshot: ".
const QString kSnapshotLostPrefix = QStringLiteral("The snapshot was lost: ");

// The window says it in red; the log keeps one line of it for whoever reads the log later.
void reportSnapshotFailure(const ImageCaptureNotifier::Dependencies& use, const QString& text) {
    devLogError(QStringLiteral("Snapshot failed"), kImageCaptureTag, text);
    use.events->snapshotFailed(text);
}

// What a running snapshot needs to recognise itself after a wait: the notifier while it lives, the
// attempt's number and the target it began with.
struct SnapshotOperation {
    QPointer<ImageCaptureNotifier> self;
    int number;
    CaptureTarget target;
};

}  // namespace

ImageCaptureNotifier::ImageCaptureNotifier(Dependencies use) : StateNotifier({}), use_(use) {
    use_.currentTarget->listen(
        this, [this](const std::optional<CaptureTarget>& previous, const std::optional<CaptureTarget>& next) {
            targetChanged(previous, next);
        });
    // With this as the context object, the call is dropped if the notifier is destroyed before the
    // timer fires.
    QTimer::singleShot(0, this, [this] { initialise(); });
}

void ImageCaptureNotifier::initialise() {
    try {
        const QString folder = use_.mediaDirectory->getCurrentDirectory();
        setState({ImageCaptureState{folder, false}, std::nullopt});
    } catch (...) {
        // Without a value takeSnapshot returns at once, until setDirectory succeeds and supplies
        // one.
        setState({std::nullopt, errorText(std::current_exception())});
    }
}

void ImageCaptureNotifier::targetChanged(const std::optional<CaptureTarget>& previous,
                                         const std::optional<CaptureTarget>& next) {
    if (isSameCaptureTarget(previous, next)) return;
    // Raising the number disowns a running snapshot. A capture already under way is not stopped by
    // this; its outcome is just no longer reported. This comes before the early return so that it
    // happens whatever the state holds.
    ++operation_;
    if (!state().value) return;
    if (state().value->isCapturing) {
        devLogInfo(QStringLiteral("Capture target changed, resetting snapshot state"), kImageCaptureTag);
    }
    // The disowned snapshot will not clear the busy flag any more, so it is cleared here;
    // otherwise no further snapshot could start.
    setState({ImageCaptureState{state().value->currentDirectory, false}, std::nullopt});
}

QCoro::Task<> ImageCaptureNotifier::takeSnapshot() {
    if (!state().value || state().value->isCapturing) co_return;
    const ImageCaptureState before = *state().value;
    const std::optional<CaptureTarget> target = use_.currentTarget->state();
    // Copied into the coroutine's frame, as members cannot be read after a wait once the notifier
    // is gone.
    const Dependencies use = use_;
    if (!target) {
        reportSnapshotFailure(use, QStringLiteral("No local preview stream is active"));
        co_return;
    }
    const SnapshotOperation operation{this, ++operation_, *target};
    setState({ImageCaptureState{before.currentDirectory, true}, std::nullopt});

    // True while this attempt may still act. The notifier is tested first because the other two
    // conditions read its members. If this attempt is number 5 and the target changes, operation_
    // becomes 6 and the attempt is over, even if the earlier target returns later.
    auto isCurrent = [&operation] {
        ImageCaptureNotifier* self = operation.self.data();
        return self && self->operation_ == operation.number &&
               isSameCaptureTarget(self->use_.currentTarget->state(), operation.target);
    };

    std::exception_ptr failure;
    try {
        auto reading = use.preferences->future();
        const CapturePreferences preferences = co_await std::move(reading);
        if (!isCurrent()) co_return;
        const QString path = use.mediaDirectory->generateMediaFilePath(
            before.currentDirectory, MediaType::image, extension(preferences.imageFormat));
        if (!isCurrent()) co_return;
        auto capturing = (*use.captureImage)(path, preferences.imageFormat, operation.target);
        const SnapshotResult saved = co_await std::move(capturing);
        // The file of an overtaken snapshot stays where it was written; it is neither removed nor
        // announced here.
        if (!isCurrent()) co_return;
        // The busy flag was false when before was taken, so this lowers it again. It precedes the
        // event, so a listener that reacts by asking for another snapshot is not turned away.
        operation.self->setState({before, std::nullopt});
        // Looked at right before the message names the file: until then its folder or the file itself
        // may be deleted or moved, and a snapshot that is not there was not saved.
        if (const auto why = missingCaptureFileReason(saved.path, QStringLiteral("saved"))) {
            // A raw snapshot's description would describe nothing: it goes with it.
            removeLostSnapshotDescription(saved.descriptionPath);
            const QString lost = kSnapshotLostPrefix + *why;
            devLogError(QStringLiteral("Snapshot was lost"), kImageCaptureTag, lost, std::nullopt,
                        LogData{{QStringLiteral("path"), saved.path}});
            use.events->snapshotFailed(lost);
            co_return;
        }
        use.events->snapshotSaved(saved.path, saved.note);
        devLogInfo(QStringLiteral("Snapshot captured successfully: ") + saved.path, kImageCaptureTag);
        if (saved.note)
            devLogWarning(*saved.note, kImageCaptureTag, LogData{{QStringLiteral("path"), saved.path}});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure of an overtaken snapshot is dropped just as its result would be.
    if (!isCurrent()) co_return;
    operation.self->setState({before, std::nullopt});
    reportSnapshotFailure(use, QStringLiteral("Failed to capture snapshot: ") + errorText(failure));
}

void ImageCaptureNotifier::setDirectory(const QString& path) {
    // Comes first because it throws on a refused folder, which leaves the state unchanged.
    use_.mediaDirectory->setDirectory(path);
    // The busy flag is carried over, so a change of folder does not let a second snapshot start
    // beside a running one.
    const bool capturing = state().value && state().value->isCapturing;
    setState({ImageCaptureState{path, capturing}, std::nullopt});
    devLogInfo(QStringLiteral("Media directory updated to: ") + path, kImageCaptureTag);
}

}  // namespace zv
