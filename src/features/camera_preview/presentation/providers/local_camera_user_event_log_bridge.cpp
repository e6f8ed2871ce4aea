/*
 * Turns local camera activity into entries of the user's activity log. The constructor listens to
 * two state notifiers and subscribes to three kinds of bus event, and each handler filters what it
 * gets before it writes to the log. The state handlers compare the previous state with the next
 * and record only transitions, while the event handlers judge each event by itself. Format events
 * are also checked against the session store, which is read when the event arrives, so that they
 * describe the camera then in use.
 */
#include "features/camera_preview/presentation/providers/local_camera_user_event_log_bridge.h"

#include <QRegularExpression>

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/camera_preview/presentation/state/camera_preview_state.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/domain/events/local_camera_format_events.h"
#include "features/local_camera/domain/events/local_camera_health_events.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/property_controls/domain/events/property_events.h"

namespace zv {

namespace {

// The reasons a camera that stopped answering was released, by what it was doing.
struct LocalCameraUserReason {
    const char* text;
};
constexpr LocalCameraUserReason kFormatTimeoutReason{"Format timeout while checking camera response."};
constexpr LocalCameraUserReason kPropertyTimeoutReason{"Property timeout while applying camera control."};
constexpr LocalCameraUserReason kStoppedRespondingReason{
    "Camera stopped responding during a local camera operation."};

// Gives a pointer into the state passed in, so it is valid only as long as that state. Null covers
// three cases: not streaming, no target, or a target that is not a local camera.
const LocalCameraPreviewTarget* localStreamingTarget(const CameraPreviewState& state) {
    if (!state.isStreaming || !state.target) return nullptr;
    return std::get_if<LocalCameraPreviewTarget>(&*state.target);
}

// With the display name "A", the resolution string "B" and a frame rate of 30 the label is "A B @
// 30 fps".
QString localCameraFormatLabel(const LocalCameraFormatEntity& entry) {
    return entry.formatDisplayName() + QStringLiteral(" ") + entry.resolutionString() +
           QStringLiteral(" @ ") + QString::number(entry.framerate) + QStringLiteral(" fps");
}

}  // namespace

// The log and the store are kept as references, so both have to outlive the bridge. Passing this
// as the context ties each callback, which captures this, to the bridge.
LocalCameraUserEventLogBridge::LocalCameraUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)),
      store_(container.read(localCameraMainSessionStoreProvider)) {
    auto& bus = container.read(eventBusProvider);
    container.read(cameraInformationNotifierProvider)
        .listen(this, [this](const MainCameraState& previous, const MainCameraState& next) {
            handleMainCameraStateChanged(previous, next);
        });
    container.read(cameraPreviewNotifierProvider)
        .listen(this, [this](const CameraPreviewState& previous, const CameraPreviewState& next) {
            handleCameraPreviewStateChanged(previous, next);
        });
    subscriptions_.append(bus.on<MainLocalCameraFormatChangedEvent>(
        this, [this](const std::shared_ptr<const MainLocalCameraFormatChangedEvent>& e) {
            recordFormatChanged(*e);
        }));
    subscriptions_.append(bus.on<LocalCameraUnhealthyReleasedEvent>(
        this, [this](const std::shared_ptr<const LocalCameraUnhealthyReleasedEvent>& e) {
            recordUnhealthyCameraReleased(*e);
        }));
    subscriptions_.append(bus.on<PropertyEvent>(
        this, [this](const std::shared_ptr<const PropertyEvent>& e) { recordPropertyEvent(*e); }));
}

LocalCameraUserEventLogBridge::~LocalCameraUserEventLogBridge() {
    // Runs while the members still exist, so the bus handlers are cut off before log_ and store_
    // can no longer be used.
    for (const auto& subscription : subscriptions_) disconnect(subscription);
}

bool LocalCameraUserEventLogBridge::isUserFacingPropertyOperation(const QString& operation) {
    const QString lower = operation.toLower();
    // The trailing space makes the prefix a whole word: "Set gain" matches after lowercasing,
    // "settings" does not. The word "mode" counts wherever it stands.
    return lower.startsWith(QLatin1String("set ")) || lower.startsWith(QLatin1String("reset ")) ||
           lower.contains(QLatin1String("mode"));
}

QString LocalCameraUserEventLogBridge::classifyUnhealthyReason(const QString& operation) {
    const QString lower = operation.toLower();
    // Tested first because the groups overlap: "set format" also starts with "set " and would
    // otherwise get the property reason. Unlike isUserFacingPropertyOperation, the next test also
    // takes "get " and "refresh ", since a camera can stop answering during a read too. An
    // operation that matches nothing, an empty one included, gets the general reason.
    if (lower.contains(QLatin1String("format"))) return QString::fromUtf8(kFormatTimeoutReason.text);
    if (lower.contains(QLatin1String("property")) || lower.contains(QLatin1String("mode")) ||
        lower.startsWith(QLatin1String("set ")) || lower.startsWith(QLatin1String("get ")) ||
        lower.startsWith(QLatin1String("reset ")) || lower.startsWith(QLatin1String("refresh "))) {
        return QString::fromUtf8(kPropertyTimeoutReason.text);
    }
    return QString::fromUtf8(kStoppedRespondingReason.text);
}

QString LocalCameraUserEventLogBridge::humanizeIdentifier(const QString& identifier) {
    // The lookbehind asks for a lowercase letter or digit before the capital, so a run of capitals
    // stays together. "autoExposure_mode" becomes "auto Exposure_mode", then "auto Exposure mode",
    // and finally "Auto exposure mode"; "LEDMode" is not split and ends as "Ledmode".
    static const QRegularExpression capitalAfterLowerOrDigit(QStringLiteral("(?<=[a-z0-9])([A-Z])"));
    QString words = identifier;
    words.replace(capitalAfterLowerOrDigit, QStringLiteral(" \\1"));
    words.replace(u'_', u' ');
    words = words.trimmed();
    // An identifier made only of underscores or spaces has no words left, so it is returned
    // unchanged and the label does not become empty.
    if (words.isEmpty()) return identifier;
    return words.left(1).toUpper() + words.mid(1).toLower();
}

void LocalCameraUserEventLogBridge::handleMainCameraStateChanged(const MainCameraState& previous,
                                                                 const MainCameraState& next) {
    if (next.status != MainCameraSelectionStatus::selected || next.cameraType != CameraType::local ||
        !next.localCamera) {
        return;
    }
    // Cameras are told apart by device path. An update that keeps the same local device is
    // therefore not announced again, whatever the previous status was, while a change from another
    // camera type or another path is.
    const bool sameLocalCamera = previous.cameraType == CameraType::local && previous.localCamera &&
                                 previous.localCamera->devicePath() == next.localCamera->devicePath();
    if (sameLocalCamera) return;
    log_.record(next.localCamera->name() + QStringLiteral(" is ready."), UserEventLogSeverity::info, source,
                QStringLiteral("Camera selected"), QStringLiteral("Local camera session is active."));
}

void LocalCameraUserEventLogBridge::handleCameraPreviewStateChanged(const CameraPreviewState& previous,
                                                                    const CameraPreviewState& next) {
    const LocalCameraPreviewTarget* before = localStreamingTarget(previous);
    const LocalCameraPreviewTarget* now = localStreamingTarget(next);
    // Only the edges are recorded. Frame rate updates during a stream log nothing, and neither
    // does going straight from one local target to another, because both pointers are then set.
    // Going from a local target to another kind of target counts as a stop, even if the preview
    // still streams.
    if (!before && now) {
        log_.record(now->displayName + QStringLiteral(" streaming at ") + QString::number(now->width) +
                        QStringLiteral(" x ") + QString::number(now->height) + QStringLiteral("."),
                    UserEventLogSeverity::info, source, QStringLiteral("Preview started"),
                    QStringLiteral("Local preview stream is running."));
    } else if (before && !now) {
        log_.record(QStringLiteral("Local preview stream stopped."), UserEventLogSeverity::info, source,
                    QStringLiteral("Preview stopped"));
    }
}

void LocalCameraUserEventLogBridge::recordFormatChanged(const MainLocalCameraFormatChangedEvent& event) {
    if (!store_.mainLocalSession) return;
    const PreparedLocalCamera& camera = store_.mainLocalSession->camera();
    // The event may concern a camera that is no longer the main one; its index would then be
    // looked up in the wrong format list.
    if (camera.devicePath() != event.devicePath()) return;
    // Fallback for an index that the list does not contain: index 7 without an entry is logged as
    // "Streaming format changed to index 7." The loop compares the formatIndex field and not the
    // position in the list, as the two need not agree.
    QString message = QStringLiteral("Streaming format changed to index %1.").arg(event.formatIndex());
    for (const LocalCameraFormatEntity& entry : camera.formats()) {
        if (entry.formatIndex == event.formatIndex()) {
            message = QStringLiteral("Streaming format changed to ") + localCameraFormatLabel(entry) +
                      QStringLiteral(".");
            break;
        }
    }
    log_.record(message, UserEventLogSeverity::info, source, QStringLiteral("Streaming format changed"));
}

void LocalCameraUserEventLogBridge::recordUnhealthyCameraReleased(
    const LocalCameraUnhealthyReleasedEvent& event) {
    // Passes the event's own timestamp, so the entry carries the time of the release and not the
    // time of logging. The operation is used only to choose the reason.
    log_.record(
        classifyUnhealthyReason(event.operation()), UserEventLogSeverity::warning, source,
        QStringLiteral("Camera released"),
        event.displayName() + QStringLiteral(" was released. Reconnect the camera, then select it again."),
        event.timestamp());
}

// Tries the event types in turn and returns after the first match; a property event of some other
// type is dropped without an entry. Events for cameras that are not local are dropped before that.
void LocalCameraUserEventLogBridge::recordPropertyEvent(const PropertyEvent& event) {
    if (event.cameraType() != CameraType::local) return;
    const QString label = humanizeIdentifier(event.propertyId().name());

    if (const auto* failed = dynamic_cast<const PropertyOperationFailedEvent*>(&event)) {
        if (!isUserFacingPropertyOperation(failed->operation())) return;
        // The two-argument form of arg fills both places in one pass, so a "%2" inside the label
        // would not be replaced by the operation.
        log_.record(QStringLiteral("%1 failed during %2.").arg(label, failed->operation()),
                    UserEventLogSeverity::warning, source, QStringLiteral("Camera control failed"),
                    compactUserEventReason(failed->reason()), event.timestamp());
        return;
    }
    if (const auto* changed = dynamic_cast<const PropertyValueChangedEvent*>(&event)) {
        // Values that changed for any reason other than the user setting them are left out, as
        // they would fill the log with things the user did not do.
        if (changed->source() != PropertyChangeSource::userSet) return;
        log_.record(
            label + QStringLiteral(" set to ") + QString::number(changed->value()) + QStringLiteral("."),
            UserEventLogSeverity::info, source, QStringLiteral("Camera control changed"), std::nullopt,
            event.timestamp());
        return;
    }
    if (dynamic_cast<const PropertyResetEvent*>(&event)) {
        log_.record(label + QStringLiteral(" reset to default."), UserEventLogSeverity::info, source,
                    QStringLiteral("Camera control reset"), std::nullopt, event.timestamp());
    }
}

}  // namespace zv
