#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/state_notifier.h"
#include "features/camera_batch/presentation/providers/camera_batch_notifier.h"
#include "features/firmware_management/domain/entities/firmware_enums.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"
#include "features/multi_firmwares_update/domain/entities/multi_firmware_session_bundle.h"
#include "features/multi_firmwares_update/presentation/state/multi_firmware_batch_reducer.h"
#include "features/multi_firmwares_update/presentation/state/multi_firmwares_update_state.h"

namespace zv {

class EventBus;
class MultiFirmwareCameraAvailabilityGuard;
class MultiFirmwareLocalCameraPreparer;
class MultiFirmwareUpdatePlanner;
class PrepareMultiFirmwareCameraUseCase;
class RunMultiFirmwareUpdateBatchUseCase;

struct MultiFirmwaresUpdateDependencies {
    std::function<bool()> readDeveloperMode;
    // Borrowed: they live for the run, longer than the notifier and its batch.
    const PrepareMultiFirmwareCameraUseCase* prepareCameraUseCase = nullptr;
    const RunMultiFirmwareUpdateBatchUseCase* runBatchUseCase = nullptr;
    const MultiFirmwareUpdatePlanner* planner = nullptr;
    MultiFirmwareLocalCameraPreparer* preparer = nullptr;
    const MultiFirmwareCameraAvailabilityGuard* availabilityGuard = nullptr;
    // Clears the main camera (stops its preview, releases its session); never fails.
    std::function<QCoro::Task<>()> clearMainCameraSelection;
    // Keep the notifier alive while a batch runs.
    std::function<void()> onBatchStarted;
    std::function<void()> onBatchFinished;
    // EventBus::instance() when none is given.
    EventBus* eventBus = nullptr;
    // A camera whose bridge reset during the batch is opened again once the batch ends, to read
    // what it now runs; it needs a moment to come back.
    int reopenAttempts = 5;
    int reopenRetryDelayMs = 2000;
};

// The state holder of the batch firmware update screen: one row per local camera in step with the
// device list, the main preview's camera shown apart, the user's selection and targets, and the
// batch that flashes the selected cameras. There is no cancel: a started batch runs to its end.
// Its state errors name it "Multi-firmware notifier".
class MultiFirmwaresUpdateNotifier
    : public CameraBatchNotifier<MultiFirmwaresUpdateState, MultiFirmwaresUpdateDependencies> {
public:
    MultiFirmwaresUpdateNotifier();
    ~MultiFirmwaresUpdateNotifier() override;

    // Selection and targets do nothing while a batch is active.
    void setRowSelected(const QString& devicePath, bool selected);
    void selectAllUpdatable();
    void clearSelection();
    QCoro::Task<> selectTarget(QString devicePath, int index, FirmwareKind kind);
    QCoro::Task<> selectTargetSlot(QString devicePath, int index, MultiFirmwareTargetSlot slot);

    // Plans and runs one batch over the selected cameras; completes when it is over.
    QCoro::Task<> startUpdate();

private:
    using Self = QPointer<MultiFirmwaresUpdateNotifier>;

    bool mayTouchSelection() const { return !state().isBatchActive() && !batchInProgress_; }
    void apply(const MultiFirmwareStateEvent& event);
    void applyBatchEvent(const BatchEvent& event) override { apply(event); }
    QCoro::Task<> applyDevices(QList<QuorbelDiscoveredDevice> devices, bool refresh) override;
    QCoro::Task<> prepareDevice(QuorbelDiscoveredDevice device) override;
    QCoro::Task<> runBatchSteps() override;
    void reportBatchFailure(const QString& reason) override;

    static QCoro::Task<> applyDiscoveredDevices(Self self, QList<QuorbelDiscoveredDevice> devices,
                                                bool refresh);
    static QCoro::Task<> prepareDiscoveredDevice(Self self, QuorbelDiscoveredDevice device);
    static QCoro::Task<> prepareMainSessionRow(Self self, QuorbelDiscoveredDevice device);
    static QCoro::Task<> restoreSelectedTargets(Self self, MultiFirmwareCameraRow previous);
    static QCoro::Task<std::optional<FirmwareArtifact>> loadArtifact(Self self, QString devicePath,
                                                                     FirmwareKind kind,
                                                                     FirmwareVersion version);
    static QCoro::Task<> updateSelectedCameras(Self self, MultiFirmwaresUpdateDependencies deps);
    static QCoro::Task<> prepareSelectedMainSessionRows(Self self);
    static QCoro::Task<> runPlannedBatch(Self self, MultiFirmwaresUpdateDependencies deps);
    static QCoro::Task<> rereadFlashedCameras(Self self, QList<QString> paths,
                                              QHash<QString, MultiFirmwareSessionBundle> bundlesBefore);
};

}  // namespace zv
