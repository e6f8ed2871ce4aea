/*
 * Keeps one slot's editor state in step with the grid slot, the camera list and what the chosen
 * camera reports about itself. A change in any of these runs build(), which starts from a fresh
 * baseline or from the kept state, derives a camera query, watches the context of that query and
 * maps its answer onto the state. User choices go through commit(), which stores them in
 * lastBuilt_, where the next build picks them up. The steps are free functions that get what they
 * need as arguments, so their order is set in build() alone.
 */
#include "features/simulation/grid/presentation/providers/simulation_slot_editor_controller.h"

#include <exception>
#include <utility>

#include "core/errors/app_errors.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/osp_profile/di/osp_profile_providers.h"
#include "features/simulation/grid/di/simulation_grid_providers.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"
#include "features/simulation/grid/presentation/providers/simulation_grid_state_source.h"

namespace zv {

const Provider<ResolveSimulationCameraConfigContextUseCase>
    resolveSimulationCameraConfigContextUseCaseProvider{
        [](ProviderContainer& c) {
            // The scan notifier lives as long as the container, which outlives this use case.
            auto& discovery = c.read(quorbelDiscoveryStringListProvider);
            // The scan list is handed over as a callable, so a call reads the list of that moment
            // and not the one present when the use case was made.
            return std::make_unique<ResolveSimulationCameraConfigContextUseCase>(
                c.read(quorbelDeviceDatasourceProvider), c.read(bralixRepositoryProvider),
                c.read(ospProfileRepositoryProvider), [&discovery] { return discovery.state(); });
        },
        "resolveSimulationCameraConfigContextUseCaseProvider"};

const Provider<ResolveSimulationSlotEditorSelectionUseCase>
    resolveSimulationSlotEditorSelectionUseCaseProvider{
        [](ProviderContainer& c) {
            return std::make_unique<ResolveSimulationSlotEditorSelectionUseCase>(
                c.read(simulationSlotConfigPreferenceStoreProvider));
        },
        "resolveSimulationSlotEditorSelectionUseCaseProvider"};

const AutoDisposeFamily<SimulationSlotEditorCameraSelectionRevisionNotifier, int>
    simulationSlotEditorCameraSelectionRevisionProvider{
        [](ProviderContainer&, const int&) {
            return std::make_unique<SimulationSlotEditorCameraSelectionRevisionNotifier>();
        },
        "simulationSlotEditorCameraSelectionRevisionProvider"};

// ---- Camera context ----

SimulationSlotEditorCameraContextNotifier::SimulationSlotEditorCameraContextNotifier(
    std::optional<SimulationSlotEditorCameraContextQuery> query, const Resolver& resolve)
    : StateNotifier<Value>(Value::loading()), query_(std::move(query)) {
    // Without a query, or with one that yields no camera reference, the notifier settles here in
    // the constructor on a value holding none, and the resolver is not called.
    std::optional<SimulationCameraConfigRef> ref = query_ ? query_->toCameraConfigRef() : std::nullopt;
    if (!ref) {
        setState(Value::data(std::nullopt));
        return;
    }
    // Runs on by itself: a check of a local camera always ends its handle, even once this is gone.
    resolveInto(QPointer<SimulationSlotEditorCameraContextNotifier>(this), resolve(std::move(*ref)));
}

// Static, with a guarded pointer, because the notifier can be destroyed while the coroutine is
// suspended. No member may be touched before self is checked after the co_await; a null self means
// that the answer is dropped.
QCoro::Task<> SimulationSlotEditorCameraContextNotifier::resolveInto(
    QPointer<SimulationSlotEditorCameraContextNotifier> self,
    QCoro::Task<SimulationCameraConfigContext> resolving) {
    std::optional<Value> settled;
    try {
        const SimulationCameraConfigContext context = co_await std::move(resolving);
        settled = Value::data(context);
    } catch (...) {
        // Whatever the resolving throws ends up as an error value, so a failed check still takes
        // the notifier out of loading. settle() runs outside the try and is not covered by this.
        settled = Value::error(errorText(std::current_exception()));
    }
    if (!self) co_return;
    self->settle(std::move(*settled));
}

const AutoDisposeFamily<SimulationSlotEditorCameraContextNotifier,
                        std::optional<SimulationSlotEditorCameraContextQuery>,
                        SimulationSlotEditorCameraContextQueryHash>
    simulationSlotEditorCameraContextProvider{
        [](ProviderContainer& c, const std::optional<SimulationSlotEditorCameraContextQuery>& query) {
            // The resolver itself is called only in the notifier's constructor, but the task it
            // returns runs on afterwards, so the use case behind the reference has to outlive that
            // task.
            auto& resolve = c.read(resolveSimulationCameraConfigContextUseCaseProvider);
            return std::make_unique<SimulationSlotEditorCameraContextNotifier>(
                query, [&resolve](SimulationCameraConfigRef ref) { return resolve(std::move(ref)); });
        },
        "simulationSlotEditorCameraContextProvider"};

// ---- The controller's steps ----

namespace {

// Narrows a requested type to one the camera can take now. An empty ospAvailable also compares
// unequal to true, so asking for ospProfile while the check is still running gives defaultConfig,
// just as a reported false does.
SimulationConfigType editorFallbackType(SimulationConfigType type, bool supportsProfileConfig,
                                        const std::optional<bool>& ospAvailable) {
    if (type == SimulationConfigType::defaultConfig) return type;
    if (!supportsProfileConfig) return SimulationConfigType::defaultConfig;
    if (type == SimulationConfigType::ospProfile && ospAvailable != true)
        return SimulationConfigType::defaultConfig;
    return type;
}

}  // namespace

// Reduces the slot to the inputs that decide whether the editor must start over. Fields stay at
// their defaults for a missing slot, camera or configuration, so an emptied slot can be told from
// a filled one. A slot change outside these fields leaves the snapshot equal, and the user's
// choices survive it.
SimulationSlotEditorInputSnapshot simulationSlotEditorInputSnapshotOf(int slotIndex,
                                                                      const SimulationSlotEntity* slot) {
    SimulationSlotEditorInputSnapshot snapshot;
    snapshot.slotIndex = slotIndex;
    if (slot && slot->camera()) snapshot.cameraId = simulationCameraId(*slot->camera());
    if (const SimulationSlotConfig* config = slot ? slot->config() : nullptr) {
        snapshot.configTypeName = simulationConfigTypeName(config->configType);
        snapshot.profileIndex = config->profileIndex;
    }
    return snapshot;
}

SimulationSlotEditorState buildSimulationSlotEditorBaselineState(
    const SimulationSlotEntity* slot, const SimulationCameraDropdownViewModel& cameras) {
    // A slot without a camera gives the default state, even if it carries a configuration.
    if (!slot || slot->isEmpty() || !slot->camera()) return {};
    const CameraIdentity& camera = *slot->camera();
    const QString cameraId = simulationCameraId(camera);
    const std::optional<int> position = cameras.indexOfCameraUniqueId(cameraId);
    const bool listed = position.has_value();
    const SimulationSlotConfig* config = slot->config();

    // A camera missing from the list cannot offer a profile, so its type falls back to the default
    // as well. For example, a slot set to profile with index 3 keeps both while its camera is
    // listed, but becomes defaultConfig without an index when it is not.
    SimulationConfigType type = config ? config->configType : SimulationConfigType::defaultConfig;
    // Whether the on-sensor profile is usable is open until the camera answers.
    if (!listed || type == SimulationConfigType::ospProfile) type = SimulationConfigType::defaultConfig;

    SimulationSlotEditorState state;
    state.selectedCameraIndex = position;
    state.selectedCameraUniqueId = cameraId;
    state.selectedCameraDeviceName = simulationCameraName(camera);
    state.selectedConfigType = type;
    if (type == SimulationConfigType::profile && config) state.selectedProfileIndex = config->profileIndex;
    if (listed) state.selectedLocalDeviceIndex = cameras.items.at(*position).option.discoveryIndex;
    state.supportsProfileConfig = listed;
    state.isCheckingOspProfile = listed;
    // Empty means not yet known and goes together with isCheckingOspProfile; false is a settled
    // no. An unlisted camera gets the settled no at once, since no check is pending for it.
    state.isOspProfileConfigAvailable = listed ? std::nullopt : std::optional<bool>(false);
    return state;
}

SimulationSlotEditorState reconcileSimulationSlotEditorState(
    const SimulationSlotEditorState& state, const SimulationCameraDropdownViewModel& cameras) {
    // With no camera chosen there is nothing to look up, so the state passes through unchanged,
    // including an error message it may hold.
    if (!state.selectedCameraUniqueId || state.selectedCameraUniqueId->isEmpty()) return state;
    const std::optional<int> position = cameras.indexOfCameraUniqueId(*state.selectedCameraUniqueId);
    if (!position) return {};
    SimulationSlotEditorState next = state;
    // The camera is followed by its id, because positions shift when the list changes. If the
    // chosen camera stood at 2 and an earlier entry vanished, it is found at 1, and both the index
    // and the discovery index are taken anew from that entry.
    next.selectedCameraIndex = position;
    next.selectedLocalDeviceIndex = cameras.items.at(*position).option.discoveryIndex;
    next.supportsProfileConfig = true;
    if (next.selectedConfigType == SimulationConfigType::ospProfile &&
        next.isOspProfileConfigAvailable != true) {
        next.selectedConfigType = SimulationConfigType::defaultConfig;
    }
    // A profile index has meaning only with the profile type; clearing it after the fallback above
    // keeps the two consistent.
    if (next.selectedConfigType != SimulationConfigType::profile) next.selectedProfileIndex = std::nullopt;
    return next;
}

// Yields a query only if the entry at the chosen position really is the chosen camera. The stored
// index takes precedence over a search by id, so the range and identity checks guard against an
// index from an older list: a mismatch gives no query instead of asking another camera. An option
// without an identity gives none too.
std::optional<SimulationSlotEditorCameraContextQuery> createSimulationSlotEditorCameraContextQuery(
    const SimulationSlotEditorState& state, const SimulationCameraDropdownViewModel& cameras) {
    if (!state.selectedCameraUniqueId || state.selectedCameraUniqueId->isEmpty()) return std::nullopt;
    const QString& cameraId = *state.selectedCameraUniqueId;
    const std::optional<int> position =
        state.selectedCameraIndex ? state.selectedCameraIndex : cameras.indexOfCameraUniqueId(cameraId);
    if (!position || *position < 0 || *position >= cameras.items.size()) return std::nullopt;
    const CrossFeatureCameraOption& option = cameras.items.at(*position).option;
    if (!option.identity || simulationCameraId(*option.identity) != cameraId) return std::nullopt;
    return SimulationSlotEditorCameraContextQuery::fromCameraOption(option, cameraId);
}

// Handles five cases in order: no query, context still loading, an answer holding none, an answer
// with capabilities, and an error. The first three return early, so the code after the last
// hasValue() check is reached only for an error.
SimulationSlotEditorState mapSimulationSlotEditorStateWithCameraContext(
    const SimulationSlotEditorState& state,
    const std::optional<SimulationSlotEditorCameraContextQuery>& query,
    const SimulationSlotEditorCameraContextNotifier::Value& context,
    const ResolveSimulationSlotEditorSelectionUseCase& selection) {
    SimulationSlotEditorState next = state;
    if (!query) {
        next.isCheckingOspProfile = false;
        // With no camera to ask, no check can be running. The availability is emptied only where
        // profiles are unsupported; otherwise the earlier finding stays.
        if (!next.supportsProfileConfig) next.isOspProfileConfigAvailable = std::nullopt;
        return next;
    }
    if (context.isLoading()) {
        next.isCheckingOspProfile = true;
        // An earlier finding must not show while the new check runs, so availability returns to
        // unknown and an old error message goes.
        next.isOspProfileConfigAvailable = std::nullopt;
        next.errorMessage = std::nullopt;
        return next;
    }

    SimulationSlotEditorSelectionResult current = state.selection();
    // The use case is given a selection with id and name filled in: the id comes from the query,
    // and a missing name becomes an empty string.
    if (!current.selectedCameraUniqueId) current.selectedCameraUniqueId = query->cameraId;
    if (!current.selectedCameraDeviceName) current.selectedCameraDeviceName = QString{};

    if (context.hasValue() && !context.value()) {
        next.isCheckingOspProfile = false;
        next.isOspProfileConfigAvailable = false;
        return next;
    }
    if (context.hasValue()) {
        const SimulationCameraConfigContext& resolved = *context.value();
        return next.withSelection(selection.applyResolvedCameraConfig(
            current, resolved.isOspProfileConfigAvailable, resolved.deviceName, true));
    }
    // The camera could not be asked: its on-sensor profile counts as unavailable, nothing is shown.
    const QString deviceName = state.selectedCameraDeviceName.value_or(query->deviceName);
    return next.withSelection(
        selection.applyResolvedCameraConfig(current, false, deviceName, state.supportsProfileConfig));
}

// ---- The controller ----

SimulationSlotEditorController::SimulationSlotEditorController(int slotIndex, Sources sources)
    : StateNotifier<SimulationSlotEditorState>(SimulationSlotEditorState{}),
      slotIndex_(slotIndex),
      sources_(std::move(sources)) {
    connect(&sources_.grid, &NotifierBase::changed, this, [this] {
        const auto slot = sources_.grid.gridState().getSlot(slotIndex_);
        // Slots are compared by content when both exist. Otherwise the pointers are compared, so
        // two missing slots count as the same, while a slot that appears or disappears triggers a
        // build.
        const bool same = (slot && lastSlot_) ? *slot == *lastSlot_ : slot == lastSlot_;
        if (!same) build();
    });
    connect(sources_.cameras.get(), &NotifierBase::changed, this, [this] { build(); });
    connect(sources_.revision.get(), &NotifierBase::changed, this, [this] { build(); });
    // Built once here so that the state reflects the slot as soon as the controller exists,
    // without waiting for a source to change.
    build();
}

// Qt would drop this connection only in the QObject base destructor, after the members are gone.
// Cutting it first keeps a context change from calling build() during teardown.
SimulationSlotEditorController::~SimulationSlotEditorController() { disconnect(contextConnection_); }

void SimulationSlotEditorController::build() {
    // A context answering while it is first watched lands in the running build.
    if (building_) return;
    building_ = true;
    // lastSlot_ shares ownership of the slot, which keeps the raw pointer passed on below valid
    // for the whole call.
    lastSlot_ = sources_.grid.gridState().getSlot(slotIndex_);
    const SimulationSlotEditorState base = resolveBuildState(lastSlot_.get());
    const SimulationCameraDropdownViewModel& cameras = sources_.cameras->state();
    const std::optional<SimulationSlotEditorCameraContextQuery> query =
        createSimulationSlotEditorCameraContextQuery(base, cameras);
    // An equal query keeps the watched context, so a rebuild caused by the context's own answer,
    // or by an unrelated list change, does not ask the camera again.
    if (!context_ || context_->query() != query) {
        disconnect(contextConnection_);
        // Only the current query is watched: an earlier camera's answer never lands.
        context_ = sources_.watchContext(query);
        contextConnection_ = connect(context_.get(), &NotifierBase::changed, this, [this] { build(); });
    }
    // The context's state is read only now, after watching, so an answer that arrived while
    // building_ was set is still picked up here.
    const SimulationSlotEditorState next =
        mapSimulationSlotEditorStateWithCameraContext(base, query, context_->state(), sources_.selection);
    lastBuilt_ = next;
    // Cleared before setState(), because a listener may react with a change that needs another
    // build, and build() would ignore it while the flag is set. lastBuilt_ is already in place for
    // the same reason.
    building_ = false;
    setState(next);
}

// Decides between keeping and starting over. An unchanged snapshot means that the slot still holds
// what the editor started from, so the last built state, with the user's choices, is only fitted
// to the current camera list. A changed snapshot discards those choices in favour of the slot's
// new content.
SimulationSlotEditorState SimulationSlotEditorController::resolveBuildState(
    const SimulationSlotEntity* slot) {
    const SimulationSlotEditorInputSnapshot snapshot = simulationSlotEditorInputSnapshotOf(slotIndex_, slot);
    const SimulationCameraDropdownViewModel& cameras = sources_.cameras->state();
    if (lastSnapshot_ && *lastSnapshot_ == snapshot) {
        return reconcileSimulationSlotEditorState(lastBuilt_.value_or(SimulationSlotEditorState{}), cameras);
    }
    lastSnapshot_ = snapshot;
    return buildSimulationSlotEditorBaselineState(slot, cameras);
}

// lastBuilt_ is set before the listeners hear of the change, as a build they cause starts from it.
// A choice put only into the state would be lost at the next rebuild.
void SimulationSlotEditorController::commit(SimulationSlotEditorState next) {
    lastBuilt_ = next;
    setState(std::move(next));
}

void SimulationSlotEditorController::selectCamera(std::optional<int> position) {
    if (!position) {
        commit(SimulationSlotEditorState{});
        sources_.revision->increment();
        return;
    }
    const SimulationCameraDropdownViewModel& cameras = sources_.cameras->state();
    // A position outside the current list is ignored: the state stays as it is and no build is
    // triggered.
    if (*position < 0 || *position >= cameras.items.size()) return;
    const CrossFeatureCameraOption& option = cameras.items.at(*position).option;
    // An option without an identity is known by its own id and name. It can be selected, but no
    // context query is made for it.
    const QString cameraId = option.identity ? simulationCameraId(*option.identity) : option.id;
    const QString name = option.identity ? simulationCameraName(*option.identity) : option.name;
    const SimulationSlotEditorSelectionResult pending =
        sources_.selection.createPendingCameraSelection(name, cameraId, option.discoveryIndex);
    commit(state().withSelectedCameraIndex(*position).withSelection(pending).withoutErrorMessage());
    // Has to follow commit(): the new revision runs build(), which finds the slot's snapshot
    // unchanged, takes the committed state from lastBuilt_ and starts watching the context of the
    // new camera.
    sources_.revision->increment();
}

// The request passes through editorFallbackType(), so the type stored can differ from the one
// asked for. The revision stays untouched, since the camera and therefore its query remain the
// same.
void SimulationSlotEditorController::selectConfigType(SimulationConfigType type) {
    const SimulationSlotEditorState& current = state();
    const SimulationConfigType accepted =
        editorFallbackType(type, current.supportsProfileConfig, current.isOspProfileConfigAvailable);
    commit(current.withSelectedConfigType(accepted)
               .withSelectedProfileIndex(
                   accepted == SimulationConfigType::profile ? current.selectedProfileIndex : std::nullopt)
               .withoutErrorMessage());
}

// The position is stored as given, without regard to the current type; none clears the choice.
void SimulationSlotEditorController::selectProfileIndex(std::optional<int> position) {
    commit(state().withSelectedProfileIndex(position).withoutErrorMessage());
}

// The message is kept in lastBuilt_ as well and so can outlast a rebuild. The next selection
// removes it, as does a build that finds the camera's context loading.
void SimulationSlotEditorController::showError(const QString& message) {
    commit(state().withErrorMessage(message));
}

const AutoDisposeFamily<SimulationSlotEditorController, int> simulationSlotEditorProvider{
    [](ProviderContainer& c, const int& slotIndex) {
        // The camera list and the revision are watched under the same slot index, so a camera
        // chosen in one slot's editor does not rebuild another's. The container is captured by
        // reference and must outlive the controller, which calls the watcher whenever its query
        // changes.
        return std::make_unique<SimulationSlotEditorController>(
            slotIndex, SimulationSlotEditorController::Sources{
                           c.read(simulationGridStateSourceProvider),
                           simulationCameraSelectionProvider.watch(c, slotIndex),
                           simulationSlotEditorCameraSelectionRevisionProvider.watch(c, slotIndex),
                           [&c](const std::optional<SimulationSlotEditorCameraContextQuery>& query) {
                               return simulationSlotEditorCameraContextProvider.watch(c, query);
                           },
                           c.read(resolveSimulationSlotEditorSelectionUseCaseProvider)});
    },
    "simulationSlotEditorProvider"};

}  // namespace zv
