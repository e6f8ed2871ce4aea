#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/di/auto_dispose_family.h"
#include "core/di/provider_container.h"
#include "core/di/watch_token.h"
#include "core/state/state_notifier.h"
#include "features/cross_feature_camera/domain/entities/cross_feature_camera_option.h"
#include "features/os_profile/domain/entities/profile.h"
#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"
#include "features/simulation/grid/presentation/providers/simulation_async_value.h"
#include "features/simulation/grid/presentation/state/simulation_slot_editor_state.h"

namespace zv {

class LoadProfileCollectionUseCase;
class PlanMatchingLocalCameraSlotAssignmentsUseCase;
class PlanMatchingLocalCameraSlotConfigUpdatesUseCase;
class SimulationGridStateSource;
class SimulationSlotEditorController;
class SimulationState;

// ---- Cameras of one slot ----

struct SimulationCameraDropdownItemViewModel {
    CrossFeatureCameraOption option;
    QString label;
    // Another slot holds this camera, or is being given it.
    bool isInUse = false;

    friend bool operator==(const SimulationCameraDropdownItemViewModel&,
                           const SimulationCameraDropdownItemViewModel&) = default;
};

// The slot of the whole pool (hidden ones too) other than the asking slot that is being given a
// camera right now; none when there is none.
using SimulationSlotAssigningLookup =
    std::function<std::optional<int>(const QString& cameraId, int slotIndex)>;

// The marks of the slot configuration use case, for the run; a test without the grid's use cases
// overrides it with an empty lookup.
extern const Provider<SimulationSlotAssigningLookup> simulationSlotAssigningLookupProvider;

struct SimulationCameraDropdownViewModel {
    // In option order: local cameras in discovery order, then network cameras.
    QList<SimulationCameraDropdownItemViewModel> items;
    // Positions of the items in use.
    QSet<int> disabledIndexes;
    // "No cameras available" or "Select Camera".
    QString hintText = QStringLiteral("No cameras available");
    // The local scan still loads and nothing is listed yet.
    bool isLoading = false;
    bool isDisabled = true;

    // The first item whose camera has this id.
    std::optional<int> indexOfCameraUniqueId(const QString& cameraId) const;
    QStringList displayNames() const;

    // Labels are the display names, with " [in use - slot N]" (N counting from 1) for a camera
    // another slot of the whole pool holds or is being given.
    static SimulationCameraDropdownViewModel from(int slotIndex,
                                                  const QList<CrossFeatureCameraOption>& options,
                                                  const QStringList& displayNames, bool isLoading,
                                                  const SimulationSlotList& slotPool,
                                                  const SimulationSlotAssigningLookup& assigning = {});

    friend bool operator==(const SimulationCameraDropdownViewModel&,
                           const SimulationCameraDropdownViewModel&) = default;
};

// Rebuilt on every change of the camera options, their names, the scan's loading flag or the grid.
// While it lives it keeps the camera options watched, so the scan and the network discovery run.
class SimulationCameraSelectionNotifier : public StateNotifier<SimulationCameraDropdownViewModel> {
public:
    struct Sources {
        StateNotifier<QList<CrossFeatureCameraOption>>& options;
        StateNotifier<QStringList>& displayNames;
        StateNotifier<bool>& isLoading;
        SimulationGridStateSource& grid;
        SimulationSlotAssigningLookup assigning;
        // Held while the notifier lives.
        std::vector<WatchToken> watches;
    };

    SimulationCameraSelectionNotifier(int slotIndex, Sources sources);

    int slotIndex() const { return slotIndex_; }
    // Rebuilds now, for a change the sources do not announce (an assignment starting elsewhere).
    void refresh();

private:
    SimulationCameraDropdownViewModel compute() const;

    int slotIndex_;
    Sources sources_;
};

// One per slot index while some view or editor watches it.
extern const AutoDisposeFamily<SimulationCameraSelectionNotifier, int> simulationCameraSelectionProvider;

// ---- Profiles of one camera ----

struct SimulationProfileDropdownItemViewModel {
    QString name;
    // A profile lacking required values cannot be applied.
    bool isDisabled = false;

    friend bool operator==(const SimulationProfileDropdownItemViewModel&,
                           const SimulationProfileDropdownItemViewModel&) = default;
};

struct SimulationProfileDropdownViewModel {
    QList<SimulationProfileDropdownItemViewModel> items;
    QSet<int> disabledIndexes;
    QString hintText;
    bool isDisabled = true;

    QStringList displayNames() const;

    // One item per profile in stored order; "No profiles available" or "Select Profile".
    static SimulationProfileDropdownViewModel fromProfiles(const QList<Profile>& profiles);
    // No camera name: no items, no hint.
    static SimulationProfileDropdownViewModel noCamera();
    // "Failed to load profiles"
    static SimulationProfileDropdownViewModel failedToLoad();

    friend bool operator==(const SimulationProfileDropdownViewModel&,
                           const SimulationProfileDropdownViewModel&) = default;
};

// Loads the profile collection of one device name once, without profile events.
class SimulationProfileSelectionNotifier
    : public StateNotifier<SimulationAsyncValue<SimulationProfileDropdownViewModel>> {
public:
    // Borrowed: the use case lives for the run.
    SimulationProfileSelectionNotifier(std::optional<QString> deviceName,
                                       LoadProfileCollectionUseCase& loader);

private:
    static QCoro::Task<> loadInto(QPointer<SimulationProfileSelectionNotifier> self,
                                  LoadProfileCollectionUseCase* loader, QString deviceName);
    void settle(SimulationProfileDropdownViewModel viewModel);
};

struct SimulationOptionalNameHash {
    std::size_t operator()(const std::optional<QString>& name) const;
};

// Keyed by the camera's device name (or none), while some view watches it.
extern const AutoDisposeFamily<SimulationProfileSelectionNotifier, std::optional<QString>,
                               SimulationOptionalNameHash>
    simulationProfileSelectionProvider;

// ---- The matching-cameras action ----

// Whether the camera dialog puts a camera into an empty slot or edits a configured one.
enum class SimulationSlotCameraDialogMode { add, edit };

struct SimulationMatchingCameraActionQuery {
    int slotIndex = 0;
    SimulationSlotCameraDialogMode mode = SimulationSlotCameraDialogMode::add;

    friend bool operator==(const SimulationMatchingCameraActionQuery&,
                           const SimulationMatchingCameraActionQuery&) = default;
};

struct SimulationMatchingCameraActionQueryHash {
    std::size_t operator()(const SimulationMatchingCameraActionQuery& query) const;
};

struct SimulationMatchingCameraActionViewModel {
    SimulationSlotCameraDialogMode mode = SimulationSlotCameraDialogMode::add;
    // In plan order.
    QList<int> affectedSlotIndexes;

    bool hasAffectedCameras() const { return !affectedSlotIndexes.isEmpty(); }

    friend bool operator==(const SimulationMatchingCameraActionViewModel&,
                           const SimulationMatchingCameraActionViewModel&) = default;
};

// The other slots the action would touch: in edit mode the slots of the whole pool holding a camera
// of the selected camera's product, in add mode the visible empty slots other than this one that the
// other free cameras of that product would fill. Never for a network camera.
SimulationMatchingCameraActionViewModel planSimulationMatchingCameraAction(
    const SimulationMatchingCameraActionQuery& query, const SimulationSlotEditorState& editor,
    const SimulationCameraDropdownViewModel& cameras, const SimulationState& grid,
    const PlanMatchingLocalCameraSlotConfigUpdatesUseCase& planUpdates,
    const PlanMatchingLocalCameraSlotAssignmentsUseCase& planAssignments);

// Rebuilt on every change of the slot's editor, its camera list or the grid.
class SimulationMatchingCameraActionNotifier : public StateNotifier<SimulationMatchingCameraActionViewModel> {
public:
    struct Sources {
        // shared: auto-dispose handles this notifier keeps watched.
        std::shared_ptr<SimulationSlotEditorController> editor;
        std::shared_ptr<SimulationCameraSelectionNotifier> cameras;
        SimulationGridStateSource& grid;
        const PlanMatchingLocalCameraSlotConfigUpdatesUseCase& planUpdates;
        const PlanMatchingLocalCameraSlotAssignmentsUseCase& planAssignments;
    };

    SimulationMatchingCameraActionNotifier(SimulationMatchingCameraActionQuery query, Sources sources);

private:
    SimulationMatchingCameraActionViewModel compute() const;

    SimulationMatchingCameraActionQuery query_;
    Sources sources_;
};

extern const AutoDisposeFamily<SimulationMatchingCameraActionNotifier, SimulationMatchingCameraActionQuery,
                               SimulationMatchingCameraActionQueryHash>
    simulationMatchingCameraActionProvider;

}  // namespace zv
