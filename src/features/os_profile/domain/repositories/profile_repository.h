#pragma once

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/os_profile/domain/entities/profile.h"

namespace zv {

// One camera's profiles in the host store. Every changing operation gives the collection as saved;
// every failure is a ProfileFailure.
class ProfileRepository {
public:
    virtual ~ProfileRepository() = default;

    // An empty collection (default 0) when the camera has none.
    virtual QCoro::Task<ProfileCollection> loadProfileCollection(QString deviceKey) = 0;
    virtual QCoro::Task<ProfileCollection> saveProfileCollection(ProfileCollection collection) = 0;
    // Appends a name-only profile; the default stays.
    virtual QCoro::Task<ProfileCollection> addProfile(QString deviceKey, QString profileName) = 0;
    // Appends the profile and makes it the default.
    virtual QCoro::Task<ProfileCollection> addCompleteProfileAsDefault(QString deviceKey,
                                                                       CompleteProfile profile) = 0;
    virtual QCoro::Task<ProfileCollection> updateProfile(QString deviceKey, qint64 index,
                                                         Profile profile) = 0;
    virtual QCoro::Task<ProfileCollection> setDefaultProfile(QString deviceKey, qint64 index) = 0;
    virtual QCoro::Task<ProfileCollection> deleteProfile(QString deviceKey, qint64 index) = 0;
};

}  // namespace zv
