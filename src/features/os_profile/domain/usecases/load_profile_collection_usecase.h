#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/os_profile/domain/entities/profile.h"

namespace zv {

class EventBus;
class ProfileRepository;

// Loads a camera's collection and announces it. Never throws.
class LoadProfileCollectionUseCase {
public:
    LoadProfileCollectionUseCase(ProfileRepository& repository, EventBus& bus);

    QCoro::Task<void> call(QString deviceKey);
    // Nothing when loading failed. Without events nothing is announced, success or failure.
    QCoro::Task<std::optional<ProfileCollection>> loadCollection(QString deviceKey, bool emitEvents = true);

private:
    ProfileRepository& repository_;
    EventBus& bus_;
};

}  // namespace zv
