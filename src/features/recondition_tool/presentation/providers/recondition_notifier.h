#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/state/state_notifier.h"
#include "features/recondition_tool/presentation/providers/recondition_state.h"

namespace zv {

class AutoScanService;
class EventBus;
class ReconditionEvent;

// What the notifier drives; the production set reads the use case providers at every use.
struct ReconditionNotifierDependencies {
    EventBus* bus = nullptr;
    std::function<QCoro::Task<>()> scan;
    std::function<QCoro::Task<>(DeviceType, CameraSeries)> startUsbUpdate;
    std::function<QCoro::Task<>()> reconnect;
    std::function<QCoro::Task<>(DeviceType, CameraSeries)> startSensorUpdate;
    int scanIntervalMs = 3000;
    int checkingSensorPauseMs = 2000;
};

// State of the recondition screen: scans while nothing runs, and follows the phases' events.
class ReconditionNotifier : public StateNotifier<ReconditionState> {
    Q_OBJECT
public:
    explicit ReconditionNotifier(ReconditionNotifierDependencies deps);
    ~ReconditionNotifier() override;

    void scan();
    // The screen's one button: start, continue, or back to idle after the end.
    void startUpdateOrContinue();
    void selectSeries(CameraSeries series);

    bool isAutoScanRunning() const;

private:
    void handleEvent(const ReconditionEvent& event);
    void startUsbUpdate(const ReconditionReady& ready);
    void startReconnectionFlow(CameraSeries series);
    void checkSensorAndStartUpdate(DetectedDevice device, CameraSeries series);
    void startSensorUpdate(DetectedDevice device, CameraSeries series);
    void backToIdleScanning();

    ReconditionNotifierDependencies deps_;
    std::unique_ptr<AutoScanService> autoScan_;
};

}  // namespace zv
