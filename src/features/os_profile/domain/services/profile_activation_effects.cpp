/*
 * Brings the rest of the application in line with a profile that was just activated. One part
 * derives the camera context with the new format; the other reads the profile's properties back
 * from the camera through a window of parallel reads and publishes each outcome on the event bus.
 * The refresh expects the updated context, since its control mode decides which property family is
 * read.
 */
#include "features/os_profile/domain/services/profile_activation_effects.h"

#include <vector>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/os_profile/domain/entities/profile_property_ids.h"
#include "features/os_profile/domain/services/profile_read_window.h"
#include "features/property_controls/domain/events/property_events.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/domain/repositories/property_repository.h"
#include "features/property_controls/domain/services/property_call_answer.h"

namespace zv {

namespace {

const std::vector<PropertyIdentifier>& refreshedIspIds() {
    // Converted to the common identifier type once, on the first call; being static, the list can
    // be returned by reference.
    static const std::vector<PropertyIdentifier> ids(profileIspPropertyIds().begin(),
                                                     profileIspPropertyIds().end());
    return ids;
}

const std::vector<PropertyIdentifier>& refreshedUvcIds() {
    static const std::vector<PropertyIdentifier> ids(profileUvcPropertyIds().begin(),
                                                     profileUvcPropertyIds().end());
    return ids;
}

// The repository and the bus are whole-run: they outlive every read. Tells the window whether the
// camera answered.
QCoro::Task<bool> refreshOne(PropertyRepository* properties, EventBus* bus, PropertyOperationTarget target,
                             PropertyIdentifier id) {
    std::optional<PropertyValue> value;
    QString reason;
    std::exception_ptr failure;
    try {
        auto read = properties->getPropertyValue(target, id);
        value = co_await std::move(read);
    } catch (const PropertyControlException& e) {
        reason = e.reason();
        failure = std::current_exception();
    } catch (...) {
        // Nothing may escape from here: the window would take an exception as its own failure,
        // start no more reads and raise it to the refresh.
        failure = std::current_exception();
        reason = errorText(failure);
    }
    const bool unanswered = propertyCallGotNoAnswer(failure);
    if (value) {
        bus->publish(std::make_shared<PropertyValueChangedEvent>(
            value->value, id, PropertyChangeSource::cameraUpdate, target, value->mode));
    } else {
        bus->publish(std::make_shared<PropertyOperationFailedEvent>(
            reason, ProfileActivationEffects::kRefreshOperation, id, target, false, unanswered));
    }
    // A refused read still gives true, because the camera did answer and the next reads are worth
    // making; only a missing answer stops the window.
    co_return !unanswered;
}

}  // namespace

ProfileCameraContext ProfileActivationEffects::buildUpdatedContext(const ProfileCameraContext& context,
                                                                   const CompleteProfile& profile) {
    // Works on a copy, so the caller still has the context from before the activation.
    ProfileCameraContext updated = context;
    updated.currentFormat = profile.cameraProfile;
    if (updated.bralix()) updated.controlMode = ControlMode::isp;
    return updated;
}

QCoro::Task<void> ProfileActivationEffects::refreshProfileProperties(ProfileCameraContext context) {
    devLogInfo(QStringLiteral("refresh profile properties"));
    // Without a target there is nothing to read from, and the refresh ends without publishing.
    if (!context.propertyTarget) co_return;
    PropertyOperationTarget target = *context.propertyTarget;
    const bool local = context.local() != nullptr;
    if (local) {
        if (!target.devicePath || !target.sessionId) {
            throw StateError(QStringLiteral(
                "Cannot refresh profile properties because the camera's device path or session is unknown"));
        }
        // buildUpdatedContext can change the context's mode but leaves the target inside it alone,
        // so the mode is copied over before the local reads.
        target.controlMode = context.controlMode;
    }
    const bool isp = context.controlMode == ControlMode::isp;
    const bool withEhdr = local && context.local()->supportsEhdr;
    std::vector<PropertyIdentifier> ids;
    for (const PropertyIdentifier& id : isp ? refreshedIspIds() : refreshedUvcIds()) {
        // A network camera always skips the eHDR values, as withEhdr needs a local context.
        // isIsp() is tested first so that isp() is asked only of an ISP identifier.
        if (id.isIsp() && isEHDRRelated(id.isp()) && !withEhdr) continue;
        ids.push_back(id);
    }
    ProfileReadWindow::Read read = [properties = &properties_, bus = &bus_, target, ids](std::size_t index) {
        return refreshOne(properties, bus, target, ids[index]);
    };
    auto reads = ProfileReadWindow::run(ids.size(), std::move(read));
    // Suppose there are ten properties: reads 0 to 3 start, read 1 ends and lets read 4 start,
    // then read 0 gets no answer. started is 5, and properties 5 to 9 are announced as not read.
    const std::size_t started = co_await std::move(reads);
    // The camera stopped answering: what was not asked for is not shown as if it were current.
    for (std::size_t i = started; i < ids.size(); ++i) {
        bus_.publish(std::make_shared<PropertyOperationFailedEvent>(kNotReadReason, kRefreshOperation, ids[i],
                                                                    target));
    }
}

}  // namespace zv
