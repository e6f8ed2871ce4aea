#pragma once

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/os_profile/domain/entities/profile.h"

namespace zv {

class EventBus;
class ProfileRepository;

// Makes the profile at the index the default. Never throws: ends in one event.
class SetDefaultProfileUseCase {
public:
    SetDefaultProfileUseCase(ProfileRepository& repository, EventBus& bus)
        : repository_(repository), bus_(bus) {}

    QCoro::Task<void> call(QString deviceKey, qint64 index);

private:
    ProfileRepository& repository_;
    EventBus& bus_;
};

}  // namespace zv
