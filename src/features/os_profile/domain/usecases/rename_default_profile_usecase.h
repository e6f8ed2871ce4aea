#pragma once

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/os_profile/domain/entities/profile.h"

namespace zv {

class EventBus;
class ProfileRepository;

// Stores the given profile under a new name at the index (the name is taken as given). Never throws: ends in
// one event.
class RenameDefaultProfileUseCase {
public:
    RenameDefaultProfileUseCase(ProfileRepository& repository, EventBus& bus)
        : repository_(repository), bus_(bus) {}

    QCoro::Task<void> call(QString deviceKey, qint64 index, const Profile& profile, const QString& newName);

private:
    ProfileRepository& repository_;
    EventBus& bus_;
};

}  // namespace zv
