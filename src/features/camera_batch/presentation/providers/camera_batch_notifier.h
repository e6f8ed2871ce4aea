#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/state/state_notifier.h"
#include "features/camera_batch/domain/events/camera_batch_events.h"
#include "features/camera_batch/presentation/providers/camera_batch_device_sync.h"

namespace zv {

// The state holder of a batch tool, the part both tools share: its dependencies, device lists
// applied one at a time, the cameras let go when their rows go or the holder is disposed, and a
// batch from its start to its end. The tool applies each list, prepares each camera, runs the
// batch's steps and reduces its own events.
//
// Deps has: preparer (a CameraBatchPreparer*, borrowed: it lives for the run), readDeveloperMode,
// onBatchStarted and onBatchFinished (keep the holder alive while a batch runs) and eventBus
// (EventBus::instance() when none is given).
template <class StateType, class Deps>
class CameraBatchNotifier : public StateNotifier<StateType> {
public:
    using State = StateType;
    using Row = typename State::Row;
    using BatchEvent = CameraBatchEvent<Row>;

    // Once; a second call fails with "<name> is already configured".
    void configure(Deps dependencies) {
        if (deps_) throw StateError(notifierName_ + QStringLiteral(" is already configured"));
        if (!dependencies.eventBus) dependencies.eventBus = &EventBus::instance();
        deps_ = std::move(dependencies);
    }
    // The initial state; fails with "<name> has no dependencies" before configure.
    State build() const {
        if (!deps_) throw StateError(notifierName_ + QStringLiteral(" has no dependencies"));
        return State{};
    }

    // A new device list; only the newest waiting one is applied, after any running sync or batch.
    void handleDiscoveredDevicesChanged(QList<QuorbelDiscoveredDevice> devices) {
        if (!disposed_) sync_.take(std::move(devices), false);
    }
    // The same, and every camera is prepared afresh.
    void handleDeveloperModeChanged(QList<QuorbelDiscoveredDevice> devices) {
        if (!disposed_) sync_.take(std::move(devices), true);
    }

    // Follows a discovered-device list (a notifier of QList<QuorbelDiscoveredDevice>): hands it over
    // now and whenever it or one of the other notifiers changes, as a refresh when developer mode
    // does. The listeners only schedule: the list is handed over on a later turn of the event loop,
    // and never to a holder that is gone. The list is borrowed: it lives for the run.
    template <class DeviceList>
    void followDevices(DeviceList& list, const QList<NotifierBase*>& others, NotifierBase* developerMode) {
        DeviceList* devices = &list;
        const auto scheduleSync = [this, devices](bool refresh) {
            QTimer::singleShot(0, this, [this, devices, refresh] {
                if (refresh) {
                    handleDeveloperModeChanged(devices->state());
                } else {
                    handleDiscoveredDevicesChanged(devices->state());
                }
            });
        };
        QObject::connect(devices, &NotifierBase::changed, this, [scheduleSync] { scheduleSync(false); });
        for (NotifierBase* other : others) {
            QObject::connect(other, &NotifierBase::changed, this, [scheduleSync] { scheduleSync(false); });
        }
        QObject::connect(developerMode, &NotifierBase::changed, this, [scheduleSync] { scheduleSync(true); });
        scheduleSync(false);
    }

    // Ignores everything afterwards; the cameras are let go now, or when a running batch ends.
    void dispose() {
        if (disposed_) return;
        disposed_ = true;
        sync_.dropWaiting();
        preparing_.clear();
        if (deps_ && !batchInProgress_) deps_->preparer->releaseAll();
    }
    bool isDisposed() const { return disposed_; }
    bool isSyncRunning() const { return sync_.isRunning(); }
    bool isBatchInProgress() const { return batchInProgress_; }

protected:
    using BaseSelf = QPointer<CameraBatchNotifier<StateType, Deps>>;

    // notifierName: how its state errors name it; tag and syncFailureLog: the developer log's
    // words for a device list that failed to apply.
    CameraBatchNotifier(QString notifierName, QString tag, QString syncFailureLog)
        : StateNotifier<State>(State{}),
          notifierName_(std::move(notifierName)),
          sync_(
              std::move(tag), std::move(syncFailureLog),
              [this] { return !disposed_ && deps_ && !batchInProgress_ && !this->state().isBatchActive(); },
              [this](QList<QuorbelDiscoveredDevice> devices, bool refresh) {
                  return applyDevices(std::move(devices), refresh);
              }) {}

    // The tool's reducer, for the events of both tools.
    virtual void applyBatchEvent(const BatchEvent& event) = 0;
    // Applies one device list (the task of a coroutine that holds the tool by a QPointer).
    virtual QCoro::Task<> applyDevices(QList<QuorbelDiscoveredDevice> devices, bool refresh) = 0;
    // Prepares one discovered camera and puts its row.
    virtual QCoro::Task<> prepareDevice(QuorbelDiscoveredDevice device) = 0;
    // A batch the tool refuses before it starts (it says why); none by default.
    virtual bool refusesBatch() { return false; }
    // What the started batch does, to its end.
    virtual QCoro::Task<> runBatchSteps() = 0;
    // An error that escaped the steps, once the state shows it.
    virtual void reportBatchFailure(const QString& reason) = 0;

    bool developerMode() const { return deps_ && deps_->readDeveloperMode && deps_->readDeveloperMode(); }
    void publish(std::shared_ptr<const BaseEvent> event) { deps_->eventBus->publish(std::move(event)); }

    // Runs one batch, unless one is active, the tool refuses it or it is disposed; completes when
    // the batch is over. A tool gone meanwhile lets its cameras go only then.
    static QCoro::Task<> runBatch(BaseSelf self) {
        if (!self || !self->deps_ || self->disposed_) co_return;
        if (self->batchInProgress_ || self->state().isBatchActive() || self->refusesBatch()) co_return;
        // What the end of the batch needs, even when the tool is gone by then.
        const Deps deps = *self->deps_;
        const std::weak_ptr<const void> preparerAlive = deps.preparer->lifetime();
        self->batchInProgress_ = true;
        if (deps.onBatchStarted) deps.onBatchStarted();
        self->applyBatchEvent(CameraBatchStarted{});
        std::exception_ptr failure;
        try {
            auto steps = self->runBatchSteps();
            co_await std::move(steps);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && self && !self->disposed_) {
            const QString reason = errorText(failure);
            self->applyBatchEvent(CameraBatchFailed{reason});
            self->reportBatchFailure(reason);
        }
        if (self) self->batchInProgress_ = false;
        if (deps.onBatchFinished) deps.onBatchFinished();
        if (!self || self->disposed_) {
            if (!preparerAlive.expired()) deps.preparer->releaseAll();
            co_return;
        }
        self->sync_.startIfIdle();
    }

    // Prepares the devices one after another while the discovery status says preparing (with
    // their placeholder rows put first when asked); without devices, the status follows the rows.
    static QCoro::Task<> prepareDevices(BaseSelf self, QList<QuorbelDiscoveredDevice> devices,
                                        bool putPlaceholders) {
        if (devices.isEmpty()) {
            self->applyBatchEvent(CameraBatchDiscoveryEnded{});
            co_return;
        }
        self->applyBatchEvent(CameraBatchDiscoveryStarted{});
        if (putPlaceholders) self->applyBatchEvent(CameraBatchCamerasPreparing{devices});
        for (const QuorbelDiscoveredDevice& device : devices) {
            if (!self || self->disposed_) co_return;
            auto prepare = self->prepareDevice(device);
            co_await std::move(prepare);
        }
        if (!self || self->disposed_) co_return;
        self->applyBatchEvent(CameraBatchDiscoveryEnded{});
    }

    // Lets the paths' cameras go and takes their rows away.
    static QCoro::Task<> releaseRows(BaseSelf self, QList<QString> paths, bool keepSelection) {
        const auto preparer = self->deps_->preparer;
        for (const QString& path : paths) {
            auto release = preparer->releaseDevicePath(path);
            co_await std::move(release);
            if (!self) co_return;
            self->preparing_.remove(path);
        }
        self->applyBatchEvent(CameraBatchRowsRemoved{paths, keepSelection});
    }

    std::optional<Deps> deps_;
    bool disposed_ = false;
    bool batchInProgress_ = false;
    // The paths whose cameras are being prepared.
    QSet<QString> preparing_;
    // The last device list applied, by path.
    QHash<QString, QuorbelDiscoveredDevice> devicesByPath_;

private:
    QString notifierName_;
    // Last: it goes first, so no list is applied to a holder being destroyed.
    CameraBatchDeviceSync sync_;
};

}  // namespace zv
