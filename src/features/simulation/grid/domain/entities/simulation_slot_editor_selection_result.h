#pragma once

#include <optional>

#include <QString>

#include "features/simulation/grid/domain/entities/simulation_slot_enums.h"

namespace zv {

// The slot editor's choice as the selection use case takes and returns it.
struct SimulationSlotEditorSelectionResult {
    // The camera's id: a local camera's device path, a network camera's address.
    std::optional<QString> selectedCameraUniqueId{};
    std::optional<QString> selectedCameraDeviceName{};
    std::optional<int> selectedLocalDeviceIndex{};
    bool supportsProfileConfig = false;
    // None while not known.
    std::optional<bool> isOspProfileConfigAvailable{};
    bool isCheckingOspProfile = false;
    SimulationConfigType selectedConfigType = SimulationConfigType::defaultConfig;
    std::optional<int> selectedProfileIndex{};

    friend bool operator==(const SimulationSlotEditorSelectionResult&,
                           const SimulationSlotEditorSelectionResult&) = default;
};

}  // namespace zv
