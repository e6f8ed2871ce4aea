#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/os_profile/data/dto/profile_dto.h"

namespace zv {

// The cameras' entries of the store in file order.
using ProfileStoreEntries = std::vector<std::pair<QString, ProfileCollectionDto>>;

// The whole profiles file. Every failure is a ProfileException.
class ProfileLocalDataSource {
public:
    virtual ~ProfileLocalDataSource() = default;

    virtual QCoro::Task<ProfileStoreEntries> readAllProfiles() = 0;
    // Nothing when the camera has no entry.
    virtual QCoro::Task<std::optional<ProfileCollectionDto>> readDeviceProfiles(QString deviceKey) = 0;
    virtual QCoro::Task<void> writeAllProfiles(ProfileStoreEntries entries) = 0;
    // Replaces or appends this camera's entry; every other entry stays as stored.
    virtual QCoro::Task<void> writeDeviceProfiles(QString deviceKey, ProfileCollectionDto collection) = 0;
};

}  // namespace zv
