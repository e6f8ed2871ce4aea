#pragma once

#include <memory>
#include <optional>

#include <QList>

#include "features/bralix/domain/entities/bralix_codec.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/entities/bralix_stream_format.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/entities/local_camera_session.h"
#include "features/os_profile/domain/entities/profile_camera_context.h"
#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"

namespace zv {

// New values for a session's copy. Absent values keep the old ones, so a copy never clears an
// index; the camera, when given, must be of the session's kind.
struct SimulationSlotSessionChanges {
    SimulationCamera camera{};
    std::optional<int> desiredFormatIndex{};
    std::optional<int> appliedFormatIndex{};
};

// The runtime session of a configured slot: the camera prepared for it and the stream format the
// slot wants and last applied. Immutable: a change is a new session.
class SimulationSlotSession {
public:
    virtual ~SimulationSlotSession() = default;

    int slotIndex() const { return slotIndex_; }
    const SimulationCamera& cameraIdentity() const { return camera_; }
    // Local: a formatIndex of the camera's list; network camera: a position in the session's formats.
    std::optional<int> desiredFormatIndex() const { return desiredFormatIndex_; }
    std::optional<int> appliedFormatIndex() const { return appliedFormatIndex_; }
    bool hasPendingFormatChange() const {
        return desiredFormatIndex_.has_value() && desiredFormatIndex_ != appliedFormatIndex_;
    }

    // A session of the same kind with the changes; ArgumentError for a camera of another kind.
    virtual std::shared_ptr<const SimulationSlotSession> withChanges(
        const SimulationSlotSessionChanges& changes) const = 0;

protected:
    SimulationSlotSession(int slotIndex, SimulationCamera camera, std::optional<int> desiredFormatIndex,
                          std::optional<int> appliedFormatIndex)
        : slotIndex_(slotIndex),
          camera_(std::move(camera)),
          desiredFormatIndex_(desiredFormatIndex),
          appliedFormatIndex_(appliedFormatIndex) {}
    SimulationSlotSession(const SimulationSlotSession&) = default;
    SimulationSlotSession& operator=(const SimulationSlotSession&) = default;

    std::optional<int> changedDesired(const SimulationSlotSessionChanges& c) const {
        return c.desiredFormatIndex ? c.desiredFormatIndex : desiredFormatIndex_;
    }
    std::optional<int> changedApplied(const SimulationSlotSessionChanges& c) const {
        return c.appliedFormatIndex ? c.appliedFormatIndex : appliedFormatIndex_;
    }

private:
    int slotIndex_;
    SimulationCamera camera_;
    std::optional<int> desiredFormatIndex_;
    std::optional<int> appliedFormatIndex_;
};

// A local camera's slot session, with the camera's open SDK session. The slot's assignment opens the
// handle and its clearing closes it; no streaming operation does.
class LocalSimulationSlotSession final : public SimulationSlotSession {
public:
    LocalSimulationSlotSession(int slotIndex, std::shared_ptr<const PreparedLocalCamera> camera,
                               LocalCameraSession cameraSession,
                               std::optional<int> desiredFormatIndex = std::nullopt,
                               std::optional<int> appliedFormatIndex = std::nullopt);

    std::shared_ptr<const PreparedLocalCamera> camera() const;
    const LocalCameraSession& cameraSession() const { return cameraSession_; }
    // Activates a profile on the already open camera.
    ProfileLocalSessionContext toProfileLocalSessionContext() const {
        return ProfileLocalSessionContext::fromLocalCameraSession(cameraSession_);
    }

    LocalSimulationSlotSession copyWith(const SimulationSlotSessionChanges& changes) const;
    std::shared_ptr<const SimulationSlotSession> withChanges(
        const SimulationSlotSessionChanges& changes) const override;

private:
    LocalCameraSession cameraSession_;
};

// A network camera's slot session, with the formats and codecs it offered when assigned.
class BralixSimulationSlotSession final : public SimulationSlotSession {
public:
    BralixSimulationSlotSession(int slotIndex, std::shared_ptr<const BralixEntity> camera,
                                QList<BralixStreamFormat> formats, QList<BralixCodec> codecs,
                                std::optional<int> desiredFormatIndex = std::nullopt,
                                std::optional<int> appliedFormatIndex = std::nullopt);

    std::shared_ptr<const BralixEntity> camera() const;
    const QList<BralixStreamFormat>& formats() const { return formats_; }
    const QList<BralixCodec>& codecs() const { return codecs_; }

    // The format at the desired index when it is inside the list; else the camera's own selection.
    std::optional<BralixStreamFormat> desiredStreamFormat() const;
    // The camera record (same class) with the desired format selected: what the stream starts with.
    std::shared_ptr<const BralixEntity> streamingCamera() const;
    // The position of the record's selected format in formats; none without one or outside the list.
    std::optional<int> resolveDesiredFormatIndex(const BralixEntity& camera) const;

    BralixSimulationSlotSession copyWith(const SimulationSlotSessionChanges& changes) const;
    std::shared_ptr<const SimulationSlotSession> withChanges(
        const SimulationSlotSessionChanges& changes) const override;

private:
    QList<BralixStreamFormat> formats_;
    QList<BralixCodec> codecs_;
};

}  // namespace zv
