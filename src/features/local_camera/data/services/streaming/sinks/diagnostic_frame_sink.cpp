/*
 * Offers CPU-readable frames to the frame dump, along with the request their stream was started
 * with. onStart stores that request under the stream key, onFrame looks it up and onStop drops it,
 * so frames outside that span are skipped.
 */
#include "features/local_camera/data/services/streaming/sinks/diagnostic_frame_sink.h"

namespace zv {

QCoro::Task<> DiagnosticFrameSink::onStart(const LocalCameraStreamSession& session) {
    requests_.insert_or_assign(session.key, session.request);
    co_return;
}

QCoro::Task<> DiagnosticFrameSink::onStop(const LocalCameraStreamSession& session) {
    requests_.erase(session.key);
    co_return;
}

QCoro::Task<> DiagnosticFrameSink::onError(const LocalCameraStreamErrorEvent&) { co_return; }

QCoro::Task<> DiagnosticFrameSink::onFrame(const LocalCameraFramePacket& packet) {
    // DMA frames never reach the dump: only CPU-readable packets carry memory to copy.
    const auto* regular = dynamic_cast<const LocalCameraRegularFramePacket*>(&packet);
    if (regular == nullptr) co_return;
    const auto found = requests_.find(packet.key());
    if (found == requests_.end()) co_return;
    const LocalCameraStreamRequest& request = found->second;
    // Borrows and does not consume, so the lease stays open for whoever handles the frame next.
    // The address is used only inside the callback.
    regular->bufferLease().borrowAddress([&](std::int64_t address, std::int64_t size) {
        dump_.dumpRegularFrameIfRequested(reinterpret_cast<const std::uint8_t*>(address), size, request,
                                          packet.fps());
    });
}

}  // namespace zv
