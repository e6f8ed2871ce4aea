#pragma once

#include <exception>
#include <functional>
#include <map>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// One camera handle, held from initDevice to its end. The end undoes what the handle has: it stops
// the stream when one runs, closes the camera (which also ends an open still pending) and releases
// the handle, each step once and each even when the one before failed. The end is an awaited
// close(), or else the lease's destruction, which hands the same steps to a task of their own.
class LocalCameraHandleLease {
public:
    // How a close went: the first failed step's error (each is logged), none when every step went
    // through or nothing was held.
    struct Closed {
        std::exception_ptr firstFailure;
    };
    // Writes one failed step ("stopStreaming", "closeCamera" or "releaseHandle") to the log.
    using StepFailureLog =
        std::function<void(const QString& step, ZnCameraHandle handle, const std::exception_ptr& error)>;

    // A warning under the tag with data {handle, step}: "<step> failed for camera handle <n>:
    // <error>", or with a camera's words "<step> failed while releasing <camera>: <error>".
    static StepFailureLog warningUnder(QString tag, QString camera = {});

    LocalCameraHandleLease() = default;
    // A negative handle is an SDK error code, not a camera: the lease then holds nothing. Without
    // a log, failed steps are warnings under the tag "LocalCameraHandleLease". The gateway is only
    // borrowed here: the lease keeps its handle-ending calls.
    LocalCameraHandleLease(QuorbelDeviceDatasource& gateway, ZnCameraHandle handle, StepFailureLog log = {});
    // With the calls taken from the gateway earlier, for a holder that may no longer reach it.
    LocalCameraHandleLease(QuorbelDeviceDatasource::HandleEndCalls calls, ZnCameraHandle handle,
                           StepFailureLog log = {});
    // A handle whose camera its holder never opens (a probe): the end only releases it.
    static LocalCameraHandleLease releaseOnly(QuorbelDeviceDatasource& gateway, ZnCameraHandle handle,
                                              StepFailureLog log = {});

    LocalCameraHandleLease(LocalCameraHandleLease&& other) noexcept;
    // Ends what this lease held (as its destruction would) before it takes the other's handle.
    LocalCameraHandleLease& operator=(LocalCameraHandleLease&& other) noexcept;
    LocalCameraHandleLease(const LocalCameraHandleLease&) = delete;
    LocalCameraHandleLease& operator=(const LocalCameraHandleLease&) = delete;
    ~LocalCameraHandleLease();

    bool holds() const { return state_.has_value(); }
    // An invalid handle when the lease holds nothing.
    ZnCameraHandle handle() const;
    bool isStreaming() const;
    // Set when the holder starts the stream, cleared when it stops it.
    void setStreaming(bool streaming);

    // Ends the lease: the lease lets go of the handle at the call, then the steps run.
    QCoro::Task<Closed> close();
    // Lets go of the handle without any step, for a camera something else has closed already.
    ZnCameraHandle forget();

private:
    struct State {
        // Values, not the gateway: a lease ended while its container is disposed still runs them.
        QuorbelDeviceDatasource::HandleEndCalls calls;
        ZnCameraHandle handle;
        StepFailureLog log;
        bool closesCamera = true;
        bool streaming = false;
    };

    // Takes everything by value: a lease ended by its destruction is gone while the steps run.
    static QCoro::Task<Closed> runSteps(State state);
    void endInBackground() noexcept;

    std::optional<State> state_;
};

// The leases of a holder of several cameras, one per device path.
class LocalCameraHandleLeasesByPath {
public:
    // A lease already kept under the path ends as its destruction would.
    void put(const QString& devicePath, LocalCameraHandleLease lease);
    // The path's lease when it holds this handle, else an empty one: a stale copy of a session
    // must not end the camera opened under its path since.
    LocalCameraHandleLease take(const QString& devicePath, ZnCameraHandle handle);

private:
    std::map<QString, LocalCameraHandleLease> leases_;
};

}  // namespace zv
