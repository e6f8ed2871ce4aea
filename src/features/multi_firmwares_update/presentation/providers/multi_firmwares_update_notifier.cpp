/*
 * Keeps one row per discovered camera and drives the flashing of the selected ones, with user
 * actions, device lists and run events all turned into state events that apply() feeds to the
 * reducer. A device list goes through applyDiscoveredDevices, which drops vanished cameras, reads
 * the main preview's camera through its open session and prepares the rest. A batch first takes
 * over selected cameras from the main preview, then plans, flashes and finally reads the flashed
 * cameras again. The coroutines hold the notifier as a guarded pointer and check it and disposed_
 * after a co_await before touching it again. devicesByPath_, preparing_ and batchInProgress_ tie
 * the device and batch paths together.
 */
#include "features/multi_firmwares_update/presentation/providers/multi_firmwares_update_notifier.h"

#include <algorithm>
#include <exception>

#include "core/async/async.h"
#include "core/async/event_stream.h"
#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/multi_firmwares_update/data/services/multi_firmware_local_camera_preparer.h"
#include "features/multi_firmwares_update/domain/events/multi_firmware_activity_events.h"
#include "features/multi_firmwares_update/domain/events/multi_firmware_batch_events.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_developer_fakes.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_session_store.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_update_planner.h"
#include "features/multi_firmwares_update/domain/usecases/prepare_multi_firmware_camera_usecase.h"
#include "features/multi_firmwares_update/domain/usecases/run_multi_firmware_update_batch_usecase.h"

namespace zv {

namespace {

const QString kMultiFwNotifierTag = QStringLiteral("MultiFirmwaresUpdateNotifier");

namespace mfTexts = multi_firmware_texts;
using MfPrepare = MultiFirmwarePrepareStatus;
using MfBatchEvent = CameraBatchEvent<MultiFirmwareCameraRow>;

// Any kind other than uvc is labelled as the sensor, so a further kind would need its own branch
// here.
QString kindLabel(FirmwareKind kind) {
    return kind == FirmwareKind::uvc ? QStringLiteral("UVC") : QStringLiteral("Sensor");
}

// The state event of one event of the batch's run; none for its end.
std::optional<MfBatchEvent> multiFwStateEventOf(const MultiFirmwareBatchEvent& event, const QString& suffix) {
    // get_if gives null unless the event holds that alternative, so at most one branch applies.
    // The suffix goes only into the started and completed texts: a completed UVC task gives "UVC
    // completed" followed by the suffix.
    if (const auto* started = std::get_if<MultiFirmwareTaskStartedEvent>(&event)) {
        return CameraBatchTaskStarted{started->devicePath,
                                      QStringLiteral("Updating ") + kindLabel(started->task.kind) + suffix};
    }
    if (const auto* message = std::get_if<MultiFirmwareTaskMessageEvent>(&event)) {
        return CameraBatchTaskMessage{message->devicePath, message->message};
    }
    if (const auto* progress = std::get_if<MultiFirmwareTaskProgressEvent>(&event)) {
        return CameraBatchTaskProgress{progress->devicePath, progress->progress};
    }
    if (const auto* completed = std::get_if<MultiFirmwareTaskCompletedEvent>(&event)) {
        // The version shown as current is read from the camera once the batch is over; a simulated
        // flash changes nothing on the camera.
        return CameraBatchTaskCompleted{
            completed->devicePath, kindLabel(completed->task.kind) + QStringLiteral(" completed") + suffix};
    }
    if (const auto* failed = std::get_if<MultiFirmwareTaskFailedEvent>(&event)) {
        return CameraBatchTaskFailed{failed->devicePath, failed->errorText()};
    }
    // This empty answer is what sends runPlannedBatch on to its closing steps. A new event type
    // without a branch above would be taken for the end of the run too.
    return std::nullopt;
}

}  // namespace

MultiFirmwaresUpdateNotifier::MultiFirmwaresUpdateNotifier()
    : CameraBatchNotifier(QStringLiteral("Multi-firmware notifier"), kMultiFwNotifierTag,
                          QStringLiteral("Multi-firmware device sync failed")) {}

MultiFirmwaresUpdateNotifier::~MultiFirmwaresUpdateNotifier() = default;

// The work runs in a static coroutine that holds a QPointer instead of this, so it can notice
// after a suspension that the notifier was destroyed.
QCoro::Task<> MultiFirmwaresUpdateNotifier::applyDevices(QList<QuorbelDiscoveredDevice> devices,
                                                         bool refresh) {
    return applyDiscoveredDevices(Self(this), std::move(devices), refresh);
}

QCoro::Task<> MultiFirmwaresUpdateNotifier::prepareDevice(QuorbelDiscoveredDevice device) {
    return prepareDiscoveredDevice(Self(this), std::move(device));
}

// The new state is computed from the current one and then set as a whole. Pointers and references
// taken from state() before this call must not be used after it.
void MultiFirmwaresUpdateNotifier::apply(const MultiFirmwareStateEvent& event) {
    setState(reduceMultiFirmwareBatch(state(), event));
}

// ---- selection and targets ----

void MultiFirmwaresUpdateNotifier::setRowSelected(const QString& devicePath, bool selected) {
    // The check looks at both the state and batchInProgress_, so the click is dropped when either
    // of them says that a batch is under way.
    if (mayTouchSelection()) apply(MfBatchEvent{CameraBatchRowSelected{devicePath, selected}});
}

void MultiFirmwaresUpdateNotifier::selectAllUpdatable() {
    if (mayTouchSelection()) apply(MfBatchEvent{CameraBatchAllSelected{}});
}

void MultiFirmwaresUpdateNotifier::clearSelection() {
    if (mayTouchSelection()) apply(MfBatchEvent{CameraBatchSelectionCleared{}});
}

// Translates the slot to a firmware kind and leaves the checks to selectTarget; any slot but uvc
// means the sensor.
QCoro::Task<> MultiFirmwaresUpdateNotifier::selectTargetSlot(QString devicePath, int index,
                                                             MultiFirmwareTargetSlot slot) {
    return selectTarget(std::move(devicePath), index,
                        slot == MultiFirmwareTargetSlot::uvc ? FirmwareKind::uvc : FirmwareKind::sensor);
}

// Shows the choice at once and adds its artifact when the lookup answers. The guarded pointer is
// taken before the first suspension, because this may be gone on resumption; after the co_await
// only self is used.
QCoro::Task<> MultiFirmwaresUpdateNotifier::selectTarget(QString devicePath, int index, FirmwareKind kind) {
    Self self(this);
    if (disposed_ || !deps_ || !mayTouchSelection()) co_return;
    const MultiFirmwareCameraRow* row = state().row(devicePath);
    if (!row) co_return;
    const QList<FirmwareVersion>& versions = multiFirmwareVersionsOf(*row, kind);
    // The index counts within the versions offered for this kind: with three versions 0 to 2 are
    // accepted, while -1 and 3 leave the state alone.
    if (index < 0 || index >= versions.size()) co_return;
    // Copied out, because row and versions refer into the state that the next apply() replaces.
    const FirmwareVersion version = versions.at(index);
    apply(MultiFirmwareTargetChosen{devicePath, kind, version});
    auto lookUp = loadArtifact(self, devicePath, kind, version);
    const std::optional<FirmwareArtifact> artifact = co_await std::move(lookUp);
    if (!self || self->disposed_) co_return;
    // A later choice of the same kind wins over this answer.
    self->apply(MultiFirmwareArtifactLoaded{devicePath, kind, version, artifact});
}

// Finds an open camera to ask, first the preparer's own session and then the main preview's, and
// answers with no artifact when neither exists. self is used only before the co_await, so it must
// be alive at the call, and the callers check it again afterwards.
QCoro::Task<std::optional<FirmwareArtifact>> MultiFirmwaresUpdateNotifier::loadArtifact(
    Self self, QString devicePath, FirmwareKind kind, FirmwareVersion version) {
    std::optional<FirmwareLocalCameraContext> camera;
    if (const auto bundle = self->deps_->preparer->getPrepared(devicePath)) {
        camera = bundle->context;
    } else {
        camera = self->deps_->availabilityGuard->mainSessionCameraContext(devicePath);
    }
    if (!camera) co_return std::nullopt;
    const PrepareMultiFirmwareCameraUseCase* const prepare = self->deps_->prepareCameraUseCase;
    // Failures are already answered with no artifact there.
    auto lookUp = prepare->loadArtifact(*camera, kind, version);
    std::optional<FirmwareArtifact> artifact = co_await std::move(lookUp);
    co_return artifact;
}

// ---- device sync ----

QCoro::Task<> MultiFirmwaresUpdateNotifier::applyDiscoveredDevices(Self self,
                                                                   QList<QuorbelDiscoveredDevice> devices,
                                                                   bool refresh) {
    // Done before byPath is built, so that entries added here count as present; otherwise their
    // rows would be released as gone with the next list.
    if (self->developerMode()) devices = MultiFirmwareDeveloperFakes::fillDeviceList(std::move(devices));
    QHash<QString, QuorbelDiscoveredDevice> byPath;
    // If a path occurs twice in the list, the later entry replaces the earlier one.
    for (const auto& device : devices) byPath.insert(device.devicePath, device);
    // Kept beyond this call, since a batch looks its cameras up here when it has to open them
    // itself.
    self->devicesByPath_ = byPath;

    // The paths are copied into two lists before anything is released, because the rows can change
    // while the releases are awaited.
    QList<QString> gone;
    QList<QString> staying;
    for (const auto& row : self->state().rows) {
        (byPath.contains(row.devicePath) ? staying : gone).append(row.devicePath);
    }
    if (!gone.isEmpty()) {
        auto release = releaseRows(BaseSelf(self), gone, false);
        co_await std::move(release);
        if (!self || self->disposed_) co_return;
    }
    if (refresh && !staying.isEmpty()) {
        auto release = releaseRows(BaseSelf(self), staying, true);
        co_await std::move(release);
        if (!self || self->disposed_) co_return;
    }

    // The main preview's camera is never opened a second time.
    const MultiFirmwareCameraAvailabilityGuard* const guard = self->deps_->availabilityGuard;
    MultiFirmwareLocalCameraPreparer* const preparer = self->deps_->preparer;
    // Collected up front for the same reason: the loop below suspends and changes rows, which
    // would invalidate an iteration over the state.
    QList<QuorbelDiscoveredDevice> mainRows;
    for (const auto& row : self->state().rows) {
        if (byPath.contains(row.devicePath) && guard->isOwnedByMainSession(row.devicePath)) {
            mainRows.append(byPath.value(row.devicePath));
        }
    }
    for (const auto& device : mainRows) {
        const QString path = device.devicePath;
        // The preparer gives up its own session for this path first, so the main preview's session
        // is the one left for reading the camera.
        auto release = preparer->releaseDevicePath(path);
        co_await std::move(release);
        if (!self || self->disposed_) co_return;
        const MultiFirmwareCameraRow* row = self->state().row(path);
        // A deferred row that already has its interface type was read before and is left alone, so
        // repeated device lists don't read the camera each time. Without an interface type the
        // read is tried again.
        if (row && row->prepareStatus == MfPrepare::deferred && row->interfaceType) continue;
        auto prepareMain = prepareMainSessionRow(self, device);
        co_await std::move(prepareMain);
        if (!self || self->disposed_) co_return;
    }

    // Picks cameras without a row and those whose row was deferred but which the main preview has
    // since let go. A camera that is being opened is skipped, and so is one with a row in another
    // status, such as ready.
    QList<QuorbelDiscoveredDevice> toPrepare;
    for (const auto& device : devices) {
        if (self->preparing_.contains(device.devicePath)) continue;
        const MultiFirmwareCameraRow* row = self->state().row(device.devicePath);
        if (!row ||
            (row->prepareStatus == MfPrepare::deferred && !guard->isOwnedByMainSession(device.devicePath))) {
            toPrepare.append(device);
        }
    }
    auto prepare = prepareDevices(BaseSelf(self), toPrepare, true);
    co_await std::move(prepare);
}

// Brings one camera to a finished row or to a failed one. A camera owned by the main preview is
// read through that session; any other is opened by the use case.
QCoro::Task<> MultiFirmwaresUpdateNotifier::prepareDiscoveredDevice(Self self,
                                                                    QuorbelDiscoveredDevice device) {
    const QString path = device.devicePath;
    MultiFirmwareLocalCameraPreparer* const preparer = self->deps_->preparer;
    if (self->deps_->availabilityGuard->isOwnedByMainSession(path)) {
        auto release = preparer->releaseDevicePath(path);
        co_await std::move(release);
        if (!self || self->disposed_) co_return;
        auto prepareMain = prepareMainSessionRow(self, device);
        co_await std::move(prepareMain);
        co_return;
    }
    // Marks the path while the camera is being opened, so that a device list arriving meanwhile
    // does not open it a second time. The mark is removed below as soon as the opening has ended,
    // whether it succeeded or failed.
    self->preparing_.insert(path);
    // Taken before the suspension, because afterwards the raw preparer pointer may dangle. It may
    // be used without the notifier only while this token has not expired.
    const std::weak_ptr<const void> preparerAlive = preparer->lifetime();
    const PrepareMultiFirmwareCameraUseCase* const prepare = self->deps_->prepareCameraUseCase;
    const bool developer = self->developerMode();
    std::optional<MultiFirmwareCameraRow> row;
    std::exception_ptr failure;
    try {
        auto preparing = (*prepare)(device, developer);
        row = co_await std::move(preparing);
    } catch (...) {
        // The exception is kept instead of handled here, so that success and failure pass through
        // the same checks of self and disposed_ before the state is touched.
        failure = std::current_exception();
    }
    if (!self) {
        // Nobody will ever release a camera opened for a notifier that is gone (unless the
        // container went too, and with it the preparer and its cameras).
        if (row && !preparerAlive.expired()) preparer->releaseDevicePath(path);
        co_return;
    }
    self->preparing_.remove(path);
    // The notifier still exists but no longer shows anything, so an opened camera is given back
    // instead of becoming a row. During a batch it is left open, as the batch may be working with
    // it.
    if (self->disposed_) {
        if (row && !self->batchInProgress_) preparer->releaseDevicePath(path);
        co_return;
    }
    // Either row or failure is set at this point: the use case returned a row, or it threw and the
    // exception was kept.
    if (row) {
        self->apply(MfBatchEvent{CameraBatchRowsPut<MultiFirmwareCameraRow>{{*row}}});
    } else {
        self->apply(MfBatchEvent{CameraBatchPreparationFailed{device, errorText(failure)}});
    }
}

// Reads the camera through the session the main preview already holds and opens nothing itself.
// Whatever the outcome, the row ends through the deferred event, which carries the row that was
// read or the error text.
QCoro::Task<> MultiFirmwaresUpdateNotifier::prepareMainSessionRow(Self self, QuorbelDiscoveredDevice device) {
    const std::optional<FirmwareLocalCameraContext> camera =
        self->deps_->availabilityGuard->mainSessionCameraContext(device.devicePath);
    // Without a session context there is nothing to read from, so the row is deferred with neither
    // details nor an error.
    if (!camera) {
        self->apply(MultiFirmwareMainCameraDeferred{device, std::nullopt, std::nullopt, QString()});
        co_return;
    }
    // Puts a placeholder row in the state first, so that the camera shows as being prepared during
    // the read.
    self->apply(MfBatchEvent{CameraBatchRowsPut<MultiFirmwareCameraRow>{
        {MultiFirmwareCameraRow::preparing(camera->deviceName, device.devicePath, device.index)}}});
    const PrepareMultiFirmwareCameraUseCase* const prepare = self->deps_->prepareCameraUseCase;
    const bool developer = self->developerMode();
    std::optional<MultiFirmwareCameraRow> row;
    std::exception_ptr failure;
    try {
        auto reading = prepare->prepareCameraContextRow(*camera, device, developer);
        row = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->disposed_) co_return;
    self->apply(MultiFirmwareMainCameraDeferred{device, camera, row, row ? QString() : errorText(failure)});
}

// Puts the user's earlier targets back on a row that was prepared afresh. If the row is missing or
// not ready, nothing is restored.
QCoro::Task<> MultiFirmwaresUpdateNotifier::restoreSelectedTargets(Self self,
                                                                   MultiFirmwareCameraRow previous) {
    const QString path = previous.devicePath;
    const MultiFirmwareCameraRow* current = self->state().row(path);
    if (!current || current->prepareStatus != MfPrepare::ready) co_return;
    // A copy, because the pointer into the state cannot be relied on across the suspensions below.
    // Both kinds are changed on it and applied together at the end.
    MultiFirmwareCameraRow row = *current;
    bool changed = false;
    for (const FirmwareKind kind : {FirmwareKind::uvc, FirmwareKind::sensor}) {
        // A kind is skipped if it had no target, if its version is no longer offered or if the
        // fresh row already has it. For example, with an earlier target 1.2 and a fresh row
        // offering 1.3 and 1.2 but set to 1.3, the target goes back to 1.2; if only 1.3 is
        // offered, 1.3 stays.
        const std::optional<FirmwareVersion>& wanted = multiFirmwareTargetOf(previous, kind);
        if (!wanted || !multiFirmwareVersionsOf(row, kind).contains(*wanted) ||
            multiFirmwareTargetOf(row, kind) == wanted) {
            continue;
        }
        auto lookUp = loadArtifact(self, path, kind, *wanted);
        const std::optional<FirmwareArtifact> artifact = co_await std::move(lookUp);
        if (!self || self->disposed_) co_return;
        // Target and artifact change as a pair. An empty lookup also overwrites the artifact, so
        // the one belonging to the replaced target cannot remain beside the restored version.
        setMultiFirmwareTarget(row, kind, wanted);
        setMultiFirmwareArtifact(row, kind, artifact);
        changed = true;
    }
    if (changed) self->apply(MultiFirmwareTargetsRestored{row});
}

// ---- the batch ----

QCoro::Task<> MultiFirmwaresUpdateNotifier::startUpdate() { return runBatch(BaseSelf(this)); }

// The dependencies are passed by value, so the run can go on with its own copy even if the
// notifier is destroyed in the middle of it.
QCoro::Task<> MultiFirmwaresUpdateNotifier::runBatchSteps() {
    return updateSelectedCameras(Self(this), *deps_);
}

// Logs the failure and publishes it with the task counts the state holds at this moment, so the
// event also tells how far the batch got.
void MultiFirmwaresUpdateNotifier::reportBatchFailure(const QString& reason) {
    devLogError(QStringLiteral("Multi-firmware batch failed"), kMultiFwNotifierTag, reason);
    publish(std::make_shared<const MultiFirmwareActivityFailedEvent>(state().totalTaskCount,
                                                                     state().completedTaskCount, reason));
}

// The order matters: the planner works on the rows in the state, so deferred and main preview
// cameras must be opened and have their targets back before the plan is made.
QCoro::Task<> MultiFirmwaresUpdateNotifier::updateSelectedCameras(Self self,
                                                                  MultiFirmwaresUpdateDependencies deps) {
    auto mainRows = prepareSelectedMainSessionRows(self);
    co_await std::move(mainRows);
    if (!self || self->disposed_) co_return;
    auto run = runPlannedBatch(self, deps);
    co_await std::move(run);
}

// Turns the selected rows that cannot be flashed yet, those deferred or owned by the main preview,
// into cameras opened for the batch. Rows outside the selection and those already prepared
// separately are left untouched.
QCoro::Task<> MultiFirmwaresUpdateNotifier::prepareSelectedMainSessionRows(Self self) {
    const MultiFirmwareCameraAvailabilityGuard* const guard = self->deps_->availabilityGuard;
    MultiFirmwareLocalCameraPreparer* const preparer = self->deps_->preparer;
    QList<QString> paths;
    bool ownedByMain = false;
    for (const auto& row : self->state().rows) {
        if (!self->state().selectedDevicePaths.contains(row.devicePath)) continue;
        const bool owned = guard->isOwnedByMainSession(row.devicePath);
        if (row.prepareStatus != MfPrepare::deferred && !owned) continue;
        paths.append(row.devicePath);
        ownedByMain = ownedByMain || owned;
    }
    if (paths.isEmpty()) co_return;
    // The main preview is cleared once for all paths, and only if it really owns one of them. This
    // has to come before the cameras are opened below, or the same camera would be in use twice.
    if (ownedByMain && self->deps_->clearMainCameraSelection) {
        auto clear = self->deps_->clearMainCameraSelection();
        co_await std::move(clear);
        if (!self || self->disposed_) co_return;
    }
    // Every path is released before the first one is opened again, and a leftover preparing mark
    // is dropped along with it.
    for (const QString& path : paths) {
        auto release = preparer->releaseDevicePath(path);
        co_await std::move(release);
        if (!self || self->disposed_) co_return;
        self->preparing_.remove(path);
    }
    for (const QString& path : paths) {
        const MultiFirmwareCameraRow* current = self->state().row(path);
        // The whole row is copied, because the placeholder put in below replaces it and with it
        // the targets the user chose.
        const std::optional<MultiFirmwareCameraRow> previous =
            current ? std::optional<MultiFirmwareCameraRow>(*current) : std::nullopt;
        // The camera has left the device list since it was selected. It is reported as gone, and
        // the loop goes on with the others.
        if (!self->devicesByPath_.contains(path)) {
            self->apply(MfBatchEvent{CameraBatchCameraGone{path}});
            continue;
        }
        const QuorbelDiscoveredDevice device = self->devicesByPath_.value(path);
        self->apply(
            MfBatchEvent{CameraBatchRowsPut<MultiFirmwareCameraRow>{{MultiFirmwareCameraRow::preparing(
                previous ? previous->deviceName : device.fallbackDeviceName(), path, device.index)}}});
        auto prepare = prepareDiscoveredDevice(self, device);
        co_await std::move(prepare);
        if (!self || self->disposed_) co_return;
        if (previous) {
            auto restore = restoreSelectedTargets(self, *previous);
            co_await std::move(restore);
            if (!self || self->disposed_) co_return;
        }
    }
}

// Plans the tasks, starts the run and follows its events to the end. It publishes either a
// rejection, or a start and, if the notifier is still there at the end, one closing event.
QCoro::Task<> MultiFirmwaresUpdateNotifier::runPlannedBatch(Self self,
                                                            MultiFirmwaresUpdateDependencies deps) {
    const MultiFirmwareUpdatePlan plan =
        deps.planner->plan(self->state().rows, self->state().selectedDevicePaths);
    // A single planning error refuses the whole batch, even if other cameras have tasks. The state
    // is changed first, because the published text is read back from its errorMessage.
    if (!plan.errors.isEmpty()) {
        self->apply(MultiFirmwarePlanRefused{plan.errors});
        const QString text = self->state().errorMessage.value_or(QString());
        self->publish(std::make_shared<const MultiFirmwareActivityRejectedEvent>(text));
        co_return;
    }
    if (plan.tasks.isEmpty()) {
        self->apply(MfBatchEvent{CameraBatchRejected{mfTexts::kNoPendingTasks}});
        self->publish(std::make_shared<const MultiFirmwareActivityRejectedEvent>(mfTexts::kNoPendingTasks));
        co_return;
    }

    // Read once, so that switching developer mode during the batch cannot turn a simulated run
    // into a real one or mix the texts.
    const bool isTestMode = self->developerMode();
    const QString suffix = isTestMode ? mfTexts::kTestModeSuffix : QString();
    QList<QString> cameras;
    for (const auto& task : plan.tasks) {
        // A camera can have a task for each kind but is listed once, in plan order. Tasks for A
        // UVC, A sensor and B UVC give the cameras A and B, so cameraCount is 2 and taskCount is
        // 3.
        if (!cameras.contains(task.devicePath)) cameras.append(task.devicePath);
    }
    const int cameraCount = static_cast<int>(cameras.size());
    const int taskCount = static_cast<int>(plan.tasks.size());
    // The sessions the tasks start from: a bridge reset drops one from the store, and the camera is
    // looked up again by it once the batch is over.
    QHash<QString, MultiFirmwareSessionBundle> bundlesBefore;
    for (const QString& path : cameras) {
        if (auto bundle = deps.preparer->getPrepared(path)) bundlesBefore.insert(path, *bundle);
    }
    self->publish(
        std::make_shared<const MultiFirmwareActivityStartedEvent>(cameraCount, taskCount, isTestMode));
    // Only cameras with something to flash are queued; any other row would wait for ever.
    self->apply(MfBatchEvent{CameraBatchQueued{cameras, taskCount}});

    QList<QString> flashed;
    EventStream<MultiFirmwareBatchEvent> events = (*deps.runBatchUseCase)(plan.tasks, isTestMode);
    while (true) {
        auto next = events.next();
        const std::optional<MultiFirmwareBatchEvent> event = co_await next;
        // An empty answer means that the stream has ended, and it is the only way out of this
        // loop.
        if (!event) break;
        // A notifier gone meanwhile lets the run finish, so its cameras are let go only then.
        if (!self || self->disposed_) continue;
        if (const std::optional<MfBatchEvent> change = multiFwStateEventOf(*event, suffix)) {
            self->apply(*change);
            if (const auto* completed = std::get_if<MultiFirmwareTaskCompletedEvent>(&*event)) {
                // Each path is noted once, so a camera that received both kinds is read again only
                // once.
                if (!flashed.contains(completed->task.devicePath)) flashed.append(completed->task.devicePath);
                // The flash itself succeeded, so the task stays reported as completed and the
                // failed reset is added as a separate event.
                if (!completed->uvcResetFailure.isEmpty()) {
                    self->apply(
                        MultiFirmwareUvcResetFailed{completed->devicePath, completed->uvcResetFailure});
                }
            }
            continue;
        }
        // A run the program's exit ended leaves the cameras closed: none is opened again.
        const auto* end = std::get_if<MultiFirmwareBatchCompletedEvent>(&*event);
        // Rereading is useful only after a real flash. It runs before CameraBatchFinished, so the
        // closing status and events come after the rows show what the cameras now run.
        if (!isTestMode && !flashed.isEmpty() && !(end && end->interrupted)) {
            auto reread = rereadFlashedCameras(self, flashed, bundlesBefore);
            co_await std::move(reread);
            // Goes on with the loop instead of returning, so that the stream is still read to its
            // end.
            if (!self || self->disposed_) continue;
        }
        self->apply(MfBatchEvent{CameraBatchFinished{}});
        // Valid only after CameraBatchFinished has been applied, because the outcome is read from
        // the resulting state.
        if (self->state().batchStatus == MultiFirmwareBatchStatus::failed) {
            const QString reason = self->state().errorMessage.value_or(mfTexts::kBatchFailed);
            self->publish(std::make_shared<const MultiFirmwareActivityFailedEvent>(
                taskCount, self->state().completedTaskCount, reason, isTestMode));
        } else {
            // A batch that ran through with some failed steps still counts as completed; the event
            // carries their number and the first reason. A row named "Cam" with the message
            // "timeout" gives "Cam: timeout". Each row from failedSteps() must have an
            // errorMessage, as it is dereferenced here.
            const QList<const MultiFirmwareCameraRow*> failedSteps = self->state().failedSteps();
            QString firstReason;
            if (!failedSteps.isEmpty()) {
                const MultiFirmwareCameraRow& row = *failedSteps.first();
                firstReason = row.deviceName.isEmpty()
                                  ? *row.errorMessage
                                  : row.deviceName + QStringLiteral(": ") + *row.errorMessage;
            }
            self->publish(std::make_shared<const MultiFirmwareActivityCompletedEvent>(
                cameraCount, taskCount, isTestMode, static_cast<int>(failedSteps.size()), firstReason));
        }
    }
}

// Shows what the flashed cameras run now, one after the other. A camera still prepared is read
// directly, while one whose session was dropped is first opened again from the bundle kept before
// the run. A failure affects only that camera's row.
QCoro::Task<> MultiFirmwaresUpdateNotifier::rereadFlashedCameras(
    Self self, QList<QString> paths, QHash<QString, MultiFirmwareSessionBundle> bundlesBefore) {
    const MultiFirmwaresUpdateDependencies deps = *self->deps_;
    for (const QString& path : paths) {
        std::optional<MultiFirmwareSessionBundle> bundle = deps.preparer->getPrepared(path);
        std::exception_ptr failure;
        if (!bundle && bundlesBefore.contains(path)) {
            // Its bridge reset closed it: it comes back under the same path once it has restarted.
            for (int attempt = 0; attempt < std::max(1, deps.reopenAttempts) && !bundle; ++attempt) {
                // The first attempt is made at once and the pauses lie between attempts. With the
                // defaults of 5 attempts and 2000 ms there are at most four pauses, 8000 ms in
                // all, besides the time the attempts take.
                if (attempt > 0) {
                    auto pause = delay(deps.reopenRetryDelayMs);
                    co_await std::move(pause);
                    if (!self || self->disposed_) co_return;
                }
                // Only the latest attempt counts: an error from an earlier one must not be left
                // behind when this one succeeds.
                failure = nullptr;
                try {
                    auto again = deps.preparer->prepareAgain(bundlesBefore.value(path));
                    bundle = co_await std::move(again);
                } catch (...) {
                    failure = std::current_exception();
                }
                if (!self || self->disposed_) co_return;
            }
        }
        std::optional<MultiFirmwareCameraRow> fresh;
        if (bundle) {
            try {
                const bool developer = self->developerMode();
                auto reading = deps.prepareCameraUseCase->prepareCameraContextRow(bundle->context,
                                                                                  bundle->device, developer);
                fresh = co_await std::move(reading);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self || self->disposed_) co_return;
        }
        // Looked up only now, because the row may have disappeared during the waits above; such a
        // camera is skipped.
        const MultiFirmwareCameraRow* current = self->state().row(path);
        if (!current) continue;
        // Copied before the reread event changes the row, since the user's targets are restored
        // from it.
        const MultiFirmwareCameraRow previous = *current;
        // Empty on success, otherwise the text of the last exception. The fixed message covers the
        // case where no session came back and nothing was thrown.
        const QString error = fresh     ? QString()
                              : failure ? errorText(failure)
                                        : MultiFirmwareLocalCameraPreparer::kNotBackMessage;
        self->apply(MultiFirmwareCameraReread{path, fresh, error});
        if (!fresh) continue;
        // The user's targets where they are still offered.
        auto restore = restoreSelectedTargets(self, previous);
        co_await std::move(restore);
        if (!self || self->disposed_) co_return;
    }
}

}  // namespace zv
