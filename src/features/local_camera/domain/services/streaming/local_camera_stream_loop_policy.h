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
};

}  // namespace zv
