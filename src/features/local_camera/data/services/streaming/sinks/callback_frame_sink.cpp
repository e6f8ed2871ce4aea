#include "features/local_camera/data/services/streaming/sinks/callback_frame_sink.h"

#include <QHash>

namespace zv {

int CallbackFrameSink::slotKey(const LocalCameraStreamKey& key) {
    if (key.slotIndex()) return *key.slotIndex();
    return int(qHash(key.id()) & 0x7fffffff);
}

QCoro::Task<> CallbackFrameSink::onStart(const LocalCameraStreamSession&) { co_return; }
QCoro::Task<> CallbackFrameSink::onStop(const LocalCameraStreamSession&) { co_return; }

QCoro::Task<> CallbackFrameSink::onFrame(const LocalCameraFramePacket& packet) {
    if (dynamic_cast<const LocalCameraFrameStatsPacket*>(&packet) && onFrameStats_) {
        onFrameStats_(slotKey(packet.key()), packet.fps());
    }
    co_return;
}

QCoro::Task<> CallbackFrameSink::onError(const LocalCameraStreamErrorEvent& event) {
    if (onError_) onError_(slotKey(event.key()), int(event.errorCode()));
    co_return;
}

}  // namespace zv
