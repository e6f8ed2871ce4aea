#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/state/state_notifier.h"
#include "features/preview_overlay/domain/entities/imu_viewer_state.h"

namespace zv {

class EventBus;
class GetImuDataUseCase;
class ImuRepository;
class ResetImuUseCase;
struct PreviewOverlayStreamStatus;

// What drives the polling: a periodic tick. Tests drive it by hand.
class ImuPollTicker {
public:
    virtual ~ImuPollTicker() = default;
    virtual void start(std::function<void()> tick) = 0;
    virtual void stop() = 0;
};

// A periodic timer on the event loop.
class TimerImuPollTicker final : public ImuPollTicker {
public:
    explicit TimerImuPollTicker(int intervalMs = 100);
    void start(std::function<void()> tick) override;
    void stop() override;

private:
    QTimer timer_;
    QMetaObject::Connection connection_;
};

// Switches the IMU viewer on and off for the selected camera, polls a sample every tick while it
// is live, and expresses each sample relative to the origin taken at the last reset in the 3D
// model's frame. It follows the main preview and switches itself off when the preview stops or
// the camera changes. A generation counter drops what an operation still under way brings back
// after a deactivation or a new activation.
class ImuViewerStateNotifier : public StateNotifier<ImuViewerState> {
public:
    using Pause = std::function<QCoro::Task<>(int ms)>;
    static constexpr int kResetPauseMs = 100;

    ImuViewerStateNotifier(const GetImuDataUseCase& getImuData, const ResetImuUseCase& resetImu,
                           ImuRepository& repository, EventBus& bus,
                           std::unique_ptr<ImuPollTicker> ticker = std::make_unique<TimerImuPollTicker>(),
                           Pause pause = {});
    ~ImuViewerStateNotifier() override;

    QCoro::Task<> toggleViewer(std::optional<QString> devicePath, std::optional<QString> cameraModel);
    void setMode(ImuViewerMode mode);
    QCoro::Task<> resetToOrigin();
    void setOriginFromManual(double pitch, double roll, double yaw);
    void updateScale(double scale);
    void toggleDataPanel();
    void handleCameraPreviewLifecycleChanged(const PreviewOverlayStreamStatus& status);
    void handleCameraLifecycle(std::optional<QString> cameraModel, std::optional<QString> nextDevicePath,
                               bool isCameraReady);

    // Internals the views and tests may look at.
    const std::optional<QString>& devicePath() const { return devicePath_; }
    const std::optional<QString>& cameraModel() const { return cameraModel_; }
    bool isPolling() const { return polling_; }
    int generation() const { return generation_; }

private:
    QCoro::Task<> activate(QString devicePath, std::optional<QString> cameraModel);
    void deactivate();
    void startPolling();
    void stopPolling();
    QCoro::Task<> fetchSample();
    double defaultModelScale() const;
    void logOriginConfiguration(double pitch, double roll, double yaw) const;

    const GetImuDataUseCase& getImuData_;
    const ResetImuUseCase& resetImu_;
    ImuRepository& repository_;
    EventBus& bus_;
    std::unique_ptr<ImuPollTicker> ticker_;
    Pause pause_;

    bool polling_ = false;
    bool fetching_ = false;
    std::optional<QString> devicePath_;
    std::optional<QString> cameraModel_;
    int generation_ = 0;
    std::optional<ImuData> baseline_;
};

}  // namespace zv
