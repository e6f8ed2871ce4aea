/*
 * Sorts a camera record by its runtime class, so that the grid can key, name, compare and copy
 * local and network cameras through their common base. The id and name lookups try the local class
 * first, then the network one; any other record has no id but still gets its display name.
 */
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"

#include "features/bralix/data/models/bralix_model.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/local_camera/domain/entities/local_camera.h"

namespace zv {

QString simulationCameraId(const CameraIdentity& camera) {
    if (const auto* local = dynamic_cast<const LocalCamera*>(&camera)) return local->devicePath();
    if (const auto* bralix = dynamic_cast<const BralixEntity*>(&camera)) return bralix->ip();
    return {};
}

QString simulationCameraName(const CameraIdentity& camera) {
    if (const auto* local = dynamic_cast<const LocalCamera*>(&camera)) return local->name();
    if (const auto* bralix = dynamic_cast<const BralixEntity*>(&camera)) return bralix->deviceName();
    return camera.displayName();
}

bool sameSimulationCamera(const CameraIdentity* a, const CameraIdentity* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return a->equalsIdentity(*b);
}

std::shared_ptr<const BralixEntity> copyBralixRecord(const BralixEntity& camera,
                                                     const BralixEntityChanges& changes) {
    // The derived class is tried first: copying through the BralixEntity base would return a plain
    // entity and lose the class.
    if (const auto* model = dynamic_cast<const BralixModel*>(&camera)) {
        return std::make_shared<const BralixModel>(model->copyWith(changes));
    }
    return std::make_shared<const BralixEntity>(camera.copyWith(changes));
}

}  // namespace zv
