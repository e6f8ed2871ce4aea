/*
 * Decides whether a failed property call points to a local camera that stopped answering in time
 * and, if so, logs it and publishes an unhealthy event on the bus. The evidence is the error's
 * type, marker phrases in its reason, or the code and texts of a PlatformException it wraps.
 * reportFailure filters with isUnhealthy first, and reasonType then labels the cause for the log.
 */
#include "features/property_controls/domain/services/local_property_camera_health_guard.h"

#include <memory>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/domain/events/local_camera_health_events.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"

namespace zv {

namespace {

const QString kHealthGuardTag = QStringLiteral("LocalPropertyCameraHealthGuard");
const QString kNativeTimeoutCode = QStringLiteral("NATIVE_TIMEOUT");
const QString kSuppressed = QStringLiteral("suppressed after previous risky call timeout");

// The match is a case-sensitive substring search, so these phrases must stay in step with the
// wording of the errors they are meant to recognise.
bool hasTimeoutSignal(const QString& text) {
    return text.contains(kNativeTimeoutCode) || text.contains(QStringLiteral("timed out after")) ||
           text.contains(kSuppressed);
}

// The channel error the property error wraps, if it wraps one.
const PlatformException* platformCause(const PropertyControlException& error) {
    if (!error.cause()) return nullptr;
    // An exception_ptr does not reveal its type, so the cause is rethrown and caught here;
    // anything but a PlatformException gives null.
    try {
        std::rethrow_exception(error.cause());
    } catch (const PlatformException& e) {
        return &e;  // owned by the exception_ptr the error holds
    } catch (...) {
        return nullptr;
    }
}

bool causeHasSignal(const PlatformException* cause) {
    // A missing message or details text is searched as an empty string and cannot match.
    return cause && (hasTimeoutSignal(cause->rawMessage().value_or(QString())) ||
                     hasTimeoutSignal(cause->details().value_or(QString())));
}

}  // namespace

bool LocalPropertyCameraHealthGuard::isUnhealthy(const PropertyControlException& error) {
    // One hit is enough: first the error's type, then its reason text, then the wrapped cause.
    if (dynamic_cast<const PropertyTimeoutException*>(&error) != nullptr) return true;
    if (hasTimeoutSignal(error.reason())) return true;
    const PlatformException* cause = platformCause(error);
    return cause && (cause->code() == kNativeTimeoutCode || causeHasSignal(cause));
}

QString LocalPropertyCameraHealthGuard::reasonType(const PropertyControlException& error) {
    if (dynamic_cast<const PropertyTimeoutException*>(&error) != nullptr) {
        return QStringLiteral("property_control_timeout");
    }
    // Tested before the wider signal check below, which also matches this phrase and would give
    // the less specific label.
    if (error.reason().contains(kSuppressed))
        return QStringLiteral("property_control_suppressed_after_timeout");
    const PlatformException* cause = platformCause(error);
    if (cause && cause->code() == kNativeTimeoutCode)
        return QStringLiteral("property_control_native_timeout");
    if (causeHasSignal(cause) || hasTimeoutSignal(error.reason()))
        return QStringLiteral("property_control_timeout_signal");
    // Reached only for an error that isUnhealthy rejects, so reportFailure never logs this label.
    return QStringLiteral("property_control_unknown_timeout");
}

void LocalPropertyCameraHealthGuard::reportFailure(const PropertyControlException& error, EventBus& bus,
                                                   const QString& operation,
                                                   const PropertyOperationTarget& target) const {
    // The event details need device path, name and session, so network cameras and incomplete
    // local targets are left out without a log entry. This check must also come before the
    // optionals are dereferenced below.
    if (target.cameraType != CameraType::local || !target.devicePath || !target.deviceName ||
        !target.sessionId)
        return;
    // Other failures, such as an unsupported property without a timeout marker, end here with
    // neither log nor event.
    if (!isUnhealthy(error)) return;
    const LocalCameraHealthDetails details{target.cameraId,    target.displayName, *target.devicePath,
                                           *target.deviceName, *target.sessionId,  operation,
                                           error.reason()};
    devLogInfo(QStringLiteral("Local camera unhealthy detected from property control"), kHealthGuardTag,
               LogData{{QStringLiteral("reasonType"), reasonType(error)},
                       {QStringLiteral("cameraId"), details.cameraId},
                       {QStringLiteral("displayName"), details.displayName},
                       {QStringLiteral("devicePath"), details.devicePath},
                       {QStringLiteral("deviceName"), details.deviceName},
                       {QStringLiteral("sessionId"), details.sessionId},
                       {QStringLiteral("operation"), details.operation},
                       {QStringLiteral("reason"), details.reason}});
    bus.publish(std::make_shared<const LocalCameraUnhealthyDetectedEvent>(details));
}

}  // namespace zv
