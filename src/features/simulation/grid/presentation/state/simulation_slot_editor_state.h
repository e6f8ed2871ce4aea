#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include <QString>

#include "features/cross_feature_camera/domain/entities/camera_type.h"
#include "features/simulation/grid/domain/entities/simulation_camera_config_context.h"
#include "features/simulation/grid/domain/entities/simulation_slot_editor_selection_result.h"
#include "features/simulation/grid/domain/entities/simulation_slot_enums.h"

namespace zv {

struct CrossFeatureCameraOption;

// What the user is choosing for one slot while its camera dialog is open. Copies keep every field;
// the with/without setters are the explicit "set" and "clear" of the fields that may be none.
struct SimulationSlotEditorState {
    // Position of the chosen camera in the slot's camera list.
    std::optional<int> selectedCameraIndex{};
    // A local camera's device path, a network camera's address.
    std::optional<QString> selectedCameraUniqueId{};
    // The key of the camera's stored profiles.
    std::optional<QString> selectedCameraDeviceName{};
    SimulationConfigType selectedConfigType = SimulationConfigType::defaultConfig;
    // Kept only while the type is profile.
    std::optional<int> selectedProfileIndex{};
    std::optional<int> selectedLocalDeviceIndex{};
    bool supportsProfileConfig = false;
    // None while not known.
    std::optional<bool> isOspProfileConfigAvailable{};
    bool isCheckingOspProfile = false;
    std::optional<QString> errorMessage{};

    SimulationSlotEditorState withSelectedCameraIndex(std::optional<int> index) const;
    SimulationSlotEditorState withSelectedConfigType(SimulationConfigType type) const;
    SimulationSlotEditorState withSelectedProfileIndex(std::optional<int> index) const;
    SimulationSlotEditorState withoutSelectedProfileIndex() const { return withSelectedProfileIndex({}); }
    SimulationSlotEditorState withErrorMessage(std::optional<QString> message) const;
    SimulationSlotEditorState withoutErrorMessage() const { return withErrorMessage({}); }
    // Every field of the selection taken from it; index and error stay.
    SimulationSlotEditorState withSelection(const SimulationSlotEditorSelectionResult& selection) const;

    // The selection fields as the selection use case takes them.
    SimulationSlotEditorSelectionResult selection() const;

    friend bool operator==(const SimulationSlotEditorState&, const SimulationSlotEditorState&) = default;
};

// Tells whether the slot itself changed since the editor last built from it.
struct SimulationSlotEditorInputSnapshot {
    int slotIndex = 0;
    std::optional<QString> cameraId{};
    std::optional<QString> configTypeName{};
    std::optional<int> profileIndex{};

    friend bool operator==(const SimulationSlotEditorInputSnapshot&,
                           const SimulationSlotEditorInputSnapshot&) = default;
};

// Which camera the editor asks about its capabilities; each chosen camera gets a query of its own.
struct SimulationSlotEditorCameraContextQuery {
    QString cameraId{};
    CameraType cameraType = CameraType::local;
    // The camera identity's name.
    QString deviceName{};
    // Local cameras only.
    std::optional<int> localDeviceIndex{};
    // Network cameras only; none when the option's record is not a network camera record.
    std::optional<QString> ipAddress{};
    std::optional<int> port{};

    static SimulationSlotEditorCameraContextQuery fromCameraOption(const CrossFeatureCameraOption& option,
                                                                   const QString& cameraId);
    // None when the query lacks what the camera is reached by.
    std::optional<SimulationCameraConfigRef> toCameraConfigRef() const;

    friend bool operator==(const SimulationSlotEditorCameraContextQuery&,
                           const SimulationSlotEditorCameraContextQuery&) = default;
};

struct SimulationSlotEditorCameraContextQueryHash {
    std::size_t operator()(const std::optional<SimulationSlotEditorCameraContextQuery>& query) const;
};

}  // namespace zv
