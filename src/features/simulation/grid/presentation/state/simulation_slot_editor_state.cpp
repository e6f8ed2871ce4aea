/*
 * Holds the copy-and-change operations of the slot editor's state and the query that describes its
 * chosen camera. The with-functions leave the original untouched and return a changed copy.
 * withSelection and selection carry the same eight fields in and out of the state. A query is
 * built from a camera option, turned into a config reference where its data allows, and hashed for
 * use as a key.
 */
#include "features/simulation/grid/presentation/state/simulation_slot_editor_state.h"

#include <QHash>

#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/cross_feature_camera/domain/entities/cross_feature_camera_option.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"

namespace zv {

// Passing none clears the choice; the other fields, such as the camera's id and device name, are
// not adjusted to the new index.
SimulationSlotEditorState SimulationSlotEditorState::withSelectedCameraIndex(std::optional<int> index) const {
    auto copy = *this;
    copy.selectedCameraIndex = index;
    return copy;
}

// Changes the type alone: a profile index already chosen stays in the copy until it is cleared
// separately.
SimulationSlotEditorState SimulationSlotEditorState::withSelectedConfigType(SimulationConfigType type) const {
    auto copy = *this;
    copy.selectedConfigType = type;
    return copy;
}

SimulationSlotEditorState SimulationSlotEditorState::withSelectedProfileIndex(
    std::optional<int> index) const {
    auto copy = *this;
    copy.selectedProfileIndex = index;
    return copy;
}

SimulationSlotEditorState SimulationSlotEditorState::withErrorMessage(std::optional<QString> message) const {
    auto copy = *this;
    copy.errorMessage = std::move(message);
    return copy;
}

// A field added to the selection result must be copied here and returned by selection(), or it is
// lost on the way through the editor.
SimulationSlotEditorState SimulationSlotEditorState::withSelection(
    const SimulationSlotEditorSelectionResult& selection) const {
    auto copy = *this;
    copy.selectedCameraUniqueId = selection.selectedCameraUniqueId;
    copy.selectedCameraDeviceName = selection.selectedCameraDeviceName;
    copy.selectedLocalDeviceIndex = selection.selectedLocalDeviceIndex;
    copy.supportsProfileConfig = selection.supportsProfileConfig;
    copy.isOspProfileConfigAvailable = selection.isOspProfileConfigAvailable;
    copy.isCheckingOspProfile = selection.isCheckingOspProfile;
    copy.selectedConfigType = selection.selectedConfigType;
    copy.selectedProfileIndex = selection.selectedProfileIndex;
    return copy;
}

SimulationSlotEditorSelectionResult SimulationSlotEditorState::selection() const {
    // The values go by position, so their order must follow the result type's own. The first two
    // are both optional strings, and swapping them could go unnoticed.
    return {selectedCameraUniqueId, selectedCameraDeviceName,    selectedLocalDeviceIndex,
            supportsProfileConfig,  isOspProfileConfigAvailable, isCheckingOspProfile,
            selectedConfigType,     selectedProfileIndex};
}

SimulationSlotEditorCameraContextQuery SimulationSlotEditorCameraContextQuery::fromCameraOption(
    const CrossFeatureCameraOption& option, const QString& cameraId) {
    SimulationSlotEditorCameraContextQuery query;
    query.cameraId = cameraId;
    query.cameraType = option.cameraType;
    // The name comes from the camera's identity if the option has one, otherwise from the option's
    // own name.
    query.deviceName = option.identity ? simulationCameraName(*option.identity) : option.name;
    if (option.cameraType == CameraType::local) {
        query.localDeviceIndex = option.discoveryIndex;
    } else if (const auto* bralix = dynamic_cast<const BralixEntity*>(option.identity.get())) {
        // The cast gives null for a missing identity too, so address and port then stay none and
        // toCameraConfigRef returns none.
        query.ipAddress = bralix->ip();
        query.port = bralix->port();
    }
    return query;
}

std::optional<SimulationCameraConfigRef> SimulationSlotEditorCameraContextQuery::toCameraConfigRef() const {
    // Address and port are both required; with only one of them the function falls through to
    // none.
    if (cameraType == CameraType::bralix && ipAddress && port) {
        return BralixSimulationCameraConfigRef{*ipAddress, *port, deviceName};
    }
    if (cameraType == CameraType::local && localDeviceIndex) {
        // A local camera's id is its device path.
        return LocalSimulationCameraConfigRef{*localDeviceIndex, cameraId, deviceName};
    }
    return std::nullopt;
}

// Uses the same six fields that equality compares, so equal queries get equal hashes. A field that
// equality ignores must not be added here.
std::size_t SimulationSlotEditorCameraContextQueryHash::operator()(
    const std::optional<SimulationSlotEditorCameraContextQuery>& query) const {
    if (!query) return 0;
    // Missing values are hashed as -1 or an empty string. A missing port and a port of -1
    // therefore collide, but equality still tells them apart.
    return qHashMulti(0, query->cameraId, static_cast<int>(query->cameraType), query->deviceName,
                      query->localDeviceIndex.value_or(-1), query->ipAddress.value_or(QString{}),
                      query->port.value_or(-1));
}

}  // namespace zv
