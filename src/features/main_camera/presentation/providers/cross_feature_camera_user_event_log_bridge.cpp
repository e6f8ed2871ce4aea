/*
 * Turns changes of the main camera state into activity log entries. It compares the previous with
 * the next state on each change: a new error becomes a warning with its reason, and a direct step
 * from selected to none becomes an info entry. Other changes, such as a successful selection, are
 * not recorded.
 */
#include "features/main_camera/presentation/providers/cross_feature_camera_user_event_log_bridge.h"

#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"

namespace zv {

namespace {

// The type and the matching record must both be there; otherwise there is no name and the caller
// falls back to a general message.
std::optional<QString> cameraNameOf(const MainCameraState& state) {
    if (state.cameraType == CameraType::local && state.localCamera) return state.localCamera->name();
    if (state.cameraType == CameraType::bralix && state.bralix) return state.bralix->displayName();
    return std::nullopt;
}

}  // namespace

CrossFeatureCameraUserEventLogBridge::CrossFeatureCameraUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)) {
    container.read(cameraInformationNotifierProvider)
        .listen(this, [this](const MainCameraState& previous, const MainCameraState& next) {
            onChanged(previous, next);
        });
}

void CrossFeatureCameraUserEventLogBridge::onChanged(const MainCameraState& previous,
                                                     const MainCameraState& next) {
    const bool failed = next.status == MainCameraSelectionStatus::error && next.errorMessage.has_value();
    // An error state that changes again with the same message and details is logged once; a
    // difference in either one is logged anew.
    if (failed &&
        (next.errorMessage != previous.errorMessage || next.errorDetails != previous.errorDetails)) {
        // The details are preferred as the reason; the message stands in when there are none.
        const QString reason =
            compactUserEventReason(next.errorDetails ? next.errorDetails : next.errorMessage);
        log_.record(QStringLiteral("The main camera could not be selected."), UserEventLogSeverity::warning,
                    source, QStringLiteral("Camera selection failed"), reason);
        return;
    }
    if (previous.status == MainCameraSelectionStatus::selected &&
        next.status == MainCameraSelectionStatus::none) {
        // The name must come from the previous state, the one in which the camera was still
        // selected.
        const std::optional<QString> name = cameraNameOf(previous);
        const QString message = name ? *name + QStringLiteral(" is no longer selected as the main camera.")
                                     : QStringLiteral("Main camera selection was cleared.");
        log_.record(message, UserEventLogSeverity::info, source, QStringLiteral("Main camera cleared"));
    }
}

}  // namespace zv
