#pragma once

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/os_profile/domain/entities/profile.h"

namespace zv {

class EventBus;
class ProfileRepository;

// Appends "Profile_<count + 1>" to the collection as the caller shows it and makes it the default. Never
// throws: ends in one event.
class AddProfileUseCase {
public:
    AddProfileUseCase(ProfileRepository& repository, EventBus& bus) : repository_(repository), bus_(bus) {}

    QCoro::Task<void> call(QString deviceKey, const ProfileCollection& shown);

private:
    ProfileRepository& repository_;
    EventBus& bus_;
};

}  // namespace zv
