#include "features/local_camera/data/services/streaming/local_camera_stream_ports.h"

#include <atomic>

#include <QMetaObject>
#include <QObject>

namespace zv {

namespace detail {
struct LocalCameraUiPortCore {
    std::mutex mutex;
    // Frames sent and not yet delivered (or discarded).
    std::atomic<int> framesInTransit{0};
    bool closed = false;
    QObject* receiver = nullptr;  // lives on the UI thread; only touched under the mutex
    LocalCameraUiReceivePort::Listener listener;
    LocalCameraUiReceivePort::Discard discard;
};
}  // namespace detail

namespace {

// One item on its way; discards it unless it reached the listener. A frame counts as in transit until
// its carrier is gone: delivered, or discarded.
struct Carrier {
    LocalCameraStreamPortItem item;
    LocalCameraUiReceivePort::Discard discard;
    bool delivered = false;
    std::weak_ptr<detail::LocalCameraUiPortCore> countedIn;
    ~Carrier() {
        if (!delivered && discard) {
            try {
                discard(item);
            } catch (...) {
            }
        }
        if (auto core = countedIn.lock()) core->framesInTransit.fetch_sub(1);
    }
};

bool isFrame(const LocalCameraStreamPortItem& item) {
    const auto* message = std::get_if<LocalCameraStreamIsolateMessage>(&item);
    return message && (message->type == LocalCameraStreamIsolateMessageType::regularFrame ||
                       message->type == LocalCameraStreamIsolateMessageType::dmaFrame);
}

}  // namespace

int LocalCameraUiSendPort::framesInTransit() const { return core_ ? core_->framesInTransit.load() : 0; }

void LocalCameraWorkerInbox::send(const LocalCameraStreamIsolateMessage& message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
}

std::deque<LocalCameraStreamIsolateMessage> LocalCameraWorkerInbox::takeAll() {
    std::lock_guard lock(mutex_);
    std::deque<LocalCameraStreamIsolateMessage> out;
    out.swap(messages_);
    return out;
}

void LocalCameraUiSendPort::send(LocalCameraStreamPortItem item) const {
    if (!core_) return;
    auto carrier = std::make_shared<Carrier>();
    carrier->item = std::move(item);
    std::unique_lock lock(core_->mutex);
    carrier->discard = core_->discard;
    if (core_->closed || core_->receiver == nullptr) return;  // the carrier discards on release
    std::weak_ptr<detail::LocalCameraUiPortCore> weak = core_;
    if (isFrame(carrier->item)) {
        core_->framesInTransit.fetch_add(1);
        carrier->countedIn = weak;
    }
    QMetaObject::invokeMethod(
        core_->receiver,
        [weak, carrier] {
            auto core = weak.lock();
            if (!core) return;
            LocalCameraUiReceivePort::Listener listener;
            {
                std::lock_guard inner(core->mutex);
                if (core->closed) return;
                listener = core->listener;
            }
            if (!listener) return;
            carrier->delivered = true;
            listener(carrier->item);
        },
        Qt::QueuedConnection);
}

LocalCameraUiReceivePort::LocalCameraUiReceivePort(Discard discard)
    : core_(std::make_shared<detail::LocalCameraUiPortCore>()) {
    core_->discard = std::move(discard);
    core_->receiver = new QObject();
}

LocalCameraUiReceivePort::~LocalCameraUiReceivePort() { close(); }

void LocalCameraUiReceivePort::listen(Listener listener) {
    std::lock_guard lock(core_->mutex);
    core_->listener = std::move(listener);
}

void LocalCameraUiReceivePort::close() {
    QObject* receiver = nullptr;
    {
        std::lock_guard lock(core_->mutex);
        if (core_->closed) return;
        core_->closed = true;
        core_->listener = nullptr;
        receiver = core_->receiver;
        core_->receiver = nullptr;
    }
    // Later: close may run inside one of this port's own deliveries. Items still queued are
    // dropped with the object and discarded by their carriers.
    if (receiver != nullptr) receiver->deleteLater();
}

bool LocalCameraUiReceivePort::isClosed() const {
    std::lock_guard lock(core_->mutex);
    return core_->closed;
}

}  // namespace zv
