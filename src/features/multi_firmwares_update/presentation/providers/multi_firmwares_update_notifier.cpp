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
using MfTask = MultiFirmwareTaskStatus;

QString kindLabel(FirmwareKind kind) {
    return kind == FirmwareKind::uvc ? QStringLiteral("UVC") : QStringLiteral("Sensor");
}

const QList<FirmwareVersion>& versionsOf(const MultiFirmwareCameraRow& row, FirmwareKind kind) {
    return kind == FirmwareKind::uvc ? row.uvcVersions : row.sensorVersions;
}

const std::optional<FirmwareVersion>& targetOf(const MultiFirmwareCameraRow& row, FirmwareKind kind) {
    return kind == FirmwareKind::uvc ? row.selectedUvcTarget : row.selectedSensorTarget;
}

void setTarget(MultiFirmwareCameraRow& row, FirmwareKind kind, std::optional<FirmwareVersion> target) {
    (kind == FirmwareKind::uvc ? row.selectedUvcTarget : row.selectedSensorTarget) = std::move(target);
}

void setArtifact(MultiFirmwareCameraRow& row, FirmwareKind kind, std::optional<FirmwareArtifact> artifact) {
    (kind == FirmwareKind::uvc ? row.selectedUvcArtifact : row.selectedSensorArtifact) = std::move(artifact);
}

MultiFirmwareCameraRow failedPreparationRow(const QuorbelDiscoveredDevice& device, const QString& error) {
    MultiFirmwareCameraRow row =
        MultiFirmwareCameraRow::preparing(device.fallbackDeviceName(), device.devicePath, device.index);
    row.prepareStatus = MfPrepare::failed;
    row.taskStatus = MfTask::blocked;
    row.statusMessage = mfTexts::kFailed;
    row.errorMessage = error;
    return row;
}

}  // namespace

MultiFirmwaresUpdateNotifier::MultiFirmwaresUpdateNotifier()
    : StateNotifier<MultiFirmwaresUpdateState>(MultiFirmwaresUpdateState{}) {}

MultiFirmwaresUpdateNotifier::~MultiFirmwaresUpdateNotifier() = default;

void MultiFirmwaresUpdateNotifier::configure(MultiFirmwaresUpdateDependencies dependencies) {
    if (deps_) throw StateError(QStringLiteral("Multi-firmware notifier is already configured"));
    if (!dependencies.eventBus) dependencies.eventBus = &EventBus::instance();
    deps_ = std::move(dependencies);
}

MultiFirmwaresUpdateState MultiFirmwaresUpdateNotifier::build() const {
    if (!deps_) throw StateError(QStringLiteral("Multi-firmware notifier has no dependencies"));
    return MultiFirmwaresUpdateState{};
}

bool MultiFirmwaresUpdateNotifier::developerMode() const {
    return deps_ && deps_->readDeveloperMode && deps_->readDeveloperMode();
}

void MultiFirmwaresUpdateNotifier::update(const std::function<void(MultiFirmwaresUpdateState&)>& change) {
    MultiFirmwaresUpdateState next = state();
    change(next);
    setState(std::move(next));
}

void MultiFirmwaresUpdateNotifier::replaceRow(MultiFirmwareCameraRow row) {
    const bool batchActive = state().isBatchActive();
    update([&](MultiFirmwaresUpdateState& s) {
        if (!batchActive && !row.isUpdatable() && row.prepareStatus != MfPrepare::deferred) {
            s.selectedDevicePaths.remove(row.devicePath);
        }
        auto it = std::find_if(s.rows.begin(), s.rows.end(), [&](const MultiFirmwareCameraRow& r) {
            return r.devicePath == row.devicePath;
        });
        if (it != s.rows.end()) {
            *it = std::move(row);
        } else {
            s.rows.append(std::move(row));
        }
        std::stable_sort(s.rows.begin(), s.rows.end(),
                         [](const MultiFirmwareCameraRow& a, const MultiFirmwareCameraRow& b) {
                             return a.index < b.index;
                         });
    });
}

void MultiFirmwaresUpdateNotifier::changeRow(const QString& devicePath,
                                             const std::function<void(MultiFirmwareCameraRow&)>& change) {
    const MultiFirmwareCameraRow* current = state().row(devicePath);
    if (!current) return;
    MultiFirmwareCameraRow row = *current;
    change(row);
    replaceRow(std::move(row));
}

void MultiFirmwaresUpdateNotifier::changeWorker(
    const QString& devicePath, const std::function<void(MultiFirmwareCameraWorkerState&)>& change) {
    update([&](MultiFirmwaresUpdateState& s) {
        MultiFirmwareCameraWorkerState worker = s.worker(devicePath);
        change(worker);
        s.activeWorkers.insert(devicePath, worker);
    });
}

void MultiFirmwaresUpdateNotifier::publish(std::shared_ptr<const MultiFirmwareActivityEvent> event) {
    deps_->eventBus->publish(std::move(event));
}

MultiFirmwareCameraRow MultiFirmwaresUpdateNotifier::deferredPlaceholderRow(
    const QuorbelDiscoveredDevice& device) const {
    MultiFirmwareCameraRow row =
        MultiFirmwareCameraRow::preparing(device.fallbackDeviceName(), device.devicePath, device.index);
    row.prepareStatus = MfPrepare::deferred;
    row.statusMessage = mfTexts::kDeferred;
    return row;
}

// ---- selection and targets ----

void MultiFirmwaresUpdateNotifier::setRowSelected(const QString& devicePath, bool selected) {
    if (state().isBatchActive() || batchInProgress_) return;
    const MultiFirmwareCameraRow* row = state().row(devicePath);
    if (!row) return;
    if (selected && !row->isUpdateSelectable()) return;
    update([&](MultiFirmwaresUpdateState& s) {
        if (selected) {
            s.selectedDevicePaths.insert(devicePath);
        } else {
            s.selectedDevicePaths.remove(devicePath);
        }
    });
}

void MultiFirmwaresUpdateNotifier::selectAllUpdatable() {
    if (state().isBatchActive() || batchInProgress_) return;
    update([](MultiFirmwaresUpdateState& s) {
        s.selectedDevicePaths.clear();
        for (const auto& row : s.rows) {
            if (row.isUpdateSelectable()) s.selectedDevicePaths.insert(row.devicePath);
        }
    });
}

void MultiFirmwaresUpdateNotifier::clearSelection() {
    if (state().isBatchActive() || batchInProgress_) return;
    update([](MultiFirmwaresUpdateState& s) { s.selectedDevicePaths.clear(); });
}

QCoro::Task<> MultiFirmwaresUpdateNotifier::selectTargetSlot(QString devicePath, int index,
                                                             MultiFirmwareTargetSlot slot) {
    return selectTarget(std::move(devicePath), index,
                        slot == MultiFirmwareTargetSlot::uvc ? FirmwareKind::uvc : FirmwareKind::sensor);
}

QCoro::Task<> MultiFirmwaresUpdateNotifier::selectTarget(QString devicePath, int index, FirmwareKind kind) {
    Self self(this);
    if (disposed_ || !deps_ || state().isBatchActive() || batchInProgress_) co_return;
    const MultiFirmwareCameraRow* row = state().row(devicePath);
    if (!row) co_return;
    const QList<FirmwareVersion>& versions = versionsOf(*row, kind);
    if (index < 0 || index >= versions.size()) co_return;
    const FirmwareVersion version = versions.at(index);
    changeRow(devicePath, [&](MultiFirmwareCameraRow& r) {
        setTarget(r, kind, version);
        setArtifact(r, kind, std::nullopt);
        r.statusMessage = mfTexts::kLoadingArtifact;
    });
    auto lookUp = loadArtifact(self, devicePath, kind, version);
    const std::optional<FirmwareArtifact> artifact = co_await std::move(lookUp);
    if (!self || self->disposed_) co_return;
    self->changeRow(devicePath, [&](MultiFirmwareCameraRow& r) {
        // A later choice of the same kind wins over this answer.
        if (targetOf(r, kind) != version) return;
        setArtifact(r, kind, artifact);
        if (artifact) {
            r.statusMessage = mfTexts::kReady;
        } else {
            r.statusMessage =
                kind == FirmwareKind::uvc ? mfTexts::kMissingUvcArtifact : mfTexts::kMissingSensorArtifact;
        }
    });
}

QCoro::Task<std::optional<FirmwareArtifact>> MultiFirmwaresUpdateNotifier::loadArtifact(
    Self self, QString devicePath, FirmwareKind kind, FirmwareVersion version) {
    std::optional<FirmwareLocalCameraContext> camera;
    if (const auto bundle = self->deps_->preparer->getPrepared(devicePath)) {
        camera = bundle->context;
    } else {
        camera = self->deps_->availabilityGuard->mainSessionCameraContext(devicePath);
    }
    if (!camera) co_return std::nullopt;
    const std::shared_ptr<const PrepareMultiFirmwareCameraUseCase> prepare =
        self->deps_->prepareCameraUseCase;
    // Failures are already answered with no artifact there.
    auto lookUp = prepare->loadArtifact(*camera, kind, version);
    std::optional<FirmwareArtifact> artifact = co_await std::move(lookUp);
    co_return artifact;
}

// ---- device sync ----

void MultiFirmwaresUpdateNotifier::handleDiscoveredDevicesChanged(QList<QuorbelDiscoveredDevice> devices) {
    takeList(std::move(devices), false);
}

void MultiFirmwaresUpdateNotifier::handleDeveloperModeChanged(QList<QuorbelDiscoveredDevice> devices) {
    takeList(std::move(devices), true);
}

void MultiFirmwaresUpdateNotifier::takeList(QList<QuorbelDiscoveredDevice> devices, bool refresh) {
    if (disposed_) return;
    pending_ = std::move(devices);
    if (refresh) refreshPending_ = true;
    startDrainIfIdle();
}

void MultiFirmwaresUpdateNotifier::startDrainIfIdle() {
    if (disposed_ || !deps_ || syncing_ || batchInProgress_ || state().isBatchActive() || !pending_) return;
    drainDeviceSync(Self(this));
}

QCoro::Task<> MultiFirmwaresUpdateNotifier::drainDeviceSync(Self self) {
    self->syncing_ = true;
    std::exception_ptr failure;
    try {
        while (self && !self->disposed_) {
            if (self->batchInProgress_ || self->state().isBatchActive() || !self->pending_) break;
            QList<QuorbelDiscoveredDevice> devices = *std::exchange(self->pending_, std::nullopt);
            const bool refresh = std::exchange(self->refreshPending_, false);
            auto apply = applyDiscoveredDevices(self, std::move(devices), refresh);
            co_await std::move(apply);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        devLogError(QStringLiteral("Multi-firmware device sync failed"), kMultiFwNotifierTag,
                    errorText(failure));
    if (!self) co_return;
    self->syncing_ = false;
    self->startDrainIfIdle();
}

QCoro::Task<> MultiFirmwaresUpdateNotifier::applyDiscoveredDevices(Self self,
                                                                   QList<QuorbelDiscoveredDevice> devices,
                                                                   bool refresh) {
    if (self->developerMode()) devices = MultiFirmwareDeveloperFakes::fillDeviceList(std::move(devices));
    QHash<QString, QuorbelDiscoveredDevice> byPath;
    for (const auto& device : devices) byPath.insert(device.devicePath, device);
    self->devicesByPath_ = byPath;

    QList<QString> gone;
    QList<QString> staying;
    for (const auto& row : self->state().rows) {
        (byPath.contains(row.devicePath) ? staying : gone).append(row.devicePath);
    }
    if (!gone.isEmpty()) {
        auto release = releaseRows(self, gone, false);
        co_await std::move(release);
        if (!self || self->disposed_) co_return;
    }
    if (refresh && !staying.isEmpty()) {
        auto release = releaseRows(self, staying, true);
        co_await std::move(release);
        if (!self || self->disposed_) co_return;
    }

    // The main preview's camera is never opened a second time.
    const std::shared_ptr<const MultiFirmwareCameraAvailabilityGuard> guard = self->deps_->availabilityGuard;
    const std::shared_ptr<MultiFirmwareLocalCameraPreparer> preparer = self->deps_->preparer;
    QList<QuorbelDiscoveredDevice> mainRows;
    for (const auto& row : self->state().rows) {
        if (byPath.contains(row.devicePath) && guard->isOwnedByMainSession(row.devicePath)) {
            mainRows.append(byPath.value(row.devicePath));
        }
    }
    for (const auto& device : mainRows) {
        const QString path = device.devicePath;
        auto release = preparer->releaseDevicePath(path);
        co_await std::move(release);
        if (!self || self->disposed_) co_return;
        const MultiFirmwareCameraRow* row = self->state().row(path);
        if (row && row->prepareStatus == MfPrepare::deferred && row->interfaceType) continue;
        auto prepareMain = prepareMainSessionRow(self, device);
        co_await std::move(prepareMain);
        if (!self || self->disposed_) co_return;
    }

    QList<QuorbelDiscoveredDevice> toPrepare;
    for (const auto& device : devices) {
        if (self->preparing_.contains(device.devicePath)) continue;
        const MultiFirmwareCameraRow* row = self->state().row(device.devicePath);
        if (!row ||
            (row->prepareStatus == MfPrepare::deferred && !guard->isOwnedByMainSession(device.devicePath))) {
            toPrepare.append(device);
        }
    }
    if (toPrepare.isEmpty()) {
        self->update([](MultiFirmwaresUpdateState& s) {
            s.discoveryStatus =
                s.rows.isEmpty() ? MultiFirmwareDiscoveryStatus::idle : MultiFirmwareDiscoveryStatus::ready;
        });
        co_return;
    }
    self->update([](MultiFirmwaresUpdateState& s) {
        s.discoveryStatus = MultiFirmwareDiscoveryStatus::preparing;
        s.errorMessage.reset();
    });
    for (const auto& device : toPrepare) {
        self->replaceRow(
            MultiFirmwareCameraRow::preparing(device.fallbackDeviceName(), device.devicePath, device.index));
    }
    for (const auto& device : toPrepare) {
        if (!self || self->disposed_) co_return;
        auto prepare = prepareDiscoveredDevice(self, device);
        co_await std::move(prepare);
    }
    if (!self || self->disposed_) co_return;
    self->update(
        [](MultiFirmwaresUpdateState& s) { s.discoveryStatus = MultiFirmwareDiscoveryStatus::ready; });
}

QCoro::Task<> MultiFirmwaresUpdateNotifier::releaseRows(Self self, QList<QString> paths, bool keepSelection) {
    const std::shared_ptr<MultiFirmwareLocalCameraPreparer> preparer = self->deps_->preparer;
    for (const QString& path : paths) {
        auto release = preparer->releaseDevicePath(path);
        co_await std::move(release);
        if (!self) co_return;
        self->preparing_.remove(path);
    }
    const QSet<QString> removed(paths.begin(), paths.end());
    self->update([&](MultiFirmwaresUpdateState& s) {
        s.rows.removeIf([&](const MultiFirmwareCameraRow& r) { return removed.contains(r.devicePath); });
        for (const auto& path : removed) {
            if (!keepSelection) s.selectedDevicePaths.remove(path);
            s.activeWorkers.remove(path);
        }
        s.errorMessage.reset();
    });
}

QCoro::Task<> MultiFirmwaresUpdateNotifier::prepareDiscoveredDevice(Self self,
                                                                    QuorbelDiscoveredDevice device) {
    const QString path = device.devicePath;
    const std::shared_ptr<MultiFirmwareLocalCameraPreparer> preparer = self->deps_->preparer;
    if (self->deps_->availabilityGuard->isOwnedByMainSession(path)) {
        auto release = preparer->releaseDevicePath(path);
        co_await std::move(release);
        if (!self || self->disposed_) co_return;
        auto prepareMain = prepareMainSessionRow(self, device);
        co_await std::move(prepareMain);
        co_return;
    }
    self->preparing_.insert(path);
    const std::shared_ptr<const PrepareMultiFirmwareCameraUseCase> prepare =
        self->deps_->prepareCameraUseCase;
    const bool developer = self->developerMode();
    std::optional<MultiFirmwareCameraRow> row;
    std::exception_ptr failure;
    try {
        auto preparing = (*prepare)(device, developer);
        row = co_await std::move(preparing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        // Nobody will ever release a camera opened for a notifier that is gone.
        if (row) preparer->releaseDevicePath(path);
        co_return;
    }
    self->preparing_.remove(path);
    if (self->disposed_) {
        if (row && !self->batchInProgress_) preparer->releaseDevicePath(path);
        co_return;
    }
    self->replaceRow(row ? *row : failedPreparationRow(device, errorText(failure)));
}

QCoro::Task<> MultiFirmwaresUpdateNotifier::prepareMainSessionRow(Self self, QuorbelDiscoveredDevice device) {
    const std::optional<FirmwareLocalCameraContext> camera =
        self->deps_->availabilityGuard->mainSessionCameraContext(device.devicePath);
    if (!camera) {
        self->replaceRow(self->deferredPlaceholderRow(device));
        co_return;
    }
    self->replaceRow(MultiFirmwareCameraRow::preparing(camera->deviceName, device.devicePath, device.index));
    const std::shared_ptr<const PrepareMultiFirmwareCameraUseCase> prepare =
        self->deps_->prepareCameraUseCase;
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
    if (row) {
        MultiFirmwareCameraRowChanges changes;
        changes.prepareStatus = MfPrepare::deferred;
        changes.taskStatus = MfTask::idle;
        changes.progress = 0;
        changes.statusMessage = mfTexts::kDeferred;
        changes.clearErrorMessage = true;
        self->replaceRow(row->copyWith(changes));
        co_return;
    }
    MultiFirmwareCameraRow placeholder = self->deferredPlaceholderRow(device);
    placeholder.deviceName = camera->deviceName;
    placeholder.interfaceType = camera->interfaceType;
    placeholder.statusMessage = mfTexts::kReadVersionsFailed;
    placeholder.errorMessage = errorText(failure);
    self->replaceRow(std::move(placeholder));
}

QCoro::Task<> MultiFirmwaresUpdateNotifier::restoreSelectedTargets(Self self,
                                                                   MultiFirmwareCameraRow previous) {
    const QString path = previous.devicePath;
    const MultiFirmwareCameraRow* current = self->state().row(path);
    if (!current || current->prepareStatus != MfPrepare::ready) co_return;
    MultiFirmwareCameraRow row = *current;
    bool changed = false;
    for (const FirmwareKind kind : {FirmwareKind::uvc, FirmwareKind::sensor}) {
        const std::optional<FirmwareVersion>& wanted = targetOf(previous, kind);
        if (!wanted || !versionsOf(row, kind).contains(*wanted) || targetOf(row, kind) == wanted) continue;
        auto lookUp = loadArtifact(self, path, kind, *wanted);
        const std::optional<FirmwareArtifact> artifact = co_await std::move(lookUp);
        if (!self || self->disposed_) co_return;
        setTarget(row, kind, wanted);
        setArtifact(row, kind, artifact);
        changed = true;
    }
    if (!changed) co_return;
    const MultiFirmwareCameraRow* now = self->state().row(path);
    if (!now) co_return;
    // Only the targets are carried over; whatever else changed meanwhile stays.
    MultiFirmwareCameraRow merged = *now;
    merged.selectedUvcTarget = row.selectedUvcTarget;
    merged.selectedSensorTarget = row.selectedSensorTarget;
    merged.selectedUvcArtifact = row.selectedUvcArtifact;
    merged.selectedSensorArtifact = row.selectedSensorArtifact;
    if (merged.uvcVersions == row.uvcVersions && merged.sensorVersions == row.sensorVersions) {
        self->replaceRow(std::move(merged));
    }
}

// ---- the batch ----

QCoro::Task<> MultiFirmwaresUpdateNotifier::startUpdate() { return runBatch(Self(this)); }

QCoro::Task<> MultiFirmwaresUpdateNotifier::runBatch(Self self) {
    if (!self || !self->deps_ || self->disposed_) co_return;
    if (self->batchInProgress_ || self->state().isBatchActive()) co_return;
    // What the end of the batch needs, even when the notifier is gone by then.
    const MultiFirmwaresUpdateDependencies deps = *self->deps_;
    self->batchInProgress_ = true;
    if (deps.onBatchStarted) deps.onBatchStarted();
    self->update([](MultiFirmwaresUpdateState& s) {
        s.batchStatus = MultiFirmwareBatchStatus::planning;
        s.completedTaskCount = 0;
        s.totalTaskCount = 0;
        s.errorMessage.reset();
    });
    std::exception_ptr failure;
    try {
        auto mainRows = prepareSelectedMainSessionRows(self);
        co_await std::move(mainRows);
        if (self && !self->disposed_) {
            auto run = runPlannedBatch(self, deps);
            co_await std::move(run);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && !self->disposed_) {
        const QString reason = errorText(failure);
        devLogError(QStringLiteral("Multi-firmware batch failed"), kMultiFwNotifierTag, reason);
        const int total = self->state().totalTaskCount;
        const int completed = self->state().completedTaskCount;
        self->update([&](MultiFirmwaresUpdateState& s) {
            s.batchStatus = MultiFirmwareBatchStatus::failed;
            s.errorMessage = reason;
        });
        self->publish(std::make_shared<const MultiFirmwareActivityFailedEvent>(total, completed, reason));
    }
    if (self) self->batchInProgress_ = false;
    if (deps.onBatchFinished) deps.onBatchFinished();
    if (!self || self->disposed_) {
        // Gone while its batch ran: the cameras are let go now that nothing flashes any more.
        deps.preparer->releaseAll();
        co_return;
    }
    self->startDrainIfIdle();
}

QCoro::Task<> MultiFirmwaresUpdateNotifier::prepareSelectedMainSessionRows(Self self) {
    const std::shared_ptr<const MultiFirmwareCameraAvailabilityGuard> guard = self->deps_->availabilityGuard;
    const std::shared_ptr<MultiFirmwareLocalCameraPreparer> preparer = self->deps_->preparer;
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
    if (ownedByMain && self->deps_->clearMainCameraSelection) {
        auto clear = self->deps_->clearMainCameraSelection();
        co_await std::move(clear);
        if (!self || self->disposed_) co_return;
    }
    for (const QString& path : paths) {
        auto release = preparer->releaseDevicePath(path);
        co_await std::move(release);
        if (!self || self->disposed_) co_return;
        self->preparing_.remove(path);
    }
    for (const QString& path : paths) {
        const MultiFirmwareCameraRow* current = self->state().row(path);
        const std::optional<MultiFirmwareCameraRow> previous =
            current ? std::optional<MultiFirmwareCameraRow>(*current) : std::nullopt;
        if (!self->devicesByPath_.contains(path)) {
            self->changeRow(path, [](MultiFirmwareCameraRow& r) {
                r.prepareStatus = MfPrepare::disconnected;
                r.taskStatus = MfTask::blocked;
                r.statusMessage = mfTexts::kDisconnected;
                r.errorMessage = mfTexts::kNoLongerAvailable;
            });
            continue;
        }
        const QuorbelDiscoveredDevice device = self->devicesByPath_.value(path);
        self->replaceRow(MultiFirmwareCameraRow::preparing(
            previous ? previous->deviceName : device.fallbackDeviceName(), path, device.index));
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

QCoro::Task<> MultiFirmwaresUpdateNotifier::runPlannedBatch(Self self,
                                                            MultiFirmwaresUpdateDependencies deps) {
    const MultiFirmwareUpdatePlan plan =
        deps.planner->plan(self->state().rows, self->state().selectedDevicePaths);
    if (!plan.errors.isEmpty()) {
        QStringList messages;
        for (const auto& [path, message] : plan.errors) messages << message;
        const QString text = messages.join(QLatin1Char('\n'));
        for (const auto& [path, message] : plan.errors) {
            const QString m = message;
            self->changeRow(path, [&m](MultiFirmwareCameraRow& r) {
                r.taskStatus = MfTask::blocked;
                r.statusMessage = m;
                r.errorMessage = m;
            });
        }
        self->update([&](MultiFirmwaresUpdateState& s) {
            s.batchStatus = MultiFirmwareBatchStatus::idle;
            s.errorMessage = text;
        });
        self->publish(std::make_shared<const MultiFirmwareActivityRejectedEvent>(text));
        co_return;
    }
    if (plan.tasks.isEmpty()) {
        self->update([](MultiFirmwaresUpdateState& s) {
            s.batchStatus = MultiFirmwareBatchStatus::idle;
            s.errorMessage = mfTexts::kNoPendingTasks;
        });
        self->publish(std::make_shared<const MultiFirmwareActivityRejectedEvent>(mfTexts::kNoPendingTasks));
        co_return;
    }

    const bool isTestMode = self->developerMode();
    const QString suffix = isTestMode ? mfTexts::kTestModeSuffix : QString();
    QList<QString> cameras;
    for (const auto& task : plan.tasks) {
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
    self->update([&](MultiFirmwaresUpdateState& s) {
        for (auto& row : s.rows) {
            if (!cameras.contains(row.devicePath)) continue;
            row.taskStatus = MfTask::queued;
            row.progress = 0;
            row.statusMessage = mfTexts::kQueued;
            row.errorMessage.reset();
        }
        s.activeWorkers.clear();
        s.batchStatus = MultiFirmwareBatchStatus::running;
        s.completedTaskCount = 0;
        s.totalTaskCount = taskCount;
        s.errorMessage.reset();
    });

    QList<QString> flashed;
    EventStream<MultiFirmwareBatchEvent> events = (*deps.runBatchUseCase)(plan.tasks, isTestMode);
    while (true) {
        auto next = events.next();
        const std::optional<MultiFirmwareBatchEvent> event = co_await next;
        if (!event) break;
        // A notifier gone meanwhile lets the run finish, so its cameras are let go only then.
        if (!self || self->disposed_) continue;
        if (const auto* started = std::get_if<MultiFirmwareTaskStartedEvent>(&*event)) {
            const QString status = QStringLiteral("Updating ") + kindLabel(started->task.kind) + suffix;
            self->changeRow(started->devicePath, [&](MultiFirmwareCameraRow& r) {
                r.taskStatus = MfTask::running;
                r.progress = 0;
                r.statusMessage = status;
                r.errorMessage.reset();
            });
            self->changeWorker(started->devicePath, [&](MultiFirmwareCameraWorkerState& w) {
                w.message = status;
                w.progress = 0;
                w.isActive = true;
            });
        } else if (const auto* message = std::get_if<MultiFirmwareTaskMessageEvent>(&*event)) {
            const QString text = message->message;
            self->changeRow(message->devicePath, [&](MultiFirmwareCameraRow& r) {
                r.statusMessage = text;
                r.errorMessage.reset();
            });
            self->changeWorker(message->devicePath,
                               [&](MultiFirmwareCameraWorkerState& w) { w.message = text; });
        } else if (const auto* progress = std::get_if<MultiFirmwareTaskProgressEvent>(&*event)) {
            const int p = progress->progress;
            const QString text = QString::number(p) + QLatin1Char('%');
            self->changeRow(progress->devicePath, [&](MultiFirmwareCameraRow& r) {
                r.progress = p;
                r.statusMessage = text;
                r.errorMessage.reset();
            });
            self->changeWorker(progress->devicePath, [&](MultiFirmwareCameraWorkerState& w) {
                w.message = text;
                w.progress = p;
            });
        } else if (const auto* completed = std::get_if<MultiFirmwareTaskCompletedEvent>(&*event)) {
            const MultiFirmwareUpdateTask task = completed->task;
            const QString status = kindLabel(task.kind) + QStringLiteral(" completed") + suffix;
            // The version shown as current is read from the camera once the batch is over; a
            // simulated flash changes nothing on the camera.
            self->changeRow(completed->devicePath, [&](MultiFirmwareCameraRow& r) {
                r.taskStatus = MfTask::completed;
                r.progress = 100;
                r.statusMessage = status;
                r.errorMessage.reset();
            });
            self->changeWorker(completed->devicePath, [&](MultiFirmwareCameraWorkerState& w) {
                w.message = status;
                w.progress = 100;
                w.isActive = false;
            });
            self->update([](MultiFirmwaresUpdateState& s) { ++s.completedTaskCount; });
            if (!flashed.contains(task.devicePath)) flashed.append(task.devicePath);
        } else if (const auto* failedEvent = std::get_if<MultiFirmwareTaskFailedEvent>(&*event)) {
            const QString text = failedEvent->errorText();
            self->changeRow(failedEvent->devicePath, [&](MultiFirmwareCameraRow& r) {
                r.taskStatus = MfTask::failed;
                r.statusMessage = text;
                r.errorMessage = text;
            });
            self->changeWorker(failedEvent->devicePath, [&](MultiFirmwareCameraWorkerState& w) {
                w.message = text;
                w.isActive = false;
            });
            self->update([&](MultiFirmwaresUpdateState& s) {
                s.batchStatus = MultiFirmwareBatchStatus::failed;
                s.errorMessage = text;
            });
        } else {
            if (!isTestMode && !flashed.isEmpty()) {
                auto reread = rereadFlashedCameras(self, flashed, bundlesBefore);
                co_await std::move(reread);
                if (!self || self->disposed_) continue;
            }
            if (self->state().batchStatus == MultiFirmwareBatchStatus::failed) {
                const QString reason = self->state().errorMessage.value_or(mfTexts::kBatchFailed);
                self->publish(std::make_shared<const MultiFirmwareActivityFailedEvent>(
                    taskCount, self->state().completedTaskCount, reason, isTestMode));
            } else {
                self->update([](MultiFirmwaresUpdateState& s) {
                    s.batchStatus = MultiFirmwareBatchStatus::completed;
                });
                self->publish(std::make_shared<const MultiFirmwareActivityCompletedEvent>(
                    cameraCount, taskCount, isTestMode));
            }
        }
    }
}

QCoro::Task<> MultiFirmwaresUpdateNotifier::rereadFlashedCameras(
    Self self, QList<QString> paths, QHash<QString, MultiFirmwareSessionBundle> bundlesBefore) {
    const MultiFirmwaresUpdateDependencies deps = *self->deps_;
    for (const QString& path : paths) {
        std::optional<MultiFirmwareSessionBundle> bundle = deps.preparer->getPrepared(path);
        std::exception_ptr failure;
        if (!bundle && bundlesBefore.contains(path)) {
            // Its bridge reset closed it: it comes back under the same path once it has restarted.
            for (int attempt = 0; attempt < std::max(1, deps.reopenAttempts) && !bundle; ++attempt) {
                if (attempt > 0) {
                    auto pause = delay(deps.reopenRetryDelayMs);
                    co_await std::move(pause);
                    if (!self || self->disposed_) co_return;
                }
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
        const MultiFirmwareCameraRow* current = self->state().row(path);
        if (!current) continue;
        const MultiFirmwareCameraRow previous = *current;
        if (!fresh) {
            const QString error =
                failure ? errorText(failure) : MultiFirmwareLocalCameraPreparer::kNotBackMessage;
            self->changeRow(path, [&](MultiFirmwareCameraRow& r) {
                r.prepareStatus = MfPrepare::failed;
                r.currentUvcVersion = QStringLiteral("N/A");
                r.currentSensorVersion = QStringLiteral("N/A");
                r.errorMessage = error;
            });
            continue;
        }
        // What the camera runs now, keeping the batch's outcome and the user's targets where offered.
        MultiFirmwareCameraRow row = *fresh;
        row.index = previous.index;
        row.taskStatus = previous.taskStatus;
        row.progress = previous.progress;
        row.statusMessage = previous.statusMessage;
        row.errorMessage = previous.errorMessage;
        self->replaceRow(std::move(row));
        auto restore = restoreSelectedTargets(self, previous);
        co_await std::move(restore);
        if (!self || self->disposed_) co_return;
    }
}

void MultiFirmwaresUpdateNotifier::dispose() {
    if (disposed_) return;
    disposed_ = true;
    pending_.reset();
    preparing_.clear();
    // A running batch lets the cameras go itself when it ends.
    if (deps_ && !batchInProgress_) deps_->preparer->releaseAll();
}

}  // namespace zv
