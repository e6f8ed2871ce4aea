/*
 * Makes sure that a camera handle is ended once, by whoever holds its lease. A lease holds a State
 * or nothing; close, forget, moving and destruction each take that State out, so no second path
 * can end the same handle. runSteps then stops the stream, closes the camera and releases the
 * handle, carrying on past failures. close lets the caller wait for this, while destruction and
 * assignment leave it running in the background. LocalCameraHandleLeasesByPath parks leases by
 * device path until they are taken back.
 */
#include "features/local_camera/data/services/local_camera_handle_lease.h"

#include <utility>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"

namespace zv {

LocalCameraHandleLease::StepFailureLog LocalCameraHandleLease::warningUnder(QString tag, QString camera) {
    return [tag = std::move(tag), camera = std::move(camera)](const QString& step, ZnCameraHandle handle,
                                                              const std::exception_ptr& error) {
        // For step closeCamera and handle 3 this gives "closeCamera failed for camera handle 3";
        // with the camera text "Front" it gives "closeCamera failed while releasing Front".
        const QString which =
            camera.isEmpty() ? QStringLiteral(" failed for camera handle ") + QString::number(handle.value)
                             : QStringLiteral(" failed while releasing ") + camera;
        devLogWarning(step + which + QStringLiteral(": ") + errorText(error), tag,
                      LogData{{QStringLiteral("handle"), handle.value}, {QStringLiteral("step"), step}});
    };
}

LocalCameraHandleLease::LocalCameraHandleLease(QuorbelDeviceDatasource& gateway, ZnCameraHandle handle,
                                               StepFailureLog log)
    : LocalCameraHandleLease(gateway.handleEndCalls(), handle, std::move(log)) {}

LocalCameraHandleLease::LocalCameraHandleLease(QuorbelDeviceDatasource::HandleEndCalls calls,
                                               ZnCameraHandle handle, StepFailureLog log) {
    // A lease on an invalid handle stays empty, so callers may wrap the result of initDevice
    // unchecked: later calls on the lease then do nothing.
    if (!handle.isValid()) return;
    if (!log) log = warningUnder(QStringLiteral("LocalCameraHandleLease"));
    state_.emplace(State{std::move(calls), handle, std::move(log)});
}

// For a handle whose camera this lease must not close: the closing step is left out, while the
// release still runs.
LocalCameraHandleLease LocalCameraHandleLease::releaseOnly(QuorbelDeviceDatasource& gateway,
                                                           ZnCameraHandle handle, StepFailureLog log) {
    LocalCameraHandleLease lease(gateway, handle, std::move(log));
    if (lease.state_) lease.state_->closesCamera = false;
    return lease;
}

// A moved-from optional still counts as filled, so the source is set to nullopt explicitly.
// Otherwise both leases would end the same handle.
LocalCameraHandleLease::LocalCameraHandleLease(LocalCameraHandleLease&& other) noexcept
    : state_(std::exchange(other.state_, std::nullopt)) {}

LocalCameraHandleLease& LocalCameraHandleLease::operator=(LocalCameraHandleLease&& other) noexcept {
    if (this != &other) {
        // The handle held so far is ended before the new one is taken over; overwriting the state
        // would lose it. The self check above keeps a lease from ending its own handle.
        endInBackground();
        state_ = std::exchange(other.state_, std::nullopt);
    }
    return *this;
}

LocalCameraHandleLease::~LocalCameraHandleLease() { endInBackground(); }

ZnCameraHandle LocalCameraHandleLease::handle() const { return state_ ? state_->handle : ZnCameraHandle{}; }

bool LocalCameraHandleLease::isStreaming() const { return state_ && state_->streaming; }

void LocalCameraHandleLease::setStreaming(bool streaming) {
    if (state_) state_->streaming = streaming;
}

// Not a coroutine itself: the state leaves the lease during the call, before anything is awaited.
// The lease may therefore be destroyed while the task runs, and a second close finds nothing, runs
// no step and reports no failure.
QCoro::Task<LocalCameraHandleLease::Closed> LocalCameraHandleLease::close() {
    std::optional<State> taken = std::exchange(state_, std::nullopt);
    if (!taken) return runSteps(State{});
    return runSteps(std::move(*taken));
}

// Gives up the handle without ending it, so the caller takes on that duty. An empty lease returns
// a default handle.
ZnCameraHandle LocalCameraHandleLease::forget() {
    const ZnCameraHandle handle = this->handle();
    state_.reset();
    return handle;
}

// Called from the destructor and the move assignment, neither of which can wait or let an
// exception out. Failures of single steps are still logged by runSteps.
void LocalCameraHandleLease::endInBackground() noexcept {
    std::optional<State> taken = std::exchange(state_, std::nullopt);
    if (!taken) return;
    try {
        // Dropping the task leaves it running to its end.
        auto steps = runSteps(std::move(*taken));
    } catch (...) {
        // Not even a task could be made: the handle stays with the SDK.
    }
}

// Takes the state by value, so that it lives in the coroutine and outlasts the lease. The step
// table points into it and has to stay in this function.
QCoro::Task<LocalCameraHandleLease::Closed> LocalCameraHandleLease::runSteps(State state) {
    using Call = std::function<QCoro::Task<>(ZnCameraHandle)>;
    struct Step {
        const char* name;
        const Call* call;
        bool runs;
    };
    // The order is the order of execution: the stream ends before its camera closes, and the
    // handle goes last because the other two steps need it.
    const Step steps[] = {
        {"stopStreaming", &state.calls.stopStreaming, state.streaming},
        {"closeCamera", &state.calls.closeCamera, state.closesCamera},
        {"releaseHandle", &state.calls.releaseHandle, true},
    };
    Closed closed;
    const ZnCameraHandle handle = state.handle;
    for (const Step& step : steps) {
        if (!step.runs || !*step.call) continue;
        std::exception_ptr error;
        // The call itself is inside the try block too, since it may throw before there is a task
        // to await.
        try {
            auto call = (*step.call)(handle);
            co_await std::move(call);
        } catch (...) {
            error = std::current_exception();
        }
        if (!error) continue;
        // Only the first failure is reported in the result; later ones are just logged. If
        // closeCamera and releaseHandle both fail, firstFailure holds the error of closeCamera.
        if (!closed.firstFailure) closed.firstFailure = error;
        try {
            state.log(QString::fromLatin1(step.name), handle, error);
        } catch (...) {
            // A log that fails must not keep the handle from its next step.
        }
    }
    co_return closed;
}

void LocalCameraHandleLeasesByPath::put(const QString& devicePath, LocalCameraHandleLease lease) {
    // A lease already stored under this path is replaced by move assignment, which ends its handle
    // in the background.
    leases_[devicePath] = std::move(lease);
}

LocalCameraHandleLease LocalCameraHandleLeasesByPath::take(const QString& devicePath, ZnCameraHandle handle) {
    auto it = leases_.find(devicePath);
    // The path alone is not enough: if it now holds handle 5 and the caller asks for 3, an empty
    // lease is returned and the stored one stays in place.
    if (it == leases_.end() || it->second.handle() != handle) return {};
    // Moved out before the erase, because destroying a lease that still holds its handle would end
    // it.
    LocalCameraHandleLease lease = std::move(it->second);
    leases_.erase(it);
    return lease;
}

}  // namespace zv
