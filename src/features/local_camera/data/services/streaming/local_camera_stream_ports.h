#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <variant>

#include "features/local_camera/data/services/streaming/local_camera_stream_isolate_payloads.h"

class QObject;

namespace zv {

// The worker's own receive port: the UI side puts messages in, the worker takes them between frames.
class LocalCameraWorkerInbox {
public:
    void send(const LocalCameraStreamIsolateMessage& message);
    std::deque<LocalCameraStreamIsolateMessage> takeAll();

private:
    std::mutex mutex_;
    std::deque<LocalCameraStreamIsolateMessage> messages_;
};

// What a worker sends to the UI side: first its own port (shared: the worker thread reads it, the UI
// side writes it), then messages.
using LocalCameraStreamPortItem =
    std::variant<std::shared_ptr<LocalCameraWorkerInbox>, LocalCameraStreamIsolateMessage>;

namespace detail {
struct LocalCameraUiPortCore;
}

// The sending end of a UI-side receive port; usable from any thread. Items reach the listener on
// the UI thread in the order sent. An item that is never delivered (port closed before or while it
// travels) goes to the port's discard action, so frames in transit are not leaked.
class LocalCameraUiSendPort {
public:
    LocalCameraUiSendPort() = default;
    void send(LocalCameraStreamPortItem item) const;
    // Frames (regular or DMA) sent that the UI side has not taken yet.
    int framesInTransit() const;
    explicit operator bool() const { return core_ != nullptr; }

private:
    friend class LocalCameraUiReceivePort;
    explicit LocalCameraUiSendPort(std::shared_ptr<detail::LocalCameraUiPortCore> core)
        : core_(std::move(core)) {}
    // shared: the sending threads and the receive port hold it; items in transit outlive both ends
    // shared: with the worker thread, which posts through it until it stops.
    std::shared_ptr<detail::LocalCameraUiPortCore> core_;
};

// Created, listened to and closed on the UI thread.
class LocalCameraUiReceivePort {
public:
    using Listener = std::function<void(const LocalCameraStreamPortItem&)>;
    // Called for undelivered items, on whichever thread notices them; must be thread-safe.
    using Discard = std::function<void(const LocalCameraStreamPortItem&)>;

    explicit LocalCameraUiReceivePort(Discard discard);
    ~LocalCameraUiReceivePort();
    LocalCameraUiReceivePort(const LocalCameraUiReceivePort&) = delete;
    LocalCameraUiReceivePort& operator=(const LocalCameraUiReceivePort&) = delete;

    void listen(Listener listener);
    LocalCameraUiSendPort sendPort() const { return LocalCameraUiSendPort(core_); }
    void close();
    bool isClosed() const;

private:
    std::shared_ptr<detail::LocalCameraUiPortCore> core_;
};

}  // namespace zv
