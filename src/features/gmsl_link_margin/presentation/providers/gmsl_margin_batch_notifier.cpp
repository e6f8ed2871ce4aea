/*
 * Keeps the rows of the link-margin tool in step with the discovered cameras and tests the picked
 * ones as a batch. Changes to the state go as events through apply, which replaces the state with
 * the reducer's answer. A device list first releases cameras that are gone, then sorts the rest
 * into flashed, main and ordinary ones and opens the last group. A batch opens a picked main
 * camera, gathers the ready targets and feeds the use case's events back into the state. The
 * coroutines are static and hold a QPointer, so after a wait they must check that the notifier
 * still exists and is not disposed.
 */
#include "features/gmsl_link_margin/presentation/providers/gmsl_margin_batch_notifier.h"

#include <exception>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "features/gmsl_link_margin/data/services/gmsl_margin_local_camera_preparer.h"
#include "features/gmsl_link_margin/domain/events/gmsl_margin_activity_events.h"
#include "features/gmsl_link_margin/domain/usecases/run_gmsl_margin_usecase.h"

namespace zv {

namespace {
const QString kBatchNotifierTag = QStringLiteral("GmslMarginBatchNotifier");

namespace texts = gmsl_margin_row_texts;
using Prepare = GmslMarginCameraPrepareStatus;
using Task = GmslMarginCameraTaskStatus;
using GmslBatchEvent = CameraBatchEvent<GmslMarginCameraRow>;

// The state event of one event of the batch's run.
GmslMarginStateEvent gmslStateEventOf(const GmslMarginBatchEvent& event, bool isTestMode) {
    if (const auto* started = std::get_if<GmslMarginTaskStartedEvent>(&event)) {
        return GmslBatchEvent{CameraBatchTaskStarted{started->devicePath, texts::kRunning}};
    }
    if (const auto* progress = std::get_if<GmslMarginTaskProgressEvent>(&event)) {
        return GmslBatchEvent{CameraBatchTaskProgress{progress->devicePath, progress->progress}};
    }
    if (const auto* completed = std::get_if<GmslMarginTaskCompletedEvent>(&event)) {
        // The test mode travels with the result, so the row can show it as simulated.
        return GmslMarginTaskResult{completed->devicePath, completed->result, isTestMode};
    }
    if (const auto* failed = std::get_if<GmslMarginTaskFailedEvent>(&event)) {
        return GmslBatchEvent{CameraBatchTaskFailed{failed->devicePath, failed->errorText()}};
    }
    // Any other event counts as the end of the batch, so a new kind of event needs its own branch
    // above.
    return GmslBatchEvent{CameraBatchFinished{}};
}
}  // namespace

// Counts from the rows as they stand, so the summary is only as complete as the events applied
// before the call.
GmslMarginActivitySummary GmslMarginActivitySummary::fromState(const GmslMarginBatchState& state) {
    GmslMarginActivitySummary summary;
    int finishedRows = 0;
    int failedRows = 0;
    for (const auto& row : state.rows) {
        if (row.taskStatus == Task::completed || row.taskStatus == Task::failed) ++finishedRows;
        if (row.taskStatus == Task::failed) ++failedRows;
        if (row.taskStatus == Task::completed && row.result && row.result->overallPasses())
            ++summary.passedCount;
    }
    // The batch's own total goes first, as it includes cameras without a result yet; without a
    // total, the finished rows are counted.
    summary.cameraCount = state.totalTaskCount > 0 ? state.totalTaskCount : finishedRows;
    // A camera that completed without passing counts as failed too. With 4 cameras, 2 passing, 1
    // completing below the mark and 1 failing, this gives 4 - 2 = 2, while failedRows is only 1.
    summary.failedCount =
        summary.cameraCount > summary.passedCount ? summary.cameraCount - summary.passedCount : failedRows;
    return summary;
}

GmslMarginBatchNotifier::GmslMarginBatchNotifier()
    : CameraBatchNotifier(QStringLiteral("GMSL margin batch notifier"), kBatchNotifierTag,
                          QStringLiteral("GMSL margin device sync failed")) {}

GmslMarginBatchNotifier::~GmslMarginBatchNotifier() = default;

void GmslMarginBatchNotifier::apply(const GmslMarginStateEvent& event) {
    setState(reduceGmslMarginBatch(state(), event));
}

// Wraps this in a QPointer, which turns null when the notifier is destroyed while the coroutine
// waits.
QCoro::Task<> GmslMarginBatchNotifier::applyDevices(QList<QuorbelDiscoveredDevice> devices, bool refresh) {
    return applyDiscoveredDevices(Self(this), std::move(devices), refresh);
}

QCoro::Task<> GmslMarginBatchNotifier::prepareDevice(QuorbelDiscoveredDevice device) {
    return prepareDiscoveredDevice(Self(this), std::move(device));
}

// Gives nothing for a main camera that is not local. Without an opened camera object its id serves
// as the path.
std::optional<QString> GmslMarginBatchNotifier::mainCameraPath(const MainCameraState& main) const {
    if (main.cameraType != CameraType::local) return std::nullopt;
    if (main.localCamera) return main.localCamera->devicePath();
    return main.id;
}

QSet<QString> GmslMarginBatchNotifier::firmwareBatchDevicePaths() const {
    return deps_->readFirmwareBatchDevicePaths ? deps_->readFirmwareBatchDevicePaths() : QSet<QString>{};
}

// ---- user operations ----

void GmslMarginBatchNotifier::setRowSelected(const QString& devicePath, bool selected) {
    apply(GmslBatchEvent{CameraBatchRowSelected{devicePath, selected}});
}

void GmslMarginBatchNotifier::clearSelection() { apply(GmslBatchEvent{CameraBatchSelectionCleared{}}); }

void GmslMarginBatchNotifier::selectAllRunnable() { apply(GmslBatchEvent{CameraBatchAllSelected{}}); }

void GmslMarginBatchNotifier::setIteration(int iteration) { apply(GmslMarginIterationSet{iteration}); }

// ---- discovered devices ----

QList<QuorbelDiscoveredDevice> GmslMarginBatchNotifier::withDeveloperFakeDevices(
    QList<QuorbelDiscoveredDevice> devices) {
    if (devices.size() >= kDeveloperDeviceCount) return devices;
    QSet<QString> paths;
    for (const auto& d : devices) paths.insert(d.devicePath);
    // The size of the list ends the loop, not the index: 3 real cameras get 5 more, and an index
    // whose path is already listed is skipped for the next one. The set holds only the given
    // devices, so each index must yield a path of its own.
    for (int i = 0; devices.size() < kDeveloperDeviceCount; ++i) {
        const QString path = GmslMarginLocalCameraPreparer::developerFakeDevicePath(i);
        if (paths.contains(path)) continue;
        const QString text = GmslMarginLocalCameraPreparer::developerFakeDeviceName(i) +
                             QStringLiteral(" (") + path + QLatin1Char(')');
        devices.append(QuorbelDiscoveredDevice{i, text, text, path});
    }
    return devices;
}

// Brings the rows in line with one device list. Cameras are released before others are opened, and
// the openings come last, once each new camera has its placeholder row.
QCoro::Task<> GmslMarginBatchNotifier::applyDiscoveredDevices(Self self,
                                                              QList<QuorbelDiscoveredDevice> devices,
                                                              bool refresh) {
    GmslMarginLocalCameraPreparer* const preparer = self->deps_->preparer;
    // Done before the lookup is built, so demonstration rows count as present and are not released
    // as gone.
    if (self->developerMode()) devices = withDeveloperFakeDevices(std::move(devices));
    QHash<QString, QuorbelDiscoveredDevice> byPath;
    for (const auto& device : devices) byPath.insert(device.devicePath, device);
    // Kept for the batch, which looks up the device here when it reopens a deferred camera.
    self->devicesByPath_ = byPath;

    QList<QString> gone;
    for (const auto& row : self->state().rows) {
        if (!byPath.contains(row.devicePath)) gone.append(row.devicePath);
    }
    // The paths were collected beforehand, because the rows may change while the release is
    // awaited.
    if (!gone.isEmpty()) {
        auto release = releaseRows(BaseSelf(self), gone, false);
        co_await std::move(release);
        if (!self || self->disposed_) co_return;
    }
    // A refresh also lets go of the cameras that are still present, so they can be opened afresh
    // below.
    if (refresh) {
        QList<QString> remaining;
        for (const auto& row : self->state().rows) remaining.append(row.devicePath);
        if (!remaining.isEmpty()) {
            auto release = releaseRows(BaseSelf(self), remaining, false);
            co_await std::move(release);
            if (!self || self->disposed_) co_return;
        }
    }

    // Read after the releases, whose waits could have made an earlier reading stale. The loop
    // below works on this one reading of the main camera and the flashing set.
    const MainCameraState main =
        self->deps_->readMainCameraState ? self->deps_->readMainCameraState() : MainCameraState{};
    const std::optional<QString> mainPath = self->mainCameraPath(main);
    const QSet<QString> flashing = self->firmwareBatchDevicePaths();
    QList<QuorbelDiscoveredDevice> toPrepare;
    for (const auto& device : devices) {
        const GmslMarginCameraRow* existing = self->state().row(device.devicePath);
        // The status is copied out because the row pointer may dangle once the state is replaced.
        const std::optional<Prepare> existingStatus =
            existing ? std::optional<Prepare>(existing->prepareStatus) : std::nullopt;
        // Comes before the main camera check, so a main camera under flashing is shown as updating
        // and not as deferred.
        if (flashing.contains(device.devicePath)) {
            // The firmware batch owns this camera until it ends: no handle of ours may stay open.
            if (existingStatus != Prepare::firmwareUpdating) {
                const QString path = device.devicePath;
                auto release = preparer->releaseDevicePath(path);
                co_await std::move(release);
                if (!self || self->disposed_) co_return;
                // Forgets an opening still under way, so the path can be prepared again after the
                // flash.
                self->preparing_.remove(path);
                self->apply(GmslMarginFirmwareUpdating{device});
            }
            continue;
        }
        // A main camera known only by its id, without a camera object, does not match here and is
        // treated as an ordinary one.
        if (mainPath && *mainPath == device.devicePath && main.localCamera) {
            if (existingStatus != Prepare::deferred) {
                const QString path = device.devicePath;
                // The tool's own handle goes first, so the row turns deferred only when the tool
                // no longer holds the camera.
                auto release = preparer->releaseDevicePath(path);
                co_await std::move(release);
                if (!self || self->disposed_) co_return;
                // Without a session the id is made from the path: /dev/video0 gives
                // main-/dev/video0.
                const QString sessionId = main.session
                                              ? main.session->id
                                              : QStringLiteral("main-") + main.localCamera->devicePath();
                self->apply(GmslMarginMainCameraDeferred{device, main.localCamera, sessionId});
            }
            continue;
        }
        // Opens new cameras and those that have stopped being the main or a flashed one. Rows in
        // another state stay as they are, so a plain list update does not retry a failed camera.
        if (!existingStatus || existingStatus == Prepare::deferred ||
            existingStatus == Prepare::firmwareUpdating) {
            self->apply(GmslBatchEvent{CameraBatchCamerasPreparing{{device}}});
            toPrepare.append(device);
        }
    }

    // Their placeholder rows are in place already.
    auto prepare = prepareDevices(BaseSelf(self), toPrepare, false);
    co_await std::move(prepare);
}

// Opens one camera and turns the outcome into a row event. A failure to open does not leave this
// coroutine as an exception but becomes a failed preparation.
QCoro::Task<> GmslMarginBatchNotifier::prepareDiscoveredDevice(Self self, QuorbelDiscoveredDevice device) {
    const QString path = device.devicePath;
    // Returns at once if the path is already being opened, without waiting for that opening to
    // end.
    if (self->preparing_.contains(path)) co_return;
    self->preparing_.insert(path);
    GmslMarginLocalCameraPreparer* const preparer = self->deps_->preparer;
    // The preparer is a raw pointer that may be destroyed during the wait; this token tells
    // afterwards whether it may still be used.
    const std::weak_ptr<const void> preparerAlive = preparer->lifetime();
    std::optional<GmslMarginSessionBundle> bundle;
    std::exception_ptr failure;
    try {
        auto prepare = preparer->prepare(device);
        bundle = co_await std::move(prepare);
    } catch (...) {
        // Kept for later, so that success and failure both pass the checks on the notifier's life
        // below.
        failure = std::current_exception();
    }
    if (!self) {
        // Nobody will ever release a camera opened for a tool that is gone (unless the container
        // went too, and with it the preparer and its cameras).
        if (bundle && !preparerAlive.expired()) preparer->release(*bundle);
        co_return;
    }
    self->preparing_.remove(path);
    if (self->disposed_) {
        // During a batch the bundle is left open here, because a disposed tool lets its cameras go
        // only once the running batch ends.
        if (bundle && !self->batchInProgress_) preparer->release(*bundle);
        co_return;
    }
    if (bundle) {
        self->apply(GmslMarginCameraPrepared{device, bundle->target, bundle->session.interfaceType});
    } else {
        self->apply(GmslBatchEvent{CameraBatchPreparationFailed{device, errorText(failure)}});
    }
}

// ---- the batch ----

QCoro::Task<> GmslMarginBatchNotifier::startBatch() { return runBatch(BaseSelf(this)); }

// Returning true stops the batch. The refusal goes both to the state, for the tool itself, and out
// as an activity event.
bool GmslMarginBatchNotifier::refusesBatch() {
    if (state().hasSelectedRunnableRows()) return false;
    apply(GmslBatchEvent{CameraBatchRefused{texts::kSelectAtLeastOne}});
    publish(std::make_shared<const GmslMarginActivityRejectedEvent>(texts::kSelectAtLeastOne));
    return true;
}

QCoro::Task<> GmslMarginBatchNotifier::runBatchSteps() {
    // Fixed for the whole batch, so switching developer mode midway changes neither the run nor
    // the mode given in a failure report.
    batchIsTestMode_ = developerMode();
    // The dependencies are copied into the coroutine, so its callbacks stay usable even if the
    // notifier is destroyed during a wait.
    return testPickedCameras(Self(this), *deps_, batchIsTestMode_);
}

void GmslMarginBatchNotifier::reportBatchFailure(const QString& reason) {
    // Taken from the present rows, so cameras that passed before the failure still count as
    // passed.
    const auto summary = GmslMarginActivitySummary::fromState(state());
    publish(std::make_shared<const GmslMarginActivityFailedEvent>(summary.cameraCount, summary.passedCount,
                                                                  reason, batchIsTestMode_));
}

// Goes in fixed steps: free and reopen a picked main camera, gather the targets that are ready,
// then run them and apply each event. It returns early without an event when the notifier is gone
// or disposed.
QCoro::Task<> GmslMarginBatchNotifier::testPickedCameras(Self self, GmslMarginBatchDependencies deps,
                                                         bool isTestMode) {
    const MainCameraState main = deps.readMainCameraState ? deps.readMainCameraState() : MainCameraState{};
    const std::optional<QString> mainPath = self->mainCameraPath(main);
    // The main camera is cleared only if it is picked; otherwise its preview and session are left
    // alone.
    if (mainPath && self->state().selectedDevicePaths.contains(*mainPath)) {
        auto clear = deps.clearMainCameraSelection();
        co_await std::move(clear);
        if (!self || self->disposed_) co_return;
        // Collected as paths first, because each opening below replaces the rows being looped
        // over.
        QList<QString> deferred;
        for (const auto& row : self->state().rows) {
            if (row.prepareStatus == Prepare::deferred &&
                self->state().selectedDevicePaths.contains(row.devicePath)) {
                deferred.append(row.devicePath);
            }
        }
        for (const QString& path : deferred) {
            // Earlier waits may have removed the row or its device, so both are looked up again
            // for each path.
            if (!self->state().row(path)) continue;
            if (!self->devicesByPath_.contains(path)) {
                self->apply(GmslBatchEvent{CameraBatchCameraGone{path}});
                continue;
            }
            self->apply(GmslMarginCameraReopening{path});
            // Opened one at a time. A camera that fails here does not stop the batch; the target
            // check below drops it.
            auto prepare = prepareDiscoveredDevice(self, self->devicesByPath_.value(path));
            co_await std::move(prepare);
            if (!self || self->disposed_) co_return;
        }
    }

    // Read again at this point, since a flash may have begun while the cameras were being opened.
    const QSet<QString> flashing = self->firmwareBatchDevicePaths();
    QList<GmslMarginCameraTarget> targets;
    for (const auto& row : self->state().rows) {
        if (!self->state().selectedDevicePaths.contains(row.devicePath) || !row.target ||
            !row.target->isGmslCamera) {
            continue;
        }
        // A ready row is not enough: the preparer must still hold the camera. With 3 picked, 1
        // being flashed and 1 no longer held, a single target remains.
        if (flashing.contains(row.devicePath) || !deps.preparer->getPrepared(row.devicePath)) continue;
        targets.append(*row.target);
    }
    // Reached when cameras were picked but none of them passed the checks above.
    if (targets.isEmpty()) {
        self->apply(GmslBatchEvent{CameraBatchRejected{texts::kNoReadyCamera}});
        self->publish(std::make_shared<const GmslMarginActivityRejectedEvent>(texts::kNoReadyCamera));
        co_return;
    }

    // Read once, so the started event and the request carry the same run count.
    const int iteration = self->state().iteration;
    const int count = static_cast<int>(targets.size());
    self->publish(std::make_shared<const GmslMarginActivityStartedEvent>(count, iteration, isTestMode));
    QList<QString> targetPaths;
    for (const auto& t : targets) targetPaths.append(t.devicePath);
    // The targets are queued before the use case is called, so their rows are in place for its
    // first event.
    self->apply(GmslBatchEvent{CameraBatchQueued{targetPaths, count}});

    EventStream<GmslMarginBatchEvent> events =
        (*deps.runBatchUseCase)(GmslMarginBatchRequest{targets, iteration, isTestMode});
    while (true) {
        auto next = events.next();
        const std::optional<GmslMarginBatchEvent> event = co_await next;
        if (!self || self->disposed_) {
            // Nobody is left to show the results, so the cancel ends the camera in hand and keeps
            // the next from starting.
            events.cancel();
            co_return;
        }
        if (!event) break;
        // Applied before the check below, so the closing summary is read from a state that has
        // taken in the last event.
        self->apply(gmslStateEventOf(*event, isTestMode));
        // The loop does not stop here; it ends when the use case closes the stream and next yields
        // an empty value.
        if (std::holds_alternative<GmslMarginBatchCompletedEvent>(*event)) {
            const auto summary = GmslMarginActivitySummary::fromState(self->state());
            self->publish(std::make_shared<const GmslMarginActivityCompletedEvent>(
                summary.cameraCount, summary.passedCount, summary.failedCount, isTestMode));
        }
    }
}

}  // namespace zv
