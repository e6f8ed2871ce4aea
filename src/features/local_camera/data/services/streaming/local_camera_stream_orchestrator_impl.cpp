/*
 * Manages camera streams by key: it starts a worker for each, passes the worker's events to the
 * stream's sinks and tears both down again. A start first stops the key's old stream, registers a
 * Runtime, then waits for the worker and for the sinks' onStart pass. Stops are counted per key,
 * so a start that waited can tell that a stop came in meanwhile, and callers that stop the same
 * key share one pending stop. Since the object may be destroyed during a wait, coroutines check a
 * weak alive token before they touch members again.
 */
#include "features/local_camera/data/services/streaming/local_camera_stream_orchestrator_impl.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include <QDateTime>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/data/services/streaming/local_camera_base_stream_worker.h"
#include "features/local_camera/data/services/streaming/local_camera_stream_isolate.h"
#include "features/local_camera/domain/services/streaming/local_camera_frame_bounds.h"

namespace zv {

namespace {

const QString kOrchestratorTag = QStringLiteral("LocalCameraStreamOrchestrator");

// Turns the runtime type into a short name for the log: "zv::PreviewSink" has its last "::" at
// index 2, so the text from index 4 is kept. If demangling fails, the raw name is used.
QString className(const LocalCameraFrameSink& sink) {
    const char* mangled = typeid(sink).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    // The demangler allocates its result with malloc, so it needs free; a null result is fine
    // here.
    std::free(demangled);
    const int colons = name.lastIndexOf(QStringLiteral("::"));
    return colons >= 0 ? name.mid(colons + 2) : name;
}

StateError superseded(const LocalCameraStreamKey& key) {
    return StateError(QStringLiteral("Local camera stream start was superseded by a stop request: ") +
                      key.id());
}

StateError notActive(const LocalCameraStreamKey& key) {
    return StateError(QStringLiteral("Local camera stream is not active: ") + key.id());
}

// Only statistics packets count as having no pixels, so a new packet type is treated as a frame
// until it is listed here.
bool carriesPixels(const LocalCameraFramePacket& packet) {
    return dynamic_cast<const LocalCameraFrameStatsPacket*>(&packet) == nullptr;
}

// Ends a sink's run of identical failures: the count of those not logged one by one.
void closeFailureRun(const LocalCameraStreamKey& key, const LocalCameraFrameSink& sink, QString& failingWith,
                     std::int64_t& repeated) {
    // The first failure of a run was already logged by runPass, so a single failure followed by a
    // success adds nothing here.
    if (repeated > 0) {
        devLogError(QStringLiteral("Local camera stream sink failed again the same way"), kOrchestratorTag,
                    failingWith, std::nullopt,
                    LogData{{QStringLiteral("streamKey"), key.id()},
                            {QStringLiteral("sink"), className(sink)},
                            {QStringLiteral("repeats"), qlonglong(repeated)}});
    }
    failingWith.clear();
    repeated = 0;
}

}  // namespace

// The state of one start of one key. Coroutines hold it by shared_ptr, so it outlives its removal
// from runtimes_, and comparing pointers tells an old start from a newer one with the same key.
// The vectors run parallel to sinks.
struct LocalCameraStreamOrchestratorImpl::Runtime {
    explicit Runtime(LocalCameraStreamSession s) : session(std::move(s)) {}

    LocalCameraStreamSession session;
    LocalCameraFrameSinkList sinks;
    // shared: a start or stop in progress holds it across its waits. Deleted later, never inside
    // one of its own calls (onStopped runs inside them).
    std::shared_ptr<LocalCameraStreamWorker> worker;
    QMetaObject::Connection subscription;
    // Fired when the onStart pass is over and also on teardown, so a start that wakes up must
    // still check whether its stream is the active one.
    LocalCameraOneShot startSignal;
    // The stop pass can be asked for by the worker's stopped event and by stopRuntime. The flag
    // lets the first one run it, and stopPassDone lets the other wait for the end.
    bool stopNotified = false;
    LocalCameraOneShot stopPassDone;
    // Per sink: still inside onFrame of an earlier frame.
    std::vector<bool> busyWithFrame;
    // Shared by all sinks of the stream, so only the first skipped frame gives a warning; the rest
    // appear as a total when the stream stops.
    bool dropReported = false;
    std::int64_t droppedFrames = 0;
    // Per sink, while it keeps failing the same way: that failure's text, logged once, and how
    // often it came again since. A sink that fails every frame fills the log with one line and a
    // count, not a line a frame.
    std::vector<QString> failingWith;
    std::vector<std::int64_t> repeatedFailures;
};

LocalCameraStreamOrchestratorImpl::LocalCameraStreamOrchestratorImpl(
    LocalCameraStreamWorkerFactory workerFactory, QObject* parent)
    : QObject(parent), workerFactory_(std::move(workerFactory)) {
    if (!workerFactory_) {
        workerFactory_ = [](const LocalCameraStreamRequest& request, std::function<void()> onStopped) {
            return std::make_unique<LocalCameraBaseStreamWorker>(request, std::move(onStopped));
        };
    }
}

// A destructor cannot await, so workers are disposed without a stop and no onStop pass is started.
// Firing the signals releases starts that still wait for their sinks.
LocalCameraStreamOrchestratorImpl::~LocalCameraStreamOrchestratorImpl() {
    *alive_ = false;
    for (auto& [key, runtime] : runtimes_) {
        QObject::disconnect(runtime->subscription);
        if (runtime->worker) runtime->worker->dispose();
        runtime->startSignal.fire();
    }
}

// Counts the stops asked for a key; a key never stopped reads as 0, without an entry being added.
std::uint64_t LocalCameraStreamOrchestratorImpl::generation(const LocalCameraStreamKey& key) const {
    const auto it = stopIntentGenerations_.find(key);
    return it == stopIntentGenerations_.end() ? 0 : it->second;
}

// A key whose stop is still running counts as streaming, although its runtime has already left
// runtimes_.
bool LocalCameraStreamOrchestratorImpl::isStreaming(const LocalCameraStreamKey& key) const {
    return runtimes_.count(key) > 0 || pendingStops_.count(key) > 0;
}

// Adds up over restarts of the key, unlike the count in Runtime, which covers one start. A frame
// skipped by two sinks counts twice.
std::int64_t LocalCameraStreamOrchestratorImpl::droppedFrameCount(const LocalCameraStreamKey& key) const {
    const auto it = droppedFrames_.find(key);
    return it == droppedFrames_.end() ? 0 : it->second;
}

QCoro::Task<> LocalCameraStreamOrchestratorImpl::start(LocalCameraStreamRequest request,
                                                       LocalCameraFrameSinkList sinks) {
    // Refused before the key's running stream is touched or a worker is made.
    if (auto refusal = LocalCameraFrameBounds::refusal(request.width, request.height, request.format)) {
        throw ArgumentError(*refusal);
    }
    // Read before anything is awaited. If this gives 0 and a stop arrives while the old stream is
    // shutting down, the count becomes 1 and startFrom gives up as superseded.
    const std::uint64_t g = generation(request.key);
    // Tasks are named before awaiting: GCC 12 may destroy temporaries of a co_await expression twice.
    QCoro::Task<> started = startFrom(std::move(request), std::move(sinks), g);
    co_await std::move(started);
}

// The shared path of start and setPreferDmaBuffer. The caller passes the stop count it saw, so a
// stop issued at any point since then cancels the start.
QCoro::Task<> LocalCameraStreamOrchestratorImpl::startFrom(LocalCameraStreamRequest request,
                                                           LocalCameraFrameSinkList sinks, std::uint64_t g) {
    const std::weak_ptr<bool> alive = alive_;
    const LocalCameraStreamKey key = request.key;
    QCoro::Task<> stopped = stopActive(key);
    co_await std::move(stopped);
    // After a wait the orchestrator may be gone. The token is a local copy and can be read, but no
    // member may be.
    if (alive.expired()) co_return;
    if (generation(key) != g) throw superseded(key);

    auto runtime =
        std::make_shared<Runtime>(LocalCameraStreamSession{key, request, QDateTime::currentDateTime()});
    runtime->sinks = std::move(sinks);
    runtime->busyWithFrame.assign(runtime->sinks.size(), false);
    runtime->failingWith.assign(runtime->sinks.size(), QString());
    runtime->repeatedFailures.assign(runtime->sinks.size(), 0);
    // The runtime owns the worker, and the worker's callback and signal lead back to the runtime.
    // A strong pointer in them would form a cycle that keeps both alive.
    const std::weak_ptr<Runtime> weakRuntime = runtime;
    std::unique_ptr<LocalCameraStreamWorker> made = workerFactory_(request, [this, alive, weakRuntime] {
        if (alive.expired()) return;
        if (auto r = weakRuntime.lock()) removeWorker(r);
    });
    // The worker may be released from inside one of its own calls, so the last reference schedules
    // deletion on the event loop instead of deleting at once.
    runtime->worker = std::shared_ptr<LocalCameraStreamWorker>(
        made.release(), [](LocalCameraStreamWorker* w) { w->deleteLater(); });
    // Registered and connected before the worker starts, so that a stop during the start finds the
    // runtime and early events reach the sinks.
    runtimes_[key] = runtime;
    runtime->subscription =
        connect(runtime->worker.get(), &LocalCameraStreamWorker::streamEvent, this,
                [this, weakRuntime](const std::shared_ptr<const LocalCameraStreamEvent>& event) {
                    if (auto r = weakRuntime.lock()) onWorkerEvent(r, event);
                });

    std::exception_ptr failure;
    try {
        // A copy of its own, so the worker stays alive across the wait even if a stop lets go of
        // it meanwhile.
        const std::shared_ptr<LocalCameraStreamWorker> worker = runtime->worker;
        QCoro::Task<> workerStarted = worker->start();
        co_await std::move(workerStarted);
        QCoro::Task<> sinksStarted = runtime->startSignal.wait();
        co_await std::move(sinksStarted);
        if (alive.expired()) co_return;
        if (generation(key) != g) throw superseded(key);
        // Without a stop request, the runtime can still be gone because a sink failed fatally in
        // onStart, the worker ended, or another start replaced it. Success needs this very runtime
        // to be registered.
        const auto it = runtimes_.find(key);
        if (it == runtimes_.end() || it->second != runtime) {
            throw StateError(QStringLiteral("Local camera stream failed while starting: ") + key.id());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (alive.expired()) std::rethrow_exception(failure);
        // Does nothing if a stop has already taken the runtime out of the map, so cleanup is not
        // done twice.
        removeWorker(runtime);
        // A worker start that failed because a stop came in reads as superseded, whatever the worker said.
        if (generation(key) != g) throw superseded(key);
        std::rethrow_exception(failure);
    }
}

// Drops a stream without awaiting the worker's stop or running onStop. It acts only if this
// runtime is still the registered one, so a late callback from an old worker cannot remove its
// successor.
void LocalCameraStreamOrchestratorImpl::removeWorker(const std::shared_ptr<Runtime>& runtime) {
    const auto it = runtimes_.find(runtime->session.key);
    if (it == runtimes_.end() || it->second != runtime) return;
    // Erased before dispose, so that if the worker calls back from there, the nested call finds
    // nothing and returns. The caller's own pointer keeps the runtime alive.
    runtimes_.erase(it);
    QObject::disconnect(runtime->subscription);
    runtime->worker->dispose();
    runtime->startSignal.fire();
}

// The count goes up even when nothing is streaming, and before any wait, so a start already in
// progress sees it at its next check.
QCoro::Task<> LocalCameraStreamOrchestratorImpl::stop(LocalCameraStreamKey key) {
    ++stopIntentGenerations_[key];
    QCoro::Task<> stopped = stopActive(std::move(key));
    co_await std::move(stopped);
}

// Stops the key's stream without counting as a stop request, which lets a restart use it without
// superseding itself. The first caller does the work and receives its error; callers that join
// wait for the end and return normally.
QCoro::Task<> LocalCameraStreamOrchestratorImpl::stopActive(LocalCameraStreamKey key) {
    if (const auto pending = pendingStops_.find(key); pending != pendingStops_.end()) {
        const std::shared_ptr<PendingStop> stop = pending->second;
        QCoro::Task<> done = stop->done.wait();
        co_await std::move(done);
        co_return;
    }
    const auto found = runtimes_.find(key);
    if (found == runtimes_.end()) co_return;
    const std::shared_ptr<Runtime> runtime = found->second;
    // Leaves runtimes_ before the first wait, so no second caller can begin another stop of the
    // same runtime; later ones find the entry in pendingStops_ instead.
    runtimes_.erase(found);

    const std::weak_ptr<bool> alive = alive_;
    auto stop = std::make_shared<PendingStop>();
    pendingStops_[key] = stop;
    try {
        QCoro::Task<> stopped = stopRuntime(runtime);
        co_await std::move(stopped);
    } catch (...) {
        stop->error = std::current_exception();
    }
    // Fired before the alive check and after failures too, so joined callers wake up in either
    // case.
    stop->done.fire();
    if (alive.expired()) co_return;
    // dispose clears the map, and a newer stop may have taken the slot during the wait, so only
    // this stop's own entry is erased.
    if (const auto it = pendingStops_.find(key); it != pendingStops_.end() && it->second == stop) {
        pendingStops_.erase(it);
    }
    if (stop->error) std::rethrow_exception(stop->error);
}

// Events stay connected until the worker has stopped, so what it emits while stopping still
// reaches the sinks. notifyStop then runs the onStop pass, or waits for it if the stopped event
// has already begun it.
QCoro::Task<> LocalCameraStreamOrchestratorImpl::stopRuntime(std::shared_ptr<Runtime> runtime) {
    const std::shared_ptr<LocalCameraStreamWorker> worker = runtime->worker;
    QCoro::Task<> workerStopped = worker->stop();
    co_await std::move(workerStopped);
    QObject::disconnect(runtime->subscription);
    worker->dispose();
    // A start still waiting for its sinks' onStart must not wait for ever.
    runtime->startSignal.fire();
    QCoro::Task<> notified = notifyStop(runtime);
    co_await std::move(notified);
}

QCoro::Task<> LocalCameraStreamOrchestratorImpl::stopKeys(
    std::function<bool(const LocalCameraStreamKey&)> matches) {
    // Keys are gathered first because stop changes both maps, which would break iterating over
    // them. The set merges a key that is found in both.
    std::unordered_set<LocalCameraStreamKey> keys;
    for (const auto& [key, runtime] : runtimes_) {
        if (matches(key)) keys.insert(key);
    }
    // Includes stops already under way, so the caller also waits for those, and a start waiting
    // behind one of them is superseded.
    for (const auto& [key, stop] : pendingStops_) {
        if (matches(key)) keys.insert(key);
    }
    // Start every stop before waiting for any, so that they run side by side.
    std::vector<QCoro::Task<>> stops;
    stops.reserve(keys.size());
    for (const LocalCameraStreamKey& key : keys) stops.push_back(stop(key));
    std::exception_ptr first;
    // Every task is awaited even after one fails, so no stop is still running when this returns;
    // the first error is thrown and later ones are dropped.
    for (QCoro::Task<>& task : stops) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

QCoro::Task<> LocalCameraStreamOrchestratorImpl::stopAll() {
    QCoro::Task<> stopped = stopKeys([](const LocalCameraStreamKey&) { return true; });
    co_await std::move(stopped);
}

// Matches the key's id as well as its device path, so a caller may pass either. The path is
// captured by value and so does not depend on the caller's string.
QCoro::Task<> LocalCameraStreamOrchestratorImpl::stopByDevicePath(QString devicePath) {
    QCoro::Task<> stopped = stopKeys([devicePath](const LocalCameraStreamKey& key) {
        return key.devicePath() == devicePath || key.id() == devicePath;
    });
    co_await std::move(stopped);
}

// The object remains usable for reading afterwards: the totals of skipped frames are not cleared,
// only the pending stops and the stop counts.
QCoro::Task<> LocalCameraStreamOrchestratorImpl::dispose() {
    const std::weak_ptr<bool> alive = alive_;
    QCoro::Task<> stopped = stopAll();
    co_await std::move(stopped);
    if (alive.expired()) co_return;
    pendingStops_.clear();
    stopIntentGenerations_.clear();
}

// Passed on only for a stream that prefers DMA, since a regular stream posts regular frames
// anyway. A key that is being stopped counts as not active and throws.
void LocalCameraStreamOrchestratorImpl::requestRegularFrame(const LocalCameraStreamKey& key) {
    const auto it = runtimes_.find(key);
    if (it == runtimes_.end()) throw notActive(key);
    if (it->second->session.request.preferDmaBuffer) it->second->worker->requestRegularFrame();
}

// Switches the mode by restarting the stream with the same sinks, and answers the mode before the
// call: a change from false to true returns false. If the restart fails, the old mode is started
// again, but the caller still gets the original error.
QCoro::Task<bool> LocalCameraStreamOrchestratorImpl::setPreferDmaBuffer(LocalCameraStreamKey key,
                                                                        bool prefer) {
    const auto it = runtimes_.find(key);
    if (it == runtimes_.end()) throw notActive(key);
    const LocalCameraStreamRequest oldRequest = it->second->session.request;
    const bool previous = oldRequest.preferDmaBuffer;
    if (prefer == previous) co_return previous;

    // Request and sinks are copied because startFrom takes the old runtime out of the map, which
    // leaves the iterator invalid.
    const LocalCameraFrameSinkList sinks = it->second->sinks;
    const std::uint64_t g = generation(key);
    const std::weak_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        QCoro::Task<> restarted = startFrom(oldRequest.copyWith(prefer), sinks, g);
        co_await std::move(restarted);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return previous;
    // A stop that came in meanwhile wins: the old mode must not be brought back after someone
    // asked for the stream to end.
    if (alive.expired() || generation(key) != g) std::rethrow_exception(failure);

    const LogData data{{QStringLiteral("streamKey"), key.id()},
                       {QStringLiteral("preferDmaBuffer"), previous},
                       {QStringLiteral("restartError"), errorText(failure)}};
    std::exception_ptr restoreFailure;
    try {
        // Uses the stop count from before the first attempt, so a stop during the restoring start
        // cancels that one too.
        QCoro::Task<> restored = startFrom(oldRequest, sinks, g);
        co_await std::move(restored);
    } catch (...) {
        restoreFailure = std::current_exception();
    }
    if (restoreFailure) {
        devLogError(QStringLiteral("Failed to restore previous local camera frame mode"), kOrchestratorTag,
                    errorText(restoreFailure), std::nullopt, data);
    } else {
        devLogWarning(QStringLiteral("Restored previous local camera frame mode after restart failure"),
                      kOrchestratorTag, data);
    }
    std::rethrow_exception(failure);
}

// The handlers' tasks are not awaited here. Each takes the runtime, and the packet or event it
// needs, by value, so these live on after the signal's arguments are gone.
void LocalCameraStreamOrchestratorImpl::onWorkerEvent(
    const std::shared_ptr<Runtime>& runtime, const std::shared_ptr<const LocalCameraStreamEvent>& event) {
    // Each event is handled on its own: a slow pass does not hold back the next event.
    if (dynamic_cast<const LocalCameraStreamStartedEvent*>(event.get())) {
        handleStarted(runtime);
    } else if (const auto* frame = dynamic_cast<const LocalCameraStreamFrameEvent*>(event.get())) {
        handleFrame(runtime, frame->sharedPacket());
    } else if (auto error = std::dynamic_pointer_cast<const LocalCameraStreamErrorEvent>(event)) {
        handleError(runtime, std::move(error));
    } else if (dynamic_cast<const LocalCameraStreamStoppedEvent*>(event.get())) {
        notifyStop(runtime);
    }
}

QCoro::Task<> LocalCameraStreamOrchestratorImpl::handleStarted(std::shared_ptr<Runtime> runtime) {
    try {
        QCoro::Task<> pass = runPass(
            runtime, [runtime](LocalCameraFrameSink& sink) { return sink.onStart(runtime->session); }, true,
            true);
        co_await std::move(pass);
    } catch (...) {
    }
    // Fires after a failed pass too, or startFrom would wait for ever. If the failure was fatal,
    // the pass has already removed the runtime, and startFrom reports that instead of success.
    runtime->startSignal.fire();
}

// The shared packet stays alive for the whole pass, because sinks only get a reference to it and
// may suspend while they use it.
QCoro::Task<> LocalCameraStreamOrchestratorImpl::handleFrame(
    std::shared_ptr<Runtime> runtime, std::shared_ptr<const LocalCameraFramePacket> packet) {
    try {
        QCoro::Task<> pass = runPass(
            runtime, [packet](LocalCameraFrameSink& sink) { return sink.onFrame(*packet); }, true, true,
            packet.get());
        co_await std::move(pass);
    } catch (...) {
    }
    // Runs only once the last sink is done, and also when the pass threw. A frame no sink took
    // over would otherwise never be given back. Statistics packets own nothing and match neither
    // branch.
    try {
        if (const auto* regular = dynamic_cast<const LocalCameraRegularFramePacket*>(packet.get())) {
            regular->bufferLease().releaseIfUnconsumed();
        } else if (const auto* dma = dynamic_cast<const LocalCameraDmaFramePacket*>(packet.get())) {
            dma->releaseIfUnconsumed();
        }
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Failed to release unconsumed local camera frame ownership"),
                    kOrchestratorTag, errorText(e), std::nullopt,
                    LogData{{QStringLiteral("streamKey"), runtime->session.key.id()}});
    }
}

QCoro::Task<> LocalCameraStreamOrchestratorImpl::handleError(
    std::shared_ptr<Runtime> runtime, std::shared_ptr<const LocalCameraStreamErrorEvent> event) {
    // The stream ends here: the log says which camera and why, whatever the sinks do with it.
    const LocalCameraStreamRequest& request = runtime->session.request;
    devLogError(QStringLiteral("Local camera stream ended with an error"), kOrchestratorTag,
                QStringLiteral("%1 (code %2)")
                    .arg(localCameraStreamErrorMeaning(event->errorCode()))
                    .arg(event->errorCode()),
                std::nullopt,
                LogData{{QStringLiteral("streamKey"), runtime->session.key.id()},
                        {QStringLiteral("devicePath"), request.devicePath},
                        {QStringLiteral("cameraId"), qint64(request.cameraId)},
                        {QStringLiteral("handleId"), qint64(request.handleId)},
                        {QStringLiteral("errorCode"), qint64(event->errorCode())},
                        {QStringLiteral("meaning"), localCameraStreamErrorMeaning(event->errorCode())}});
    try {
        // Reporting is off, because a sink that fails while handling an error must not cause
        // another round of onError; a fatal failure still stops the stream.
        QCoro::Task<> pass = runPass(
            runtime, [event](LocalCameraFrameSink& sink) { return sink.onError(*event); }, false, true);
        co_await std::move(pass);
    } catch (...) {
    }
}

// Runs the onStop pass at most once per start.
QCoro::Task<> LocalCameraStreamOrchestratorImpl::notifyStop(std::shared_ptr<Runtime> runtime) {
    if (runtime->stopNotified) {
        QCoro::Task<> done = runtime->stopPassDone.wait();
        co_await std::move(done);
        co_return;
    }
    // Set before the first wait, so a second caller arriving during the pass takes the branch
    // above.
    runtime->stopNotified = true;
    // Unfinished runs of equal failures are closed here, since no later success or different
    // failure may come to log their count.
    for (std::size_t i = 0; i < runtime->sinks.size(); ++i) {
        closeFailureRun(runtime->session.key, *runtime->sinks[i], runtime->failingWith[i],
                        runtime->repeatedFailures[i]);
    }
    if (runtime->droppedFrames > 0) {
        devLogInfo(QStringLiteral("Local camera frames skipped by busy sinks during the stream"),
                   kOrchestratorTag,
                   LogData{{QStringLiteral("streamKey"), runtime->session.key.id()},
                           {QStringLiteral("skippedFrames"), qlonglong(runtime->droppedFrames)}});
    }
    try {
        // Stopping on a fatal failure is off. After a stopped event it would call stopActive,
        // whose notifyStop waits for stopPassDone, and that is fired only once this same pass has
        // ended.
        QCoro::Task<> pass = runPass(
            runtime, [runtime](LocalCameraFrameSink& sink) { return sink.onStop(runtime->session); }, true,
            false);
        co_await std::move(pass);
    } catch (...) {
    }
    // Fired even if the pass threw, because stopRuntime may be waiting for it.
    runtime->stopPassDone.fire();
}

// Calls one operation on the sinks in list order, each awaited before the next. A nonFatal failure
// is logged and the pass goes on; any other ends it, so later sinks miss the call. frame is given
// only for onFrame and turns on the busy check.
QCoro::Task<> LocalCameraStreamOrchestratorImpl::runPass(std::shared_ptr<Runtime> runtime,
                                                         Operation operation, bool reportFatalFailure,
                                                         bool stopOnFatalFailure,
                                                         const LocalCameraFramePacket* frame) {
    const std::weak_ptr<bool> alive = alive_;
    const LocalCameraStreamKey key = runtime->session.key;
    for (std::size_t i = 0; i < runtime->sinks.size(); ++i) {
        // A copy, so the sink outlives the waits below.
        const std::shared_ptr<LocalCameraFrameSink> sink = runtime->sinks[i];
        if (frame != nullptr) {
            // A sink still busy with the previous frame skips this one, so slow sinks cannot pile
            // up passes without bound; the frame still reaches the sinks after it.
            if (runtime->busyWithFrame[i]) {
                // Skipped statistics packets are not counted. The alive check is needed because
                // the total per key is a member of the orchestrator, while the runtime is held by
                // this coroutine.
                if (carriesPixels(*frame) && !alive.expired()) {
                    ++droppedFrames_[key];
                    ++runtime->droppedFrames;
                    if (!runtime->dropReported) {
                        runtime->dropReported = true;
                        devLogWarning(
                            QStringLiteral(
                                "Local camera frame skipped by a sink still busy with the previous frame"),
                            kOrchestratorTag,
                            LogData{{QStringLiteral("streamKey"), key.id()},
                                    {QStringLiteral("sink"), className(*sink)}});
                    }
                }
                continue;
            }
            // Set before the call, because onFrame may suspend and let the next frame's pass run.
            // With sink 0 still on frame 1, frame 2 skips it and goes on to sink 1.
            runtime->busyWithFrame[i] = true;
        }
        std::exception_ptr failure;
        try {
            QCoro::Task<> call = operation(*sink);
            co_await std::move(call);
        } catch (...) {
            failure = std::current_exception();
        }
        // Cleared after a failure as well, or one exception would shut the sink out of all later
        // frames.
        if (frame != nullptr) runtime->busyWithFrame[i] = false;
        if (!failure) {
            closeFailureRun(key, *sink, runtime->failingWith[i], runtime->repeatedFailures[i]);
            continue;
        }

        const LocalCameraFrameSinkFailurePolicy policy = sink->failurePolicy();
        const QString text = errorText(failure);
        // An empty text never matches, because an empty entry means that no run is open. Failures
        // A, A, A, B log A once, then a count of 2, then B.
        if (!text.isEmpty() && text == runtime->failingWith[i]) {
            ++runtime->repeatedFailures[i];
        } else {
            closeFailureRun(key, *sink, runtime->failingWith[i], runtime->repeatedFailures[i]);
            runtime->failingWith[i] = text;
            devLogError(QStringLiteral("Local camera stream sink failed"), kOrchestratorTag, text,
                        std::nullopt,
                        LogData{{QStringLiteral("streamKey"), key.id()},
                                {QStringLiteral("sink"), className(*sink)},
                                {QStringLiteral("failurePolicy"), memberName(policy)}});
        }
        if (policy == LocalCameraFrameSinkFailurePolicy::nonFatal) continue;

        if (reportFatalFailure) {
            // The same -999 that errorCodeValue gives for unknown; localCameraStreamErrorMeaning
            // words it to cover a failed sink as well.
            const auto event = std::make_shared<const LocalCameraStreamErrorEvent>(key, -999);
            // Tells the whole list, including the sink that failed. The nested pass has reporting
            // off, so the recursion goes no deeper than this.
            QCoro::Task<> report = runPass(
                runtime, [event](LocalCameraFrameSink& s) { return s.onError(*event); }, false, true);
            co_await std::move(report);
        }
        if (stopOnFatalFailure && !alive.expired()) {
            // Only this start's stream: a pass of an older start must not stop a newer one.
            const auto active = runtimes_.find(key);
            if (active != runtimes_.end() && active->second == runtime) {
                // stopActive rather than stop, so the stop count stays the same and a start in
                // progress reports that it failed while starting, not that it was superseded.
                QCoro::Task<> stopped = stopActive(key);
                co_await std::move(stopped);
            }
        }
        co_return;
    }
}

}  // namespace zv
