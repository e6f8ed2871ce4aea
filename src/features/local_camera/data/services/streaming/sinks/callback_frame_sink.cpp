/*
 * Passes frame rates and stream errors to callbacks, with a slot number in place of the stream
 * key. onStart arms a single-shot timer for the stream, frame-rate packets push it back, and
 * onStop removes it. When the timer runs out, the rate callback gets 0.
 */
#include "features/local_camera/data/services/streaming/sinks/callback_frame_sink.h"

#include <QHash>

namespace zv {

int CallbackFrameSink::slotKey(const LocalCameraStreamKey& key) {
    if (key.slotIndex()) return *key.slotIndex();
    // The mask drops the sign bit, so the int is never negative: a hash of 0x80000005 gives 5.
    return int(qHash(key.id()) & 0x7fffffff);
}

CallbackFrameSink::CallbackFrameSink(OnError onError, OnFrameStats onFrameStats, int stallMs)
    : onError_(std::move(onError)), onFrameStats_(std::move(onFrameStats)), stallMs_(stallMs) {}

CallbackFrameSink::CallbackFrameSink(AwaitErrors, AwaitedOnError onError, OnFrameStats onFrameStats,
                                     int stallMs)
    : awaitedOnError_(std::move(onError)), onFrameStats_(std::move(onFrameStats)), stallMs_(stallMs) {}

CallbackFrameSink::~CallbackFrameSink() = default;

void CallbackFrameSink::watchForStall(const LocalCameraStreamKey& key) {
    if (!onFrameStats_ || stallMs_ <= 0) return;
    std::unique_ptr<QTimer>& timer = stallTimers_[key];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        // The timer fires after this call has returned, so the lambda keeps the slot by value and
        // not the key reference.
        const int slot = slotKey(key);
        QObject::connect(timer.get(), &QTimer::timeout, [this, slot] { onFrameStats_(slot, 0); });
    }
    // Starting a running timer restarts it: with a limit of 1000 ms and a packet every 400 ms it
    // does not fire.
    timer->start(stallMs_);
}

QCoro::Task<> CallbackFrameSink::onStart(const LocalCameraStreamSession& session) {
    watchForStall(session.key);
    co_return;
}

QCoro::Task<> CallbackFrameSink::onStop(const LocalCameraStreamSession& session) {
    stallTimers_.erase(session.key);
    co_return;
}

QCoro::Task<> CallbackFrameSink::onFrame(const LocalCameraFramePacket& packet) {
    if (dynamic_cast<const LocalCameraFrameStatsPacket*>(&packet) && onFrameStats_) {
        onFrameStats_(slotKey(packet.key()), packet.fps());
        // Only a started stream has an entry. Without this check a late packet would create a
        // timer again after onStop.
        if (stallTimers_.count(packet.key())) watchForStall(packet.key());
    }
    co_return;
}

QCoro::Task<> CallbackFrameSink::onError(const LocalCameraStreamErrorEvent& event) {
    const int slot = slotKey(event.key());
    const int code = int(event.errorCode());
    if (awaitedOnError_) {
        QCoro::Task<> handled = awaitedOnError_(slot, code);
        co_await std::move(handled);
    } else if (onError_) {
        onError_(slot, code);
    }
}

}  // namespace zv
