#pragma once

#include <memory>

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
    RenameDefaultProfileUseCase(std::shared_ptr<ProfileRepository> repository, std::shared_ptr<EventBus> bus)
        : repository_(std::move(repository)), bus_(std::move(bus)) {}

    QCoro::Task<void> call(QString deviceKey, qint64 index, const Profile& profile, const QString& newName);

private:
    std::shared_ptr<ProfileRepository> repository_;
    std::shared_ptr<EventBus> bus_;
};

}  // namespace zv
