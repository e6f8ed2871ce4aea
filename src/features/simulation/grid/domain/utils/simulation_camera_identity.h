#pragma once

#include <memory>

#include <QString>

#include "features/cross_feature_camera/domain/entities/camera_identity.h"

namespace zv {

class BralixEntity;
struct BralixEntityChanges;

// A camera's identity key in the grid: a local camera's device path, a network camera's address;
// empty for any other record.
QString simulationCameraId(const CameraIdentity& camera);
// The device name a slot's configuration is remembered under.
QString simulationCameraName(const CameraIdentity& camera);
// Value equality of two camera records (both absent counts as equal).
bool sameSimulationCamera(const CameraIdentity* a, const CameraIdentity* b);
// A copy of a network camera record that keeps its class (a discovery record stays one).
std::shared_ptr<const BralixEntity> copyBralixRecord(const BralixEntity& camera,
                                                     const BralixEntityChanges& changes);

}  // namespace zv
