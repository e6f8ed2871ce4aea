#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "core/state/state_notifier.h"
#include "features/firmware_management/domain/entities/firmware_update.h"

namespace zv {

class AppCleanupRegistry;
class CancelToken;
class EventBus;
class FirmwareMainPreviewAccess;
class FirmwareWritesInProgress;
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
    // success: the image was written but the USB bridge reset after it failed (the camera does not
    // run the new firmware until it is plugged in again): the reset's failure text. Empty otherwise.
    QString uvcResetFailure;
    friend bool operator==(const FirmwareUpdateState&, const FirmwareUpdateState&) = default;
};

// Runs one update at a time for the update dialog and reports it on the event bus.
class FirmwareUpdateNotifier : public StateNotifier<FirmwareUpdateState> {
public:
    static inline const QString kInterruptedMessage =
        QStringLiteral("The update was stopped because the application is closing.");

    FirmwareUpdateNotifier() : StateNotifier<FirmwareUpdateState>({}) {}
    // A download or image copy still under way ends with the notifier (its dialog is gone).
    ~FirmwareUpdateNotifier() override;

    // Exactly once; StateError "Firmware update notifier is already configured". The preview
    // access, when given, holds the main camera's exclusive section for the whole update. The
    // clean-up registry, when given, ends a running update first when the application closes, so
    // that the camera's release does not wait behind the flash. All are borrowed: they live for the
    // run, longer than the notifier and the update it started.
    void configure(EventBus& bus, const UpdateSensorFirmwareUseCase& sensor,
                   const UpdateUvcFirmwareUseCase& uvc, FirmwareMainPreviewAccess* preview = nullptr,
                   AppCleanupRegistry* cleanup = nullptr);

    // Ignored while an update runs. StateError "Firmware update notifier has no use cases" when
    // not configured.
    void start(const FirmwareUpdateRequest& request);
    void reset();
    // While Downloading: ends the download (nothing of it stays) and the update with the error
    // "Firmware download cancelled"; later news of that update is dropped. Otherwise nothing.
    void cancelDownload();

    bool isBusy() const;

    // Lists the update's camera in writes from the moment its image is being written until the
    // update ends (never in test mode), so that the window's close can ask first. Borrowed: it lives
    // for the run, longer than the notifier.
    void reportWritesTo(FirmwareWritesInProgress& writes);

private:
    friend struct FirmwareUpdateNotifierAccess;
    void apply(int run, const FirmwareUpdateEvent& event, const FirmwareUpdateRequest& request);
    void fail(int run, const QString& text, const FirmwareUpdateRequest& request, bool flashTimedOut);
    // The update's stream ended (completed, failed or interrupted).
    void finish(int run, const FirmwareUpdateRequest& request);
    void interruptForExit();
    // The running update is over for the exit clean-up: nothing to interrupt any more.
    void forgetInterruption();

    EventBus* bus_ = nullptr;
    const UpdateSensorFirmwareUseCase* sensor_ = nullptr;
    const UpdateUvcFirmwareUseCase* uvc_ = nullptr;
    FirmwareMainPreviewAccess* preview_ = nullptr;
    AppCleanupRegistry* cleanup_ = nullptr;
    std::function<void()> interrupt_;  // of the running update; empty between updates
    bool interrupted_ = false;
    bool flashBegan_ = false;
    int run_ = 0;  // the update whose news is applied; a cancelled one's is not
    std::optional<FirmwareUpdateRequest> running_;
    std::shared_ptr<CancelToken> download_;  // shared with the running update's download
    // The writes under way, with this update's while its image is being written (reportWritesTo).
    FirmwareWritesInProgress* writes_ = nullptr;
    void reportWrite();
};

}  // namespace zv
