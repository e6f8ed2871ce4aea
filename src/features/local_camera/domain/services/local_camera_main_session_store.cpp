/*
 * Moves the main session out of its store, or rebuilds it around a new camera while keeping its
 * session handle.
 */
#include "features/local_camera/domain/services/local_camera_main_session_store.h"

#include <utility>

namespace zv {

std::optional<MainLocalCameraSession> LocalCameraMainSessionStore::takeMainLocalSession() {
    // The exchange also empties the store; a plain move would leave the optional engaged with a
    // moved-from session.
    return std::exchange(mainLocalSession, std::nullopt);
}

void LocalCameraMainSessionStore::updateMainLocalCamera(std::shared_ptr<const PreparedLocalCamera> camera) {
    if (!camera || !mainLocalSession) return;
    if (mainLocalSession->camera().devicePath() != camera->devicePath()) return;
    mainLocalSession = MainLocalCameraSession(std::move(camera), mainLocalSession->session());
}

}  // namespace zv
