#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/os_profile/domain/entities/profile.h"

namespace zv {

class EventBus;
class ProfileRepository;

// Makes the profile at the index the default. Never throws: ends in one event.
class SetDefaultProfileUseCase {
public:
    SetDefaultProfileUseCase(std::shared_ptr<ProfileRepository> repository, std::shared_ptr<EventBus> bus)
        : repository_(std::move(repository)), bus_(std::move(bus)) {}

    QCoro::Task<void> call(QString deviceKey, qint64 index);

private:
    std::shared_ptr<ProfileRepository> repository_;
    std::shared_ptr<EventBus> bus_;
};

}  // namespace zv
