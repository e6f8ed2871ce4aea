#pragma once

namespace zv {

// The pauses of a capture loop, in milliseconds.
class LocalCameraStreamLoopPolicy {
public:
    // Before a start arrives.
    int idleWaitMs() const { return 5; }
    // Between frames; the grab itself sets the pace.
    int frameWaitMs() const { return 1; }
    // After a grab that answered "no frame" at once, so such a library cannot make the loop spin.
    int noFrameWaitMs() const { return 5; }
    // DMA frames the UI side may hold at once before the next grab waits for one to come back. The
    // SDK lends each stream a few buffers only: holding them all while the UI thread is busy makes
    // its next grab fail as an internal error, which ends the stream.
    int maxDmaFramesOut() const { return 2; }
    // Frames sent that the UI thread has not taken yet before the next grab waits. A UI thread that
    // cannot keep up (a busy machine) would otherwise fall ever further behind the camera, with every
    // frame it has not reached held in memory and its own timers and input queued behind them.
    int maxFramesInTransit() const { return 2; }
};

}  // namespace zv
