#pragma once

#include <memory>

#include <QString>

#include "core/state/state_notifier.h"
#include "features/firmware_management/domain/entities/firmware_update.h"

namespace zv {

class EventBus;
class FirmwareMainPreviewAccess;
class UpdateSensorFirmwareUseCase;
class UpdateUvcFirmwareUseCase;

enum class FirmwareUpdateStatus { initial, preparing, downloading, updating, success, error };

struct FirmwareUpdateState {
    FirmwareUpdateStatus status = FirmwareUpdateStatus::initial;
    QString message;   // preparing: the step; error: the failure's text
    int progress = 0;  // updating: 0..100; downloading: percent, -1 while the size is unknown
    // The camera was reset and closed, or a flash began and failed: its session must not be used
    // again and the user selects the camera anew.
    bool cameraReleased = false;
    bool isTestMode = false;
    friend bool operator==(const FirmwareUpdateState&, const FirmwareUpdateState&) = default;
};

// Runs one update at a time for the update dialog and reports it on the event bus.
class FirmwareUpdateNotifier : public StateNotifier<FirmwareUpdateState> {
public:
    FirmwareUpdateNotifier() : StateNotifier<FirmwareUpdateState>({}) {}

    // Exactly once; StateError "Firmware update notifier is already configured". The preview
    // access, when given, holds the main camera's exclusive section for the whole update.
    void configure(EventBus& bus, std::shared_ptr<const UpdateSensorFirmwareUseCase> sensor,
                   std::shared_ptr<const UpdateUvcFirmwareUseCase> uvc,
                   std::shared_ptr<FirmwareMainPreviewAccess> preview = nullptr);

    // Ignored while an update runs. StateError "Firmware update notifier has no use cases" when
    // not configured.
    void start(const FirmwareUpdateRequest& request);
    void reset();

    bool isBusy() const;

private:
    friend struct FirmwareUpdateNotifierAccess;
    void apply(const FirmwareUpdateEvent& event, const FirmwareUpdateRequest& request);
    void fail(const QString& text, const FirmwareUpdateRequest& request, bool flashTimedOut);

    EventBus* bus_ = nullptr;
    std::shared_ptr<const UpdateSensorFirmwareUseCase> sensor_;
    std::shared_ptr<const UpdateUvcFirmwareUseCase> uvc_;
    std::shared_ptr<FirmwareMainPreviewAccess> preview_;
    bool flashBegan_ = false;
};

}  // namespace zv
