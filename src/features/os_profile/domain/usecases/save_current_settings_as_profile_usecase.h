#pragma once

#include <functional>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/os_profile/domain/entities/profile_camera_context.h"

namespace zv {

class EventBus;
class ProfileRepository;
class PropertyRepository;

// Captures the camera's current stream format and property values into the profile at an index.
// Never throws: ends in one event. A property that cannot be read is stored as 0 (a mode as
// manual); when none can be read, nothing is stored.
class SaveCurrentSettingsAsProfileUseCase {
public:
    static inline const QString kLogTag = QStringLiteral("SaveCurrentSettingsAsProfileUseCase");
    // Gives the capture time as the profile records it.
    using Clock = std::function<QString()>;

    SaveCurrentSettingsAsProfileUseCase(ProfileRepository& repository, EventBus& bus,
                                        PropertyRepository& properties, Clock clock = {});

    QCoro::Task<void> call(ProfileCameraContext context, qint64 index, QString profileName);

    // Local ISO 8601 time with milliseconds, three more digits for microseconds when not zero.
    static QString generateDateNow();

private:
    ProfileRepository& repository_;
    EventBus& bus_;
    PropertyRepository& properties_;
    Clock clock_;
};

}  // namespace zv
