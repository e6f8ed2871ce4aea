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
#include "features/camera_batch/presentation/notifiers/camera_batch_device_sync.h"
#include "features/cross_feature_camera/domain/entities/main_camera_state.h"
#include "features/gmsl_link_margin/presentation/notifiers/gmsl_margin_batch_reducer.h"
#include "features/gmsl_link_margin/presentation/notifiers/gmsl_margin_batch_state.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"

namespace zv {

class EventBus;
class GmslMarginActivityEvent;
class GmslMarginLocalCameraPreparer;
class RunGmslMarginBatchUseCase;

struct GmslMarginBatchDependencies {
    // Clears the main camera (stops its preview, closes its session); never fails.
    std::function<QCoro::Task<>()> clearMainCameraSelection;
    // EventBus::instance() when none is given.
    EventBus* eventBus = nullptr;
    // Keep the tool alive while a batch runs.
    std::function<void()> onBatchStarted;
    std::function<void()> onBatchFinished;
    std::shared_ptr<GmslMarginLocalCameraPreparer> preparer;
    std::function<bool()> readDeveloperMode;
    std::function<MainCameraState()> readMainCameraState;
    std::shared_ptr<const RunGmslMarginBatchUseCase> runBatchUseCase;
    // Device paths of the cameras the firmware batch is flashing (queued or running); none when
    // not given.
    std::function<QSet<QString>()> readFirmwareBatchDevicePaths;
};

// The state holder of the link-margin tool: one row per discovered camera, each opened for the
// test as soon as it is discovered (the main camera only once a batch takes it), the user's pick
// and run count, and the batch that tests the picked cameras one after another.
class GmslMarginBatchNotifier : public StateNotifier<GmslMarginBatchState> {
public:
    // Cameras in the list, real and demonstration, in developer mode.
    static constexpr int kDeveloperDeviceCount = 8;

    GmslMarginBatchNotifier();
    ~GmslMarginBatchNotifier() override;

    // Once; a second call fails with "GMSL margin batch notifier is already configured".
    void configure(GmslMarginBatchDependencies dependencies);
    // The initial state; fails with "GMSL margin batch notifier has no dependencies" before configure.
    GmslMarginBatchState build() const;

    // Runs a batch over the picked cameras; completes when it is over. Does nothing while busy.
    QCoro::Task<> startBatch();
    void setRowSelected(const QString& devicePath, bool selected);
    void clearSelection();
    void selectAllRunnable();
    // 1..5; other values are ignored.
    void setIteration(int iteration);

    // A new discovered-device list; only the latest waiting one is applied, after any running sync
    // or batch.
    void handleDiscoveredDevicesChanged(QList<QuorbelDiscoveredDevice> devices);
    // The same, and every camera is opened afresh.
    void handleDeveloperModeChanged(QList<QuorbelDiscoveredDevice> devices);

    // Ignores everything afterwards and lets the tool's cameras go (once a running batch ends).
    void dispose();
    bool isDisposed() const { return disposed_; }
    bool isSyncRunning() const { return sync_.isRunning(); }

    // Completes the list with demonstration cameras up to eight devices.
    static QList<QuorbelDiscoveredDevice> withDeveloperFakeDevices(QList<QuorbelDiscoveredDevice> devices);

private:
    using Self = QPointer<GmslMarginBatchNotifier>;

    void apply(const GmslMarginStateEvent& event);
    void publish(std::shared_ptr<const GmslMarginActivityEvent> event);
    std::optional<QString> mainCameraPath(const MainCameraState& main) const;
    QSet<QString> firmwareBatchDevicePaths() const;

    static QCoro::Task<> applyDiscoveredDevices(Self self, QList<QuorbelDiscoveredDevice> devices,
                                                bool refresh);
    static QCoro::Task<> releaseRows(Self self, QList<QString> paths);
    static QCoro::Task<> prepareDiscoveredDevice(Self self, QuorbelDiscoveredDevice device);
    static QCoro::Task<> runBatch(Self self);
    static QCoro::Task<> runBatchSteps(Self self, bool isTestMode);

    std::optional<GmslMarginBatchDependencies> deps_;
    bool disposed_ = false;
    bool batchInProgress_ = false;
    QSet<QString> inFlight_;
    QHash<QString, QuorbelDiscoveredDevice> devicesByPath_;
    // Last: it goes first, so no list is applied to a notifier being destroyed.
    CameraBatchDeviceSync sync_;
};

}  // namespace zv
