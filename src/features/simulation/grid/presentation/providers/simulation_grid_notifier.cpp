/*
 * Owns the simulation grid's state and runs its slot operations one after another. A public call
 * queues a step, the step hands the slots to the ops_ functions, and what became of a slot comes
 * back as bus events that handleSimulationEvent turns into state. These events arrive through the
 * event loop, so several steps first call settleEvents to see the results of the operation before
 * them. Beside the queue, a timer watches the visible streaming slots for missing pictures. Steps
 * hold a QPointer to the notifier and check it after a wait before they touch a member again.
 */
#include "features/simulation/grid/presentation/providers/simulation_grid_notifier.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QPointer>
#include <QVariantList>

#include "core/async/async.h"
#include "core/async/clock.h"
#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/utils/app_logger.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/events/local_camera_format_events.h"
#include "features/os_profile/presentation/providers/untaken_profile_message.h"
#include "features/simulation/grid/domain/events/simulation_events.h"
#include "features/simulation/grid/domain/services/simulation_slot_restart_policy.h"
#include "features/simulation/grid/domain/services/simulation_slot_session_store_impl.h"
#include "features/simulation/grid/domain/services/simulation_slot_snapshot_service.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"
#include "features/simulation/grid/presentation/utils/simulation_slot_failure_text.h"

namespace zv {

namespace {

const QString kTag = QString::fromLatin1(SimulationGridNotifier::kLogTag);

// A null camera counts as not local, so callers need not check for one first.
bool isLocalCamera(const SimulationCamera& camera) {
    return camera && camera->cameraType() == CameraType::local;
}

// The same slot under another index; empty slots become new empty slots.
std::shared_ptr<const SimulationSlotEntity> withSlotIndex(
    const std::shared_ptr<const SimulationSlotEntity>& slot, int slotIndex) {
    // A missing entry counts as empty too, which lets ensureSlotPoolCapacity pad the pool by
    // passing null.
    if (!slot || slot->isEmpty()) return std::make_shared<EmptySimulationSlot>(slotIndex);
    // An unmoved slot keeps its very object instead of getting an equal copy.
    if (slot->slotIndex() == slotIndex) return slot;
    // The status lies in the slot's class, so a streaming slot must be rebuilt as a streaming one.
    // The configuration can be dereferenced here because empty slots have already returned above.
    if (slot->isStreaming()) {
        return std::make_shared<StreamingSimulationSlot>(slotIndex, slot->camera(), *slot->config(),
                                                         slot->isInfoHidden());
    }
    return std::make_shared<ReadySimulationSlot>(slotIndex, slot->camera(), *slot->config(),
                                                 slot->isInfoHidden());
}

// A configured slot of the same class with another camera record.
std::shared_ptr<const SimulationSlotEntity> withCamera(const SimulationSlotEntity& slot,
                                                       SimulationCamera camera) {
    // Needs a configured slot, as the configuration is dereferenced unchecked; both callers skip
    // empty slots before they come here.
    if (slot.isStreaming()) {
        return std::make_shared<StreamingSimulationSlot>(slot.slotIndex(), std::move(camera), *slot.config(),
                                                         slot.isInfoHidden());
    }
    return std::make_shared<ReadySimulationSlot>(slot.slotIndex(), std::move(camera), *slot.config(),
                                                 slot.isInfoHidden());
}

// The session under another slot index, with its open camera and formats.
std::shared_ptr<const SimulationSlotSession> rekeyed(const SimulationSlotSession& session, int slotIndex) {
    // The desired and the applied format index are handed over separately, so that a difference
    // between them survives the move.
    if (const auto* local = dynamic_cast<const LocalSimulationSlotSession*>(&session)) {
        return std::make_shared<LocalSimulationSlotSession>(
            slotIndex, local->camera(), local->cameraSession(), local->desiredFormatIndex(),
            local->appliedFormatIndex());
    }
    if (const auto* bralix = dynamic_cast<const BralixSimulationSlotSession*>(&session)) {
        return std::make_shared<BralixSimulationSlotSession>(slotIndex, bralix->camera(), bralix->formats(),
                                                             bralix->codecs(), bralix->desiredFormatIndex(),
                                                             bralix->appliedFormatIndex());
    }
    // Null tells the caller that there is nothing to store under the new index.
    return nullptr;
}

// Comes back once the events posted to this thread before the call have been handled. It posts a
// marker call behind them and waits for the marker's signal; the marker lives in the coroutine's
// frame and so outlasts the wait.
QCoro::Task<> waitForPostedEvents() {
    detail::CompletionSignal marker;
    // Posted after every event the bus queued so far; the thread's posted events run in order.
    QMetaObject::invokeMethod(
        &marker, [m = &marker] { emit m->done(); }, Qt::QueuedConnection);
    // The signal cannot be missed: the queued call runs only when control is back in the event
    // loop, and by then the wait has begun.
    auto done = qCoro(&marker, &detail::CompletionSignal::done);
    co_await std::move(done);
}

}  // namespace

// Sets up everything that drives the notifier apart from its public calls: the picture timer, its
// own change signal, two bus subscriptions and the close callback. A null clock means the system
// clock, and the cleanup registry may be absent.
SimulationGridNotifier::SimulationGridNotifier(Collaborators collaborators,
                                               SimulationGridOperations operations, int pictureStallMs,
                                               const Clock* clock)
    : StateNotifier(SimulationState::initial()),
      c_(collaborators),
      ops_(std::move(operations)),
      clock_(clock != nullptr ? *clock : SystemClock::instance()),
      pictureStallMs_(pictureStallMs) {
    // Checks five times per stall limit, but no faster than every 20 ms and no slower than every
    // second. A limit of 10000 gives 2000, cut to 1000; a limit of 50 gives 10, raised to 20. A
    // stall is thus noticed about one interval after the limit at the latest.
    pictureTimer_.setInterval(std::clamp(pictureStallMs_ / 5, 20, 1000));
    connect(&pictureTimer_, &QTimer::timeout, this, &SimulationGridNotifier::checkPictures);
    // First among the listeners: a slot's watch follows its state before any view hears of it.
    connect(this, &NotifierBase::changed, this, &SimulationGridNotifier::followStreamingSlots);
    simulationEvents_ = c_.eventBus.on<SimulationEvent>(
        this, [this](const std::shared_ptr<const SimulationEvent>& event) { handleSimulationEvent(*event); });
    // Keeps the slots in step with a format that was chosen for a local camera outside the grid.
    formatEvents_ = c_.eventBus.on<LocalCameraFormatEvent>(
        this, [this](const std::shared_ptr<const LocalCameraFormatEvent>& event) {
            syncCameraFormat(event->devicePath(), event->formatIndex());
        });
    // Registered with this as its owner, and the destructor unregisters with the same pointer, so
    // that the registry is not left with a callback into a destroyed notifier.
    if (c_.cleanup != nullptr) {
        c_.cleanup->registerCallback([this] { return shutDown(); }, this,
                                     QStringLiteral("SimulationGridNotifier"), kCloseTimeoutMs);
    }
}

SimulationGridNotifier::~SimulationGridNotifier() {
    if (c_.cleanup != nullptr) c_.cleanup->unregister(this);
    QObject::disconnect(simulationEvents_);
    QObject::disconnect(formatEvents_);
    clearingDisconnected_.clear();
}

// --- state helpers ---------------------------------------------------------------------------

void SimulationGridNotifier::setBusy() { setState(state().copyWith({.isBusy = true})); }

// A nullopt argument leaves that field as it is. No message is passed on, and copyWith drops an
// error it is not given, so callers that must keep one do not come through here.
void SimulationGridNotifier::setTransientState(std::optional<bool> isBusy,
                                               std::optional<SimulationSlotList> slotList) {
    setState(state().copyWith({.slotList = std::move(slotList), .isBusy = isBusy}));
}

// Asks first, because the change would drop a shown error. A failure event has already ended the
// busy flag together with setting its error, so this call then does nothing and the error stands.
void SimulationGridNotifier::clearBusyIfBusy() {
    if (state().isBusy()) setTransientState(false, std::nullopt);
}

// Returns a list of exactly maxSlotCount entries without nulls, in which each slot's index equals
// its position. If the maximum were 4 and two slots were given, positions 2 and 3 would become
// empty slots; entries past the maximum are left out.
SimulationSlotList SimulationGridNotifier::ensureSlotPoolCapacity(const SimulationSlotList& slotList) const {
    SimulationSlotList normalised;
    const int count = SimulationState::maxSlotCount();
    normalised.reserve(count);
    for (int i = 0; i < count; ++i) {
        normalised.append(withSlotIndex(i < slotList.size() ? slotList.at(i) : nullptr, i));
    }
    return normalised;
}

// Remembers a choice for local cameras only, under the camera's name and not its device path.
void SimulationGridNotifier::rememberPreference(const CameraIdentity& camera, SimulationConfigType configType,
                                                std::optional<int> profileIndex) {
    if (camera.cameraType() != CameraType::local) return;
    SimulationSlotConfigPreference preference;
    preference.configType = configType;
    // The index belongs to a profile; with another type it stays unset even if the caller passed
    // one.
    if (configType == SimulationConfigType::profile) preference.profileIndex = profileIndex;
    c_.preferences.set(simulationCameraName(camera), preference);
}

std::optional<SimulationSlotConfigPreference> SimulationGridNotifier::rememberedConfiguration(
    const QString& cameraName) const {
    return c_.preferences.get(cameraName);
}

// Puts one slot into the pool, ends the busy state and shows the message. Success events that
// change a slot come through here. With endsFailure false the slot's shown failure stays.
void SimulationGridNotifier::replaceSlot(std::shared_ptr<const SimulationSlotEntity> slot,
                                         const QString& message, bool endsFailure) {
    // Done before the slot is moved into the list further down, after which the pointer is empty.
    if (!slot->isEmpty() && isLocalCamera(slot->camera())) {
        rememberPreference(*slot->camera(), slot->config()->configType, slot->config()->profileIndex);
    }
    // Filled up to its full size first, so that an index within the pool is valid even while the
    // state's own list is shorter.
    SimulationSlotList slotList = ensureSlotPoolCapacity(state().slotList());
    const int index = slot->slotIndex();
    if (index < 0 || index >= slotList.size()) {
        devLogWarning(QStringLiteral("Ignoring simulation event for out-of-range slot %1").arg(index), kTag);
        return;
    }
    slotList[index] = std::move(slot);
    SimulationSlotFailures failures = state().slotFailures();
    if (endsFailure) failures.remove(index);
    setState(state().copyWith({.slotList = std::move(slotList),
                               .isBusy = false,
                               .successMessage = message,
                               .slotFailures = std::move(failures)}));
}

void SimulationGridNotifier::handleSimulationEvent(const SimulationEvent& event) {
    // Users count slots from 1: slot index 0 is "Slot 1" in the messages.
    const int n = event.slotIndex() + 1;
    if (const auto* failed = dynamic_cast<const SimulationOperationFailedEvent*>(&event)) {
        devLogWarning(QStringLiteral("Simulation operation failed on slot %1 during %2: %3")
                          .arg(event.slotIndex())
                          .arg(failed->operation(), failed->message()),
                      kTag);
        // A failed operation also takes the slot's disconnect mark away, so that the next device
        // scan that still misses the camera can queue the clearing again.
        clearingDisconnected_.remove(event.slotIndex());
        // The failure stays in the slot until it starts, is cleared or is given another camera or
        // configuration; the bar names the slot and its camera.
        const SimulationSlotFailure failure =
            describeSimulationSlotFailure(failed->operation(), failed->message());
        const auto& pool = state().slotList();
        const int index = event.slotIndex();
        // An index outside the pool gives no camera; the failure is then reported in the bar
        // without being stored for a slot.
        const CameraIdentity* camera =
            index >= 0 && index < pool.size() && pool.at(index) ? pool.at(index)->camera().get() : nullptr;
        SimulationSlotFailures failures = state().slotFailures();
        if (index >= 0 && index < SimulationState::maxSlotCount()) failures.insert(index, failure);
        setState(state().copyWith({.isBusy = false,
                                   .error = simulationSlotFailureReport(index, camera, failure),
                                   .slotFailures = std::move(failures)}));
    } else if (const auto* stopped = dynamic_cast<const SimulationSlotStreamingStoppedEvent*>(&event)) {
        // The last argument keeps the slot's failure: a stream that has stopped does not mean that
        // the trouble is over.
        replaceSlot(std::make_shared<ReadySimulationSlot>(stopped->slot()),
                    QStringLiteral("Slot %1 streaming stopped").arg(n), false);
    } else if (const auto* started = dynamic_cast<const SimulationSlotStreamingStartedEvent*>(&event)) {
        const int index = event.slotIndex();
        if (const auto& pool = state().slotList();
            index >= 0 && index < pool.size() && pool.at(index) && pool.at(index)->isStreaming()) {
            // Started again while the grid still shows the old stream (whose stop failed): the old
            // stream's view and picture watch go first, so that the new stream is shown afresh.
            SimulationSlotList slotList = pool;
            slotList[index] = std::make_shared<ReadySimulationSlot>(
                index, pool.at(index)->camera(), *pool.at(index)->config(), pool.at(index)->isInfoHidden());
            // Both messages are handed on, since only the slot is meant to change. As the slot is
            // ready for this one state, followStreamingSlots drops its picture watch, and the
            // state set next gives it a new one if the slot is visible.
            setState(state().copyWith({.slotList = std::move(slotList),
                                       .error = state().error(),
                                       .successMessage = state().successMessage()}));
        }
        replaceSlot(std::make_shared<StreamingSimulationSlot>(started->slot()),
                    QStringLiteral("Slot %1 streaming started").arg(n));
        // Must come after replaceSlot, whose state change carries no warning and would replace one
        // that was set before it.
        warnOfUntakenProfile(*started);
    } else if (dynamic_cast<const SimulationSlotClearedEvent*>(&event) != nullptr) {
        // With the mark gone, a camera put into this slot later can be cleared as well when it is
        // unplugged.
        clearingDisconnected_.remove(event.slotIndex());
        replaceSlot(std::make_shared<EmptySimulationSlot>(event.slotIndex()),
                    QStringLiteral("Slot %1 cleared").arg(n));
    } else if (const auto* updated = dynamic_cast<const SimulationSlotUpdatedEvent*>(&event)) {
        replaceSlot(updated->slotPtr(), QStringLiteral("Slot %1 updated").arg(n));
    } else if (const auto* assigned = dynamic_cast<const SimulationSlotAssignedEvent*>(&event)) {
        replaceSlot(std::make_shared<ReadySimulationSlot>(assigned->slot()),
                    QStringLiteral("Camera assigned to slot %1").arg(n));
    }
    // A layout change is the notifier's own doing: nothing to apply.
}

// Tells the user which values of a profile the camera did not take. The stream has started all the
// same, so this is a warning and leaves the slot without a failure.
void SimulationGridNotifier::warnOfUntakenProfile(const SimulationSlotStreamingStartedEvent& started) {
    const UntakenProfileProperties& untaken = started.untakenProfileProperties();
    const std::optional<CompleteProfile>& profile = started.slot().config()->profile;
    // Without a profile there is no name to put into the heading, and without refused values there
    // is nothing to tell.
    if (untaken.empty() || !profile) return;
    const QString camera = started.slot().camera() ? started.slot().camera()->displayName() : QString();
    UntakenProfileMessage::log(profile->profileName, camera, untaken, kTag);
    const QString heading =
        QStringLiteral("Slot %1: profile \"%2\" activated, but the camera did not take every value:")
            .arg(started.slotIndex() + 1)
            .arg(profile->profileName);
    // The success message that replaceSlot has just set is passed on, so that the warning stands
    // beside it and does not replace it.
    setState(state().copyWith({.successMessage = state().successMessage(),
                               .warning = UntakenProfileMessage::text(heading, untaken)}));
}

// Answers whether the caller may go on. A failure without a text changes no state here; the busy
// flag is then ended by guardedStep once the step is over.
bool SimulationGridNotifier::handleConfigurationResult(bool success, const std::optional<QString>& error) {
    if (success) return true;
    if (error) setState(state().copyWith({.isBusy = false, .error = *error}));
    return false;
}

QCoro::Task<> SimulationGridNotifier::settleEvents() {
    auto waiting = waitForPostedEvents();
    co_await std::move(waiting);
}

// --- queued operations -----------------------------------------------------------------------

QCoro::Task<> SimulationGridNotifier::guardedStep(QPointer<SimulationGridNotifier> self, QCoro::Task<> step) {
    // Runs one step and sees to it that the grid does not stay busy, whether the step succeeds or
    // throws. It works through the QPointer and not through this, because the notifier can be
    // destroyed during either wait.
    std::optional<QString> failure;
    try {
        co_await std::move(step);
    } catch (...) {
        // Taken inside the handler, as the current exception exists only while it is being
        // handled.
        failure = errorText(std::current_exception());
        devLogError(QStringLiteral("Simulation grid operation failed"), kTag, *failure);
    }
    if (!self) co_return;
    if (failure) {
        // The error and the end of the busy state go in one change; clearing the flag separately
        // afterwards would drop the error.
        self->setState(self->state().copyWith({.isBusy = false, .error = *failure}));
        co_return;
    }
    // An operation that changed no slot publishes no event to end its busy flag; once its events are
    // in, nothing of the grid runs any more.
    auto settling = self->settleEvents();
    co_await std::move(settling);
    if (self) self->clearBusyIfBusy();
}

// Puts a step behind those already waiting and returns when it is through. The step is a function
// and not a started task, so its code begins at its turn and reads the state of that moment. Code
// inside a step must call the run functions, not the public ones: a step that waited for another
// queued behind it would never end.
QCoro::Task<> SimulationGridNotifier::enqueue(SerialTaskQueue::Step step) {
    QPointer<SimulationGridNotifier> self(this);
    auto queued = queue_.run([self, step = std::move(step)] { return guardedStep(self, step()); });
    try {
        co_await std::move(queued);
    } catch (...) {
        // The queue ended with the notifier before this step's turn.
    }
}

QCoro::Task<> SimulationGridNotifier::setLayout(SimulationLayoutType layout) {
    auto step = enqueue([this, layout] { return runSetLayout(layout); });
    co_await std::move(step);
}

// Packs the configured slots to the front of the pool and switches the layout. Cameras in slots 0,
// 2 and 5 end up in 0, 1 and 2: the first stays untouched, and of the other two those that are
// local and streaming are stopped before the move and started after it.
QCoro::Task<> SimulationGridNotifier::runSetLayout(SimulationLayoutType layout) {
    QPointer<SimulationGridNotifier> self(this);
    if (layout == state().layout()) co_return;

    // A local slot's stream worker, its frame sinks and its texture reference are keyed by its slot
    // index: a streaming local slot that moves gives them back under its old index and starts again
    // under its new one, also when the new layout does not show it (a hidden slot streams on, as one
    // that does not move does). A network camera's stream knows nothing of slots: it streams on, and
    // the slot's view at the new index plays it.
    SimulationSlotList moving;
    // The old indexes of the moved streams. They are noted now because the stop turns these slots
    // into ready ones, and the second pass could no longer tell which of them had been streaming.
    QSet<int> restartFrom;
    {
        const SimulationSlotList current = ensureSlotPoolCapacity(state().slotList());
        // Counts the configured slots passed so far, which is the index the current slot will get
        // in the packing below.
        int next = 0;
        for (const auto& slot : current) {
            if (slot->isEmpty()) continue;
            if (slot->slotIndex() != next && slot->isStreaming() && isLocalCamera(slot->camera())) {
                moving.append(slot);
                restartFrom.insert(slot->slotIndex());
            }
            ++next;
        }
    }
    if (!moving.isEmpty()) {
        setBusy();
        auto stopped = ops_.stopAll(moving);
        co_await std::move(stopped);
        if (!self) co_return;
        // The stops show in the state only once their events are handled; without this wait the
        // list read next could still hold the old streams.
        auto settling = settleEvents();
        co_await std::move(settling);
        if (!self) co_return;
    }

    // Read again instead of reusing the first pass, since events may have changed the slots during
    // the waits.
    const SimulationSlotList current = ensureSlotPoolCapacity(state().slotList());
    SimulationSlotList compacted;
    compacted.reserve(current.size());
    // A slot's shown failure moves with its camera.
    SimulationSlotFailures failures;
    SimulationSlotList restarts;
    for (const auto& slot : current) {
        if (slot->isEmpty()) continue;
        const int from = slot->slotIndex();
        // The number of slots packed so far is the next free index, so a slot moves down or stays,
        // but never moves up.
        const int to = static_cast<int>(compacted.size());
        compacted.append(withSlotIndex(slot, to));
        if (const auto failure = state().slotFailures().constFind(from);
            failure != state().slotFailures().cend())
            failures.insert(to, *failure);
        // Also when its stop failed: what the old stream held is given back, and a start replaces it.
        if (restartFrom.contains(from)) {
            restarts.append(std::make_shared<ReadySimulationSlot>(to, slot->camera(), *slot->config(),
                                                                  slot->isInfoHidden()));
        }
        // An unmoved slot keeps its session and its picture watch, which are stored under the
        // index it still has.
        if (from == to) continue;
        // Ascending order: the target index was emptied or left by an earlier move.
        if (auto session = c_.sessionStore.take(from)) {
            // The session leaves the store under its old index and comes back under the new one,
            // with its own index rewritten to match.
            if (auto moved = rekeyed(*session, to)) c_.sessionStore.set(std::move(moved));
        }
        if (ops_.forgetSlotRuntime) ops_.forgetSlotRuntime(from);
        // A stream that runs on is watched on under its new index, from now (its view there is new),
        // so that its pictures end a stall it moved with.
        if (auto watch = pictures_.find(from); watch != pictures_.end()) {
            // Copied before the erase, which ends the entry the iterator points to. A reported
            // stall moves along; only the time is set anew.
            PictureWatch moved = *watch;
            pictures_.erase(watch);
            moved.lastMs = clock_.elapsedMs();
            pictures_.insert(to, moved);
        }
    }
    // Brings the pool back to its full size with empty slots, so that position and slot index
    // agree throughout.
    while (compacted.size() < current.size()) {
        compacted.append(std::make_shared<EmptySimulationSlot>(static_cast<int>(compacted.size())));
    }
    // Layout, slots and failures go in a single change, so that no listener sees the new layout
    // with slots under their old indexes. The event follows it, so a subscriber finds the grid
    // already rearranged.
    setState(state().copyWith(
        {.layout = layout, .slotList = std::move(compacted), .slotFailures = std::move(failures)}));
    c_.eventBus.publish(std::make_shared<SimulationLayoutChangedEvent>(layout));

    if (restarts.isEmpty()) co_return;
    QVariantList indexes;
    for (const auto& slot : restarts) indexes.append(slot->slotIndex());
    // The window's close stops every slot next: starting them first would only hold it up.
    if (closing_) {
        devLogInfo(QStringLiteral("Not restarting the moved simulation slots: the window is closing"), kTag,
                   LogData{{QStringLiteral("slotIndexes"), indexes}});
        co_return;
    }
    devLogInfo(QStringLiteral("Restarting the simulation slots the layout change moved"), kTag,
               LogData{{QStringLiteral("slotIndexes"), indexes}});
    setBusy();
    // Only the moved slots: the others keep streaming untouched (a moved slot's format is written to
    // its camera again, which is no reason to restart the other local slots).
    auto restarting = ops_.streamAll(std::move(restarts), {});
    co_await std::move(restarting);
}

QCoro::Task<> SimulationGridNotifier::streamAll() {
    auto step = enqueue([this] { return runStreamAll(); });
    co_await std::move(step);
}

// Settles first, so that a camera put into a slot by the operation before this one is in the list;
// otherwise the check below could take the grid for empty.
QCoro::Task<> SimulationGridNotifier::runStreamAll() {
    QPointer<SimulationGridNotifier> self(this);
    auto settling = settleEvents();
    co_await std::move(settling);
    if (!self) co_return;
    const auto& pool = state().slotList();
    if (std::none_of(pool.cbegin(), pool.cend(), [](const auto& slot) { return slot && !slot->isEmpty(); })) {
        // Cleared first, so that pressing again shows the hint again.
        if (state().error()) setState(state().copyWith({}));
        setState(state().copyWith(
            {.error = QStringLiteral("No camera to stream yet: put a camera into a slot first with the "
                                     "camera button of an empty slot, then press Stream All.")}));
        co_return;
    }
    setBusy();
    // The failed slots are named separately because their class still says streaming, which alone
    // does not show that they need a new start.
    auto streaming = ops_.streamAll(state().slotList(), failedStreamingSlots());
    co_await std::move(streaming);
    if (!self) co_return;
    clearBusyIfBusy();
}

QCoro::Task<> SimulationGridNotifier::stopAll() {
    auto step = enqueue([this] { return runStopAll(); });
    co_await std::move(step);
}

QCoro::Task<> SimulationGridNotifier::runStopAll() {
    QPointer<SimulationGridNotifier> self(this);
    // The starts of an operation before this one show only once their events are in.
    auto settling = settleEvents();
    co_await std::move(settling);
    if (!self) co_return;
    setBusy();
    auto stopping = ops_.stopAll(state().slotList());
    co_await std::move(stopping);
    if (!self) co_return;
    clearBusyIfBusy();
}

QCoro::Task<> SimulationGridNotifier::clearSlot(int slotIndex) {
    auto step = enqueue([this, slotIndex] { return runClearSlot(slotIndex, false); });
    co_await std::move(step);
}

// Serves both the user's clearing and that of a camera that has gone; the latter runs without the
// busy flag. The slot does not turn empty here, but when the cleared event is handled.
QCoro::Task<> SimulationGridNotifier::runClearSlot(int slotIndex, bool deviceDisconnected) {
    QPointer<SimulationGridNotifier> self(this);
    if (!deviceDisconnected) setBusy();
    auto clearing = ops_.clearSlot(slotIndex, deviceDisconnected);
    co_await std::move(clearing);
    if (!self) co_return;
}

// Works on the state at once, outside the queue: it changes only a display flag and has nothing to
// wait for. An index out of range or an empty slot is ignored.
void SimulationGridNotifier::toggleSlotInfoVisibility(int slotIndex) {
    SimulationSlotList slotList = state().slotList();
    if (slotIndex < 0 || slotIndex >= slotList.size()) return;
    const auto& slot = slotList.at(slotIndex);
    if (!slot || slot->isEmpty()) return;
    const ConfiguredSimulationSlotChanges flipped{.isInfoHidden = !slot->isInfoHidden()};
    // Copied through its concrete class, so that a streaming slot stays streaming and a ready one
    // stays ready.
    if (const auto* streaming = dynamic_cast<const StreamingSimulationSlot*>(slot.get())) {
        slotList[slotIndex] = std::make_shared<StreamingSimulationSlot>(streaming->copyWith(flipped));
    } else if (const auto* ready = dynamic_cast<const ReadySimulationSlot*>(slot.get())) {
        slotList[slotIndex] = std::make_shared<ReadySimulationSlot>(ready->copyWith(flipped));
    } else {
        return;
    }
    // The busy flag is left as it is, so that a toggle during a running operation does not end it.
    setTransientState(std::nullopt, std::move(slotList));
}

QCoro::Task<> SimulationGridNotifier::configureSlot(SimulationCamera camera, SimulationConfigType configType,
                                                    std::optional<int> localDeviceIndex,
                                                    std::optional<int> profileIndex, int slotIndex) {
    auto step = enqueue([this, camera, configType, localDeviceIndex, profileIndex, slotIndex] {
        return runConfigureSlot(camera, configType, localDeviceIndex, profileIndex, slotIndex);
    });
    co_await std::move(step);
}

QCoro::Task<> SimulationGridNotifier::runConfigureSlot(SimulationCamera camera,
                                                       SimulationConfigType configType,
                                                       std::optional<int> localDeviceIndex,
                                                       std::optional<int> profileIndex, int slotIndex) {
    auto configuring = configureSlotAndMaybeRestart(std::move(camera), configType, localDeviceIndex,
                                                    profileIndex, slotIndex);
    co_await std::move(configuring);
}

// Gives one slot its camera and configuration and brings its stream back where needed. The restart
// policy decides between three ways: one use case that covers the restart of local cameras,
// configuring followed by a start, or configuring alone. The answer is false when the step could
// not be carried through.
QCoro::Task<bool> SimulationGridNotifier::configureSlotAndMaybeRestart(SimulationCamera camera,
                                                                       SimulationConfigType configType,
                                                                       std::optional<int> localDeviceIndex,
                                                                       std::optional<int> profileIndex,
                                                                       int slotIndex) {
    QPointer<SimulationGridNotifier> self(this);
    if (!camera) co_return false;
    // Done before the first wait and before the outcome is known, so the choice is remembered even
    // when configuring fails.
    rememberPreference(*camera, configType, profileIndex);
    auto settling = settleEvents();
    co_await std::move(settling);
    if (!self) co_return false;

    const auto slot = c_.snapshots.slotAt(state().slotList(), slotIndex);
    if (!slot) co_return false;
    // Decided on the slot as it was before the change, since its old camera, configuration and
    // status are gone afterwards.
    const SimulationSlotRestartStrategy strategy =
        c_.restartPolicy.resolveAfterConfigure(*camera, configType, profileIndex, slot.get());

    if (strategy == SimulationSlotRestartStrategy::globalLocalRestart) {
        setBusy();
        devLogInfo(QStringLiteral("Reconfiguring local slot after local-only restart sequence"), kTag,
                   LogData{{QStringLiteral("slotIndex"), slotIndex},
                           {QStringLiteral("previousStatus"), simulationSlotStatusName(slot->status())},
                           {QStringLiteral("cameraType"), cameraTypeName(camera->cameraType())},
                           {QStringLiteral("configType"), simulationConfigTypeName(configType)}});
        // The single target is the slot being configured. The use case covers the restart as well,
        // so this branch returns without a streamAll of its own.
        const QList<SimulationSlotConfigurationTarget> targets{
            SimulationSlotConfigurationTarget{slotIndex, camera, localDeviceIndex}};
        auto restarting =
            ops_.configureWithLocalRestart(configType, profileIndex, state().slotList(), targets);
        const ConfigureSimulationTargetsWithLocalRestartResult result = co_await std::move(restarting);
        if (!self) co_return false;
        const bool ok = handleConfigurationResult(result.success, result.error);
        co_return ok;
    }

    auto configuring =
        ops_.configureSlot(camera, configType, localDeviceIndex, profileIndex, slotIndex, state().slotList());
    const ConfigureSimulationSlotResult result = co_await std::move(configuring);
    if (!self) co_return false;
    if (!handleConfigurationResult(result.success, result.error)) co_return false;

    if (strategy == SimulationSlotRestartStrategy::slotRestart) {
        setBusy();
        // Started from the list the use case returned: the state gets the changed slot only when
        // its event is handled, and nothing has waited for that here.
        auto restarting = ops_.streamAll(result.slotList, {});
        co_await std::move(restarting);
    }
    co_return true;
}

QCoro::Task<> SimulationGridNotifier::configureSlotAndAddMatchingLocalCameras(
    SimulationCamera camera, SimulationConfigType configType, std::optional<int> localDeviceIndex,
    std::optional<int> profileIndex, int slotIndex) {
    auto step = enqueue([this, camera, configType, localDeviceIndex, profileIndex, slotIndex] {
        return runAddMatching(camera, configType, localDeviceIndex, profileIndex, slotIndex);
    });
    co_await std::move(step);
}

// Configures the target slot and lets the use case fill further slots with matching local cameras.
// The slot changes come back as events; the result is used only for its error.
QCoro::Task<> SimulationGridNotifier::runAddMatching(SimulationCamera camera, SimulationConfigType configType,
                                                     std::optional<int> localDeviceIndex,
                                                     std::optional<int> profileIndex, int slotIndex) {
    QPointer<SimulationGridNotifier> self(this);
    auto settling = settleEvents();
    co_await std::move(settling);
    if (!self) co_return;
    setBusy();
    const SimulationSlotConfigurationTarget target{slotIndex, std::move(camera), localDeviceIndex};
    QList<SimulationLocalCameraAssignmentOption> options;
    // Without this function the list stays empty, and the use case has no further cameras to
    // choose from.
    if (ops_.localCameraOptions) options = ops_.localCameraOptions();
    auto adding = ops_.addMatchingLocalCameras(options, configType, profileIndex, target, state().slotList(),
                                               state().visibleSlots());
    const ConfigureSimulationTargetsResult result = co_await std::move(adding);
    if (!self) co_return;
    handleConfigurationResult(result.success, result.error);
}

QCoro::Task<> SimulationGridNotifier::configureSlotAndUpdateMatchingLocalCameras(
    SimulationCamera camera, SimulationConfigType configType, std::optional<int> localDeviceIndex,
    std::optional<int> profileIndex, int slotIndex) {
    auto step = enqueue([this, camera, configType, localDeviceIndex, profileIndex, slotIndex] {
        return runUpdateMatching(camera, configType, localDeviceIndex, profileIndex, slotIndex);
    });
    co_await std::move(step);
}

// Differs from runAddMatching in what it hands over: no list of available cameras, only the slots
// already in the grid.
QCoro::Task<> SimulationGridNotifier::runUpdateMatching(SimulationCamera camera,
                                                        SimulationConfigType configType,
                                                        std::optional<int> localDeviceIndex,
                                                        std::optional<int> profileIndex, int slotIndex) {
    QPointer<SimulationGridNotifier> self(this);
    auto settling = settleEvents();
    co_await std::move(settling);
    if (!self) co_return;
    setBusy();
    const SimulationSlotConfigurationTarget target{slotIndex, std::move(camera), localDeviceIndex};
    auto updating = ops_.updateMatchingLocalCameras(configType, profileIndex, target, state().slotList());
    const ConfigureSimulationTargetsResult result = co_await std::move(updating);
    if (!self) co_return;
    handleConfigurationResult(result.success, result.error);
}

QCoro::Task<> SimulationGridNotifier::handleSimulationTabEntered() {
    auto step = enqueue([this] { return runTabEntered(); });
    co_await std::move(step);
}

// Brings the configured slots back to streaming when the tab is entered. Each configuration is
// renewed first, one slot after the other, and then all slots are streamed in one call. A pair of
// handoff events encloses this, the second flag false before and true after; with no configured
// slot neither is sent.
QCoro::Task<> SimulationGridNotifier::runTabEntered() {
    QPointer<SimulationGridNotifier> self(this);
    auto settling = settleEvents();
    co_await std::move(settling);
    if (!self) co_return;
    SimulationSlotList configured;
    for (const auto& slot : state().slotList()) {
        if (slot && !slot->isEmpty()) configured.append(slot);
    }
    if (configured.isEmpty()) co_return;
    setBusy();
    c_.eventBus.publish(std::make_shared<SimulationTabHandoffEvent>(true, false));
    // A working copy that takes the renewed slots directly, as the state may not have their events
    // yet when streaming starts.
    SimulationSlotList working = state().slotList();
    for (const auto& slot : configured) {
        auto updating = ops_.updateSlotConfig(slot->config()->configType, slot->config()->profileIndex, slot);
        std::shared_ptr<const ConfiguredSimulationSlot> updated = co_await std::move(updating);
        if (!self) co_return;
        // No slot comes back when the update failed, which has been reported by an event; the slot
        // then goes to streamAll with its old configuration.
        if (updated && updated->slotIndex() >= 0 && updated->slotIndex() < working.size()) {
            working[updated->slotIndex()] = std::move(updated);
        }
    }
    auto streaming = ops_.streamAll(working, failedStreamingSlots());
    co_await std::move(streaming);
    if (!self) co_return;
    c_.eventBus.publish(std::make_shared<SimulationTabHandoffEvent>(true, true));
}

QCoro::Task<> SimulationGridNotifier::handleSimulationTabExited() {
    auto step = enqueue([this] { return runTabExited(); });
    co_await std::move(step);
}

// Mirrors runTabEntered with the first flag of the handoff events false, and stops the streams
// between the two events.
QCoro::Task<> SimulationGridNotifier::runTabExited() {
    QPointer<SimulationGridNotifier> self(this);
    auto settling = settleEvents();
    co_await std::move(settling);
    if (!self) co_return;
    bool anyStreaming = false;
    for (const auto& slot : state().slotList()) anyStreaming = anyStreaming || (slot && slot->isStreaming());
    // With nothing streaming there is nothing to hand over: the busy flag stays off and no event
    // is sent.
    if (!anyStreaming) co_return;
    setBusy();
    c_.eventBus.publish(std::make_shared<SimulationTabHandoffEvent>(false, false));
    auto stopping = ops_.stopAll(state().slotList());
    co_await std::move(stopping);
    if (!self) co_return;
    c_.eventBus.publish(std::make_shared<SimulationTabHandoffEvent>(false, true));
}

// Finds the local cameras of the grid that the latest scan no longer lists, compared by device
// path. Other cameras are not looked for among these devices and are passed over.
void SimulationGridNotifier::handleDiscoveredDevicesChanged(const QList<QuorbelDiscoveredDevice>& devices) {
    QSet<QString> present;
    for (const auto& device : devices) present.insert(device.devicePath);
    for (const auto& slot : state().slotList()) {
        if (!slot || slot->isEmpty() || !isLocalCamera(slot->camera())) continue;
        const QString devicePath = simulationCameraId(*slot->camera());
        if (present.contains(devicePath)) continue;
        const int slotIndex = slot->slotIndex();
        // Scans can repeat while a clearing still waits in the queue; the mark keeps the same slot
        // from being queued twice. It goes when the slot is cleared or when an operation on it
        // fails.
        if (clearingDisconnected_.contains(slotIndex)) continue;
        clearingDisconnected_.insert(slotIndex);
        // Not awaited: the scan goes on; the clearing takes its turn in the queue.
        clearDisconnectedSlot(slotIndex, devicePath);
    }
}

// Takes the path by value: the caller does not wait, and its local string is gone while this
// coroutine is still suspended.
QCoro::Task<> SimulationGridNotifier::clearDisconnectedSlot(int slotIndex, QString devicePath) {
    devLogWarning(
        QStringLiteral("Local camera disconnected, clearing simulation slot"), kTag,
        LogData{{QStringLiteral("slotIndex"), slotIndex}, {QStringLiteral("devicePath"), devicePath}});
    auto step = enqueue([this, slotIndex] { return runClearSlot(slotIndex, true); });
    co_await std::move(step);
}

// Collects the slots that still count as streaming although a failure stands against them, such as
// one whose pictures stalled. Indexes without a slot in the pool are skipped.
std::set<int> SimulationGridNotifier::failedStreamingSlots() const {
    std::set<int> failed;
    const auto& pool = state().slotList();
    for (auto it = state().slotFailures().cbegin(); it != state().slotFailures().cend(); ++it) {
        const int index = it.key();
        if (index >= 0 && index < pool.size() && pool.at(index) && pool.at(index)->isStreaming())
            failed.insert(index);
    }
    return failed;
}

void SimulationGridNotifier::followStreamingSlots() {
    // A slot the layout does not show has no view to show its pictures: it is not watched.
    QSet<int> streaming;
    for (const auto& slot : state().visibleSlots()) {
        if (slot && slot->isStreaming()) streaming.insert(slot->slotIndex());
    }
    // keys() returns a list of its own, so entries can be removed from pictures_ while it is
    // walked.
    for (const int index : pictures_.keys()) {
        if (!streaming.contains(index)) pictures_.remove(index);
    }
    for (const int index : streaming) {
        // Only slots not yet watched get an entry, as this runs on every state change and must not
        // reset the time of a running watch. A new watch counts from now, which gives the stream
        // the full limit for its first picture.
        if (!pictures_.contains(index)) pictures_.insert(index, PictureWatch{clock_.elapsedMs(), {}});
    }
    // The timer runs only while there is something to watch. It is not started again when active:
    // that would begin its interval anew, and frequent state changes could keep it from firing.
    if (pictures_.isEmpty()) {
        pictureTimer_.stop();
    } else if (!pictureTimer_.isActive()) {
        pictureTimer_.start();
    }
}

void SimulationGridNotifier::pictureShown(int slotIndex) {
    const auto watch = pictures_.find(slotIndex);
    // A picture for a slot that is not watched, because it stopped or is not shown, has nothing to
    // update.
    if (watch == pictures_.end()) return;
    // Called for every picture of every streaming slot: only the monotonic clock is read here.
    watch->lastMs = clock_.elapsedMs();
    // Reads the stall and empties it in one step, so that each stall ends only once; for the usual
    // picture there is none and the work stops here.
    const std::optional<SimulationSlotFailure> stall = std::exchange(watch->stall, std::nullopt);
    if (!stall) return;
    devLogInfo(QStringLiteral("Simulation slot index %1 shows pictures again").arg(slotIndex), kTag,
               LogData{{QStringLiteral("slotIndex"), slotIndex}});
    SimulationSlotFailures failures = state().slotFailures();
    const auto shown = failures.constFind(slotIndex);
    // Another failure may have taken the stall's place in the meantime; that one must stay, so
    // only the entry equal to this stall is removed.
    if (shown == failures.cend() || *shown != *stall) return;
    failures.remove(slotIndex);
    setState(state().copyWith({.error = state().error(),
                               .successMessage = state().successMessage(),
                               .slotFailures = std::move(failures)}));
}

// Reports the watched slots that have had no picture for the length of the limit. It collects them
// first and reports them afterwards, because each report sets the state, and followStreamingSlots
// may then change pictures_, which would upset a running iteration.
void SimulationGridNotifier::checkPictures() {
    const qint64 now = clock_.elapsedMs();
    QList<int> stalled;
    for (auto it = pictures_.cbegin(); it != pictures_.cend(); ++it) {
        // A slot with a stall has been reported already and stays quiet until a picture arrives.
        // With a limit of 5000 and the last picture at 12000, the report comes with the first
        // check at 17000 or later.
        if (!it->stall && now - it->lastMs >= pictureStallMs_) stalled.append(it.key());
    }
    // Reports go from the lowest slot index up, whatever order pictures_ keeps them in.
    std::sort(stalled.begin(), stalled.end());
    for (const int index : stalled) {
        const auto watch = pictures_.find(index);
        const auto& pool = state().slotList();
        // Looked up afresh for each slot, since the report before it may have changed the watches
        // or the list.
        if (watch == pictures_.end() || index >= pool.size() || !pool.at(index)) continue;
        const CameraIdentity* camera = pool.at(index)->camera().get();
        QString cameraText = camera != nullptr ? camera->displayName() : QString();
        const QString cameraId = camera != nullptr ? simulationCameraId(*camera) : QString();
        // Names the camera by its display name with the id in brackets, unless the name contains
        // the id already. "Desk" with the id "/dev/video0" becomes "Desk (/dev/video0)"; without a
        // name the id stands alone, and without both a general wording does.
        if (cameraText.isEmpty()) {
            cameraText = cameraId.isEmpty() ? QStringLiteral("the camera") : cameraId;
        } else if (!cameraId.isEmpty() && !cameraText.contains(cameraId)) {
            cameraText += QStringLiteral(" (%1)").arg(cameraId);
        }
        // lastMs comes from the monotonic clock and is no time of day, so the age of the picture
        // is taken off the wall clock. With lastMs 7000 and now 12000 the result is five seconds
        // ago.
        const QString since = clock_.now().addMSecs(watch->lastMs - now).toString(QStringLiteral("HH:mm:ss"));
        const SimulationSlotFailure failure{
            QStringLiteral("stopped receiving pictures"),
            QStringLiteral("No picture from %1 since %2. Stream All starts it again.")
                .arg(cameraText, since)};
        // Noted before the state changes, after which the iterator may no longer be valid. The
        // same failure goes into the state, where pictureShown later recognises it by comparison.
        watch->stall = failure;
        devLogWarning(QStringLiteral("Simulation slot index %1 has had no picture from %2 since %3")
                          .arg(index)
                          .arg(cameraText, since),
                      kTag,
                      LogData{{QStringLiteral("slotIndex"), index},
                              {QStringLiteral("cameraId"), cameraId},
                              {QStringLiteral("since"), since},
                              {QStringLiteral("limitMs"), pictureStallMs_}});
        SimulationSlotFailures failures = state().slotFailures();
        failures.insert(index, failure);
        // The busy flag is not touched: a stall says nothing about an operation that may be
        // running.
        setState(state().copyWith({.error = simulationSlotFailureReport(index, camera, failure),
                                   .slotFailures = std::move(failures)}));
    }
}

// Carries a newly selected format of a local camera into every slot that shows this device with
// the default configuration; slots with another configuration type are left alone. The stream
// itself is not restarted here.
void SimulationGridNotifier::syncCameraFormat(const QString& devicePath, int formatIndex) {
    SimulationSlotList slotList = state().slotList();
    bool replaced = false;
    for (qsizetype i = 0; i < slotList.size(); ++i) {
        const auto& slot = slotList.at(i);
        if (!slot || slot->isEmpty() || slot->config()->configType != SimulationConfigType::defaultConfig)
            continue;
        const auto prepared = std::dynamic_pointer_cast<const PreparedLocalCamera>(slot->camera());
        if (!prepared || prepared->devicePath() != devicePath) continue;
        SimulationCamera camera = prepared->withSelectedFormatIndex(formatIndex);
        // The session holds the camera and the desired format as well and has to follow, or it
        // would disagree with the slot. The condition lets the change through only if the session
        // under this index is a local one for the same device.
        c_.sessionStore.update(
            slot->slotIndex(),
            SimulationSlotSessionChanges{.camera = camera, .desiredFormatIndex = formatIndex},
            [&devicePath](const SimulationSlotSession& session) {
                return dynamic_cast<const LocalSimulationSlotSession*>(&session) != nullptr &&
                       session.cameraIdentity() &&
                       simulationCameraId(*session.cameraIdentity()) == devicePath;
            });
        slotList[i] = withCamera(*slot, std::move(camera));
        replaced = true;
    }
    // All matching slots change in one state, and without a match no listener is called.
    if (replaced) setTransientState(std::nullopt, std::move(slotList));
}

// Does for network cameras what syncCameraFormat does for local ones, matched by address. The slot
// takes over the whole device record and not just a format.
void SimulationGridNotifier::syncBralixCamera(const BralixEntity& device) {
    SimulationSlotList slotList = state().slotList();
    bool replaced = false;
    for (qsizetype i = 0; i < slotList.size(); ++i) {
        const auto& slot = slotList.at(i);
        if (!slot || slot->isEmpty() || slot->config()->configType != SimulationConfigType::defaultConfig)
            continue;
        const auto* bralix = dynamic_cast<const BralixEntity*>(slot->camera().get());
        if (bralix == nullptr || bralix->ip() != device.ip()) continue;
        // An empty set of changes makes a plain copy that keeps the record's class, so that the
        // slot holds a record of its own apart from the caller's.
        SimulationCamera record = copyBralixRecord(device, {});
        if (const auto session = std::dynamic_pointer_cast<const BralixSimulationSlotSession>(
                c_.sessionStore.get(slot->slotIndex()))) {
            SimulationSlotSessionChanges changes{.camera = record};
            // Without a known selection the desired index stays.
            changes.desiredFormatIndex = session->resolveDesiredFormatIndex(device);
            // Limits the change to a network camera's session, the kind the index above was worked
            // out for.
            c_.sessionStore.update(slot->slotIndex(), changes, [](const SimulationSlotSession& present) {
                return dynamic_cast<const BralixSimulationSlotSession*>(&present) != nullptr;
            });
        }
        slotList[i] = withCamera(*slot, std::move(record));
        replaced = true;
    }
    if (replaced) setTransientState(std::nullopt, std::move(slotList));
}

QCoro::Task<> SimulationGridNotifier::shutDown() {
    // Set before the step is queued, so that a layout change still running sees it and leaves out
    // its restarts. Steps queued earlier are not dropped; the shutdown takes its turn behind them.
    closing_ = true;
    auto step = enqueue([this] { return runShutDown(); });
    co_await std::move(step);
}

// Stops all streams first and then clears every slot that still holds something. Settling before
// that brings in the starts of the step before, so that they are stopped too.
QCoro::Task<> SimulationGridNotifier::runShutDown() {
    QPointer<SimulationGridNotifier> self(this);
    auto settling = settleEvents();
    co_await std::move(settling);
    if (!self) co_return;
    auto stopping = ops_.stopAll(state().slotList());
    co_await std::move(stopping);
    if (!self) co_return;
    // A slot that failed to stop still holds a session: the clearing gives back whatever it holds.
    QList<int> held = c_.sessionStore.slotIndices();
    // Adds configured slots that have no session in the store; the check for known indexes keeps a
    // slot from being cleared twice.
    for (const auto& slot : state().slotList()) {
        if (slot && !slot->isEmpty() && !held.contains(slot->slotIndex())) held.append(slot->slotIndex());
    }
    std::vector<QCoro::Task<>> clearings;
    // All clearings are started before the first one is awaited, so they can overlap, and a slow
    // camera does not hold up the start of the others.
    for (const int slotIndex : held) clearings.push_back(ops_.clearSlot(slotIndex, false));
    for (auto& clearing : clearings) co_await std::move(clearing);
}

}  // namespace zv
