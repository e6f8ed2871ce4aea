/*
 * Reads the fields common to both kinds of preview target without the caller having to know which
 * kind it holds, and derives from them the camera comparison and the stream identity.
 */
#include "features/camera_preview/domain/entities/camera_preview_target.h"

namespace zv {

const QString& previewTargetId(const CameraPreviewTarget& target) {
    // The spelled-out reference return type avoids a copy that would dangle; the result points
    // into the target and is valid only as long as it is.
    return std::visit([](const auto& t) -> const QString& { return t.id; }, target);
}

const QString& previewTargetDisplayName(const CameraPreviewTarget& target) {
    return std::visit([](const auto& t) -> const QString& { return t.displayName; }, target);
}

CameraType previewTargetCameraType(const CameraPreviewTarget& target) {
    return std::visit([](const auto& t) { return t.cameraType; }, target);
}

bool isSameCamera(const CameraPreviewTarget& a, const CameraPreviewTarget& b) {
    // Two local targets with one id but sizes 1280x720 and 1920x1080 are the same camera here,
    // though == tells them apart.
    return previewTargetId(a) == previewTargetId(b) &&
           previewTargetCameraType(a) == previewTargetCameraType(b);
}

MainCameraStreamIdentity streamIdentityOf(const CameraPreviewTarget& target) {
    if (const auto* local = std::get_if<LocalCameraPreviewTarget>(&target)) {
        return MainCameraStreamIdentity{local->cameraType, local->devicePath};
    }
    // With two kinds, whatever is not local must be Bralix; a third kind would make this get
    // throw.
    const auto& bralix = std::get<BralixPreviewTarget>(target);
    return MainCameraStreamIdentity{bralix.cameraType, bralix.ip};
}

}  // namespace zv
