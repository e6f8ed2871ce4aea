#pragma once

#include <memory>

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
    AddProfileUseCase(std::shared_ptr<ProfileRepository> repository, std::shared_ptr<EventBus> bus)
        : repository_(std::move(repository)), bus_(std::move(bus)) {}

    QCoro::Task<void> call(QString deviceKey, const ProfileCollection& shown);

private:
    std::shared_ptr<ProfileRepository> repository_;
    std::shared_ptr<EventBus> bus_;
};

}  // namespace zv
