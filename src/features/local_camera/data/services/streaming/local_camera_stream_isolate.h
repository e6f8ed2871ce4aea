#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QString>

#include "features/local_camera/data/services/streaming/local_camera_dma_fd_lifecycle_logger.h"
#include "features/local_camera/data/services/streaming/local_camera_stream_isolate_payloads.h"
#include "features/local_camera/data/services/streaming/local_camera_stream_ports.h"
#include "features/local_camera/domain/services/streaming/local_camera_dma_stream_policy.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_error_policy.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_loop_policy.h"

namespace zv {

class ZantriCameraFrameLibrary;

// The frame-grab results a worker tells apart.
enum class LocalCameraStreamErrorCode { timeout, occupied, internalError, bufferCorrupted, unknown };

std::int64_t errorCodeValue(LocalCameraStreamErrorCode code);
// The first member with that code, else unknown.
LocalCameraStreamErrorCode localCameraStreamErrorCodeFromCode(std::int64_t code);
QString memberName(LocalCameraStreamErrorCode code);
// "LocalCameraStreamErrorCode.timeout"
QString textForm(LocalCameraStreamErrorCode code);
// What a stream's error code means, for the log ("device occupied", ...; -999 is also the code of a
// fatal sink failure).
QString localCameraStreamErrorMeaning(std::int64_t code);

// The frame rate of the posted frames: the frames counted over the last second, divided by the time
// they span.
//
// Frames that the driver, the SDK or a decoder had queued come out back to back after a wait (at the
// start, or when the machine was busy), and the first frames of a busy start may come late. A rate
// taken from the intervals between single frames turns such a burst into "600 FPS" on a 30 fps
// camera; frames counted over a time window cannot be many more than the camera made in that time.
// The window starts at the last frame posted at least a second ago, moved past a burst that frame
// belongs to (a frame queued behind others is old already). No rate is given (0) until the frames
// span a whole window, and a pause longer than two windows starts the measurement again, so that
// frames after a stall are not averaged with the stall.
class LocalCameraStreamFpsCalculator {
public:
    // A monotonic time in microseconds.
    using Now = std::function<std::int64_t()>;
    static constexpr std::int64_t kWindowUs = 1'000'000;

    explicit LocalCameraStreamFpsCalculator(Now now = {});
    // For each posted frame: the rate including it, 0 while the frames span less than a window.
    double calculate();
    void reset();

private:
    Now now_;
    // When the kept frames were posted, oldest first: the last one at least a window old, and all
    // later ones.
    std::deque<std::int64_t> frameTimesUs_;
};

// Shared between a worker thread and the UI side that owns it; nothing else crosses.
struct LocalCameraStreamWorkerLifeline {
    std::atomic<bool> terminated{false};
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
};

struct LocalCameraStreamIsolateOptions {
    const ZantriCameraFrameLibrary* library = nullptr;  // none: the SDK's library, loaded on first use
    LocalCameraStreamFpsCalculator::Now now;            // none: the system clock
    // DMA frames sent to the UI side and not yet given back to the SDK: this side adds, the UI
    // side's releases take away (shared by both). None: not counted, no limit.
    std::shared_ptr<std::atomic<int>> dmaFramesOut;
};

// The worker side of one stream: its state, message handling and capture loop.
class LocalCameraStreamIsolateHandler {
public:
    LocalCameraStreamIsolateHandler(LocalCameraUiSendPort uiSendPort, LocalCameraStreamIsolateOptions options,
                                    std::shared_ptr<LocalCameraStreamWorkerLifeline> lifeline);

    void handle(const LocalCameraStreamIsolateMessage& message);
    // The capture loop; runs until a stop, a fatal result or termination.
    void runLoop(LocalCameraWorkerInbox& inbox);
    // One turn; answers whether the loop goes on.
    bool processOneFrame();

    std::int64_t pendingRegularFrames() const { return pendingRegularFrames_; }
    bool stopRequested() const { return stopRequested_; }

private:
    struct Terminated {};

    const ZantriCameraFrameLibrary& library() const;
    void ensureMayGrab() const;
    void wait(LocalCameraWorkerInbox& inbox, int ms);
    void probeDma();
    bool grabDmaFrame();
    bool grabRegularFrame(bool requested);
    void warnRecoverable(const char* kind, LocalCameraStreamErrorCode code) const;
    void send(LocalCameraStreamIsolateMessage message) const { uiSendPort_.send(std::move(message)); }

    LocalCameraUiSendPort uiSendPort_;
    LocalCameraStreamIsolateOptions options_;
    // shared with the UI side's handle of this thread
    std::shared_ptr<LocalCameraStreamWorkerLifeline> lifeline_;
    LocalCameraStreamFpsCalculator fps_;
    LocalCameraDmaFdLifecycleLogger trace_;
    LocalCameraStreamErrorPolicy errorPolicy_;
    LocalCameraDmaStreamPolicy dmaPolicy_;
    LocalCameraStreamLoopPolicy loopPolicy_;
    std::optional<LocalCameraStreamRequest> request_;
    bool stopRequested_ = false;
    bool fatalError_ = false;
    bool dmaProbed_ = false;
    bool dmaSupported_ = false;
    bool lastTurnHadNoFrame_ = false;
    std::int64_t pendingRegularFrames_ = 0;
};

// What a new worker thread runs: sends its own port first, then loops until stopped or terminated.
void localCameraStreamIsolateEntryPoint(const LocalCameraUiSendPort& uiSendPort,
                                        LocalCameraStreamIsolateOptions options,
                                        std::shared_ptr<LocalCameraStreamWorkerLifeline> lifeline);

}  // namespace zv
