#include "features/multi_firmwares_update/domain/usecases/run_multi_firmware_update_batch_usecase.h"

#include <algorithm>
#include <coroutine>
#include <deque>
#include <vector>

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QTimer>

#include "core/async/async.h"
#include "core/async/cancel_token.h"
#include "core/async/owned_delay.h"
#include "core/errors/failures.h"
#include "core/utils/app_logger.h"
#include "features/firmware_management/domain/services/firmware_writes_in_progress.h"
#include "features/firmware_management/domain/services/sensor_firmware_update_policy.h"
#include "features/firmware_management/domain/usecases/firmware_update_usecases.h"
#include "features/multi_firmwares_update/data/services/multi_firmware_local_camera_preparer.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_session_store.h"

namespace zv {

// Permits served strictly in the order they were asked for, over all cameras of a run: a freed
// permit goes straight to the oldest waiter instead of back to the pool.
class MultiFwAsyncSemaphore {
public:
    explicit MultiFwAsyncSemaphore(int limit) : limit_(limit) {}

    struct Acquire {
        MultiFwAsyncSemaphore* semaphore;
        bool await_ready() const {
            if (semaphore->waiters_.empty() && semaphore->inUse_ < semaphore->limit_) {
                ++semaphore->inUse_;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> waiter) { semaphore->waiters_.push_back(waiter); }
        void await_resume() const {}
    };

    Acquire acquire() { return Acquire{this}; }

    void release() {
        if (waiters_.empty()) {
            --inUse_;
            return;
        }
        const std::coroutine_handle<> next = waiters_.front();
        waiters_.pop_front();
        // The permit stays taken: it now belongs to the waiter, resumed on the next turn.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    }

private:
    int limit_;
    int inUse_ = 0;
    std::deque<std::coroutine_handle<>> waiters_;
};

struct MultiFwRun {
    EventStream<MultiFirmwareBatchEvent> out;
    std::shared_ptr<MultiFwAsyncSemaphore> semaphore;
    bool stop = false;  // set once by the first failure (or a cancel), read before a task asks for its permit
    bool interrupted = false;  // set once by the program's exit
    // The downloads of the updates under way: a consumer that cancels the batch ends them.
    QList<std::shared_ptr<CancelToken>> downloads;
    bool isTestMode = false;
    int reprepareWaitMs = 0;
    // Borrowed from the use case, which lives for the run.
    MultiFirmwareSessionStore* store = nullptr;
    MultiFirmwareLocalCameraPreparer* preparer = nullptr;
    const UpdateUvcFirmwareUseCase* updateUvc = nullptr;
    const UpdateSensorFirmwareUseCase* updateSensor = nullptr;
    RunMultiFirmwareUpdateBatchUseCase::Wait wait;
    // Ends the run's pauses (a camera's wait for its bridge to restart) when it goes: the exit lets it
    // go, so that no task stays suspended on a timer the closing program never fires.
    std::unique_ptr<QObject> pauses = std::make_unique<QObject>();
    // Where the cameras being written are listed; none lists nothing. Borrowed, it outlives the run.
    FirmwareWritesInProgress* writes = nullptr;
    // The tasks under way by device path: the camera each runs on and how its update is left.
    struct Active {
        MultiFirmwareSessionBundle bundle;
        std::function<void()> interrupt;
    };
    QHash<QString, Active> active;
    // Every camera of the run, in group order.
    QList<QString> devicePaths;
};

// shared: every task's coroutine of the batch holds the run.
using MultiFwRunPtr = std::shared_ptr<MultiFwRun>;

namespace {

const QString kRunMultiFwTag = QStringLiteral("RunMultiFirmwareUpdateBatchUseCase");

QCoro::Task<void> withPermit(std::shared_ptr<MultiFwAsyncSemaphore> semaphore,
                             std::function<QCoro::Task<void>()> action) {
    auto acquire = semaphore->acquire();
    co_await acquire;
    std::exception_ptr failure;
    try {
        auto running = action();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    semaphore->release();
    if (failure) std::rethrow_exception(failure);
}

QString downloadMessage(const FirmwareUpdateDownloadingEvent& d) {
    const int percent =
        d.total > 0 ? static_cast<int>(std::clamp<qint64>(d.received * 100 / d.total, 0, 100)) : 0;
    return QStringLiteral("Downloading firmware %1%").arg(percent);
}

// A camera listed as being written, from its flash's beginning until the update's end, however the
// update ends (its coroutine frame goes with it).
class MultiFwWriteMark {
public:
    explicit MultiFwWriteMark(FirmwareWritesInProgress* writes) : writes_(writes) {}
    ~MultiFwWriteMark() {
        if (writes_) writes_->end(this);
    }
    MultiFwWriteMark(const MultiFwWriteMark&) = delete;
    MultiFwWriteMark& operator=(const MultiFwWriteMark&) = delete;
    void begin(const QString& cameraName) {
        if (writes_) writes_->begin(this, cameraName);
    }

private:
    FirmwareWritesInProgress* writes_;
};

// Follows one single-camera update to its end, passing its news on as batch events; answers the
// failure of a USB bridge reset after the flash, empty when there was none.
QCoro::Task<QString> followUpdate(MultiFwRunPtr run, QString devicePath, FirmwareUpdateRequest request,
                                  FirmwareUpdateStream updates) {
    MultiFwWriteMark write(request.isTestMode ? nullptr : run->writes);
    QString lastDownload;
    QString resetFailure;
    std::exception_ptr failure;
    try {
        while (true) {
            auto next = updates.next();
            const std::optional<FirmwareUpdateEvent> event = co_await std::move(next);
            if (!event) break;
            if (firmwareWriteBegins(*event, request.kind))
                write.begin(firmwareWriteCameraName(request.camera));
            if (const auto* p = std::get_if<FirmwareUpdatePreparingEvent>(&*event)) {
                run->out.add(MultiFirmwareTaskMessageEvent{devicePath, p->message});
            } else if (const auto* d = std::get_if<FirmwareUpdateDownloadingEvent>(&*event)) {
                const QString message = downloadMessage(*d);
                if (message != lastDownload) run->out.add(MultiFirmwareTaskMessageEvent{devicePath, message});
                lastDownload = message;
            } else if (const auto* u = std::get_if<FirmwareUpdatingEvent>(&*event)) {
                run->out.add(MultiFirmwareTaskProgressEvent{devicePath, std::clamp(u->progress, 0, 100)});
            } else {
                resetFailure = std::get<FirmwareUpdateCompletedEvent>(*event).uvcResetFailure;
                run->out.add(MultiFirmwareTaskProgressEvent{devicePath, 100});
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        updates.cancel();
        std::rethrow_exception(failure);
    }
    co_return resetFailure;
}

bool isMultiFwFlashTimeout(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const FirmwareFlashTimeoutFailure&) {
        return true;
    } catch (...) {
        return false;
    }
}

void throwIfInterrupted(const MultiFwRun& run) {
    if (run.interrupted) throw Failure(RunMultiFirmwareUpdateBatchUseCase::kInterruptedMessage);
}

QCoro::Task<void> afterFlash(MultiFwRunPtr run, MultiFirmwareSessionBundle bundle,
                             MultiFirmwareUpdateTask task, QString resetFailure) {
    if (run->isTestMode) co_return;
    throwIfInterrupted(*run);
    const QString path = task.devicePath;
    if (task.kind == FirmwareKind::sensor &&
        SensorFirmwareUpdatePolicy::shouldResetUvc(bundle.context, task.currentUvcVersion)) {
        if (!resetFailure.isEmpty()) {
            // The bridge did not restart, so the reset closed nothing: the camera is still open (and
            // streams the flash's format). It is let go here and read again once the batch is over.
            auto release = run->preparer->release(bundle);
            co_await std::move(release);
            co_return;
        }
        // The sensor update reset the bridge and closed the camera; its handle is stale.
        run->preparer->detachAfterUvcReset(path);
        co_return;
    }
    run->out.add(
        MultiFirmwareTaskMessageEvent{path, RunMultiFirmwareUpdateBatchUseCase::kRepreparingMessage});
    if (task.kind == FirmwareKind::uvc) {
        // The bridge restarts in its new firmware; the permit stays held meanwhile.
        auto pause = run->wait(run->reprepareWaitMs, run->pauses.get());
        co_await std::move(pause);
        throwIfInterrupted(*run);
    }
    auto release = run->preparer->release(bundle);
    co_await std::move(release);
    throwIfInterrupted(*run);
    auto again = run->preparer->prepareAgain(bundle);
    co_await std::move(again);
}

QCoro::Task<void> flashTask(MultiFwRunPtr run, MultiFirmwareSessionBundle bundle,
                            MultiFirmwareUpdateTask task) {
    const QString path = task.devicePath;
    // A task that waited for its permit while the program began to close never starts.
    throwIfInterrupted(*run);
    run->out.add(MultiFirmwareTaskStartedEvent{path, task});
    std::exception_ptr failure;
    QString resetFailure;
    try {
        FirmwareUpdateRequest request;
        request.camera = bundle.context;
        request.kind = task.kind;
        request.artifact = task.artifact;
        request.uvcFirmwareVersion = task.currentUvcVersion;
        request.isTestMode = run->isTestMode;
        FirmwareUpdateStream updates =
            task.kind == FirmwareKind::uvc ? (*run->updateUvc)(request) : (*run->updateSensor)(request);
        const std::shared_ptr<CancelToken> download = updates.downloadCancel();
        run->downloads.append(download);
        run->active.insert(path, MultiFwRun::Active{bundle, updates.interrupter()});
        if (run->out.isCancelled()) download->cancel();
        auto follow = followUpdate(run, path, request, std::move(updates));
        std::exception_ptr followed;
        try {
            resetFailure = co_await std::move(follow);
        } catch (...) {
            followed = std::current_exception();
        }
        run->downloads.removeAll(download);
        if (followed) std::rethrow_exception(followed);
        // A left update ends as if it were complete: only the run knows it was not.
        throwIfInterrupted(*run);
        auto after = afterFlash(run, bundle, task, resetFailure);
        co_await std::move(after);
    } catch (...) {
        failure = std::current_exception();
    }
    run->active.remove(path);
    // Whatever a left update failed with (a download cut off, a camera let go), the exit ended it.
    if (failure && run->interrupted) {
        failure = std::make_exception_ptr(Failure(RunMultiFirmwareUpdateBatchUseCase::kInterruptedMessage));
    }
    if (failure) {
        const LogData taskData{{QStringLiteral("devicePath"), path},
                               {QStringLiteral("kind"), firmwareKindWire(task.kind)}};
        // Left by the program's close: the update's own line says where it was cut.
        if (run->interrupted) {
            devLogWarning(QStringLiteral("Multi-firmware task cut by the program's close"), kRunMultiFwTag,
                          taskData);
        } else {
            devLogError(QStringLiteral("Multi-firmware task failed"), kRunMultiFwTag, errorText(failure),
                        std::nullopt, taskData);
        }
        if (!run->isTestMode && !run->interrupted && isMultiFwFlashTimeout(failure)) {
            // A camera silent in the middle of its flash is let go now: its handle (and the SDK's wait
            // for the flash) must not outlast the batch.
            auto release = run->preparer->release(bundle);
            co_await std::move(release);
        }
        run->out.add(MultiFirmwareTaskFailedEvent{path, failure});
        std::rethrow_exception(failure);
    }
    run->out.add(MultiFirmwareTaskCompletedEvent{path, task, resetFailure});
}

QCoro::Task<void> runCamera(MultiFwRunPtr run, QList<MultiFirmwareUpdateTask> tasks) {
    for (const MultiFirmwareUpdateTask& task : tasks) {
        if (run->stop) co_return;
        std::exception_ptr failure;
        try {
            const std::optional<MultiFirmwareSessionBundle> bundle = run->store->get(task.devicePath);
            if (!bundle) {
                // Reported, so that the camera's row does not stay queued as if it were still to run.
                auto missing = std::make_exception_ptr(
                    Failure(RunMultiFirmwareUpdateBatchUseCase::kSessionMissingMessage));
                run->out.add(MultiFirmwareTaskFailedEvent{task.devicePath, missing});
                std::rethrow_exception(missing);
            }
            auto flash = withPermit(run->semaphore,
                                    [run, session = *bundle, task] { return flashTask(run, session, task); });
            co_await std::move(flash);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            run->stop = true;
            co_return;
        }
    }
}

QCoro::Task<void> runBatch(MultiFwRunPtr run, QList<QList<MultiFirmwareUpdateTask>> groups) {
    std::vector<QCoro::Task<void>> sequences;
    sequences.reserve(static_cast<std::size_t>(groups.size()));
    for (const auto& group : groups) sequences.push_back(runCamera(run, group));
    for (auto& sequence : sequences) {
        auto done = std::move(sequence);
        co_await std::move(done);
    }
    run->out.add(MultiFirmwareBatchCompletedEvent{QString(), run->interrupted});
    run->out.close();
}

QList<QList<MultiFirmwareUpdateTask>> groupTasksByCamera(
    const QList<MultiFirmwareUpdateTask>& tasks, const MultiFirmwareUpdateSchedulerPolicy& scheduler) {
    QList<QString> order;
    QHash<QString, QList<MultiFirmwareUpdateTask>> byPath;
    for (const auto& task : tasks) {
        if (!byPath.contains(task.devicePath)) order << task.devicePath;
        byPath[task.devicePath] << task;
    }
    QList<QList<MultiFirmwareUpdateTask>> groups;
    for (const QString& path : order) groups << scheduler.orderTasksForCamera(byPath.value(path));
    return groups;
}

}  // namespace

RunMultiFirmwareUpdateBatchUseCase::RunMultiFirmwareUpdateBatchUseCase(
    MultiFirmwareSessionStore& store, MultiFirmwareLocalCameraPreparer& preparer,
    std::unique_ptr<const UpdateUvcFirmwareUseCase> updateUvc,
    std::unique_ptr<const UpdateSensorFirmwareUseCase> updateSensor,
    MultiFirmwareUpdateSchedulerPolicy scheduler, int permits, int reprepareWaitMs, Wait wait)
    : store_(store),
      preparer_(preparer),
      updateUvc_(std::move(updateUvc)),
      updateSensor_(std::move(updateSensor)),
      scheduler_(scheduler),
      permits_(permits),
      reprepareWaitMs_(reprepareWaitMs),
      wait_(wait ? std::move(wait) : Wait([](int ms, QObject* until) -> QCoro::Task<void> {
          auto pause = delayWhileAlive(until, ms);
          co_await std::move(pause);
      })) {}

EventStream<MultiFirmwareBatchEvent> RunMultiFirmwareUpdateBatchUseCase::operator()(
    const QList<MultiFirmwareUpdateTask>& tasks, bool isTestMode) const {
    auto run = std::make_shared<MultiFwRun>();
    run->semaphore = std::make_shared<MultiFwAsyncSemaphore>(permits_);
    run->isTestMode = isTestMode;
    run->reprepareWaitMs = reprepareWaitMs_;
    run->store = &store_;
    run->preparer = &preparer_;
    run->updateUvc = updateUvc_.get();
    run->updateSensor = updateSensor_.get();
    run->wait = wait_;
    run->writes = writes_;
    EventStream<MultiFirmwareBatchEvent> events = run->out;
    // A batch has no cancel of its own; a consumer that stops listening ends only the downloads
    // under way (a flash that began runs to its end) and the tasks not yet begun.
    std::weak_ptr<MultiFwRun> weak = run;
    events.setOnCancel([weak] {
        const auto cancelled = weak.lock();
        if (!cancelled) return;
        cancelled->stop = true;
        for (const auto& download : cancelled->downloads) download->cancel();
    });
    std::erase_if(runs_, [](const std::weak_ptr<MultiFwRun>& r) { return r.expired(); });
    runs_.push_back(run);
    const QList<QList<MultiFirmwareUpdateTask>> groups = groupTasksByCamera(tasks, scheduler_);
    for (const auto& group : groups) run->devicePaths << group.first().devicePath;
    runBatch(run, groups);
    return events;
}

int RunMultiFirmwareUpdateBatchUseCase::activeRuns() const {
    int count = 0;
    for (const auto& weak : runs_) {
        const auto run = weak.lock();
        if (run && !run->out.isClosed()) ++count;
    }
    return count;
}

QCoro::Task<> RunMultiFirmwareUpdateBatchUseCase::interruptForExit(std::function<void()> whenLeft) const {
    std::vector<MultiFirmwareSessionBundle> cameras;
    for (const auto& weak : runs_) {
        const MultiFwRunPtr run = weak.lock();
        if (!run || run->interrupted || run->out.isClosed()) continue;
        run->stop = true;
        run->interrupted = true;
        for (const auto& download : QList<std::shared_ptr<CancelToken>>(run->downloads)) download->cancel();
        // A copy: leaving an update may end its task, which forgets it, at once.
        const QHash<QString, MultiFwRun::Active> active = run->active;
        for (const MultiFwRun::Active& task : active) {
            if (task.interrupt) task.interrupt();
        }
        // Ended on the event loop's next turn: ended here, a pause would run the rest of its task
        // inside this loop over the run's cameras.
        if (run->pauses) QTimer::singleShot(0, [pauses = run->pauses.release()] { delete pauses; });
        // Every camera of the run, also one still waiting for its turn: nothing else lets them go. The
        // stored session is the newest (a camera may have been opened again since its task began).
        for (const QString& path : run->devicePaths) {
            if (const auto stored = store_.get(path)) {
                cameras.push_back(*stored);
            } else if (active.contains(path)) {
                cameras.push_back(active.value(path).bundle);
            }
        }
    }
    if (whenLeft) whenLeft();
    if (cameras.empty()) co_return;
    devLogInfo(QStringLiteral("Interrupting the multi-firmware batch for the exit"), kRunMultiFwTag,
               LogData{{QStringLiteral("cameras"), static_cast<int>(cameras.size())}});
    MultiFirmwareLocalCameraPreparer* const preparer = &preparer_;
    // The exit waits for this only up to its limit and may then end the container, and the preparer
    // with it, while a camera is still being let go: the cameras left then end with the preparer's
    // handles.
    const std::weak_ptr<const void> preparerAlive = preparer->lifetime();
    // A camera being opened again after its flash is not stored any more, and none is opened again
    // after this.
    preparer->refusePreparations();
    auto cut = preparer->cutPreparations();
    co_await std::move(cut);
    for (const MultiFirmwareSessionBundle& bundle : cameras) {
        if (preparerAlive.expired()) co_return;
        auto release = preparer->release(bundle);
        co_await std::move(release);
    }
}

}  // namespace zv
