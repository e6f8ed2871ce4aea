#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/async/serial_task_queue.h"
#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"
#include "features/simulation/domain/services/simulation_notifier.h"
#include "features/simulation/grid/domain/entities/simulation_layout_type.h"
#include "features/simulation/grid/domain/entities/simulation_slot_configuration_target.h"
#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"
#include "features/simulation/grid/domain/entities/simulation_slot_enums.h"
#include "features/simulation/grid/domain/entities/simulation_state.h"
#include "features/simulation/grid/domain/services/simulation_slot_config_preference_store.h"
#include "features/simulation/grid/domain/usecases/configure_simulation_slot_usecase.h"

namespace zv {

class AppCleanupRegistry;
class Clock;
class EventBus;
class SimulationEvent;
class SimulationSlotStreamingStartedEvent;
class SimulationSlotRestartPolicy;
class SimulationSlotSessionStoreImpl;
class SimulationSlotSnapshotService;

// The grid's use cases as the notifier calls them; the provider binds them to the real ones, tests
// to fakes. Each completes when its work has finished; effects on slots arrive as events.
struct SimulationGridOperations {
    // restartSlots: streaming slots to stop and start again (their stream failed or stalled).
    std::function<QCoro::Task<>(SimulationSlotList, std::set<int> restartSlots)> streamAll;
    std::function<QCoro::Task<>(SimulationSlotList)> stopAll;
    std::function<QCoro::Task<>(int slotIndex, bool deviceDisconnected)> clearSlot;
    std::function<QCoro::Task<ConfigureSimulationSlotResult>(
        SimulationCamera, SimulationConfigType, std::optional<int> localDeviceIndex,
        std::optional<int> profileIndex, int slotIndex, SimulationSlotList)>
        configureSlot;
    std::function<QCoro::Task<ConfigureSimulationTargetsWithLocalRestartResult>(
        SimulationConfigType, std::optional<int> profileIndex, SimulationSlotList,
        QList<SimulationSlotConfigurationTarget>)>
        configureWithLocalRestart;
    std::function<QCoro::Task<ConfigureSimulationTargetsResult>(
        QList<SimulationLocalCameraAssignmentOption>, SimulationConfigType, std::optional<int> profileIndex,
        SimulationSlotConfigurationTarget, SimulationSlotList slotList, SimulationSlotList visibleSlots)>
        addMatchingLocalCameras;
    std::function<QCoro::Task<ConfigureSimulationTargetsResult>(
        SimulationConfigType, std::optional<int> profileIndex, SimulationSlotConfigurationTarget,
        SimulationSlotList)>
        updateMatchingLocalCameras;
    // The slot's configuration read again (profiles may have changed); null after a failure event.
    std::function<QCoro::Task<std::shared_ptr<const ConfiguredSimulationSlot>>(
        SimulationConfigType, std::optional<int> profileIndex, std::shared_ptr<const SimulationSlotEntity>)>
        updateSlotConfig;
    // The local cameras of the cross-feature camera list, in list order.
    std::function<QList<SimulationLocalCameraAssignmentOption>()> localCameraOptions;
    // Forget a slot index's software-rendered frame and frame rate (after the layout moved its camera).
    std::function<void(int slotIndex)> forgetSlotRuntime;
};

// The simulation grid for the run of the application: holds SimulationState and is the one entry
// point through which the Simulation page, its dialogs, the main preview's tab handoff and the
// Bralix encoder panel act on the grid.
//
// Reading: state() is the grid (always SimulationState::maxSlotCount() slots, the layout shows the
// first); listen() / the changed() signal report each real change. Slot changes arrive as the
// simulation events of the bus, so an operation's task may complete before the state shows its
// effect.
//
// Operations never throw: a failure shows as state().error(). They run strictly one after another
// in one queue: an operation started while another runs waits for it (Stop All pressed during a
// Stream All stops what that Stream All started). All on the UI thread. Busy: set at the start of Stream All,
// Stop All, a clear, a configuration that restarts streams, both matching operations, entering the tab with
// configured slots and leaving it with streaming slots; cleared by any slot event, a failure event, a
// configuration refused with an error text, and at the latest when the operation has ended and its events are
// in.
class SimulationGridNotifier final : public StateNotifier<SimulationState>, public SimulationNotifier {
public:
    static constexpr const char* kLogTag = "SimulationNotifier";

    // All borrowed; they live for the run, as the notifier does.
    struct Collaborators {
        EventBus& eventBus;
        SimulationSlotSessionStoreImpl& sessionStore;
        SimulationSlotConfigPreferenceStore& preferences;
        const SimulationSlotSnapshotService& snapshots;
        const SimulationSlotRestartPolicy& restartPolicy;
        // When given, the grid closes down with the window (shutDown) and unregisters when it ends.
        AppCleanupRegistry* cleanup = nullptr;
    };

    // Stops and clearings run side by side, so a full grid takes about as long as its slowest camera.
    static constexpr int kCloseTimeoutMs = 20000;
    // A streaming slot that shows no new picture for this long has lost its camera: long enough for
    // a network camera's player to connect and show its first picture on a busy machine.
    static constexpr int kDefaultPictureStallMs = 5000;

    // Subscribes to the simulation and local camera format events; starts from SimulationState::initial().
    // pictureStallMs: how long a streaming slot may show no new picture before it counts as stalled.
    // clock: when pictures came (null: the system clock); borrowed, it outlives the notifier.
    SimulationGridNotifier(Collaborators collaborators, SimulationGridOperations operations,
                           int pictureStallMs = kDefaultPictureStallMs, const Clock* clock = nullptr);
    ~SimulationGridNotifier() override;

    // Changes the layout; the same layout does nothing. The configured slots move to the front
    // (indices 0, 1, ...) with their sessions and open cameras, and a slot that streamed streams on
    // under its new index: a moving local slot's stream is stopped under its old index and started
    // under its new one (a failed start shows in the slot as any failed start does); a network
    // camera's stream runs on. Slots that do not move are left as they are, shown or not. Publishes
    // SimulationLayoutChangedEvent. Once the window's close has begun, moved slots are not started
    // again.
    QCoro::Task<> setLayout(SimulationLayoutType layout);
    // Starts every configured slot ("Stream All"); a streaming slot that shows a failure (it stalled,
    // or could not be stopped) is stopped and started again.
    QCoro::Task<> streamAll();
    // Stops every streaming slot ("Stop All").
    QCoro::Task<> stopAll();
    // Empties the slot and gives back its camera.
    QCoro::Task<> clearSlot(int slotIndex);
    // Shows or hides a configured slot's info panel; an empty slot or an index outside the grid
    // changes nothing.
    void toggleSlotInfoVisibility(int slotIndex);

    // Places a camera with a configuration into a slot (restarting streams when the restart policy
    // says so). Remembers the configuration for a local camera even when the index is outside the
    // grid. localDeviceIndex: the camera's position in the local device scan, none for a network
    // camera; profileIndex: only for SimulationConfigType::profile. A refusal shows as state().error().
    QCoro::Task<> configureSlot(SimulationCamera camera, SimulationConfigType configType,
                                std::optional<int> localDeviceIndex, std::optional<int> profileIndex,
                                int slotIndex);
    // As configureSlot, and also puts the other free local cameras of the same product into the
    // empty visible slots.
    QCoro::Task<> configureSlotAndAddMatchingLocalCameras(SimulationCamera camera,
                                                          SimulationConfigType configType,
                                                          std::optional<int> localDeviceIndex,
                                                          std::optional<int> profileIndex, int slotIndex);
    // As configureSlot, and also re-configures every slot holding a local camera of the same product.
    QCoro::Task<> configureSlotAndUpdateMatchingLocalCameras(SimulationCamera camera,
                                                             SimulationConfigType configType,
                                                             std::optional<int> localDeviceIndex,
                                                             std::optional<int> profileIndex, int slotIndex);

    // The configuration last chosen for a local camera of that name, for the run; none before.
    std::optional<SimulationSlotConfigPreference> rememberedConfiguration(const QString& cameraName) const;

    QCoro::Task<> handleSimulationTabEntered() override;
    QCoro::Task<> handleSimulationTabExited() override;
    void syncBralixCamera(const BralixEntity& device) override;
    // The main local camera of that device path now uses that format: default-configured slots
    // showing it take the index over (a streaming slot switches with its next start).
    void syncCameraFormat(const QString& devicePath, int formatIndex);

    // A new local device scan: slots whose local camera is no longer listed are cleared, each once.
    void handleDiscoveredDevicesChanged(const QList<QuorbelDiscoveredDevice>& devices);

    // A streaming slot's view showed a new picture of its camera. A shown slot that showed none for
    // pictureStallMs shows "No picture from <camera> since <time>" as its failure (and the log gets
    // one warning) until a picture comes again or the slot starts anew.
    void pictureShown(int slotIndex);
    // Looks for streaming slots without a recent picture; a timer does this while slots stream.
    void checkPictures();

    // The window's close: after the operations before it, stops every streaming slot and empties
    // every configured slot, so that no stream runs and no camera stays open.
    QCoro::Task<> shutDown();

private:
    void handleSimulationEvent(const SimulationEvent& event);
    // endsFailure: the slot's shown failure goes (not for a stop, which a failure may follow).
    void replaceSlot(std::shared_ptr<const SimulationSlotEntity> slot, const QString& message,
                     bool endsFailure = true);
    // A started slot whose camera did not take its whole profile: a warning naming the values, and
    // the log's line.
    void warnOfUntakenProfile(const SimulationSlotStreamingStartedEvent& started);
    void rememberPreference(const CameraIdentity& camera, SimulationConfigType configType,
                            std::optional<int> profileIndex);
    void setBusy();
    void setTransientState(std::optional<bool> isBusy, std::optional<SimulationSlotList> slotList);
    void clearBusyIfBusy();
    SimulationSlotList ensureSlotPoolCapacity(const SimulationSlotList& slotList) const;
    bool handleConfigurationResult(bool success, const std::optional<QString>& error);

    // The queued steps.
    QCoro::Task<> runSetLayout(SimulationLayoutType layout);
    QCoro::Task<> runStreamAll();
    QCoro::Task<> runStopAll();
    QCoro::Task<> runClearSlot(int slotIndex, bool deviceDisconnected);
    QCoro::Task<> runConfigureSlot(SimulationCamera camera, SimulationConfigType configType,
                                   std::optional<int> localDeviceIndex, std::optional<int> profileIndex,
                                   int slotIndex);
    QCoro::Task<> runAddMatching(SimulationCamera camera, SimulationConfigType configType,
                                 std::optional<int> localDeviceIndex, std::optional<int> profileIndex,
                                 int slotIndex);
    QCoro::Task<> runUpdateMatching(SimulationCamera camera, SimulationConfigType configType,
                                    std::optional<int> localDeviceIndex, std::optional<int> profileIndex,
                                    int slotIndex);
    QCoro::Task<> runTabEntered();
    QCoro::Task<> runTabExited();
    QCoro::Task<> runShutDown();
    QCoro::Task<bool> configureSlotAndMaybeRestart(SimulationCamera camera, SimulationConfigType configType,
                                                   std::optional<int> localDeviceIndex,
                                                   std::optional<int> profileIndex, int slotIndex);
    QCoro::Task<> clearDisconnectedSlot(int slotIndex, QString devicePath);
    // The streaming slots that show a failure: Stream All starts them again.
    std::set<int> failedStreamingSlots() const;
    // Watches the pictures of the shown slots that stream now, and forgets the others.
    void followStreamingSlots();
    // Runs the step in its turn; a failure is logged and shown as the state's error, never thrown.
    QCoro::Task<> enqueue(SerialTaskQueue::Step step);
    static QCoro::Task<> guardedStep(QPointer<SimulationGridNotifier> self, QCoro::Task<> step);
    // Resumes after the bus delivered every event published before the call.
    QCoro::Task<> settleEvents();

    Collaborators c_;
    SimulationGridOperations ops_;
    SerialTaskQueue queue_;
    // Slots whose clearing after a disconnect is under way.
    QSet<int> clearingDisconnected_;
    // The pictures of each streaming slot.
    struct PictureWatch {
        qint64 lastMs = 0;  // the clock's elapsedMs() at the last picture or the start
        // The failure the stall put into the slot, while it is shown.
        std::optional<SimulationSlotFailure> stall;
    };
    const Clock& clock_;
    int pictureStallMs_;
    QHash<int, PictureWatch> pictures_;
    // The window's close has begun: a layout change under way starts no stream any more.
    bool closing_ = false;
    QTimer pictureTimer_;
    QMetaObject::Connection simulationEvents_;
    QMetaObject::Connection formatEvents_;
};

// The grid for the run of the application (created on first read, never released early). It
// listens to the local device scan's results for unplugged cameras; it does not start scans itself.
extern const Provider<SimulationGridNotifier> simulationGridNotifierProvider;

}  // namespace zv
