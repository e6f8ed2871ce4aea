/*
 * Runs a caller's progress stream inside the camera steps it needs. Each wrapper creates the
 * output stream, ties its cancel to a Link, starts a coroutine and returns the stream without
 * waiting for it. The coroutine gets a handle or opens the camera, relays the body's values
 * through runBody, cleans up, and only then ends the output through finish. The coroutines reach
 * the device through a Gateway whose guard expires with the service, so a session that outlives
 * the service stops making device calls of its own.
 */
#include "features/recondition_tool/data/services/recondition_device_session_service.h"

#include <atomic>
#include <exception>
#include <optional>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "embedder/plugin_host.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/data/services/local_camera_handle_lease.h"
#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"

namespace zv {

namespace {

const QString kSessionTag = QStringLiteral("ReconditionDeviceSessionService");
// Shared by all services in the process and atomic, so no two callers get the same number.
std::atomic<int> gNextSyntheticHandle{-1};

// The gateway as a session borrows it, with the service's guard. The container may dispose of the
// service, and then of the gateway, while a camera step runs: after every wait a coroutine asks the
// guard before it reaches the gateway, or runs the caller's body, again.
struct Gateway {
    // May be followed only while serviceAlive has not expired; the pointer itself cannot tell.
    QuorbelDeviceDatasource* borrowed;
    std::weak_ptr<const bool> serviceAlive;

    bool gone() const { return serviceAlive.expired(); }
    static StateError goneError() {
        return StateError(QStringLiteral("The recondition session service is gone"));
    }
    // Throws rather than answering, so the check drops into the same catch blocks as a failed
    // camera step and reaches the listener as the session's error.
    void ensureThere() const {
        if (gone()) throw goneError();
    }
    // Does no check of its own: call ensureThere() or gone() after a wait before using it.
    QuorbelDeviceDatasource* operator->() const { return borrowed; }
};
using Body = ReconditionDeviceSessionService::ProgressBody;

void sessionLog(const QString& message) { devLogInfo(message, kSessionTag); }
void sessionWarning(const QString& message) { devLogWarning(message, kSessionTag); }

// The listener's cancel reaches the body's stream, whichever wrapper level is running it.
struct Link {
    // Remembers a cancel that comes while the handle is still being acquired or the camera opened,
    // when inner is empty and there is no body to close.
    bool cancelled = false;
    std::optional<EventStream<int>> inner;
};

// Must be called before the session's coroutine starts, because that may run up to its first wait
// at once. The callback and the coroutine share the Link, so it lives as long as either needs it.
std::shared_ptr<Link> linkTo(EventStream<int>& out) {
    auto link = std::make_shared<Link>();
    out.setOnCancel([link] {
        link->cancelled = true;
        if (link->inner) {
            // Closing wakes the relay waiting on the body; cancelling tells the body's producer.
            link->inner->close();
            link->inner->cancel();
        }
    });
    return link;
}

// Runs the body and passes its values on; rethrows the body's error.
QCoro::Task<> runBody(Body body, ZnCameraHandle handle, EventStream<int> out, std::shared_ptr<Link> link) {
    // A cancel before the body began returns without an error: the body is never called, but the
    // wrapper still does its clean-up and closes the output normally.
    if (link->cancelled) co_return;
    EventStream<int> inner = body(handle);
    // Stored before the first wait, so that a cancel during the relay finds the stream to close.
    link->inner = inner;
    while (true) {
        auto next = inner.next();
        const std::optional<int> value = co_await next;
        // The test is on the optional, not the number: progress 0 is passed on, and only an empty
        // answer ends the relay.
        if (!value) break;
        out.add(*value);
    }
}

// Exactly one of the two happens: a null pointer means success and closes the stream, anything
// else is handed on as the error.
void finish(EventStream<int>& out, const std::exception_ptr& error) {
    if (error) {
        out.addError(error);
    } else {
        out.close();
    }
}

// Reads both integer widths a map may carry. A missing key or another type gives 0, and a 64-bit
// value is narrowed to int.
int intField(const EncodableMap& map, const char* key) {
    const EncodableValue* v = map.find(key);
    if (!v) return 0;
    if (const auto* i = v->getIf<int32_t>()) return *i;
    if (const auto* l = v->getIf<int64_t>()) return static_cast<int>(*l);
    return 0;
}

// Given to the lease as its failure callback, so a failed handle step is logged with the handle's
// number.
void logHandleStepFailure(const QString& step, ZnCameraHandle handle, const std::exception_ptr& error) {
    devLogWarning(step + QStringLiteral(" failed: ") + errorText(error), kSessionTag,
                  LogData{{QStringLiteral("handle"), handle.value}});
}

// The wrappers that open the camera close it themselves: the handle's end only releases it.
LocalCameraHandleLease handleLease(const Gateway& gateway, ZnCameraHandle handle) {
    return LocalCameraHandleLease::releaseOnly(*gateway.borrowed, handle, logHandleStepFailure);
}

// Probes the discovered devices in order and answers the index, not a handle, of the first one
// that says it is a Zantri camera. With two devices of which only the second qualifies, index 0 is
// opened, asked and released, then index 1 likewise, and 1 is returned.
QCoro::Task<int> ensureDeviceAvailable(Gateway gateway) {
    auto discovery = gateway->discoverDevices();
    const QStringList names = co_await std::move(discovery);
    if (names.isEmpty()) throw ReconditionDeviceException(QStringLiteral("No device found"));
    for (int index = 0; index < names.size(); ++index) {
        // Checked in every round, because the discovery or the previous probe's release was a
        // wait.
        gateway.ensureThere();
        auto init = gateway->initDevice(index);
        const ZnCameraHandle probe = co_await std::move(init);
        gateway.ensureThere();
        LocalCameraHandleLease lease = handleLease(gateway, probe);
        std::exception_ptr failure;
        bool isMaker = false;
        // The answer's failure is held back because the probe must be released first, and C++
        // allows no co_await inside a catch block. It then ends the search; later devices are not
        // tried.
        try {
            auto question = gateway->isZantriCamera(probe);
            isMaker = co_await std::move(question);
        } catch (...) {
            failure = std::current_exception();
        }
        // Released whatever the answer was, so the caller can initialise the same index afresh
        // without this probe still holding it.
        auto release = lease.close();
        co_await std::move(release);
        if (failure) std::rethrow_exception(failure);
        if (isMaker) co_return index;
    }
    throw ReconditionDeviceException(QStringLiteral("No Zantri camera found"));
}

// Runs the body on the handle the acquisition answers, then releases the handle.
QCoro::Task<> runOnAcquiredHandle(Gateway gateway, QCoro::Task<ZnCameraHandle> acquiring, Body body,
                                  EventStream<int> out, std::shared_ptr<Link> link) {
    // Declared outside the try so that the release below runs on every path. If the acquisition
    // fails it is still the empty lease.
    LocalCameraHandleLease lease;
    std::exception_ptr error;
    try {
        const ZnCameraHandle handle = co_await std::move(acquiring);
        gateway.ensureThere();
        // A synthetic handle is negative: it belongs to no SDK session and the lease holds nothing.
        lease = handleLease(gateway, handle);
        auto running = runBody(body, handle, out, link);
        co_await std::move(running);
    } catch (...) {
        error = std::current_exception();
    }
    // The lease keeps its own calls: the handle goes back even when the service has gone.
    auto release = lease.close();
    // Waits for the release before finishing, so a listener that starts another session when the
    // stream ends finds the handle already returned.
    co_await std::move(release);
    finish(out, error);
}

// Finds the index with a probe handle that is gone by the time it returns, then initialises a
// second handle for the session. The caller has to release that one.
QCoro::Task<ZnCameraHandle> acquireMakerHandle(Gateway gateway) {
    auto find = ensureDeviceAvailable(gateway);
    const int index = co_await std::move(find);
    gateway.ensureThere();
    auto init = gateway->initDevice(index);
    const ZnCameraHandle handle = co_await std::move(init);
    co_return handle;
}

const QString kOneDeviceAtATime = QStringLiteral(
    "More than one device is connected. Please connect one camera at a time for reconditioning.");

// Decides by two counts, the SDK's entries and the boot devices. None listed with 0 or 1 boot
// device gives a synthetic handle; none listed with 2 is refused. One listed with exactly 1 boot
// device is initialised; one listed with 0 or 2, or two listed with any count, is refused.
QCoro::Task<ZnCameraHandle> acquireAnyHandle(Gateway gateway,
                                             ReconditionDeviceSessionService::BootDeviceCounter boot) {
    auto discovery = gateway->discoverDevices();
    const QStringList names = co_await std::move(discovery);
    int bootDevices = 0;
    // Without a counter the boot count stays 0, so a listed device is always refused and only an
    // empty list gets through.
    if (boot) {
        auto counting = boot();
        bootDevices = co_await std::move(counting);
    }
    if (names.isEmpty()) {
        // A bare boot loader that the SDK does not list; with two of them nobody knows which is written.
        if (bootDevices > 1) throw ReconditionDeviceException(kOneDeviceAtATime);
        const ZnCameraHandle synthetic = ReconditionDeviceSessionService::nextSyntheticHandle();
        sessionLog(QStringLiteral("No camera discovery entry found; using synthetic firmware handle ") +
                   QString::number(synthetic.value));
        co_return synthetic;
    }
    // The SDK's one entry must be the one boot device on the bus; anything else is ambiguous.
    if (names.size() != 1 || bootDevices != 1) throw ReconditionDeviceException(kOneDeviceAtATime);
    // Kept outside the try: inside it, a vanished service would be taken for a failed
    // initialisation and answered with a synthetic handle.
    gateway.ensureThere();
    try {
        auto init = gateway->initDevice(0);
        const ZnCameraHandle handle = co_await std::move(init);
        co_return handle;
    } catch (...) {
        // A failed initialisation is no failure of the session: the body still runs, but with a
        // handle that stands for no SDK device.
        const ZnCameraHandle synthetic = ReconditionDeviceSessionService::nextSyntheticHandle();
        sessionWarning(
            QStringLiteral("Failed to initialize discovered device for firmware handle; using synthetic "
                           "handle ") +
            QString::number(synthetic.value) + QStringLiteral(": ") + errorText(std::current_exception()));
        co_return synthetic;
    }
}

// Opens and closes the camera around the body on a handle the caller owns; it is neither acquired
// nor released here.
QCoro::Task<> runWithOpenCamera(Gateway gateway, ZnCameraHandle handle, Body body, EventStream<int> out,
                                std::shared_ptr<Link> link) {
    sessionLog(QStringLiteral("Opening camera for recondition operation"));
    // Set only once the open has returned, so a failed open is not followed by a close.
    bool opened = false;
    std::exception_ptr error;
    try {
        auto open = gateway->openCamera(handle);
        co_await std::move(open);
        opened = true;
        gateway.ensureThere();
        auto running = runBody(body, handle, out, link);
        co_await std::move(running);
        // A body that ended well still fails the session if the service went meanwhile, as the
        // camera can then no longer be closed from here.
        gateway.ensureThere();
    } catch (...) {
        error = std::current_exception();
    }
    if (opened && !gateway.gone()) {
        sessionLog(QStringLiteral("Closing camera after recondition operation"));
        try {
            auto close = gateway->closeCamera(handle);
            co_await std::move(close);
            sessionLog(QStringLiteral("Camera closed after recondition operation"));
        } catch (...) {
            sessionWarning(QStringLiteral("closeCamera failed after recondition operation: ") +
                           errorText(std::current_exception()));
            // A close failure never reaches the listener. After a failed body that body's error
            // stands; after a good one the stream closes normally and the log notes why.
            if (!error) {
                sessionWarning(
                    QStringLiteral("Ignoring closeCamera failure because the device may have re-enumerated"));
            }
        }
    }
    finish(out, error);
}

// Answers whether streaming runs; a failure to start is tolerated.
QCoro::Task<bool> initAndTryStartStreaming(Gateway gateway, ZnCameraHandle handle, int warmUpMs) {
    sessionLog(QStringLiteral("Opening camera for recondition streaming session"));
    auto open = gateway->openCamera(handle);
    co_await std::move(open);
    gateway.ensureThere();
    auto listing = gateway->getFormatList(handle);
    const QList<EncodableMap> formats = co_await std::move(listing);
    gateway.ensureThere();
    if (formats.isEmpty()) throw ReconditionDeviceException(QStringLiteral("No formats available"));
    // The list is not empty here, so the index is never -1 and is within range for the log line
    // below.
    const int index = ReconditionDeviceSessionService::selectBestFormat(formats);
    sessionLog(QStringLiteral("Selected format ") + QString::number(index) + QStringLiteral(": ") +
               channelTextForm(EncodableValue(formats.at(index))));
    auto select = gateway->setFormat(handle, index);
    co_await std::move(select);
    gateway.ensureThere();
    try {
        sessionLog(QStringLiteral("Starting streaming for recondition session, format index: ") +
                   QString::number(index));
        auto start = gateway->startStreaming(handle);
        co_await std::move(start);
        // Gives the stream time to run before the body begins. The wait is skipped when the start
        // fails.
        auto warmUp = delay(warmUpMs);
        co_await std::move(warmUp);
        sessionLog(QStringLiteral("Streaming started for recondition session"));
        co_return true;
    } catch (...) {
        sessionWarning(
            QStringLiteral("Failed to start streaming for recondition session, continue without active "
                           "stream: ") +
            errorText(std::current_exception()));
    }
    co_return false;
}

// Every step runs while the service is there; the first failure is the clean-up's failure.
QCoro::Task<> stopResetAndCloseCamera(Gateway gateway, ZnCameraHandle handle, bool reset, bool streaming) {
    std::exception_ptr first;
    // Works only when called inside a catch block, since it reads the exception being handled.
    const auto note = [&first](const QString& prefix) {
        sessionWarning(prefix + errorText(std::current_exception()));
        if (!first) first = std::current_exception();
    };
    // Each step follows a wait, here or in the caller: once the service has gone, none runs.
    const auto serviceGone = [&first, &gateway] {
        if (!gateway.gone()) return false;
        if (!first) first = std::make_exception_ptr(Gateway::goneError());
        return true;
    };
    // The flag is tested first, so the guard is asked only for a step that was going to run. The
    // close has no flag and always asks.
    if (streaming && !serviceGone()) {
        sessionLog(QStringLiteral("Stopping streaming for recondition session"));
        try {
            auto stop = gateway->stopStreaming(handle);
            co_await std::move(stop);
            sessionLog(QStringLiteral("Streaming stopped for recondition session"));
        } catch (...) {
            note(QStringLiteral("stopStreaming failed: "));
        }
    }
    if (reset && !serviceGone()) {
        sessionLog(QStringLiteral("Resetting UVC for recondition session"));
        try {
            auto resetting = gateway->resetUVC(handle);
            co_await std::move(resetting);
            sessionLog(QStringLiteral("UVC reset completed for recondition session"));
        } catch (...) {
            note(QStringLiteral("resetUVC failed: "));
        }
    }
    if (!serviceGone()) {
        sessionLog(QStringLiteral("Closing camera for recondition session"));
        try {
            auto close = gateway->closeCamera(handle);
            co_await std::move(close);
            sessionLog(QStringLiteral("Camera closed for recondition session"));
        } catch (...) {
            note(QStringLiteral("closeCamera failed: "));
        }
    }
    if (first) std::rethrow_exception(first);
}

// Runs the body between the streaming preparation and the clean-up, on a handle owned by the
// caller. The body runs even when streaming did not start; the flag then only spares the clean-up
// the stop.
QCoro::Task<> runStreamingSession(Gateway gateway, ZnCameraHandle handle, bool reset, int warmUpMs, Body body,
                                  EventStream<int> out, std::shared_ptr<Link> link) {
    sessionLog(QStringLiteral("Preparing streaming session for recondition operation"));
    bool streaming = false;
    try {
        auto prepare = initAndTryStartStreaming(gateway, handle, warmUpMs);
        streaming = co_await std::move(prepare);
    } catch (...) {
        // Nothing to clean up after a failed preparation.
        finish(out, std::current_exception());
        co_return;
    }
    std::exception_ptr error;
    try {
        // Inside the try, so that a vanished service skips the body but still passes through the
        // clean-up and finish.
        gateway.ensureThere();
        auto running = runBody(body, handle, out, link);
        co_await std::move(running);
    } catch (...) {
        error = std::current_exception();
    }
    try {
        auto cleanup = stopResetAndCloseCamera(gateway, handle, reset, streaming);
        co_await std::move(cleanup);
    } catch (...) {
        // The body's error outranks the clean-up's, which is then only logged. After a good body a
        // failed clean-up fails the session, unlike a failed close in runWithOpenCamera.
        if (error) {
            sessionWarning(QStringLiteral("Camera session cleanup failed after operation error: ") +
                           errorText(std::current_exception()));
        } else {
            error = std::current_exception();
        }
    }
    finish(out, error);
}

}  // namespace

ReconditionDeviceSessionService::ReconditionDeviceSessionService(QuorbelDeviceDatasource& gateway,
                                                                 BootDeviceCounter bootDevices,
                                                                 int streamWarmUpMs)
    : gateway_(gateway), bootDevices_(std::move(bootDevices)), streamWarmUpMs_(streamWarmUpMs) {}

ZnCameraHandle ReconditionDeviceSessionService::nextSyntheticHandle() {
    // The post-decrement answers the old value and lowers the counter in one atomic step: the
    // first call gets -1 and leaves -2 for the next.
    return ZnCameraHandle{gNextSyntheticHandle--};
}

// The first pass learns whether any format is MJPG, the second picks the smallest area among those
// allowed. With MJPG 1920x1080, MJPG 640x480 and another type at 320x240, the third is skipped and
// 307200 beats 2073600, so the answer is 1. An empty list gives -1.
int ReconditionDeviceSessionService::selectBestFormat(const QList<EncodableMap>& formats) {
    const int mjpg = static_cast<int>(ZnImageFormat::mjpg);
    bool anyMjpg = false;
    for (const EncodableMap& f : formats) anyMjpg = anyMjpg || intField(f, "format") == mjpg;
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < formats.size(); ++i) {
        if (anyMjpg && intField(formats.at(i), "format") != mjpg) continue;
        // Widened before multiplying, so a large width and height cannot overflow int.
        const qint64 area =
            static_cast<qint64>(intField(formats.at(i), "width")) * intField(formats.at(i), "height");
        // The first allowed format is always taken. The strict comparison then keeps the earlier
        // of two equal areas.
        if (best < 0 || area < bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

EventStream<int> ReconditionDeviceSessionService::withHandleStream(ProgressBody body) const {
    EventStream<int> out;
    auto link = linkTo(out);
    // Holds the guard weakly, so a running session does not keep the service alive.
    const Gateway gateway{&gateway_, alive_};
    // The acquisition begins while this call is being made, since a QCoro task starts at once. The
    // returned task is dropped and the coroutine runs on by itself; its outcome shows only in the
    // stream.
    runOnAcquiredHandle(gateway, acquireMakerHandle(gateway), std::move(body), out, link);
    return out;
}

EventStream<int> ReconditionDeviceSessionService::withAnyHandleStream(ProgressBody body) const {
    EventStream<int> out;
    auto link = linkTo(out);
    const Gateway gateway{&gateway_, alive_};
    // The counter is copied into the coroutine, so counting does not need the service to be still
    // there.
    runOnAcquiredHandle(gateway, acquireAnyHandle(gateway, bootDevices_), std::move(body), out, link);
    return out;
}

EventStream<int> ReconditionDeviceSessionService::withOpenCameraStream(ZnCameraHandle handle,
                                                                       ProgressBody body) const {
    EventStream<int> out;
    auto link = linkTo(out);
    // Everything the coroutine needs is passed by value, so it never reads this object after the
    // return.
    runWithOpenCamera(Gateway{&gateway_, alive_}, handle, std::move(body), out, link);
    return out;
}

EventStream<int> ReconditionDeviceSessionService::withStreamingSessionStream(ZnCameraHandle handle,
                                                                             bool resetAfter,
                                                                             ProgressBody body) const {
    EventStream<int> out;
    auto link = linkTo(out);
    // The warm-up time is copied now for the same reason: the service may be gone when the delay
    // starts.
    runStreamingSession(Gateway{&gateway_, alive_}, handle, resetAfter, streamWarmUpMs_, std::move(body), out,
                        link);
    return out;
}

}  // namespace zv
