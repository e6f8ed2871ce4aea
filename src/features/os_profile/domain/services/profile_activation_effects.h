#pragma once

#include <qcoro/qcorofwd.h>

#include "features/os_profile/domain/entities/profile_camera_context.h"

namespace zv {

class EventBus;
class PropertyRepository;

// What an activation changes beside the camera: the context's current format and the property
// values the panel shows.
class ProfileActivationEffects {
public:
    static inline const QString kRefreshOperation = QStringLiteral("refresh profile properties");
    // The failure of a property the refresh did not read, as an earlier read got no answer.
    static inline const QString kNotReadReason =
        QStringLiteral("Not read: the camera did not answer an earlier read");

    ProfileActivationEffects(PropertyRepository& properties, EventBus& bus)
        : properties_(properties), bus_(bus) {}

    // The same context with the profile's format as the current one.
    static ProfileCameraContext buildUpdatedContext(const ProfileCameraContext& context,
                                                    const CompleteProfile& profile);

    // Reads every profile property of the context's control mode, a few at a time, and announces
    // each value (or its failure); a failed read never fails the refresh. Once a read gets no answer
    // the rest are not read and announced as failed with kNotReadReason. Fails only for a local
    // target without device path or session.
    QCoro::Task<void> refreshProfileProperties(ProfileCameraContext context);

private:
    PropertyRepository& properties_;
    EventBus& bus_;
};

}  // namespace zv
