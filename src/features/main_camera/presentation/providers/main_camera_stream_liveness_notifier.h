#pragma once

#include "core/state/state_notifier.h"
#include "features/main_camera/domain/entities/main_camera_stream_liveness.h"

namespace zv {

// Whether the main stream of a camera is live, and whether it is still the run a caller saw.
// One generation counter for every identity; it only grows. Virtual so that tests can see which
// calls a caller makes, reads included.
class MainCameraStreamLivenessNotifier : public StateNotifier<MainCameraStreamLiveness> {
public:
    MainCameraStreamLivenessNotifier() : StateNotifier(MainCameraStreamLiveness{}) {}

    // Also used to declare a stream gone: the identity is not live from now on.
    virtual MainCameraStreamGeneration beginStart(const MainCameraStreamIdentity& identity);
    // True (and live) only when no other start or invalidation came in between.
    virtual bool completeStart(const MainCameraStreamGeneration& ticket);
    virtual void markLive(const MainCameraStreamIdentity& identity);
    virtual bool isCurrentInvalidation(const MainCameraStreamGeneration& ticket) const;
    virtual bool restoreInvalidation(const MainCameraStreamGeneration& ticket);
    virtual bool isLiveFor(const MainCameraStreamIdentity& identity) const {
        return state().isLiveFor(identity);
    }
};

}  // namespace zv
