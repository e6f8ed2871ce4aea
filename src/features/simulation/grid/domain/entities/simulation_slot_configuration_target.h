#pragma once

#include <optional>

#include <QString>

#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"

namespace zv {

// One slot of a batch and the camera it is to hold.
struct SimulationSlotConfigurationTarget {
    int slotIndex = 0;
    SimulationCamera camera;
    // The camera's position in the local device scan; only needed to open a local camera.
    std::optional<int> localDeviceIndex;

    friend bool operator==(const SimulationSlotConfigurationTarget& a,
                           const SimulationSlotConfigurationTarget& b) {
        return a.slotIndex == b.slotIndex && sameSimulationCamera(a.camera.get(), b.camera.get()) &&
               a.localDeviceIndex == b.localDeviceIndex;
    }
};

struct ConfigureSimulationTargetsResult {
    bool success = false;
    SimulationSlotList slotList;
    std::optional<QString> error;

    friend bool operator==(const ConfigureSimulationTargetsResult& a,
                           const ConfigureSimulationTargetsResult& b) {
        return a.success == b.success && sameSimulationSlots(a.slotList, b.slotList) && a.error == b.error;
    }
};

struct ConfigureSimulationTargetsWithLocalRestartResult {
    bool success = false;
    SimulationSlotList slotList;
    std::optional<QString> error;

    friend bool operator==(const ConfigureSimulationTargetsWithLocalRestartResult& a,
                           const ConfigureSimulationTargetsWithLocalRestartResult& b) {
        return a.success == b.success && sameSimulationSlots(a.slotList, b.slotList) && a.error == b.error;
    }
};

// A local camera the assignment dialog can offer.
struct SimulationLocalCameraAssignmentOption {
    SimulationCamera camera;
    QString name;
    int localDeviceIndex = 0;

    friend bool operator==(const SimulationLocalCameraAssignmentOption& a,
                           const SimulationLocalCameraAssignmentOption& b) {
        return sameSimulationCamera(a.camera.get(), b.camera.get()) && a.name == b.name &&
               a.localDeviceIndex == b.localDeviceIndex;
    }
};

// A matching camera planned into an empty slot.
struct PlannedSimulationSlotAssignment {
    int slotIndex = 0;
    SimulationCamera camera;
    int localDeviceIndex = 0;

    friend bool operator==(const PlannedSimulationSlotAssignment& a,
                           const PlannedSimulationSlotAssignment& b) {
        return a.slotIndex == b.slotIndex && sameSimulationCamera(a.camera.get(), b.camera.get()) &&
               a.localDeviceIndex == b.localDeviceIndex;
    }
};

// A slot whose camera matches and that is to get the same configuration.
struct PlannedSimulationSlotConfigUpdate {
    int slotIndex = 0;
    SimulationCamera camera;

    friend bool operator==(const PlannedSimulationSlotConfigUpdate& a,
                           const PlannedSimulationSlotConfigUpdate& b) {
        return a.slotIndex == b.slotIndex && sameSimulationCamera(a.camera.get(), b.camera.get());
    }
};

}  // namespace zv
