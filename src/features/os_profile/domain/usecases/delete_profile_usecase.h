#pragma once

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/os_profile/domain/entities/profile.h"

namespace zv {

class EventBus;
class ProfileRepository;

// Removes the profile at the index; the store picks the new default. Never throws: ends in one event.
class DeleteProfileUseCase {
public:
    DeleteProfileUseCase(ProfileRepository& repository, EventBus& bus) : repository_(repository), bus_(bus) {}

    QCoro::Task<void> call(QString deviceKey, qint64 index);

private:
    ProfileRepository& repository_;
    EventBus& bus_;
};

}  // namespace zv
