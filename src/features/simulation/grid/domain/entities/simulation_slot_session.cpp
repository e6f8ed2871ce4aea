/*
 * Builds and copies the two kinds of slot session, one for local cameras and one for network
 * cameras. The base class holds the camera as a general pointer; each kind casts it back to its
 * own type and refuses a camera of another type when copying. withChanges wraps the typed copyWith
 * for callers that know only the base. The network kind also translates between a position in its
 * format list and a camera record with that format selected.
 */
#include "features/simulation/grid/domain/entities/simulation_slot_session.h"

#include <utility>

#include "core/errors/app_errors.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"

namespace zv {

LocalSimulationSlotSession::LocalSimulationSlotSession(int slotIndex,
                                                       std::shared_ptr<const PreparedLocalCamera> camera,
                                                       LocalCameraSession cameraSession,
                                                       std::optional<int> desiredFormatIndex,
                                                       std::optional<int> appliedFormatIndex)
    : SimulationSlotSession(slotIndex, std::move(camera), desiredFormatIndex, appliedFormatIndex),
      cameraSession_(std::move(cameraSession)) {}

std::shared_ptr<const PreparedLocalCamera> LocalSimulationSlotSession::camera() const {
    // The constructor and copyWith only ever store a prepared local camera here.
    return std::static_pointer_cast<const PreparedLocalCamera>(cameraIdentity());
}

// Index changes go through the base helpers. With desired 2 and applied 2, a change naming only
// desired 5 gives 5 and 2, which counts as a pending format change until a later copy sets applied
// to 5.
LocalSimulationSlotSession LocalSimulationSlotSession::copyWith(
    const SimulationSlotSessionChanges& changes) const {
    std::shared_ptr<const PreparedLocalCamera> next = camera();
    if (changes.camera) {
        // The cast gives null for a camera of another kind. The throw keeps such a camera out of
        // the session, which the unchecked cast in camera() depends on.
        next = std::dynamic_pointer_cast<const PreparedLocalCamera>(changes.camera);
        if (!next) throw ArgumentError(QStringLiteral("A local slot session takes a prepared local camera."));
    }
    return {slotIndex(), std::move(next), cameraSession_, changedDesired(changes), changedApplied(changes)};
}

std::shared_ptr<const SimulationSlotSession> LocalSimulationSlotSession::withChanges(
    const SimulationSlotSessionChanges& changes) const {
    return std::make_shared<const LocalSimulationSlotSession>(copyWith(changes));
}

BralixSimulationSlotSession::BralixSimulationSlotSession(
    int slotIndex, std::shared_ptr<const BralixEntity> camera, QList<BralixStreamFormat> formats,
    QList<BralixCodec> codecs, std::optional<int> desiredFormatIndex, std::optional<int> appliedFormatIndex)
    : SimulationSlotSession(slotIndex, std::move(camera), desiredFormatIndex, appliedFormatIndex),
      formats_(std::move(formats)),
      codecs_(std::move(codecs)) {}

std::shared_ptr<const BralixEntity> BralixSimulationSlotSession::camera() const {
    // The unchecked cast holds because the constructor's parameter type and the check in copyWith
    // admit only a BralixEntity.
    return std::static_pointer_cast<const BralixEntity>(cameraIdentity());
}

std::optional<BralixStreamFormat> BralixSimulationSlotSession::desiredStreamFormat() const {
    const std::optional<int> index = desiredFormatIndex();
    // With three formats, index 2 picks the last one, while 3, -1 or no index falls through to the
    // camera's own selection.
    if (index && *index >= 0 && *index < formats_.size()) return formats_.at(*index);
    return camera()->selectedStreamFormat();
}

std::shared_ptr<const BralixEntity> BralixSimulationSlotSession::streamingCamera() const {
    BralixEntityChanges changes;
    changes.selectedStreamFormat = desiredStreamFormat();
    return copyBralixRecord(*camera(), changes);
}

// The inverse of desiredStreamFormat: it searches by equality, so the first of several equal
// formats gives the position. An empty result put into a session's changes keeps the old index
// rather than clearing it.
std::optional<int> BralixSimulationSlotSession::resolveDesiredFormatIndex(const BralixEntity& record) const {
    if (!record.selectedStreamFormat()) return std::nullopt;
    const qsizetype at = formats_.indexOf(*record.selectedStreamFormat());
    if (at < 0) return std::nullopt;
    return static_cast<int>(at);
}

BralixSimulationSlotSession BralixSimulationSlotSession::copyWith(
    const SimulationSlotSessionChanges& changes) const {
    std::shared_ptr<const BralixEntity> next = camera();
    if (changes.camera) {
        next = std::dynamic_pointer_cast<const BralixEntity>(changes.camera);
        if (!next) throw ArgumentError(QStringLiteral("A Bralix slot session takes a Bralix camera record."));
    }
    // Formats and codecs are carried over even when the camera is replaced, so an index in the
    // copy still refers to the same list.
    return {slotIndex(), std::move(next),         formats_,
            codecs_,     changedDesired(changes), changedApplied(changes)};
}

std::shared_ptr<const SimulationSlotSession> BralixSimulationSlotSession::withChanges(
    const SimulationSlotSessionChanges& changes) const {
    return std::make_shared<const BralixSimulationSlotSession>(copyWith(changes));
}

}  // namespace zv
