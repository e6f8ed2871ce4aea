#pragma once

#include "core/state/state_notifier.h"
#include "features/cross_feature_camera/domain/entities/main_camera_stream_liveness.h"

namespace zv {

// Whether the main stream of a camera is live, and whether it is still the run a caller saw.
// One generation counter for every identity; it only grows.
class MainCameraStreamLivenessNotifier : public StateNotifier<MainCameraStreamLiveness> {
public:
    MainCameraStreamLivenessNotifier() : StateNotifier(MainCameraStreamLiveness{}) {}

    // Also used to declare a stream gone: the identity is not live from now on.
    MainCameraStreamGeneration beginStart(const MainCameraStreamIdentity& identity);
    // True (and live) only when no other start or invalidation came in between.
    bool completeStart(const MainCameraStreamGeneration& ticket);
    void markLive(const MainCameraStreamIdentity& identity);
    bool isCurrentInvalidation(const MainCameraStreamGeneration& ticket) const;
    bool restoreInvalidation(const MainCameraStreamGeneration& ticket);
};

}  // namespace zv
