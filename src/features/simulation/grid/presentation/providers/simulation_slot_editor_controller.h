#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include "core/di/auto_dispose_family.h"
#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/simulation/grid/domain/entities/simulation_camera_config_context.h"
#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"
#include "features/simulation/grid/domain/usecases/resolve_simulation_camera_config_context_usecase.h"
#include "features/simulation/grid/domain/usecases/resolve_simulation_slot_editor_selection_usecase.h"
#include "features/simulation/grid/presentation/providers/simulation_async_value.h"
#include "features/simulation/grid/presentation/state/simulation_slot_editor_state.h"
#include "features/simulation/grid/presentation/view_models/simulation_slot_editor_option_lists.h"

namespace zv {

class SimulationGridStateSource;

// Each made on first read and kept for the run.
// Over the SDK gateway, the Bralix repository, the on-sensor profile repository and the local scan.
extern const Provider<ResolveSimulationCameraConfigContextUseCase>
    resolveSimulationCameraConfigContextUseCaseProvider;
// Over the remembered slot configurations.
extern const Provider<ResolveSimulationSlotEditorSelectionUseCase>
    resolveSimulationSlotEditorSelectionUseCaseProvider;

// A counter per slot that only makes the slot's editor build again after a camera was chosen.
class SimulationSlotEditorCameraSelectionRevisionNotifier : public StateNotifier<int> {
public:
    SimulationSlotEditorCameraSelectionRevisionNotifier() : StateNotifier<int>(0) {}
    void increment() { setState(state() + 1); }
};

extern const AutoDisposeFamily<SimulationSlotEditorCameraSelectionRevisionNotifier, int>
    simulationSlotEditorCameraSelectionRevisionProvider;

// A camera's capabilities for one query, asked once when first watched. None for no query or one
// that names no reachable camera; a failure becomes the error. Released when unwatched: an answer
// arriving after that changes nothing (a local camera is still closed and released by the check).
class SimulationSlotEditorCameraContextNotifier
    : public StateNotifier<SimulationAsyncValue<std::optional<SimulationCameraConfigContext>>> {
public:
    using Value = SimulationAsyncValue<std::optional<SimulationCameraConfigContext>>;
    // The context use case, or a stand-in; what it borrows must live for the run.
    using Resolver = std::function<QCoro::Task<SimulationCameraConfigContext>(SimulationCameraConfigRef)>;

    SimulationSlotEditorCameraContextNotifier(std::optional<SimulationSlotEditorCameraContextQuery> query,
                                              const Resolver& resolve);

    const std::optional<SimulationSlotEditorCameraContextQuery>& query() const { return query_; }

private:
    static QCoro::Task<> resolveInto(QPointer<SimulationSlotEditorCameraContextNotifier> self,
                                     QCoro::Task<SimulationCameraConfigContext> resolving);
    void settle(Value value) { setState(std::move(value)); }

    std::optional<SimulationSlotEditorCameraContextQuery> query_;
};

extern const AutoDisposeFamily<SimulationSlotEditorCameraContextNotifier,
                               std::optional<SimulationSlotEditorCameraContextQuery>,
                               SimulationSlotEditorCameraContextQueryHash>
    simulationSlotEditorCameraContextProvider;

// ---- The controller's steps, free of any provider ----

// What the slot holds now: its camera (when listed) and configuration; a slot configured with the
// on-sensor profile starts at the default type until its camera reports the profile enabled.
SimulationSlotEditorState buildSimulationSlotEditorBaselineState(
    const SimulationSlotEntity* slot, const SimulationCameraDropdownViewModel& cameras);
// A kept state against a new camera list: the default state once its camera is gone.
SimulationSlotEditorState reconcileSimulationSlotEditorState(
    const SimulationSlotEditorState& state, const SimulationCameraDropdownViewModel& cameras);
std::optional<SimulationSlotEditorCameraContextQuery> createSimulationSlotEditorCameraContextQuery(
    const SimulationSlotEditorState& state, const SimulationCameraDropdownViewModel& cameras);
SimulationSlotEditorState mapSimulationSlotEditorStateWithCameraContext(
    const SimulationSlotEditorState& state,
    const std::optional<SimulationSlotEditorCameraContextQuery>& query,
    const SimulationSlotEditorCameraContextNotifier::Value& context,
    const ResolveSimulationSlotEditorSelectionUseCase& selection);
SimulationSlotEditorInputSnapshot simulationSlotEditorInputSnapshotOf(int slotIndex,
                                                                      const SimulationSlotEntity* slot);

// What the user chooses for one slot while its camera dialog is open. Starts from the slot, keeps the
// user's choices across rebuilds, and asks each chosen camera for its capabilities in the background;
// nothing reaches the slot until the dialog submits.
class SimulationSlotEditorController : public StateNotifier<SimulationSlotEditorState> {
public:
    // Hands out the context notifier of a query, as the context family does.
    using ContextWatcher = std::function<std::shared_ptr<SimulationSlotEditorCameraContextNotifier>(
        const std::optional<SimulationSlotEditorCameraContextQuery>&)>;

    struct Sources {
        SimulationGridStateSource& grid;
        // shared: auto-dispose handles this controller keeps watched.
        std::shared_ptr<SimulationCameraSelectionNotifier> cameras;
        std::shared_ptr<SimulationSlotEditorCameraSelectionRevisionNotifier> revision;
        ContextWatcher watchContext;
        const ResolveSimulationSlotEditorSelectionUseCase& selection;
    };

    SimulationSlotEditorController(int slotIndex, Sources sources);
    ~SimulationSlotEditorController() override;

    int slotIndex() const { return slotIndex_; }
    const SimulationCameraDropdownViewModel& cameras() const { return sources_.cameras->state(); }

    // A position in the slot's camera list, or none for no camera.
    void selectCamera(std::optional<int> position);
    void selectConfigType(SimulationConfigType type);
    void selectProfileIndex(std::optional<int> position);
    void showError(const QString& message);

private:
    void build();
    SimulationSlotEditorState resolveBuildState(const SimulationSlotEntity* slot);
    void commit(SimulationSlotEditorState next);

    int slotIndex_;
    Sources sources_;
    std::optional<SimulationSlotEditorInputSnapshot> lastSnapshot_;
    std::optional<SimulationSlotEditorState> lastBuilt_;
    // The slot as last seen, so that other slots' changes do not rebuild the editor.
    std::shared_ptr<const SimulationSlotEntity> lastSlot_;
    // shared: the auto-dispose handle of the current query's context; only its answer is applied.
    std::shared_ptr<SimulationSlotEditorCameraContextNotifier> context_;
    QMetaObject::Connection contextConnection_;
    bool building_ = false;
};

// One per slot index while its dialog watches it; opening the dialog again starts from the slot.
extern const AutoDisposeFamily<SimulationSlotEditorController, int> simulationSlotEditorProvider;

}  // namespace zv
