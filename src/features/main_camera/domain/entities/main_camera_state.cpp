/*
 * Copies the main camera state with selected changes and compares two states by value.
 */
#include "features/main_camera/domain/entities/main_camera_state.h"

namespace zv {

MainCameraState MainCameraState::copyWith(const MainCameraStateChanges& c) const {
    MainCameraState next = *this;
    if (c.status) next.status = *c.status;
    if (c.localCamera) next.localCamera = c.localCamera;
    // An empty value means "keep", so copying cannot remove a camera; that takes a newly built
    // state.
    if (c.bralix) next.bralix = c.bralix;
    if (c.clearErrorMessage) {
        next.errorMessage.reset();
        next.errorDetails.reset();
    } else {
        if (c.errorMessage) next.errorMessage = c.errorMessage;
        if (c.errorDetails) next.errorDetails = c.errorDetails;
    }
    return next;
}

bool operator==(const MainCameraState& a, const MainCameraState& b) {
    // The pointer test covers the same record and two nulls; the record test runs when both exist,
    // so one null against a record is unequal.
    const bool sameLocal = a.localCamera == b.localCamera ||
                           (a.localCamera && b.localCamera && *a.localCamera == *b.localCamera);
    return a.status == b.status && a.id == b.id && a.cameraType == b.cameraType && sameLocal &&
           a.session == b.session && a.bralix == b.bralix && a.errorMessage == b.errorMessage &&
           a.errorDetails == b.errorDetails;
}

}  // namespace zv
