/*
 * Derives the editor dialog's camera list, profile list and matching-cameras action from other
 * state. The camera list and the action are recomputed whole whenever one of their sources
 * changes, while the profile list is loaded once per device name and settles when the answer
 * arrives. Rows that cannot be chosen are kept and marked as disabled, so a selected index means
 * the same position in the source list, the view model and the validation. The action builds on
 * the other parts: it reads the camera list and the editor state of the same slot.
 */
#include "features/simulation/grid/presentation/view_models/simulation_slot_editor_option_lists.h"

#include <utility>

#include <QHash>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"
#include "features/os_profile/di/profile_providers.h"
#include "features/os_profile/domain/usecases/load_profile_collection_usecase.h"
#include "features/simulation/grid/di/simulation_slot_configuration_providers.h"
#include "features/simulation/grid/domain/entities/simulation_state.h"
#include "features/simulation/grid/domain/usecases/add_matching_local_cameras_to_empty_slots_usecase.h"
#include "features/simulation/grid/domain/usecases/configure_simulation_slot_usecase.h"
#include "features/simulation/grid/domain/usecases/update_matching_local_camera_configurations_usecase.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"
#include "features/simulation/grid/presentation/providers/simulation_grid_state_source.h"
#include "features/simulation/grid/presentation/providers/simulation_slot_editor_controller.h"

namespace zv {

namespace {

const QString kOptionListsNoCamerasHint = QStringLiteral("No cameras available");
const QString kOptionListsSelectCameraHint = QStringLiteral("Select Camera");
const QString kOptionListsNoProfilesHint = QStringLiteral("No profiles available");
const QString kOptionListsSelectProfileHint = QStringLiteral("Select Profile");
const QString kOptionListsProfilesFailedHint = QStringLiteral("Failed to load profiles");

// The first slot of the whole pool other than slotIndex that holds the camera.
std::optional<int> optionListsConflictingSlot(const SimulationSlotList& pool, const QString& cameraId,
                                              int slotIndex) {
    // An empty id identifies nothing; comparing it could make unrelated cameras without an id
    // appear to be in use.
    if (cameraId.isEmpty()) return std::nullopt;
    for (const auto& slot : pool) {
        // The edited slot itself is skipped, so the camera it already holds stays selectable. Null
        // and empty entries of the pool are passed over before the camera is dereferenced.
        if (!slot || slot->isEmpty() || slot->slotIndex() == slotIndex || !slot->camera()) continue;
        // The result is the slot's own index, which need not be its position in the pool.
        if (simulationCameraId(*slot->camera()) == cameraId) return slot->slotIndex();
    }
    return std::nullopt;
}

QString optionListsCameraId(const CrossFeatureCameraOption& option) {
    // The id comes from the same function that is applied to the cameras in slots, which makes the
    // two comparable. The option's own id is only the fallback when there is no identity.
    return option.identity ? simulationCameraId(*option.identity) : option.id;
}

}  // namespace

// ---- Cameras ----

std::optional<int> SimulationCameraDropdownViewModel::indexOfCameraUniqueId(const QString& cameraId) const {
    for (int i = 0; i < items.size(); ++i) {
        // With duplicate ids the first row wins. The row number is also the option's index,
        // because from() adds exactly one item per option, in order.
        if (optionListsCameraId(items.at(i).option) == cameraId) return i;
    }
    return std::nullopt;
}

QStringList SimulationCameraDropdownViewModel::displayNames() const {
    QStringList names;
    names.reserve(items.size());
    // These are the finished labels, including any in-use suffix, in item order so that their
    // positions match disabledIndexes.
    for (const auto& item : items) names.append(item.label);
    return names;
}

SimulationCameraDropdownViewModel SimulationCameraDropdownViewModel::from(
    int slotIndex, const QList<CrossFeatureCameraOption>& options, const QStringList& displayNames,
    bool isLoading, const SimulationSlotList& slotPool, const SimulationSlotAssigningLookup& assigning) {
    SimulationCameraDropdownViewModel vm;
    for (int i = 0; i < options.size(); ++i) {
        const CrossFeatureCameraOption& option = options.at(i);
        const QString cameraId = optionListsCameraId(option);
        std::optional<int> holder = optionListsConflictingSlot(slotPool, cameraId, slotIndex);
        // The pool is asked first; the lookup adds slots that are being given this camera but do
        // not hold it in the pool yet. It may be an empty function, hence the test before the
        // call.
        if (!holder && assigning && !cameraId.isEmpty()) holder = assigning(cameraId, slotIndex);
        SimulationCameraDropdownItemViewModel item;
        item.option = option;
        // Names are paired with options by position. The two lists come from separate sources,
        // each triggering its own refresh, so they can differ in length for a moment; the option's
        // own name then fills the gap.
        item.label = i < displayNames.size() ? displayNames.at(i) : option.displayName;
        if (holder) {
            // Holder index 2 is shown as " [in use - slot 3]", counting from 1 like the dialog's
            // other texts.
            item.label += QStringLiteral(" [in use - slot %1]").arg(*holder + 1);
            item.isInUse = true;
            // The item's flag and this index set state the same fact for different readers and
            // must be set together.
            vm.disabledIndexes.insert(i);
        }
        vm.items.append(std::move(item));
    }
    const bool empty = vm.items.isEmpty();
    vm.hintText = empty ? kOptionListsNoCamerasHint : kOptionListsSelectCameraHint;
    // Loading is shown only while there is nothing to list, so a rescan leaves the present cameras
    // selectable.
    vm.isLoading = isLoading && empty;
    vm.isDisabled = empty;
    return vm;
}

SimulationCameraSelectionNotifier::SimulationCameraSelectionNotifier(int slotIndex, Sources sources)
    : StateNotifier<SimulationCameraDropdownViewModel>(SimulationCameraDropdownViewModel{}),
      slotIndex_(slotIndex),
      sources_(std::move(sources)) {
    // The casts give the braces one element type, since the sources are different notifier
    // classes. The assigning lookup is not among them: it is a plain function without a signal and
    // is asked anew at each refresh.
    for (NotifierBase* source :
         {static_cast<NotifierBase*>(&sources_.options), static_cast<NotifierBase*>(&sources_.displayNames),
          static_cast<NotifierBase*>(&sources_.isLoading), static_cast<NotifierBase*>(&sources_.grid)}) {
        // Passing this as the context ends the connection when the notifier is destroyed, so a
        // longer-lived source cannot call into it afterwards.
        connect(source, &NotifierBase::changed, this, [this] { refresh(); });
    }
    // The signals report later changes only, so the first state must be computed here.
    refresh();
}

void SimulationCameraSelectionNotifier::refresh() { setState(compute()); }

SimulationCameraDropdownViewModel SimulationCameraSelectionNotifier::compute() const {
    // Everything is read at its current state on each call and nothing is cached, so the order in
    // which the sources change does not matter.
    return SimulationCameraDropdownViewModel::from(slotIndex_, sources_.options.state(),
                                                   sources_.displayNames.state(), sources_.isLoading.state(),
                                                   sources_.grid.gridState().slotList(), sources_.assigning);
}

const Provider<SimulationSlotAssigningLookup> simulationSlotAssigningLookupProvider{
    [](ProviderContainer& c) {
        // The configuring use case lives for the run, as long as this lookup.
        const auto& configure = c.read(configureSimulationSlotUseCaseProvider);
        return std::make_unique<SimulationSlotAssigningLookup>(
            [&configure](const QString& cameraId, int slot) {
                return configure.slotAssigning(cameraId, slot);
            });
    },
    "simulationSlotAssigningLookupProvider"};

const AutoDisposeFamily<SimulationCameraSelectionNotifier, int> simulationCameraSelectionProvider{
    [](ProviderContainer& c, const int& slotIndex) {
        auto& options = c.read(crossFeatureCameraOptionsProvider);
        auto& names = c.read(crossFeatureCameraDisplayNameListProvider);
        auto& loading = c.read(isCrossFeatureCameraOptionsLoadingProvider);
        std::vector<WatchToken> watches;
        // The tokens are moved into the notifier's Sources below, so the three watches last as
        // long as the notifier that depends on them and end with it.
        watches.push_back(options.watch());
        watches.push_back(names.watch());
        watches.push_back(loading.watch());
        return std::make_unique<SimulationCameraSelectionNotifier>(
            slotIndex, SimulationCameraSelectionNotifier::Sources{
                           options, names, loading, c.read(simulationGridStateSourceProvider),
                           c.read(simulationSlotAssigningLookupProvider), std::move(watches)});
    },
    "simulationCameraSelectionProvider"};

// ---- Profiles ----

QStringList SimulationProfileDropdownViewModel::displayNames() const {
    QStringList names;
    names.reserve(items.size());
    for (const auto& item : items) names.append(item.name);
    return names;
}

SimulationProfileDropdownViewModel SimulationProfileDropdownViewModel::fromProfiles(
    const QList<Profile>& profiles) {
    SimulationProfileDropdownViewModel vm;
    for (int i = 0; i < profiles.size(); ++i) {
        const Profile& profile = profiles.at(i);
        // An incomplete profile is listed but cannot be chosen. Leaving it out would shift the
        // later rows against the profile collection, whose index the editor stores.
        const bool disabled = !profile.isComplete();
        vm.items.append({profile.profileName(), disabled});
        if (disabled) vm.disabledIndexes.insert(i);
    }
    vm.hintText = profiles.isEmpty() ? kOptionListsNoProfilesHint : kOptionListsSelectProfileHint;
    // Only an empty list disables the dropdown; if every profile is incomplete, it still opens and
    // shows them as disabled rows.
    vm.isDisabled = profiles.isEmpty();
    return vm;
}

SimulationProfileDropdownViewModel SimulationProfileDropdownViewModel::noCamera() { return {}; }

// A failed load is delivered as ordinary data without items, so the hint can explain it. No
// profile index passes the range check of the validation against such a list.
SimulationProfileDropdownViewModel SimulationProfileDropdownViewModel::failedToLoad() {
    SimulationProfileDropdownViewModel vm;
    vm.hintText = kOptionListsProfilesFailedHint;
    return vm;
}

// The parameters are taken by value because they must live in the coroutine's frame: the caller
// returns at the first suspension. The notifier is held through a QPointer, which turns null when
// the object is deleted, instead of being reached through this.
QCoro::Task<> SimulationProfileSelectionNotifier::loadInto(QPointer<SimulationProfileSelectionNotifier> self,
                                                           LoadProfileCollectionUseCase* loader,
                                                           QString deviceName) {
    auto loading = loader->loadCollection(deviceName, false);
    const std::optional<ProfileCollection> collection = co_await std::move(loading);
    // The notifier may have been released during the wait, so this check must stay between the
    // co_await and the first use of self.
    if (!self) co_return;
    // No collection means that loading failed; a collection without profiles is a success and gets
    // the "No profiles available" hint instead.
    self->settle(collection ? SimulationProfileDropdownViewModel::fromProfiles(collection->profiles)
                            : SimulationProfileDropdownViewModel::failedToLoad());
}

SimulationProfileSelectionNotifier::SimulationProfileSelectionNotifier(std::optional<QString> deviceName,
                                                                       LoadProfileCollectionUseCase& loader)
    : StateNotifier(SimulationAsyncValue<SimulationProfileDropdownViewModel>::loading()) {
    // Without a name there is nothing to load, so the list settles at once and does not remain in
    // the loading state.
    if (!deviceName || deviceName->isEmpty()) {
        setState(SimulationAsyncValue<SimulationProfileDropdownViewModel>::data(
            SimulationProfileDropdownViewModel::noCamera()));
        return;
    }
    // Runs on by itself; a list released before the answer ignores it.
    loadInto(QPointer<SimulationProfileSelectionNotifier>(this), &loader, *deviceName);
}

void SimulationProfileSelectionNotifier::settle(SimulationProfileDropdownViewModel viewModel) {
    setState(SimulationAsyncValue<SimulationProfileDropdownViewModel>::data(std::move(viewModel)));
}

std::size_t SimulationOptionalNameHash::operator()(const std::optional<QString>& name) const {
    // A missing name has a fixed hash and real names use a different seed. Collisions do no harm,
    // as equality decides between keys; a missing and an empty name are separate keys that both
    // lead to noCamera().
    return name ? qHash(*name, 1) : 0;
}

const AutoDisposeFamily<SimulationProfileSelectionNotifier, std::optional<QString>,
                        SimulationOptionalNameHash>
    simulationProfileSelectionProvider{[](ProviderContainer& c, const std::optional<QString>& deviceName) {
                                           return std::make_unique<SimulationProfileSelectionNotifier>(
                                               deviceName, c.read(loadProfileCollectionUseCaseProvider));
                                       },
                                       "simulationProfileSelectionProvider"};

// ---- The matching-cameras action ----

std::size_t SimulationMatchingCameraActionQueryHash::operator()(
    const SimulationMatchingCameraActionQuery& query) const {
    // Slot and mode both enter the hash, which suits a key where adding to a slot and editing it
    // are separate entries. Equal queries must hash equally, so a field that equality ignores must
    // not be added here.
    return qHashMulti(0, query.slotIndex, static_cast<int>(query.mode));
}

SimulationMatchingCameraActionViewModel planSimulationMatchingCameraAction(
    const SimulationMatchingCameraActionQuery& query, const SimulationSlotEditorState& editor,
    const SimulationCameraDropdownViewModel& cameras, const SimulationState& grid,
    const PlanMatchingLocalCameraSlotConfigUpdatesUseCase& planUpdates,
    const PlanMatchingLocalCameraSlotAssignmentsUseCase& planAssignments) {
    SimulationMatchingCameraActionViewModel vm;
    // The mode is set before the early returns, so even an empty plan carries the right one for
    // the dialog's texts.
    vm.mode = query.mode;
    const std::optional<int> index = editor.selectedCameraIndex;
    // The index may be missing or stale, as in validateAvailableCamerasSelection, and at() needs a
    // valid one. The result is then simply that no slot is affected.
    if (!index || *index < 0 || *index >= cameras.items.size()) return vm;
    const CrossFeatureCameraOption& selectedOption = cameras.items.at(*index).option;
    const SimulationCamera& selected = selectedOption.identity;
    // Matching concerns local cameras only; a network camera, or an option without an identity,
    // leaves the plan empty.
    if (!selected || selected->cameraType() != CameraType::local) return vm;

    if (query.mode == SimulationSlotCameraDialogMode::edit) {
        // Editing concerns cameras that already sit in slots, so the whole slot list is enough and
        // no candidates are gathered from the dropdown.
        for (const auto& planned : planUpdates(grid.slotList(), query.slotIndex, *selected)) {
            vm.affectedSlotIndexes.append(planned.slotIndex);
        }
        return vm;
    }

    const QString selectedId = simulationCameraId(*selected);
    QList<SimulationLocalCameraAssignmentOption> candidates;
    for (const auto& item : cameras.items) {
        const CrossFeatureCameraOption& option = item.option;
        // A local camera without a scan index cannot be opened, so it cannot fill a slot.
        if (option.cameraType != CameraType::local || !option.identity || !option.discoveryIndex) continue;
        // The selected camera goes into the dialog's own slot, so it must not be offered for a
        // second one.
        if (simulationCameraId(*option.identity) == selectedId) continue;
        // Cameras marked as in use are not dropped here; the planner receives the full slot list
        // along with the candidates.
        candidates.append({option.identity, option.name, *option.discoveryIndex});
    }
    SimulationSlotList targets;
    // Only visible slots can be filled, and the dialog's own slot is left out because it is
    // reserved for the selected camera. With slots 0 to 3 visible and the dialog open for slot 1,
    // the targets are 0, 2 and 3, whether or not they are occupied.
    for (const auto& slot : grid.visibleSlots()) {
        if (slot && slot->slotIndex() != query.slotIndex) targets.append(slot);
    }
    // The first argument is the whole pool, hidden slots included, while targets limits where
    // cameras may go. The planned result is reduced to slot indexes, whose count the dialog can
    // show.
    for (const auto& planned : planAssignments(grid.slotList(), candidates, *selected, targets)) {
        vm.affectedSlotIndexes.append(planned.slotIndex);
    }
    return vm;
}

SimulationMatchingCameraActionNotifier::SimulationMatchingCameraActionNotifier(
    SimulationMatchingCameraActionQuery query, Sources sources)
    : StateNotifier<SimulationMatchingCameraActionViewModel>(
          SimulationMatchingCameraActionViewModel{query.mode, {}}),
      query_(query),
      sources_(std::move(sources)) {
    // The editor and the camera list are held through handles, hence get(), while the grid is a
    // plain reference. The two planning use cases are not listened to, because they are only
    // called from compute().
    for (NotifierBase* source :
         {static_cast<NotifierBase*>(sources_.editor.get()),
          static_cast<NotifierBase*>(sources_.cameras.get()), static_cast<NotifierBase*>(&sources_.grid)}) {
        connect(source, &NotifierBase::changed, this, [this] { setState(compute()); });
    }
    // As with the camera list, the signals cover later changes only, so the plan for the present
    // state is made here.
    setState(compute());
}

SimulationMatchingCameraActionViewModel SimulationMatchingCameraActionNotifier::compute() const {
    return planSimulationMatchingCameraAction(query_, sources_.editor->state(), sources_.cameras->state(),
                                              sources_.grid.gridState(), sources_.planUpdates,
                                              sources_.planAssignments);
}

const AutoDisposeFamily<SimulationMatchingCameraActionNotifier, SimulationMatchingCameraActionQuery,
                        SimulationMatchingCameraActionQueryHash>
    simulationMatchingCameraActionProvider{
        [](ProviderContainer& c, const SimulationMatchingCameraActionQuery& query) {
            // Both watched handles use the query's slot index, so the plan always combines the
            // editor and the camera list of one slot. They are stored in the notifier and released
            // together with it.
            return std::make_unique<SimulationMatchingCameraActionNotifier>(
                query, SimulationMatchingCameraActionNotifier::Sources{
                           simulationSlotEditorProvider.watch(c, query.slotIndex),
                           simulationCameraSelectionProvider.watch(c, query.slotIndex),
                           c.read(simulationGridStateSourceProvider),
                           c.read(planMatchingLocalCameraSlotConfigUpdatesUseCaseProvider),
                           c.read(planMatchingLocalCameraSlotAssignmentsUseCaseProvider)});
        },
        "simulationMatchingCameraActionProvider"};

}  // namespace zv
