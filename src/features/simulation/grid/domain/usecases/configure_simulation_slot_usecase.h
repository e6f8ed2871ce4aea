#pragma once

#include <memory>
#include <optional>

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"

namespace zv {

class AssignCameraToSlotUseCase;
class SimulationSlotSnapshotService;
class UpdateSimulationSlotConfigUseCase;

struct ConfigureSimulationSlotResult {
    bool success = false;
    // The list after the operation; the input list unchanged when nothing changed.
    SimulationSlotList slotList;
    std::shared_ptr<const SimulationSlotEntity> slot;
    // None when the failure was already published as an event.
    std::optional<QString> error;

    friend bool operator==(const ConfigureSimulationSlotResult& a, const ConfigureSimulationSlotResult& b);
};

// Why a camera cannot be put into a slot at all (a local camera in its boot loader has no stream
// format until it is repaired); none when it can.
std::optional<QString> simulationSlotCameraRefusal(const QString& cameraName, CameraType cameraType);

// Configures one slot: the slot's own camera gets the new configuration, another camera is assigned,
// a camera another slot holds (or is being assigned to) is refused. Never fails.
class ConfigureSimulationSlotUseCase {
public:
    // All borrowed: they live for the run.
    ConfigureSimulationSlotUseCase(AssignCameraToSlotUseCase& assign,
                                   UpdateSimulationSlotConfigUseCase& update,
                                   const SimulationSlotSnapshotService& snapshots)
        : assign_(assign), update_(update), snapshots_(snapshots) {}

    QCoro::Task<ConfigureSimulationSlotResult> operator()(SimulationCamera camera,
                                                          SimulationConfigType configType,
                                                          std::optional<int> localDeviceIndex,
                                                          std::optional<int> profileIndex, int slotIndex,
                                                          SimulationSlotList slotList);

    // The slot other than slotIndex that an assignment under way is putting the camera into; none
    // when there is none. Camera lists mark such a camera in use.
    std::optional<int> slotAssigning(const QString& cameraId, int slotIndex) const;

private:
    AssignCameraToSlotUseCase& assign_;
    UpdateSimulationSlotConfigUseCase& update_;
    const SimulationSlotSnapshotService& snapshots_;
    // Camera ids of the assignments under way, by slot: they hold their camera before any list shows it.
    QHash<int, QString> assigning_;
};

}  // namespace zv
