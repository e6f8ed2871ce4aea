#include "features/gmsl_link_margin/presentation/providers/gmsl_margin_batch_notifier.h"

#include <algorithm>
#include <exception>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/gmsl_link_margin/data/services/gmsl_margin_local_camera_preparer.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_failures.h"
#include "features/gmsl_link_margin/domain/events/gmsl_margin_activity_events.h"
#include "features/gmsl_link_margin/domain/usecases/run_gmsl_margin_usecase.h"
#include "features/local_camera/domain/services/camera_utils.h"

namespace zv {

namespace {
const QString kBatchNotifierTag = QStringLiteral("GmslMarginBatchNotifier");

namespace texts = gmsl_margin_row_texts;
using Prepare = GmslMarginCameraPrepareStatus;
using Task = GmslMarginCameraTaskStatus;

QString gmslStatusText(const GmslMarginCameraTarget& target, const QString& gmslText) {
    return target.isGmslCamera ? gmslText : gmsl_margin_texts::kNotGmslCamera;
}

GmslMarginCameraRow preparingRow(const QuorbelDiscoveredDevice& device) {
    GmslMarginCameraRow row;
    row.deviceName = CameraUtils::extractCameraName(device.rawName);
    row.devicePath = device.devicePath;
    row.index = device.index;
    row.prepareStatus = Prepare::preparing;
    row.statusMessage = texts::kPreparing;
    return row;
}

GmslMarginCameraRow firmwareUpdatingRow(const QuorbelDiscoveredDevice& device) {
    GmslMarginCameraRow row = preparingRow(device);
    row.prepareStatus = Prepare::firmwareUpdating;
    row.statusMessage = texts::kFirmwareUpdating;
    return row;
}

GmslMarginCameraRow deferredMainCameraRow(const QuorbelDiscoveredDevice& device,
                                          const MainCameraState& main) {
    const PreparedLocalCamera& camera = *main.localCamera;
    GmslMarginCameraTarget target{
        main.localCamera, camera.devicePath(), camera.name(),
        main.session ? main.session->id : QStringLiteral("main-") + camera.devicePath(),
        camera.capabilities().isGmsl2};
    GmslMarginCameraRow row;
    row.deviceName = camera.name();
    row.devicePath = device.devicePath;
    row.index = device.index;
    row.interfaceType = camera.interfaceType();
    row.statusMessage = gmslStatusText(target, texts::kDeferred);
    row.target = std::move(target);
    row.prepareStatus = Prepare::deferred;
    return row;
}

QString resultText(const GmslMarginResult& result, bool simulated) {
    return (result.overallPasses() ? texts::kPass : texts::kFail) +
           (simulated ? texts::kSimulatedSuffix : QString());
}
}  // namespace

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
    summary.cameraCount = state.totalTaskCount > 0 ? state.totalTaskCount : finishedRows;
    summary.failedCount =
        summary.cameraCount > summary.passedCount ? summary.cameraCount - summary.passedCount : failedRows;
    return summary;
}

GmslMarginBatchNotifier::GmslMarginBatchNotifier()
    : StateNotifier<GmslMarginBatchState>(GmslMarginBatchState{}) {}

GmslMarginBatchNotifier::~GmslMarginBatchNotifier() = default;

void GmslMarginBatchNotifier::configure(GmslMarginBatchDependencies dependencies) {
    if (deps_) throw StateError(QStringLiteral("GMSL margin batch notifier is already configured"));
    if (!dependencies.eventBus) dependencies.eventBus = &EventBus::instance();
    deps_ = std::move(dependencies);
}

GmslMarginBatchState GmslMarginBatchNotifier::build() const {
    if (!deps_) throw StateError(QStringLiteral("GMSL margin batch notifier has no dependencies"));
    return GmslMarginBatchState{};
}

void GmslMarginBatchNotifier::update(const std::function<void(GmslMarginBatchState&)>& change) {
    GmslMarginBatchState next = state();
    change(next);
    setState(std::move(next));
}

void GmslMarginBatchNotifier::replaceRow(GmslMarginCameraRow row) {
    update([&](GmslMarginBatchState& s) {
        auto it = std::find_if(s.rows.begin(), s.rows.end(),
                               [&](const GmslMarginCameraRow& r) { return r.devicePath == row.devicePath; });
        if (it != s.rows.end()) {
            *it = std::move(row);
        } else {
            s.rows.append(std::move(row));
        }
        std::stable_sort(
            s.rows.begin(), s.rows.end(),
            [](const GmslMarginCameraRow& a, const GmslMarginCameraRow& b) { return a.index < b.index; });
    });
}

void GmslMarginBatchNotifier::publish(std::shared_ptr<const GmslMarginActivityEvent> event) {
    deps_->eventBus->publish(std::move(event));
}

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
    if (state().isBatchActive()) return;
    const GmslMarginCameraRow* row = state().row(devicePath);
    if (!row || !row->canSelect()) return;
    update([&](GmslMarginBatchState& s) {
        if (selected) {
            s.selectedDevicePaths.insert(devicePath);
        } else {
            s.selectedDevicePaths.remove(devicePath);
        }
    });
}

void GmslMarginBatchNotifier::clearSelection() {
    if (state().isBatchActive()) return;
    update([](GmslMarginBatchState& s) { s.selectedDevicePaths.clear(); });
}

void GmslMarginBatchNotifier::selectAllRunnable() {
    if (state().isBatchActive()) return;
    update([](GmslMarginBatchState& s) {
        s.selectedDevicePaths.clear();
        for (const auto& row : s.rows) {
            if (row.canSelect()) s.selectedDevicePaths.insert(row.devicePath);
        }
    });
}

void GmslMarginBatchNotifier::setIteration(int iteration) {
    if (state().isBatchActive() || iteration < 1 || iteration > 5) return;
    update([&](GmslMarginBatchState& s) { s.iteration = iteration; });
}

// ---- discovered devices ----

void GmslMarginBatchNotifier::handleDiscoveredDevicesChanged(QList<QuorbelDiscoveredDevice> devices) {
    takeList(std::move(devices), false);
}

void GmslMarginBatchNotifier::handleDeveloperModeChanged(QList<QuorbelDiscoveredDevice> devices) {
    takeList(std::move(devices), true);
}

void GmslMarginBatchNotifier::takeList(QList<QuorbelDiscoveredDevice> devices, bool refresh) {
    if (disposed_) return;
    pending_ = std::move(devices);
    if (refresh) refreshRequested_ = true;
    startSyncIfIdle();
}

void GmslMarginBatchNotifier::startSyncIfIdle() {
    if (disposed_ || syncRunning_ || batchInProgress_ || state().isBatchActive() || !pending_) return;
    drainDeviceSync(Self(this));
}

QList<QuorbelDiscoveredDevice> GmslMarginBatchNotifier::withDeveloperFakeDevices(
    QList<QuorbelDiscoveredDevice> devices) {
    if (devices.size() >= kDeveloperDeviceCount) return devices;
    QSet<QString> paths;
    for (const auto& d : devices) paths.insert(d.devicePath);
    for (int i = 0; devices.size() < kDeveloperDeviceCount; ++i) {
        const QString path = GmslMarginLocalCameraPreparer::developerFakeDevicePath(i);
        if (paths.contains(path)) continue;
        const QString text = GmslMarginLocalCameraPreparer::developerFakeDeviceName(i) +
                             QStringLiteral(" (") + path + QLatin1Char(')');
        devices.append(QuorbelDiscoveredDevice{i, text, text, path});
    }
    return devices;
}

QCoro::Task<> GmslMarginBatchNotifier::drainDeviceSync(Self self) {
    self->syncRunning_ = true;
    std::exception_ptr failure;
    try {
        while (self && !self->disposed_) {
            const GmslMarginBatchState& s = self->state();
            if (s.discoveryStatus == GmslMarginDiscoveryStatus::preparing ||
                s.batchStatus == GmslMarginBatchStatus::preparing ||
                s.batchStatus == GmslMarginBatchStatus::running || self->batchInProgress_ ||
                !self->pending_) {
                break;
            }
            QList<QuorbelDiscoveredDevice> devices = *std::exchange(self->pending_, std::nullopt);
            const bool refresh = std::exchange(self->refreshRequested_, false);
            auto apply = applyDiscoveredDevices(self, std::move(devices), refresh);
            co_await std::move(apply);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        devLogError(QStringLiteral("GMSL margin device sync failed"), kBatchNotifierTag, errorText(failure));
    if (!self) co_return;
    self->syncRunning_ = false;
    self->startSyncIfIdle();
}

QCoro::Task<> GmslMarginBatchNotifier::applyDiscoveredDevices(Self self,
                                                              QList<QuorbelDiscoveredDevice> devices,
                                                              bool refresh) {
    const std::shared_ptr<GmslMarginLocalCameraPreparer> preparer = self->deps_->preparer;
    if (self->deps_->readDeveloperMode && self->deps_->readDeveloperMode()) {
        devices = withDeveloperFakeDevices(std::move(devices));
    }
    QHash<QString, QuorbelDiscoveredDevice> byPath;
    for (const auto& device : devices) byPath.insert(device.devicePath, device);
    self->devicesByPath_ = byPath;

    QList<QString> gone;
    for (const auto& row : self->state().rows) {
        if (!byPath.contains(row.devicePath)) gone.append(row.devicePath);
    }
    if (!gone.isEmpty()) {
        auto release = releaseRows(self, gone);
        co_await std::move(release);
        if (!self || self->disposed_) co_return;
    }
    if (refresh) {
        QList<QString> remaining;
        for (const auto& row : self->state().rows) remaining.append(row.devicePath);
        if (!remaining.isEmpty()) {
            auto release = releaseRows(self, remaining);
            co_await std::move(release);
            if (!self || self->disposed_) co_return;
        }
    }

    const MainCameraState main =
        self->deps_->readMainCameraState ? self->deps_->readMainCameraState() : MainCameraState{};
    const std::optional<QString> mainPath = self->mainCameraPath(main);
    const QSet<QString> flashing = self->firmwareBatchDevicePaths();
    QList<QuorbelDiscoveredDevice> toPrepare;
    for (const auto& device : devices) {
        const GmslMarginCameraRow* existing = self->state().row(device.devicePath);
        const std::optional<Prepare> existingStatus =
            existing ? std::optional<Prepare>(existing->prepareStatus) : std::nullopt;
        if (flashing.contains(device.devicePath)) {
            // The firmware batch owns this camera until it ends: no handle of ours may stay open.
            if (existingStatus != Prepare::firmwareUpdating) {
                const QString path = device.devicePath;
                auto release = preparer->releaseDevicePath(path);
                co_await std::move(release);
                if (!self || self->disposed_) co_return;
                self->inFlight_.remove(path);
                self->replaceRow(firmwareUpdatingRow(device));
                self->update([&](GmslMarginBatchState& s) { s.selectedDevicePaths.remove(path); });
            }
            continue;
        }
        if (mainPath && *mainPath == device.devicePath && main.localCamera) {
            if (existingStatus != Prepare::deferred) {
                const QString path = device.devicePath;
                auto release = preparer->releaseDevicePath(path);
                co_await std::move(release);
                if (!self || self->disposed_) co_return;
                self->replaceRow(deferredMainCameraRow(device, main));
            }
            continue;
        }
        if (!existingStatus || existingStatus == Prepare::deferred ||
            existingStatus == Prepare::firmwareUpdating) {
            self->replaceRow(preparingRow(device));
            toPrepare.append(device);
        }
    }

    if (toPrepare.isEmpty()) {
        self->update([](GmslMarginBatchState& s) {
            s.discoveryStatus =
                s.rows.isEmpty() ? GmslMarginDiscoveryStatus::idle : GmslMarginDiscoveryStatus::ready;
        });
        co_return;
    }
    self->update([](GmslMarginBatchState& s) {
        s.discoveryStatus = GmslMarginDiscoveryStatus::preparing;
        s.errorMessage.reset();
    });
    for (const auto& device : toPrepare) {
        if (!self || self->disposed_) co_return;
        auto prepare = prepareDiscoveredDevice(self, device);
        co_await std::move(prepare);
    }
    if (!self || self->disposed_) co_return;
    self->update([](GmslMarginBatchState& s) { s.discoveryStatus = GmslMarginDiscoveryStatus::ready; });
}

QCoro::Task<> GmslMarginBatchNotifier::releaseRows(Self self, QList<QString> paths) {
    const std::shared_ptr<GmslMarginLocalCameraPreparer> preparer = self->deps_->preparer;
    for (const QString& path : paths) {
        auto release = preparer->releaseDevicePath(path);
        co_await std::move(release);
        if (!self) co_return;
        self->inFlight_.remove(path);
    }
    const QSet<QString> removed(paths.begin(), paths.end());
    self->update([&](GmslMarginBatchState& s) {
        s.rows.removeIf([&](const GmslMarginCameraRow& r) { return removed.contains(r.devicePath); });
        for (const auto& path : removed) s.selectedDevicePaths.remove(path);
        s.errorMessage.reset();
    });
}

QCoro::Task<> GmslMarginBatchNotifier::prepareDiscoveredDevice(Self self, QuorbelDiscoveredDevice device) {
    const QString path = device.devicePath;
    if (self->inFlight_.contains(path)) co_return;
    self->inFlight_.insert(path);
    const std::shared_ptr<GmslMarginLocalCameraPreparer> preparer = self->deps_->preparer;
    std::optional<GmslMarginSessionBundle> bundle;
    std::exception_ptr failure;
    try {
        auto prepare = preparer->prepare(device);
        bundle = co_await std::move(prepare);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        // Nobody will ever release a camera opened for a tool that is gone.
        if (bundle) preparer->release(*bundle);
        co_return;
    }
    self->inFlight_.remove(path);
    if (self->disposed_) {
        if (bundle && !self->batchInProgress_) preparer->release(*bundle);
        co_return;
    }
    if (bundle) {
        const GmslMarginCameraTarget& target = bundle->target;
        GmslMarginCameraRow row;
        row.deviceName = target.deviceName;
        row.devicePath = target.devicePath;
        row.index = device.index;
        row.prepareStatus = Prepare::ready;
        row.interfaceType = bundle->session.interfaceType;
        row.target = target;
        row.statusMessage = gmslStatusText(target, texts::kReady);
        self->replaceRow(std::move(row));
        co_return;
    }
    GmslMarginCameraRow row = preparingRow(device);
    row.prepareStatus = Prepare::failed;
    row.taskStatus = Task::failed;
    row.statusMessage = texts::kFailed;
    row.errorMessage = errorText(failure);
    self->replaceRow(std::move(row));
}

// ---- the batch ----

QCoro::Task<> GmslMarginBatchNotifier::startBatch() { return runBatch(Self(this)); }

QCoro::Task<> GmslMarginBatchNotifier::runBatch(Self self) {
    if (!self || !self->deps_ || self->disposed_) co_return;
    if (self->batchInProgress_ || self->state().isBatchActive()) co_return;
    if (!self->state().hasSelectedRunnableRows()) {
        self->update([](GmslMarginBatchState& s) { s.errorMessage = texts::kSelectAtLeastOne; });
        self->publish(std::make_shared<const GmslMarginActivityRejectedEvent>(texts::kSelectAtLeastOne));
        co_return;
    }
    // What the end of the batch needs, even when the tool is gone by then.
    const GmslMarginBatchDependencies deps = *self->deps_;
    self->batchInProgress_ = true;
    if (deps.onBatchStarted) deps.onBatchStarted();
    self->update([](GmslMarginBatchState& s) {
        s.batchStatus = GmslMarginBatchStatus::preparing;
        s.completedTaskCount = 0;
        s.totalTaskCount = 0;
        s.errorMessage.reset();
        s.activeResultDevicePath.reset();
    });
    const bool isTestMode = deps.readDeveloperMode && deps.readDeveloperMode();
    auto taskFailed = std::make_shared<bool>(false);
    std::exception_ptr failure;
    try {
        auto steps = runBatchSteps(self, isTestMode, taskFailed);
        co_await std::move(steps);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && !self->disposed_) {
        const QString reason = errorText(failure);
        self->update([&](GmslMarginBatchState& s) {
            s.batchStatus = GmslMarginBatchStatus::failed;
            s.errorMessage = reason;
        });
        const auto summary = GmslMarginActivitySummary::fromState(self->state());
        self->publish(std::make_shared<const GmslMarginActivityFailedEvent>(
            summary.cameraCount, summary.passedCount, reason, isTestMode));
    }
    if (self) self->batchInProgress_ = false;
    if (deps.onBatchFinished) deps.onBatchFinished();
    if (!self || self->disposed_) {
        // The tool went away while its batch ran: its cameras are let go now that the batch is over.
        deps.preparer->releaseAll();
        co_return;
    }
    self->startSyncIfIdle();
}

QCoro::Task<> GmslMarginBatchNotifier::runBatchSteps(Self self, bool isTestMode,
                                                     std::shared_ptr<bool> taskFailed) {
    const GmslMarginBatchDependencies deps = *self->deps_;
    const MainCameraState main = deps.readMainCameraState ? deps.readMainCameraState() : MainCameraState{};
    const std::optional<QString> mainPath = self->mainCameraPath(main);
    if (mainPath && self->state().selectedDevicePaths.contains(*mainPath)) {
        auto clear = deps.clearMainCameraSelection();
        co_await std::move(clear);
        if (!self || self->disposed_) co_return;
        QList<QString> deferred;
        for (const auto& row : self->state().rows) {
            if (row.prepareStatus == Prepare::deferred &&
                self->state().selectedDevicePaths.contains(row.devicePath)) {
                deferred.append(row.devicePath);
            }
        }
        for (const QString& path : deferred) {
            const GmslMarginCameraRow* current = self->state().row(path);
            if (!current) continue;
            GmslMarginCameraRow row = *current;
            if (!self->devicesByPath_.contains(path)) {
                row.prepareStatus = Prepare::failed;
                row.taskStatus = Task::failed;
                row.statusMessage = texts::kDisconnected;
                row.errorMessage = texts::kNoLongerAvailable;
                self->replaceRow(std::move(row));
                continue;
            }
            row.prepareStatus = Prepare::preparing;
            row.taskStatus = Task::idle;
            row.progress = 0;
            row.interfaceType.reset();
            row.target.reset();
            row.statusMessage = texts::kPreparing;
            self->replaceRow(std::move(row));
            auto prepare = prepareDiscoveredDevice(self, self->devicesByPath_.value(path));
            co_await std::move(prepare);
            if (!self || self->disposed_) co_return;
        }
    }

    const QSet<QString> flashing = self->firmwareBatchDevicePaths();
    QList<GmslMarginCameraTarget> targets;
    for (const auto& row : self->state().rows) {
        if (!self->state().selectedDevicePaths.contains(row.devicePath) || !row.target ||
            !row.target->isGmslCamera) {
            continue;
        }
        if (flashing.contains(row.devicePath) || !deps.preparer->getPrepared(row.devicePath)) continue;
        targets.append(*row.target);
    }
    if (targets.isEmpty()) {
        self->update([](GmslMarginBatchState& s) {
            s.batchStatus = GmslMarginBatchStatus::idle;
            s.errorMessage = texts::kNoReadyCamera;
        });
        self->publish(std::make_shared<const GmslMarginActivityRejectedEvent>(texts::kNoReadyCamera));
        co_return;
    }

    const int iteration = self->state().iteration;
    const int count = static_cast<int>(targets.size());
    self->publish(std::make_shared<const GmslMarginActivityStartedEvent>(count, iteration, isTestMode));
    QSet<QString> targetPaths;
    for (const auto& t : targets) targetPaths.insert(t.devicePath);
    self->update([&](GmslMarginBatchState& s) {
        for (auto& row : s.rows) {
            if (!targetPaths.contains(row.devicePath)) continue;
            row.taskStatus = Task::queued;
            row.statusMessage = texts::kQueued;
            row.progress = 0;
            row.result.reset();
            row.isSimulatedResult = false;
            row.errorMessage.reset();
        }
        s.batchStatus = GmslMarginBatchStatus::running;
        s.completedTaskCount = 0;
        s.totalTaskCount = count;
        s.errorMessage.reset();
    });

    EventStream<GmslMarginBatchEvent> events =
        (*deps.runBatchUseCase)(GmslMarginBatchRequest{targets, iteration, isTestMode});
    while (true) {
        auto next = events.next();
        const std::optional<GmslMarginBatchEvent> event = co_await next;
        if (!self || self->disposed_) {
            events.cancel();
            co_return;
        }
        if (!event) break;
        const auto changeRow = [&](const QString& path,
                                   const std::function<void(GmslMarginCameraRow&)>& change) {
            const GmslMarginCameraRow* current = self->state().row(path);
            if (!current) return;
            GmslMarginCameraRow row = *current;
            change(row);
            self->replaceRow(std::move(row));
        };
        if (const auto* started = std::get_if<GmslMarginTaskStartedEvent>(&*event)) {
            changeRow(started->devicePath, [](GmslMarginCameraRow& row) {
                row.taskStatus = Task::running;
                row.statusMessage = texts::kRunning;
                row.progress = 0;
                row.errorMessage.reset();
            });
        } else if (const auto* progress = std::get_if<GmslMarginTaskProgressEvent>(&*event)) {
            const int p = progress->progress;
            changeRow(progress->devicePath, [p](GmslMarginCameraRow& row) {
                row.progress = p;
                row.statusMessage = QString::number(p) + QLatin1Char('%');
                row.errorMessage.reset();
            });
        } else if (const auto* completed = std::get_if<GmslMarginTaskCompletedEvent>(&*event)) {
            const GmslMarginResult result = completed->result;
            changeRow(completed->devicePath, [&](GmslMarginCameraRow& row) {
                row.taskStatus = Task::completed;
                row.progress = 100;
                row.result = result;
                row.isSimulatedResult = isTestMode;
                row.statusMessage = resultText(result, isTestMode);
                row.errorMessage.reset();
            });
            const QString path = completed->devicePath;
            self->update([&](GmslMarginBatchState& s) {
                ++s.completedTaskCount;
                if (!s.activeResultDevicePath) s.activeResultDevicePath = path;
            });
        } else if (const auto* failed = std::get_if<GmslMarginTaskFailedEvent>(&*event)) {
            const QString text = failed->errorText();
            changeRow(failed->devicePath, [&](GmslMarginCameraRow& row) {
                row.taskStatus = Task::failed;
                row.statusMessage = text;
                row.errorMessage = text;
            });
            self->update([](GmslMarginBatchState& s) { ++s.completedTaskCount; });
            *taskFailed = true;
        } else {
            self->update([&](GmslMarginBatchState& s) {
                s.batchStatus =
                    *taskFailed ? GmslMarginBatchStatus::failed : GmslMarginBatchStatus::completed;
            });
            const auto summary = GmslMarginActivitySummary::fromState(self->state());
            self->publish(std::make_shared<const GmslMarginActivityCompletedEvent>(
                summary.cameraCount, summary.passedCount, summary.failedCount, isTestMode));
        }
    }
}

void GmslMarginBatchNotifier::dispose() {
    if (disposed_) return;
    disposed_ = true;
    pending_.reset();
    inFlight_.clear();
    // A running batch lets the cameras go itself when it ends.
    if (deps_ && !batchInProgress_) deps_->preparer->releaseAll();
}

}  // namespace zv
