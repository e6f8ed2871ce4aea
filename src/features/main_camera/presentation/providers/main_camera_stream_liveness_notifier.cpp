/*
 * Decides whether a caller's ticket still names the current run of a stream, so that a late start
 * cannot mark a replaced run live.
 */
#include "features/main_camera/presentation/providers/main_camera_stream_liveness_notifier.h"

namespace zv {

MainCameraStreamGeneration MainCameraStreamLivenessNotifier::beginStart(
    const MainCameraStreamIdentity& identity) {
    const int next = state().generation + 1;
    setState(MainCameraStreamLiveness{identity, next, false});
    return MainCameraStreamGeneration{identity, next};
}

bool MainCameraStreamLivenessNotifier::completeStart(const MainCameraStreamGeneration& ticket) {
    const auto& s = state();
    // If tickets 4 and 5 were handed out, completing 4 returns false and leaves the state of 5
    // untouched.
    if (s.identity != ticket.identity || s.generation != ticket.generation) return false;
    setState(MainCameraStreamLiveness{ticket.identity, ticket.generation, true});
    return true;
}

void MainCameraStreamLivenessNotifier::markLive(const MainCameraStreamIdentity& identity) {
    // A live identity keeps its generation, so its ticket still matches; otherwise the number
    // grows and earlier tickets lapse.
    if (state().isLiveFor(identity)) return;
    setState(MainCameraStreamLiveness{identity, state().generation + 1, true});
}

bool MainCameraStreamLivenessNotifier::isCurrentInvalidation(const MainCameraStreamGeneration& ticket) const {
    const auto& s = state();
    // False once the ticket's run is live, so the same ticket cannot be restored twice.
    return !s.isLive && s.identity == ticket.identity && s.generation == ticket.generation;
}

bool MainCameraStreamLivenessNotifier::restoreInvalidation(const MainCameraStreamGeneration& ticket) {
    if (!isCurrentInvalidation(ticket)) return false;
    setState(MainCameraStreamLiveness{ticket.identity, ticket.generation, true});
    return true;
}

}  // namespace zv
