#pragma once

#include <optional>

#include "features/local_camera/domain/entities/local_camera_session.h"

namespace zv {

// Holds the one main session. The camera selection writes it; everything else reads it.
class LocalCameraMainSessionStore {
public:
    std::optional<MainLocalCameraSession> mainLocalSession;

    // Forgets the session without releasing it.
    void clear() { mainLocalSession.reset(); }
    // The caller releases what it took.
    std::optional<MainLocalCameraSession> takeMainLocalSession();
    // Swaps in a camera of the same device path (after a format change); otherwise nothing.
    void updateMainLocalCamera(std::shared_ptr<const PreparedLocalCamera> camera);
};

}  // namespace zv
