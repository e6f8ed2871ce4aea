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
#include "features/gmsl_link_margin/presentation/state/gmsl_margin_batch_reducer.h"
#include "features/gmsl_link_margin/presentation/state/gmsl_margin_batch_state.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"
#include "features/main_camera/domain/entities/main_camera_state.h"

namespace zv {

class EventBus;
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
    // Borrowed, as the use case: they live for the run.
    GmslMarginLocalCameraPreparer* preparer = nullptr;
    std::function<bool()> readDeveloperMode;
    std::function<MainCameraState()> readMainCameraState;
    const RunGmslMarginBatchUseCase* runBatchUseCase = nullptr;
    // Device paths of the cameras the firmware batch is flashing (queued or running); none when
    // not given.
    std::function<QSet<QString>()> readFirmwareBatchDevicePaths;
};

// The state holder of the link-margin tool: one row per discovered camera, each opened for the
// test as soon as it is discovered (the main camera only once a batch takes it), the user's pick
// and run count, and the batch that tests the picked cameras one after another.
// Its state errors name it "GMSL margin batch notifier".
class GmslMarginBatchNotifier
    : public CameraBatchNotifier<GmslMarginBatchState, GmslMarginBatchDependencies> {
public:
    // Cameras in the list, real and demonstration, in developer mode.
    static constexpr int kDeveloperDeviceCount = 8;

    GmslMarginBatchNotifier();
    ~GmslMarginBatchNotifier() override;

    // Runs a batch over the picked cameras; completes when it is over. Does nothing while busy.
    QCoro::Task<> startBatch();
    void setRowSelected(const QString& devicePath, bool selected);
    void clearSelection();
    void selectAllRunnable();
    // 1..5; other values are ignored.
    void setIteration(int iteration);

    // Completes the list with demonstration cameras up to eight devices.
    static QList<QuorbelDiscoveredDevice> withDeveloperFakeDevices(QList<QuorbelDiscoveredDevice> devices);

private:
    using Self = QPointer<GmslMarginBatchNotifier>;

    void apply(const GmslMarginStateEvent& event);
    void applyBatchEvent(const BatchEvent& event) override { apply(event); }
    QCoro::Task<> applyDevices(QList<QuorbelDiscoveredDevice> devices, bool refresh) override;
    QCoro::Task<> prepareDevice(QuorbelDiscoveredDevice device) override;
    bool refusesBatch() override;
    QCoro::Task<> runBatchSteps() override;
    void reportBatchFailure(const QString& reason) override;
    std::optional<QString> mainCameraPath(const MainCameraState& main) const;
    QSet<QString> firmwareBatchDevicePaths() const;

    static QCoro::Task<> applyDiscoveredDevices(Self self, QList<QuorbelDiscoveredDevice> devices,
                                                bool refresh);
    static QCoro::Task<> prepareDiscoveredDevice(Self self, QuorbelDiscoveredDevice device);
    static QCoro::Task<> testPickedCameras(Self self, GmslMarginBatchDependencies deps, bool isTestMode);

    // Whether the running (or last) batch only simulates its runs.
    bool batchIsTestMode_ = false;
};

}  // namespace zv
