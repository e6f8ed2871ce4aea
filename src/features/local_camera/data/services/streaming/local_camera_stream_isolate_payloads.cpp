/*
 * Builds and names the messages that pass between a worker and the UI side. A request is flattened
 * into a start payload on one side and rebuilt on the other, and the messages without data are
 * shared constants.
 */
#include "features/local_camera/data/services/streaming/local_camera_stream_isolate_payloads.h"

namespace zv {

QString textForm(LocalCameraStreamIsolateMessageType type) {
    // Indexed by the enum's number, so the order must follow it: dmaFrame is 6 and names[6] is
    // "dmaFrame". A new type needs its name at the same position.
    static const char* const names[] = {"start",      "stop",     "requestRegularFrame",
                                        "frameStats", "reserved", "regularFrame",
                                        "dmaFrame",   "error",    "stopped"};
    return QStringLiteral("LocalCameraStreamIsolateMessageType.") +
           QLatin1String(names[static_cast<int>(type)]);
}

// Filled by position. Neighbours such as cameraId and handleId have the same type, so swapping
// them would still compile; keep this order in step with the struct and with toRequest.
LocalCameraStreamStartPayload LocalCameraStreamStartPayload::fromRequest(const LocalCameraStreamRequest& r) {
    return LocalCameraStreamStartPayload{
        r.key,   r.slotIndex, r.devicePath, r.cameraId,          r.handleId,
        r.width, r.height,    r.format,     r.softwareRendering, r.preferDmaBuffer};
}

LocalCameraStreamRequest LocalCameraStreamStartPayload::toRequest() const {
    return LocalCameraStreamRequest{key,   slotIndex, devicePath, cameraId,          handleId,
                                    width, height,    format,     softwareRendering, preferDmaBuffer};
}

// Built once on first use, which C++ makes thread-safe, and constant afterwards, so both threads
// may use the same object.
const LocalCameraStreamIsolateMessage& LocalCameraStreamIsolateMessage::stop() {
    static const LocalCameraStreamIsolateMessage m{LocalCameraStreamIsolateMessageType::stop,
                                                   std::monostate{}};
    return m;
}

const LocalCameraStreamIsolateMessage& LocalCameraStreamIsolateMessage::requestRegularFrame() {
    static const LocalCameraStreamIsolateMessage m{LocalCameraStreamIsolateMessageType::requestRegularFrame,
                                                   std::monostate{}};
    return m;
}

const LocalCameraStreamIsolateMessage& LocalCameraStreamIsolateMessage::stopped() {
    static const LocalCameraStreamIsolateMessage m{LocalCameraStreamIsolateMessageType::stopped,
                                                   std::monostate{}};
    return m;
}

}  // namespace zv
