#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/cross_feature_camera/domain/entities/camera_type.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/entities/local_camera_session.h"

namespace zv {

enum class MainCameraSelectionStatus {
    // No main camera.
    none,
    // A selection is in progress.
    selecting,
    // A main camera is chosen and, for a local camera, opened.
    selected,
    // The last selection failed; no camera counts as selected, whatever the other fields hold.
    error,
};

// New values for a copy of the main camera state. A value left out (or null) keeps the current
// one; clearErrorMessage drops both error texts, whatever is given for them.
struct MainCameraStateChanges {
    std::optional<MainCameraSelectionStatus> status{};
    // shared: the immutable record the new state is to show
    std::shared_ptr<const PreparedLocalCamera> localCamera{};
    std::optional<BralixEntity> bralix{};
    std::optional<QString> errorMessage{};
    std::optional<QString> errorDetails{};
    bool clearErrorMessage = false;
};

// The main camera of the application. The default value is the empty state: no camera, no error.
struct MainCameraState {
    MainCameraSelectionStatus status = MainCameraSelectionStatus::none;
    // The device path of a local camera or the IP address of a Bralix camera.
    std::optional<QString> id{};
    std::optional<CameraType> cameraType{};
    // The opened and prepared local camera (shared: the immutable record of the main session).
    std::shared_ptr<const PreparedLocalCamera> localCamera{};
    // The open handle session of the local main camera ("main-" + device path).
    std::optional<LocalCameraSession> session{};
    std::optional<BralixEntity> bralix{};
    // Shown to the user.
    std::optional<QString> errorMessage{};
    // Diagnostic text of the failure.
    std::optional<QString> errorDetails{};

    // id, cameraType and session never change by copying: a new state is built instead.
    MainCameraState copyWith(const MainCameraStateChanges& changes) const;

    // By value over all eight fields; the local camera compares by its fields, not its address.
    friend bool operator==(const MainCameraState& a, const MainCameraState& b);
};

}  // namespace zv
