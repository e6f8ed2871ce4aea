#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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

// Smoothed frame rate over the intervals between posted frames.
//
// Frames that the driver or the SDK had queued before the first grab come out back to back, and the
// first frames of a busy start may come late: an interval between such frames says nothing about the
// camera, and a smoothing seeded with one shows "600 FPS" on a 30 fps camera for seconds. So no rate
// is given (0) until a window of intervals has been seen; the window's typical interval (the mean of
// those within half and twice its median) seeds the smoothing, which then follows every interval.
class LocalCameraStreamFpsCalculator {
public:
    // A monotonic time in microseconds.
    using Now = std::function<std::int64_t()>;
    // Intervals seen before the first rate is given.
    static constexpr int kWindowIntervals = 10;

    explicit LocalCameraStreamFpsCalculator(Now now = {});
    double calculate();
    void reset();
    double smoothedIntervalMs() const { return smoothedIntervalMs_; }

    // The typical interval of a window (mean of those within half and twice the median); 0 when
    // there is none.
    static double typicalIntervalMs(std::vector<double> intervalsMs);

private:
    Now now_;
    double smoothedIntervalMs_ = 0;
    std::optional<std::int64_t> lastFrameTimeUs_;
    std::vector<double> window_;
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
